#include "services/sync/sync_notifier.h"

#include "services/sync/sync_download.h"

#include <QDebug>
#include <QTimer>

namespace vx {

namespace {

using json = nlohmann::ordered_json;

QString text(const json& v) { return QString::fromStdString(v.get<std::string>()); }

// The text that the state shows for a failure: our own failures behind
// "Exception: ", failures of the HTTP client as the client describes them.
QString failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        return e.message();
    } catch (const Exception& e) {
        return e.displayText();
    } catch (const std::exception& e) {
        return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Exception: Unknown error");
    }
}

int statusOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        return e.status();
    } catch (...) {
        return 0;
    }
}

QString isoLocal(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

// The value of "data" when the answer has it, else the answer itself.
const json& contentOf(const json& answer) {
    if (answer.is_object()) {
        auto it = answer.find("data");
        if (it != answer.end() && !it->is_null()) return *it;
    }
    return answer;
}

// Tables whose rows of the business a full download replaces, in order. The
// item tables are emptied for the documents of the business only.
struct Replaced {
    const char* table;
    const char* parent = nullptr;     // item tables: the document table
    const char* parentKey = nullptr;  // and the item's column naming the document
};
constexpr Replaced kReplacedTables[] = {
    {"order_items", "orders", "order_id"},
    {"invoice_items", "invoices", "invoice_id"},
    {"supplier_invoice_items", "supplier_invoices", "supplier_invoice_id"},
    {"quotation_items", "quotations", "quotation_id"},
    {"orders"}, {"invoices"}, {"supplier_invoices"}, {"quotations"}, {"transactions"}, {"deposits"},
    {"finance_payment_requisitions"}, {"finance_accounts_payable"}, {"finance_petty_cash"},
    {"finance_accounts_receivable"}, {"finance_cash_management"}, {"finance_fixed_assets"},
    {"finance_budgets_forecasts"}, {"finance_general_ledger"}, {"finance_tax_management"},
    {"finance_financial_reporting"}, {"finance_compliance_audit"}, {"expenses"}, {"manufacturing_components"},
    {"manufacturing_orders"}, {"manufacturing_records"}, {"manufacturing_settings"}, {"business_roles"},
    {"products"}, {"price_tiers"}, {"customers"}, {"suppliers"}, {"branches"},
    {"permission_grants"},  // the synchronised grants only
    {"expense_types"},
};

void deleteBusinessData(db::Executor& ex, const QString& businessId) {
    for (const Replaced& r : kReplacedTables) {
        const QString table = QString::fromLatin1(r.table);
        QString sql;
        if (r.parent) {
            sql = QStringLiteral("DELETE FROM \"%1\" WHERE \"%2\" IN (SELECT \"id\" FROM \"%3\" WHERE \"business_id\" = ?);")
                      .arg(table, QString::fromLatin1(r.parentKey), QString::fromLatin1(r.parent));
        } else if (table == QLatin1String("permission_grants")) {
            sql = QStringLiteral("DELETE FROM \"permission_grants\" WHERE \"business_id\" = ? AND \"is_synced\" = 1;");
        } else {
            sql = QStringLiteral("DELETE FROM \"%1\" WHERE \"business_id\" = ?;").arg(table);
        }
        if (ex.execute(sql, {businessId}) > 0) ex.markWritten(table);
    }
}

}  // namespace

QString toString(SyncStatus status) {
    switch (status) {
    case SyncStatus::idle: return QStringLiteral("SyncStatus.idle");
    case SyncStatus::uploading: return QStringLiteral("SyncStatus.uploading");
    case SyncStatus::downloading: return QStringLiteral("SyncStatus.downloading");
    case SyncStatus::done: return QStringLiteral("SyncStatus.done");
    case SyncStatus::error: return QStringLiteral("SyncStatus.error");
    }
    return {};
}

SyncState SyncState::copyWith(const Change& change) const {
    SyncState next;
    next.status = change.status.value_or(status);
    next.pending = change.pending.value_or(pending);
    next.error = change.error;  // never carried over
    next.lastSync = change.clearLastSync ? std::nullopt : (change.lastSync ? change.lastSync : lastSync);
    return next;
}

