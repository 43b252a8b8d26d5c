#include "services/sync/sync_notifier.h"

#include "core/utils/detached_task.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/sync_tables.h"
#include "data/local/unsent_counts.h"
#include "data/local/stock_days.h"
#include "data/sync/sent_changes.h"
#include "data/sync/stock_bases.h"
#include "data/sync/sync_conversions.h"
#include "services/sync/sync_download.h"

#include "core/utils/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryFile>
#include <QTimer>

#include <fstream>

namespace vx {

namespace {

using json = nlohmann::ordered_json;

QString text(const json& v) { return QString::fromStdString(v.get<std::string>()); }


int statusOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        return e.status();
    } catch (...) {
        return 0;
    }
}

// The value of "data" when the answer has it, else the answer itself.
const json& contentOf(const json& answer) {
    if (answer.is_object()) {
        auto it = answer.find("data");
        if (it != answer.end() && !it->is_null()) return *it;
    }
    return answer;
}

// The failure that a table of the download ends the run with: the first one.
QString tableFailure(const DownloadOutcome& outcome) {
    return QStringLiteral("Sync error in table [") + outcome.failedTables.front() + QStringLiteral("]: ") +
           outcome.messages.front();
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

QString SyncState::Refusals::text() const {
    const QString reason = firstReason.value_or(QStringLiteral("the server gave no reason"));
    return QStringLiteral("Synced; %1 %2 refused: %3")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("change") : QStringLiteral("changes"), reason);
}

SyncState SyncState::copyWith(const Change& change) const {
    SyncState next;
    next.status = change.status.value_or(status);
    next.pending = change.pending.value_or(pending);
    // The error goes with the status: kept while the status is left alone.
    const bool statusKept = !change.status && !change.error;
    next.error = statusKept ? error : change.error;
    next.signInNeeded = statusKept ? signInNeeded : change.signInNeeded;
    next.lastSync = change.clearLastSync ? std::nullopt : (change.lastSync ? change.lastSync : lastSync);
    next.refused = change.refused.value_or(refused);
    return next;
}

SyncNotifier::SyncNotifier(db::AppDatabase& db, ApiClient& api, Connectivity& connectivity, SessionNotifier& session,
                           SecureStore& keychain)
    : db_(db), api_(api), connectivity_(connectivity), session_(session), passwords_(db, keychain) {
    // The runs end before the application's objects go.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &SyncNotifier::shutDown);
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
        // A failure belonged to the session that ran into it (a session the
        // server refused is ended to sign in again): the next one starts
        // ready to sync.
        const bool failed = state_.status == SyncStatus::error;
        if (state_.lastSync || failed) {
            SyncState::Change change{.clearLastSync = true};
            if (failed) change.status = SyncStatus::idle;
            setState(state_.copyWith(change));
        }
    });
}

SyncNotifier::~SyncNotifier() { shutDown(); }

void SyncNotifier::shutDown() {
    if (stopping_->exchange(true)) return;
    api_.abortRequests();
    // The runs waiting for a second connectivity reading go on now, and end.
    const auto rechecks = std::exchange(rechecks_, {});
    for (const auto& [timer, handle] : rechecks) {
        clock->cancel(timer);
        handle.resume();
    }
    if (tasksGoing_ == 0) return;
    bool late = false;
    const Clock::TimerId bound = clock->callLater(kShutDownWait, nullptr, [&late] { late = true; });
    while (tasksGoing_ > 0 && !late) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    clock->cancel(bound);
    if (tasksGoing_ > 0) {
        qCWarning(lcSync).noquote() << "The synchronisation was still working when the application closed";
    }
}

void SyncNotifier::throwIfStopping() const {
    if (stopping_->load()) throw Exception(QStringLiteral("The synchronisation was stopped: the application is closing."));
}

QCoro::Task<void> SyncNotifier::waitForRecheck() {
    struct Wait {
        SyncNotifier& engine;
        // Once the engine is shutting down nothing resumes a wait: a run
        // that asks after that goes on at once (and ends).
        bool await_ready() const noexcept { return engine.stopping_->load(); }
        void await_suspend(std::coroutine_handle<> handle) {
            auto timer = std::make_shared<Clock::TimerId>(0);
            SyncNotifier* self = &engine;
            *timer = engine.clock->callLater(std::chrono::milliseconds(engine.offlineRecheckMs), &engine,
                                             [self, timer] {
                                                 auto it = self->rechecks_.find(*timer);
                                                 if (it == self->rechecks_.end()) return;
                                                 const std::coroutine_handle<> waiting = it->second;
                                                 self->rechecks_.erase(it);
                                                 waiting.resume();
                                             });
            engine.rechecks_[*timer] = handle;
        }
        void await_resume() const noexcept {}
    };
    co_await Wait{*this};
}

void SyncNotifier::setState(SyncState state) {
    state_ = std::move(state);
    emit changed();
}

// --- The queue ----------------------------------------------------------------------

QString actionName(SyncAction action) {
    switch (action) {
    case SyncAction::Create: return QStringLiteral("create");
    case SyncAction::Update: return QStringLiteral("update");
    case SyncAction::Delete: return QStringLiteral("delete");
    }
    return {};
}

void SyncNotifier::writeQueueRow(db::Executor& ex, const SyncContext& context, const QString& tableName,
                                 const QString& action, const json& payload, const std::optional<QString>& recordId,
                                 const std::optional<QDateTime>& queuedAt, std::optional<qint64> rowId) {
    db::SyncQueueCompanion optional{.recordId = recordId};
    if (queuedAt) optional.createdAt = *queuedAt;
    if (rowId) optional.id = *rowId;
    ex.insert(db::SyncQueueTable(), db::SyncQueueCompanion::insert(context.businessId, context.userId, tableName, action,
                                                                   QString::fromStdString(payload.dump()), optional));
}

void SyncNotifier::queueRegistrationIn(db::Executor& ex, const SyncContext& context, const json& registration,
                                       const QDateTime& registeredAt, const OutboxPasswords::Held& password) {
    writeQueueRow(ex, context, QStringLiteral("registrations"), QStringLiteral("register"),
                  OutboxPasswords::payloadWith(registration, password), context.userId, registeredAt, password.rowId);
}

QCoro::Task<void> SyncNotifier::queueRow(SyncContext context, QString tableName, SyncAction action, json payload,
                                         std::optional<QString> recordId) {
    const TaskGoing going(*this);
    auto write = [context, tableName, action, payload, recordId](db::Executor& ex) {
        writeQueueRow(ex, context, tableName, actionName(action), payload, recordId);
    };
    co_await db_.run(std::move(write));
    co_await publishPending();
}

QCoro::Task<void> SyncNotifier::publishPending() {
    const TaskGoing going(*this);
    // The rows this device can still send: those of the signed-in business
    // (without a session, every business's), from the counts the connection
    // keeps: one row read however many rows the outbox holds.
    std::optional<QString> businessId;
    if (auto s = currentSession()) businessId = s->businessId;
    auto count = [businessId](db::Executor& ex) { return db::unsentCount(ex, businessId); };
    const qint64 pending = co_await db_.run(std::move(count));
    SyncState::Change change{.pending = pending};
    setState(state_.copyWith(change));
}

QCoro::Task<void> SyncNotifier::announceWrite(QString what) {
    const TaskGoing going(*this);
    co_await publishPending();
    runDetached(sync(), what);
}

QCoro::Task<void> SyncNotifier::protectQueuedPasswords() {
    const TaskGoing going(*this);
    co_await passwords_.protectQueued();
}

// --- A run ----------------------------------------------------------------------------

QCoro::Task<void> SyncNotifier::sync() { co_await run(false); }