SyncNotifier::SyncNotifier(db::AppDatabase& db, ApiClient& api, Connectivity& connectivity, SessionNotifier& session,
                           SecureStore& keychain)
    : db_(db), api_(api), connectivity_(connectivity), session_(session), keychain_(keychain) {
    // The time of the last synchronisation belongs to one user of one business.
    auto sessionKey = [this]() -> std::optional<QString> {
        auto s = session_.session();
        if (!s) return std::nullopt;
        return s->userId + u'\n' + s->businessId;
    };
    lastSessionKey_ = sessionKey();
    connect(&session_, &SessionNotifier::changed, this, [this, sessionKey] {
        const auto key = sessionKey();
        if (key == lastSessionKey_) return;
        lastSessionKey_ = key;
        if (state_.lastSync) {
            SyncState::Change change{.status = state_.status, .pending = state_.pending, .clearLastSync = true};
            setState(state_.copyWith(change));
        }
    });
}

void SyncNotifier::setState(SyncState state) {
    state_ = std::move(state);
    emit changed();
}

QString SyncNotifier::keychainKeyFor(qint64 queueRowId) { return QStringLiteral("vx_pw_%1").arg(queueRowId); }

// --- The queue ----------------------------------------------------------------------

void SyncNotifier::queueIn(db::Executor& ex, const db::SchemaTables& tables, const QString& action,
                           const QString& businessId, const json& payload, const std::optional<QString>& recordId,
                           const QString& tableName, const QString& userId) {
    ex.insert(tables.syncQueue(),
              db::SyncQueueCompanion::insert(businessId, userId, tableName, action, QString::fromStdString(payload.dump()),
                                             {.recordId = recordId}));
}

QCoro::Task<void> SyncNotifier::queue(QString action, QString businessId, json payload, std::optional<QString> recordId,
                                      QString tableName, QString userId) {
    const db::SchemaTables& tables = db_;
    auto write = [&tables, action, businessId, payload, recordId, tableName, userId](db::Executor& ex) {
        queueIn(ex, tables, action, businessId, payload, recordId, tableName, userId);
    };
    co_await db_.run(std::move(write));
    co_await publishPending();
}

QCoro::Task<void> SyncNotifier::publishPending() {
    const auto queue = db_.syncQueue();
    // The rows this device can still send: those of the signed-in business.
    std::optional<db::Expr> where = queue.synced().equals(false);
    if (auto s = currentSession()) where = *where && queue.businessId().equals(s->businessId);
    const qint64 pending = co_await db_.count(queue, where);
    SyncState::Change change{.pending = pending};
    setState(state_.copyWith(change));
}

QCoro::Task<void> SyncNotifier::protectQueuedPasswords() {
    const auto queue = db_.syncQueue();
    db::Query q{.where = queue.synced().equals(false) && queue.payload().like(QStringLiteral("%\"password\"%"))};
    const auto rows = co_await db_.select(queue, q);
    for (const auto& row : rows) {
        json payload = json::parse(row.payload.toStdString(), nullptr, false);
        if (!payload.is_object() || !payload.contains("password") || !payload["password"].is_string()) continue;
        const QString password = text(payload["password"]);
        if (!co_await keychain_.write(keychainKeyFor(row.id), password)) continue;  // stays in the payload
        payload.erase("password");
        db::SyncQueueCompanion change{.payload = QString::fromStdString(payload.dump())};
        co_await db_.update(queue, queue.id().equals(row.id), change);
    }
}

// --- A run ----------------------------------------------------------------------------

QCoro::Task<void> SyncNotifier::sync() { co_await run(false); }

QCoro::Task<void> SyncNotifier::fullSync() {
    const auto queue = db_.syncQueue();
    const auto grants = db_.permissionGrants();
    const auto session = currentSession();
    const QString userId = session ? session->userId : QString();
    const std::optional<QString> businessId = session ? std::optional<QString>(session->businessId) : std::nullopt;
    const db::SchemaTables& tables = db_;
    // Every unsent change gets a fresh retry count; the unsent grants are queued
    // again, each under its own id so that a rejection is recorded.
    auto prepare = [&tables, queue, grants, userId, businessId](db::Executor& ex) {
        ex.update(queue, queue.synced().equals(false), db::SyncQueueCompanion{.retryCount = qint64(0)});
        if (!businessId) return;
        db::Query unsent{.where = grants.businessId().equals(*businessId) && grants.isSynced().equals(false)};
        for (const auto& g : ex.select(grants, unsent)) {
            json payload = json::object();
            payload["id"] = g.id.toStdString();
            payload["business_id"] = g.businessId.toStdString();
            payload["target_type"] = g.targetType.toStdString();
            payload["target_id"] = g.targetId.toStdString();
            payload["action_key"] = g.actionKey.toStdString();
            payload["is_allowed"] = g.isAllowed;
            payload["created_at"] = isoLocal(g.createdAt).toStdString();
            payload["updated_at"] = isoLocal(g.updatedAt).toStdString();
            queueIn(ex, tables, QStringLiteral("create"), g.businessId, payload, g.id,
                    QStringLiteral("permission_grants"), userId);
        }
    };
    co_await db_.transaction(std::move(prepare));
    SyncState::Change forget{.status = state_.status, .pending = state_.pending, .clearLastSync = true};
    setState(state_.copyWith(forget));
    co_await run(true);
}

QCoro::Task<void> SyncNotifier::run(bool full) {
    bool online = connectivity_.isOnline();
    if (!online) {
        co_await clock->sleep(std::chrono::milliseconds(offlineRecheckMs));
        online = connectivity_.isOnline();
    }
    if (isBusy()) co_return;
    if (!online) {
        SyncState::Change offline{.status = SyncStatus::error, .error = QStringLiteral("No internet connection")};
        setState(state_.copyWith(offline));
        co_return;
    }
    SyncState::Change claim{.status = SyncStatus::uploading};
    setState(state_.copyWith(claim));

    std::exception_ptr failure;
    std::optional<QDateTime> downloadedSince;
    try {
        const auto queue = db_.syncQueue();
        const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
        db::Expr stale = queue.synced().equals(false) && queue.retryCount().isBiggerOrEqualValue(kMaxRetries) &&
                         queue.createdAt().isSmallerThanValue(hourAgo);
        db::SyncQueueCompanion reset{.retryCount = qint64(0)};
        co_await db_.update(queue, stale, reset);
        co_await protectQueuedPasswords();

        std::optional<QString> token = co_await api_.getAccessToken();
        if (!token) {
            co_await upload();
            token = co_await api_.getAccessToken();
        }
        if (token) {
            co_await upload();
            SyncState::Change downloading{.status = SyncStatus::downloading};
            setState(state_.copyWith(downloading));
            // The next download starts from the moment this one asked.
            const QDateTime asked = QDateTime::currentDateTime();
            const bool downloaded = co_await download(full);
            if (downloaded) downloadedSince = asked;
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        const QString message = statusOf(failure) == 401
                                    ? QStringLiteral("Session expired. Please sign out and sign back in to sync.")
                                    : failureText(failure);
        qDebug() << "Sync failed:" << message;
        SyncState::Change failed{.status = SyncStatus::error, .error = message};
        setState(state_.copyWith(failed));
        co_return;
    }
    co_await publishPending();
    SyncState::Change done{.status = SyncStatus::done, .lastSync = downloadedSince};
    setState(state_.copyWith(done));
}

// --- Upload ------------------------------------------------------------------------------

QCoro::Task<void> SyncNotifier::upload() {
    const auto session = currentSession();
    if (!session) co_return;  // whose changes to send is the session's to say
    const auto queue = db_.syncQueue();
    db::Query q{.where = queue.synced().equals(false) && queue.retryCount().isSmallerThanValue(kMaxRetries) &&
                         queue.businessId().equals(session->businessId),
                .orderBy = {queue.createdAt().asc(), queue.id().asc()}};
    const auto rows = co_await db_.select(queue, q);

    std::vector<db::SyncQueueData> others;
    for (const auto& row : rows) {
        if (row.tableRef == QLatin1String("registrations")) {
            co_await uploadRegistration(row);
        } else {
            others.push_back(row);
        }
    }

    for (size_t start = 0; start < others.size(); start += kChunkSize) {
        const size_t end = std::min(others.size(), start + kChunkSize);
        json changes = json::array();
        for (size_t i = start; i < end; ++i) {
            json payload = json::parse(others[i].payload.toStdString(), nullptr, false);
            if (payload.is_object() && !payload.contains("password")) {
                if (auto password = co_await keychain_.read(keychainKeyFor(others[i].id)))
                    payload["password"] = password->toStdString();
            }
            json change = json::object();
            change["table_name"] = others[i].tableRef.toStdString();
            change["action_type"] = others[i].actionType.toStdString();
            change["payload"] = payload;
            changes.push_back(change);
        }
        json body = json::object();
        body["changes"] = changes;
        const ApiResponse answer = co_await api_.post(QStringLiteral("/api/sync/upload"), std::move(body));
        const json& content = contentOf(answer.body);
        json errors = json::array();
        if (content.is_object() && content.contains("errors") && !content["errors"].is_null()) errors = content["errors"];
        if (!errors.is_array()) throw Exception(QStringLiteral("The sync server returned an invalid upload answer."));

        std::map<QString, std::optional<QString>> rejected;  // record id -> first error text
        for (const auto& e : errors) {
            if (!e.is_object() || !e.contains("id") || e["id"].is_null()) continue;
            const QString id = e["id"].is_string() ? text(e["id"]) : QString::fromStdString(e["id"].dump());
            if (rejected.count(id)) continue;
            std::optional<QString> message;
            if (e.contains("error") && !e["error"].is_null())
                message = e["error"].is_string() ? text(e["error"]) : QString::fromStdString(e["error"].dump());
            rejected[id] = message;
        }
        if (!errors.empty()) qDebug() << "Sync upload errors:" << QString::fromStdString(errors.dump());
        const json applied = content.is_object() ? content.value("applied", json(nullptr)) : json(nullptr);
        qDebug().noquote() << "Sync upload:" << QString::fromStdString(applied.dump()) << "items applied,"
                           << errors.size() << "errors";

        // The outcome of every row of the chunk, each row updated by its id, in one commit.
        std::vector<std::pair<db::SyncQueueData, std::optional<std::optional<QString>>>> outcomes;
        for (size_t i = start; i < end; ++i) {
            const auto& row = others[i];
            auto it = row.recordId ? rejected.find(*row.recordId) : rejected.end();
            if (it == rejected.end()) {
                outcomes.emplace_back(row, std::nullopt);
            } else {
                outcomes.emplace_back(row, it->second);
            }
        }
        co_await recordOutcomes(std::move(outcomes));
    }
}

QCoro::Task<void> SyncNotifier::uploadRegistration(db::SyncQueueData row) {
    std::optional<QString> failure;
    try {
        json payload = json::parse(row.payload.toStdString());
        if (!payload.contains("password")) {
            if (auto password = co_await keychain_.read(keychainKeyFor(row.id)))
                payload["password"] = password->toStdString();
        }
        const ApiResponse answer = co_await api_.post(QStringLiteral("/api/auth/register"), std::move(payload));
        const json& data = answer.body.at("data");
        const QString access = text(data.at("access_token"));
        const QString refresh = text(data.at("refresh_token"));
        co_await api_.saveTokens(access, refresh);
        const json& user = data.at("user");
        const QString userId = text(user.at("user_id"));
        const QString businessId = text(user.at("business_id"));
        if (auto current = currentSession()) {
            auto textOr = [&user](const char* key, const QString& fallback) {
                auto it = user.find(key);
                return (it == user.end() || it->is_null()) ? fallback : text(*it);
            };
            AppSession next = *current;
            next.userId = userId;
            next.businessId = businessId;
            next.branchId = user.contains("branch_id") && !user["branch_id"].is_null()
                                ? std::optional<QString>(text(user["branch_id"]))
                                : std::nullopt;
            next.businessName = textOr("business_name", current->businessName);
            next.role = textOr("role", current->role);
            next.currency = textOr("currency", current->currency);
            next.language = textOr("language", current->language);
            co_await session_.save(next);
        }
        co_await markSent(row);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure) co_await recordFailure(row, failure);
}

QCoro::Task<void> SyncNotifier::markSent(db::SyncQueueData row) {
    std::vector<std::pair<db::SyncQueueData, std::optional<std::optional<QString>>>> outcome;
    outcome.emplace_back(std::move(row), std::nullopt);
    co_await recordOutcomes(std::move(outcome));
}

QCoro::Task<void> SyncNotifier::recordFailure(db::SyncQueueData row, std::optional<QString> error) {
    std::vector<std::pair<db::SyncQueueData, std::optional<std::optional<QString>>>> outcome;
    outcome.emplace_back(std::move(row), error);
    co_await recordOutcomes(std::move(outcome));
}

// A row sent: synced now, and a payload that held a password stored without it.
// A row refused (its error given): one more failure and the error's text.
QCoro::Task<void> SyncNotifier::recordOutcomes(
    std::vector<std::pair<db::SyncQueueData, std::optional<std::optional<QString>>>> outcomes) {
    const auto queue = db_.syncQueue();
    std::vector<qint64> sentIds;
    for (const auto& [row, failure] : outcomes)
        if (!failure) sentIds.push_back(row.id);
    auto write = [queue, outcomes](db::Executor& ex) {
        const QDateTime now = QDateTime::currentDateTime();
        for (const auto& [row, failure] : outcomes) {
            db::SyncQueueCompanion change;
            if (failure) {
                change.retryCount = row.retryCount + 1;
                change.errorMsg = *failure;
            } else {
                change.synced = true;
                change.syncedAt = std::optional<QDateTime>(now);
                json payload = json::parse(row.payload.toStdString(), nullptr, false);
                if (payload.is_object() && payload.contains("password")) {
                    payload.erase("password");
                    change.payload = QString::fromStdString(payload.dump());
                }
            }
            ex.update(queue, queue.id().equals(row.id), change);
        }
    };
    co_await db_.transaction(std::move(write));
    for (qint64 id : sentIds) {
        const QString key = keychainKeyFor(id);
        if (keychain_.mayHold(key)) co_await keychain_.remove(key);
    }
}

// --- Download ----------------------------------------------------------------------------

QCoro::Task<bool> SyncNotifier::download(bool full) {
    const auto session = currentSession();
    if (!session) co_return false;
    std::map<QString, QString> query;
    if (state_.lastSync) {
        query[QStringLiteral("since")] =
            state_.lastSync->toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("Z");
    }
    ApiResponse answer;
    try {
        answer = co_await api_.get(QStringLiteral("/api/sync/download"), std::move(query));
    } catch (const ApiError& e) {
        qDebug() << "Sync download error:" << e.message();
        if (e.status() >= 500) throw Exception(QStringLiteral("Server error during download. Please try again later or contact support."));
        throw;
    }
    // Shared, not copied, on its way to the worker.
    auto content = std::make_shared<const DownloadContent>(parseDownloadAnswer(std::move(answer.body)));
    const db::SchemaTables& tables = db_;
    const QString businessId = session->businessId;
    const AppSession current = *session;
    struct Result {
        DownloadOutcome outcome;
        std::optional<AppSession> renamed;
    };
    auto write = [&tables, content, businessId, full, current](db::Executor& ex) {
        if (full) deleteBusinessData(ex, businessId);
        Result result;
        result.outcome = applyDownload(ex, tables, content->tables, content->activeUserIds, businessId);
        if (result.outcome.businessesWritten) result.renamed = sessionAfterBusinessDownload(ex, tables, current);
        return result;
    };
    const Result result = co_await db_.transaction(std::move(write));
    if (result.renamed) co_await session_.save(*result.renamed);
    if (!result.outcome.ok()) {
        throw Exception(QStringLiteral("Sync error in table [") + result.outcome.failedTables.front() +
                        QStringLiteral("]: ") + result.outcome.messages.front());
    }
    co_return true;
}

// --- Providers -----------------------------------------------------------------------------

const Provider<SyncNotifier> syncProvider{"syncProvider", [](ProviderContainer& c) {
                                              auto engine = std::make_shared<SyncNotifier>(
                                                  c.read(db::dbProvider), c.read(apiClientProvider),
                                                  c.read(isOnlineProvider), c.read(sessionNotifierProvider),
                                                  c.read(secureStoreProvider));
                                              engine->clock = &c.read(clockProvider);
                                              engine->publishPending();
                                              // A password left in an unsent payload by an earlier run moves to the keychain.
                                              engine->protectQueuedPasswords();
                                              return engine;
                                          }};

AutoSync::AutoSync(Connectivity& connectivity, SyncNotifier& sync) {
    connect(&connectivity, &Connectivity::onlineChanged, this, [&sync](bool previous, bool current) {
        if (!previous && current) sync.sync();
    });
}

const Provider<AutoSync> autoSyncProvider{"autoSyncProvider", [](ProviderContainer& c) {
                                              return std::make_shared<AutoSync>(c.read(isOnlineProvider),
                                                                                c.read(syncProvider));
                                          }};

}  // namespace vx