QCoro::Task<void> SyncNotifier::fullSync() {
    if (stopping_->load()) co_return;
    const TaskGoing going(*this);
    const auto queue = db_.syncQueue();
    const auto grants = db_.permissionGrants();
    const auto session = currentSession();
    const QString userId = session ? session->userId : QString();
    const std::optional<QString> businessId = session ? std::optional<QString>(session->businessId) : std::nullopt;
    // Every unsent change gets a fresh retry count; the unsent grants are queued
    // again, each under its own id so that a rejection is recorded. A grant
    // whose change still waits in the queue (an earlier full synchronisation
    // that did not get through) is not queued a second time.
    auto prepare = [queue, grants, userId, businessId](db::Executor& ex) {
        ex.update(queue, unsentIn(queue), db::SyncQueueCompanion{.retryCount = qint64(0)});
        if (!businessId) return;
        QSet<QString> waiting;
        db::Query grantChanges{.where = unsentIn(queue) &&
                                        queue.tableRef().equals(QString::fromUtf8(grants.sqlName()))};
        for (const auto& row : ex.select(queue, grantChanges))
            if (row.recordId) waiting.insert(*row.recordId);
        db::Query unsent{.where = grants.businessId().equals(*businessId) && grants.isSynced().equals(false)};
        for (const auto& g : ex.select(grants, unsent)) {
            if (waiting.contains(g.id)) continue;
            const auto payload = grants.payloadOf(g, {grants.id(), grants.businessId(), grants.targetType(),
                                                      grants.targetId(), grants.actionKey(), grants.isAllowed(),
                                                      grants.createdAt(), grants.updatedAt()});
            // The engine queues these itself: they re-send rows the device
            // holds already, written by no service, for whatever business
            // each grant names.
            queueIn(ex, SyncContext{g.businessId, userId}, grants, SyncAction::Create, payload, g.id);
        }
    };
    co_await db_.transaction(std::move(prepare));
    // The download before the upload (run) still asks for what changed since
    // the last synchronisation.
    sinceBeforeFull_ = state_.lastSync;
    SyncState::Change forget{.clearLastSync = true};
    setState(state_.copyWith(forget));
    co_await run(true);
}

QCoro::Task<void> SyncNotifier::run(bool full) {
    if (stopping_->load()) co_return;
    const TaskGoing going(*this);
    bool online = connectivity_.isOnline();
    if (!online) {
        co_await waitForRecheck();
        if (stopping_->load()) co_return;
        online = connectivity_.isOnline();
    }
    if (isBusy()) co_return;
    if (!online) {
        SyncState::Change offline{.status = SyncStatus::error, .error = QStringLiteral("No internet connection")};
        setState(state_.copyWith(offline));
        co_return;
    }
    SyncState::Change claim{.status = SyncStatus::uploading, .refused = SyncState::Refusals{}};
    setState(state_.copyWith(claim));
    refusedInRun_ = {};

    std::exception_ptr failure;
    bool signInNeeded = false;
    std::optional<QDateTime> downloadedSince;
    try {
        // A session that the server no longer accepts sends nothing: every
        // request would be refused, run after run.
        signInNeeded = co_await needsSignIn();
        if (signInNeeded) throw Exception(QString::fromLatin1(kSessionExpired));
        const auto queue = db_.syncQueue();
        // A change that has failed every try waits an hour after its queueing,
        // then gets its tries again.
        const QDateTime hourAgo = clock->now().addSecs(-3600);
        db::Expr stale = unsentIn(queue) && queue.retryCount().isBiggerOrEqualValue(kMaxRetries) &&
                         queue.createdAt().isSmallerThanValue(hourAgo);
        db::SyncQueueCompanion reset{.retryCount = qint64(0)};
        co_await db_.update(queue, stale, reset);
        co_await protectQueuedPasswords();

        registrationFailure_ = nullptr;
        std::optional<QString> token = co_await api_.getAccessToken();
        if (!token) {
            co_await upload();
            token = co_await api_.getAccessToken();
            if (!token) {
                // Without a token nothing but the registration can be sent:
                // a run that leaves changes waiting for it has not synchronised.
                co_await publishPending();
                if (state_.pending > 0) {
                    if (registrationFailure_) std::rethrow_exception(registrationFailure_);
                    throw Exception(QString::fromLatin1(kNotRegisteredYet));
                }
            }
        }
        if (token) {
            // An update of a product row goes with what the other devices
            // changed of the row meanwhile: what changed since the last
            // download is brought into the rows and their unsent changes
            // first (data/sync/stock_bases.h), so that the upload sends the
            // server's stock with this device's own change. The download
            // after the upload then asks for what changed since that one
            // asked (a full one for everything).
            std::optional<QDateTime> since = full ? std::exchange(sinceBeforeFull_, std::nullopt) : state_.lastSync;
            if (co_await productChangesWaiting()) {
                const QDateTime askedBefore = clock->now();
                if (co_await download(false, since)) since = askedBefore;
                throwIfStopping();
            }
            co_await upload();
            throwIfStopping();
            SyncState::Change downloading{.status = SyncStatus::downloading};
            setState(state_.copyWith(downloading));
            // The next download starts from the moment this one asked.
            const QDateTime asked = clock->now();
            const bool downloaded = co_await download(full, full ? std::nullopt : since);
            if (downloaded) downloadedSince = asked;
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        // A 401 that the token refresh did not cure: the server refuses the
        // session. Signing in again (not out: that would drop the unsent
        // changes) is the way on.
        if (statusOf(failure) == 401) signInNeeded = true;
        const QString message = signInNeeded ? QString::fromLatin1(kSessionExpired) : userMessageOf(failure);
        qCWarning(lcSync).noquote() << "Sync failed:" << logTextOf(failure);
        // The count that goes with the error is that of the rows still unsent.
        try {
            co_await publishPending();
        } catch (const std::exception& e) {
            qCWarning(lcSync).noquote() << "Sync: the unsent changes could not be counted:" << QString::fromUtf8(e.what());
        }
        SyncState::Change failed{.status = SyncStatus::error, .error = message, .signInNeeded = signInNeeded};
        setState(state_.copyWith(failed));
        co_return;
    }
    // The run is over whatever the count does: a failure to read it must not
    // leave the engine busy for good.
    try {
        co_await publishPending();
    } catch (const std::exception& e) {
        qCWarning(lcSync).noquote() << "Sync: the unsent changes could not be counted:" << QString::fromUtf8(e.what());
    }
    SyncState::Change done{.status = SyncStatus::done, .lastSync = downloadedSince, .refused = refusedInRun_};
    setState(state_.copyWith(done));
}

// Whether only a new sign-in can let this session synchronise: a session
// without any token (the server refused the refresh, which ends both, or the
// keychain kept none across a restart) whose registration is not waiting to
// be sent, which is what brings a new business its first tokens.
QCoro::Task<bool> SyncNotifier::needsSignIn() {
    const auto session = currentSession();
    if (!session) co_return false;
    const std::optional<QString> access = co_await api_.getAccessToken();
    if (access) co_return false;
    const std::optional<QString> refresh = co_await api_.getRefreshToken();
    if (refresh) co_return false;
    const auto queue = db_.syncQueue();
    const std::optional<db::Expr> registration = unsentIn(queue) &&
                                                 queue.businessId().equals(session->businessId) &&
                                                 queue.tableRef().equals(QStringLiteral("registrations"));
    const qint64 waiting = co_await db_.count(queue, registration);
    co_return waiting == 0;
}

// --- Upload ------------------------------------------------------------------------------

QCoro::Task<void> SyncNotifier::upload() {
    const auto session = currentSession();
    if (!session) co_return;  // whose changes to send is the session's to say
    const auto queue = db_.syncQueue();
    db::Query q{.where = unsentIn(queue) && queue.retryCount().isSmallerThanValue(kMaxRetries) &&
                         queue.businessId().equals(session->businessId),
                .orderBy = {queue.createdAt().asc(), queue.id().asc()}};
    const auto rows = co_await db_.select(queue, q);

    // Each row with the payload it is sent with; a row whose password is out
    // of reach in this run waits for a later one.
    std::vector<std::pair<db::SyncQueueData, json>> others;
    for (const auto& row : rows) {
        if (row.tableRef == QLatin1String("registrations")) {
            co_await uploadRegistration(row);
            continue;
        }
        std::optional<json> payload = co_await passwords_.payloadToSend(row);
        if (payload) others.emplace_back(row, std::move(*payload));
    }

    for (size_t start = 0; start < others.size(); start += kChunkSize) {
        throwIfStopping();
        const size_t end = std::min(others.size(), start + kChunkSize);
        json changes = json::array();
        for (size_t i = start; i < end; ++i) {
            json change = json::object();
            change["table_name"] = others[i].first.tableRef.toStdString();
            change["action_type"] = others[i].first.actionType.toStdString();
            change["payload"] = std::move(others[i].second);
            changes.push_back(change);
        }
        json body = json::object();
        body["changes"] = changes;
        const ApiResponse answer = co_await api_.post(QStringLiteral("/api/sync/upload"), std::move(body));
        // Only an object tells which changes the server took. Anything else
        // (an empty answer, a page of HTML, an array) says nothing of them:
        // the upload fails and the rows stay as they were.
        const json& content = contentOf(answer.body);
        if (!content.is_object()) throw Exception(QStringLiteral("The sync server returned an invalid upload answer."));
        json errors = json::array();
        if (content.contains("errors") && !content["errors"].is_null()) errors = content["errors"];
        bool wellFormed = errors.is_array();
        if (wellFormed) {
            for (const auto& e : errors) wellFormed = wellFormed && e.is_object();
        }
        if (!wellFormed) throw Exception(QStringLiteral("The sync server returned an invalid upload answer."));

        std::map<QString, std::optional<QString>> rejected;  // record id -> first error text
        for (const auto& e : errors) {
            if (!e.contains("id") || e["id"].is_null()) continue;
            const QString id = e["id"].is_string() ? text(e["id"]) : QString::fromStdString(e["id"].dump());
            if (rejected.count(id)) continue;
            std::optional<QString> message;
            if (e.contains("error") && !e["error"].is_null())
                message = e["error"].is_string() ? text(e["error"]) : QString::fromStdString(e["error"].dump());
            rejected[id] = message;
        }
        if (!errors.empty()) qCWarning(lcSync) << "Sync upload errors:" << QString::fromStdString(errors.dump());
        const json applied = content.value("applied", json(nullptr));
        qCDebug(lcSync).noquote() << "Sync upload:" << QString::fromStdString(applied.dump()) << "items applied,"
                           << errors.size() << "errors";

        // The outcome of every row of the chunk, each row updated by its id, in one commit.
        std::vector<std::pair<db::SyncQueueData, std::optional<std::optional<QString>>>> outcomes;
        for (size_t i = start; i < end; ++i) {
            const auto& row = others[i].first;
            auto it = row.recordId ? rejected.find(*row.recordId) : rejected.end();
            if (it == rejected.end()) {
                outcomes.emplace_back(row, std::nullopt);
            } else {
                outcomes.emplace_back(row, it->second);
                ++refusedInRun_.count;
                if (!refusedInRun_.firstReason) refusedInRun_.firstReason = it->second;
            }
        }
        co_await recordOutcomes(std::move(outcomes));
    }
}

QCoro::Task<void> SyncNotifier::uploadRegistration(db::SyncQueueData row) {
    std::optional<QString> failure;
    try {
        std::optional<json> toSend = co_await passwords_.payloadToSend(row);
        // Its password is in a keychain that does not answer: it waits, uncounted.
        if (!toSend) co_return;
        json payload = std::move(*toSend);
        if (payload.is_discarded()) payload = json::parse(row.payload.toStdString());  // throws: the row's failure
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
        registrationFailure_ = std::current_exception();
    }
    // A registration cut short by the application's closing was not refused.
    if (failure && !stopping_->load()) co_await recordFailure(row, failure);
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
    const QDateTime now = clock->now();
    // The changes sent, noted in the file with the rows marked sent: the
    // downloads to come leave the device's rows of their documents as they
    // are beside answers no newer than them, after a restart too.
    std::vector<db::DownloadRun::SentChange> sent;
    // The stock that each change of a product row sent: the row's base.
    std::vector<db::SentStock> sentStock;
    for (const auto& [row, failure] : outcomes) {
        if (failure) continue;
        sentIds.push_back(row.id);
        if (row.recordId) sent.push_back({row.tableRef, *row.recordId});
        if (row.recordId && row.tableRef == QLatin1String("products")) {
            const json payload = json::parse(row.payload.toStdString(), nullptr, false);
            db::SentStock change{.productId = *row.recordId};
            if (payload.is_object() && payload.contains("quantity") && payload["quantity"].is_number())
                change.quantity = payload["quantity"].is_number_float() ? qint64(payload["quantity"].get<double>())
                                                                       : payload["quantity"].get<qint64>();
            if (payload.is_object() && payload.contains("updated_at") && payload["updated_at"].is_string()) {
                const QDateTime stamp = parseIsoDateTime(payload["updated_at"].get<std::string>());
                if (stamp.isValid()) change.stamp = stamp;
            }
            sentStock.push_back(std::move(change));
        }
    }
    auto write = [queue, outcomes, now, sent = std::move(sent), sentStock = std::move(sentStock)](db::Executor& ex) {
        db::noteSentChanges(ex, sent, now);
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
        db::noteStockSent(ex, sentStock);
    };
    co_await db_.transaction(std::move(write));
    co_await passwords_.forget(std::move(sentIds));
}

// --- Download ----------------------------------------------------------------------------

QCoro::Task<bool> SyncNotifier::productChangesWaiting() {
    const auto session = currentSession();
    if (!session) co_return false;
    auto read = [businessId = session->businessId](db::Executor& ex) {
        return db::productChangesWaiting(ex, businessId);
    };
    co_return co_await db_.run(std::move(read));
}

QCoro::Task<bool> SyncNotifier::download(bool full, std::optional<QDateTime> since) {
    const auto session = currentSession();
    if (!session) co_return false;
    std::map<QString, QString> query;
    if (since) {
        query[QStringLiteral("since")] =
            since->toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("Z");
    }
    // The answer goes to a file of its own as it arrives (only its owner may
    // read it; it goes when the download ends), then the database worker
    // reads it from there as a stream and writes it: the answer is never held
    // whole in memory, the window's thread never decodes it, and the worker
    // is held for the writing only, not for the length of a slow transfer.
    auto spool = std::make_shared<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/vorlitrex-download-XXXXXX.json"));
    if (!spool->open()) {
        throw Exception(QStringLiteral("The download could not be stored: %1").arg(spool->errorString()));
    }
    try {
        co_await api_.getInto(QStringLiteral("/api/sync/download"), std::move(query), *spool);
    } catch (const ApiError& e) {
        qCWarning(lcSync).noquote() << "Sync download error:" << e.message();
        if (e.status() >= 500) throw Exception(QStringLiteral("Server error during download. Please try again later or contact support."));
        throw;
    }
    if (!spool->flush()) {
        throw Exception(QStringLiteral("The download could not be stored: %1").arg(spool->errorString()));
    }
    const std::string spoolPath = QFile::encodeName(spool->fileName()).toStdString();
    const db::SchemaTables& tables = db_;
    const QString businessId = session->businessId;
    const AppSession current = *session;
    struct Result {
        DownloadOutcome outcome;
        std::optional<AppSession> renamed;
    };
    auto progress = rowsWrittenHook;
    auto run = std::make_shared<db::DownloadRun>(clock->now());
    run->stopWhen(stopping_);
    auto write = [&tables, spool, spoolPath, businessId, full, current, progress, run](db::Executor& ex) {
        std::ifstream answer(spoolPath, std::ios::binary);
        if (!answer) throw Exception(QStringLiteral("The download could not be read back."));
        // The changes that the device sent lately, as the file holds them.
        db::giveSentChanges(ex, *run);
        // A full download notes the business's rows first and deletes, once
        // all of it is written, those it did not bring again; the others are
        // updated in place and keep what a download leaves to the device.
        if (full) run->startReplacing(ex, businessId);
        Result result;
        result.outcome = applyDownloadStream(ex, tables, *run, answer, businessId, progress);
        // A full download replaces the business's data whole or not at all.
        // Thrown, every row written rolls back.
        if (full && !result.outcome.ok()) throw Exception(tableFailure(result.outcome));
        if (full) run->finishReplacing(ex);
        // The bases of rows whose changes have all gone (a write of the
        // download's own noted some).
        db::forgetSentStockBases(ex);
        // The changes sent so far have their answer: the next download asks
        // for the rows changed since this one was asked.
        if (result.outcome.ok()) db::noteSentChangesAnswered(ex);
        if (result.outcome.businessesWritten) result.renamed = sessionAfterBusinessDownload(ex, tables, current);
        return result;
    };
    const Result result = co_await db_.transaction(std::move(write));
    if (result.renamed) co_await session_.save(*result.renamed);
    if (!result.outcome.ok()) throw Exception(tableFailure(result.outcome));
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
        if (!previous && current) runDetached(sync.sync(), QStringLiteral("The synchronisation on reconnection"));
    });
}

const Provider<AutoSync> autoSyncProvider{"autoSyncProvider", [](ProviderContainer& c) {
                                              return std::make_shared<AutoSync>(c.read(isOnlineProvider),
                                                                                c.read(syncProvider));
                                          }};

}  // namespace vx
