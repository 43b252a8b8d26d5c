#include "services/sync/sync_download.h"

#include "data/local/tables/businesses_table.h"
#include "data/local/tables/sync_tables.h"
#include "data/local/tables/users_table.h"
#include "data/sync/sync_conversions.h"

#include <sqlite3.h>

#include "core/utils/logging.h"

#include <algorithm>
#include <array>
#include <istream>
#include <set>
#include <string>
#include <unordered_set>

namespace vx {

using json = nlohmann::ordered_json;

namespace {

QString kindOf(const json& value) { return QString::fromUtf8(value.type_name()); }

// The value under the key; null when the object lacks it.
const json& valueUnder(const json& object, const char* key) {
    static const json kNull;
    const auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

// Records the failure of the table under `key`, the current exception. Some
// failures (a full disk, an interrupted statement) make SQLite roll the whole
// transaction back by itself; what follows would then be written outside of
// it, so the download as a whole fails: those are thrown on.
void noteTableFailure(db::Executor& ex, const char* key, DownloadOutcome& outcome) {
    // A download asked to stop ends whole, not one table.
    try {
        throw;
    } catch (const db::DownloadStopped&) {
        throw;
    } catch (...) {
    }
    const QString name = QString::fromUtf8(key);
    const QString message = userMessageOf(std::current_exception());
    if (sqlite3_get_autocommit(ex.handle())) {
        qCWarning(lcSync).noquote() << QStringLiteral("Sync error in table [%1]: %2").arg(name, logTextOf(std::current_exception()));
        throw;
    }
    outcome.failedTables << name;
    outcome.messages << message;
}

// Puts the failures in the fixed order of the tables and logs them.
void reportFailures(DownloadOutcome& outcome) {
    const auto all = db::downloadTables();
    const auto position = [&all](const QString& key) {
        for (size_t i = 0; i < all.size(); ++i) {
            if (key == QLatin1String(all[i].key)) return i;
        }
        return all.size();
    };
    std::vector<std::pair<QString, QString>> failures;
    for (qsizetype i = 0; i < outcome.failedTables.size(); ++i)
        failures.emplace_back(outcome.failedTables[i], outcome.messages[i]);
    std::stable_sort(failures.begin(), failures.end(),
                     [&](const auto& a, const auto& b) { return position(a.first) < position(b.first); });
    outcome.failedTables.clear();
    outcome.messages.clear();
    for (const auto& [key, message] : failures) {
        qCWarning(lcSync).noquote() << QStringLiteral("Sync error in table [%1]: %2").arg(key, message);
        outcome.failedTables << key;
        outcome.messages << message;
    }
}

// Writes every table of the tables object in the fixed order of
// db::downloadTables(), but those under the keys of `done`.
void writeTables(db::Executor& ex, const db::SchemaTables& tables, db::DownloadRun& run, const json& tablesObject,
                 const std::set<std::string>& done, DownloadOutcome& outcome) {
    for (const db::DownloadTable& table : db::downloadTables()) {
        if (done.count(table.key)) continue;
        const json& rows = valueUnder(tablesObject, table.key);
        if (rows.is_null()) continue;
        try {
            table.write(ex, tables, rows, run);
            if (qstrcmp(table.key, "businesses") == 0) outcome.businessesWritten = true;
        } catch (...) {
            noteTableFailure(ex, table.key, outcome);
        }
    }
}

const QString kInvalidAnswer =
    QStringLiteral("The sync server returned an invalid response. Check the API configuration.");

// The parse of a streamed answer. The parser tells of every key, value and
// container with its depth: the answer object is at depth 0, "data" at 1,
// "tables" at 2, a table's key and its array at 3, the array's rows at 4.
// A row under data -> tables -> <a downloaded key> is written when its object
// ends and then dropped from the decoded answer; everything else stays.
class StreamedAnswer {
public:
    StreamedAnswer(db::Executor& ex, const db::SchemaTables& tables, db::DownloadRun& run, DownloadOutcome& outcome,
                   const std::function<void(qint64)>& rowsWritten)
        : ex_(ex), tables_(tables), run_(run), outcome_(outcome), rowsWritten_(rowsWritten) {}

    // The answer keys whose rows were streamed (written here, whatever became of them).
    const std::set<std::string>& streamed() const { return streamed_; }

    // Once the whole answer was read: writes the rows that waited for their
    // parents (waitsForParent), in the order read, each answer key stopping
    // at its first failure as it would have in the stream.
    void writeWaitingRows() {
        if (!waitingStored_) return;
        static const QString next = QStringLiteral("SELECT \"seq\", \"key\", \"row\" FROM ") + kWaitingRows +
                                    QStringLiteral(" WHERE \"seq\" > ?1 ORDER BY \"seq\" LIMIT 1000;");
        qint64 after = 0;
        std::set<std::string> failed;
        for (;;) {
            const std::vector<db::ResultRow> rows = ex_.query(next, {after});
            if (rows.empty()) break;
            for (const db::ResultRow& stored : rows) {
                after = db::readInteger(stored.at(0));
                const std::string key = db::readText(stored.at(1)).toStdString();
                if (failed.count(key)) continue;
                const db::DownloadTable* table = nullptr;
                for (const db::DownloadTable& candidate : db::downloadTables()) {
                    if (key == candidate.key) table = &candidate;
                }
                try {
                    table->writeRow(ex_, tables_, json::parse(db::readText(stored.at(2)).toStdString()), run_);
                } catch (...) {
                    failed.insert(key);
                    noteTableFailure(ex_, table->key, outcome_);
                    continue;
                }
                if (++written_ % 1000 == 0 && rowsWritten_) rowsWritten_(written_);
            }
        }
        ex_.execute(QStringLiteral("DROP TABLE ") + kWaitingRows + QStringLiteral(";"));
        waitingStored_ = false;
    }

    bool event(int depth, json::parse_event_t event, json& parsed) {
        using Event = json::parse_event_t;
        if (depth >= kTracked) return true;  // inside a row or deeper: kept until the row ends
        switch (event) {
        case Event::object_start:
        case Event::array_start:
            kinds_[depth] = event == Event::object_start ? Kind::object : Kind::array;
            if (depth + 1 < kTracked) keys_[depth + 1].clear();
            if (depth == 3) beginTable();
            return true;
        case Event::key:
            keys_[depth] = parsed.get<std::string>();
            return true;
        case Event::array_end:
            if (depth == 3) endTable();
            if (depth == 4 && current_) return row(parsed);
            return true;
        case Event::object_end:
        case Event::value:
            if (depth == 4 && current_) return row(parsed);
            return true;
        }
        return true;
    }

private:
    static constexpr int kTracked = 5;
    // The rows that wait for their parents, in the order read; a temporary
    // table of the connection, so that however many wait, none sits in memory.
    inline static const QString kWaitingRows = QStringLiteral("temp.\"vx_waiting_rows\"");
    enum class Kind { none, object, array };

    // The value at depth 3 is the array of a downloaded key under data -> tables.
    bool atTableArray() const {
        return kinds_[0] == Kind::object && keys_[1] == "data" && kinds_[1] == Kind::object &&
               keys_[2] == "tables" && kinds_[2] == Kind::object && kinds_[3] == Kind::array;
    }

    void beginTable() {
        current_ = nullptr;
        if (!atTableArray()) return;
        const auto all = db::downloadTables();
        for (size_t i = 0; i < all.size(); ++i) {
            if (keys_[3] == all[i].key) {
                current_ = &all[i];
                position_ = i;
            }
        }
        if (!current_) return;
        streamed_.insert(current_->key);
        shared_ = false;
        for (size_t i = 0; i < all.size(); ++i) {
            if (i != position_ && qstrcmp(all[i].table, current_->table) == 0) shared_ = true;
        }
        index_ = 0;
        failed_ = false;
        waiting_ = false;
        following_.clear();
        for (const db::FollowingTable& following : db::followingTables()) {
            if (qstrcmp(following.table, current_->table) == 0) following_.push_back(&following);
        }
    }

    // Whether the row of the current table waits for the rest of the answer
    // before it is written. A row without an update time of its own follows
    // its parent document: it stays as it is when the answer's copy of the
    // parent leaves the local parent as it is (DownloadRun::leftWithParent),
    // which is known once that copy is written. The answer's tables may come
    // in any order; a row that comes before the table of its parent, and
    // whose parent the device holds, waits for it, and so do the rows of its
    // table after it (written in the order read).
    bool waitsForParent(const json& element) {
        if (waiting_) return true;
        for (const db::FollowingTable* following : following_) {
            if (parentStreamed(following->parent)) continue;
            const std::optional<QString> parentId = asOptionalText(element, following->column);
            if (parentId && run_.mayLeave(ex_, following->parent, *parentId)) {
                waiting_ = true;
                return true;
            }
        }
        return false;
    }

    // Every answer key of the table has been streamed.
    bool parentStreamed(const char* parent) const {
        for (const db::DownloadTable& table : db::downloadTables()) {
            if (qstrcmp(table.table, parent) == 0 && !streamed_.count(table.key)) return false;
        }
        return true;
    }

    void keepWaiting(const json& element) {
        // A download asked to stop ends at its next row, whether it is written or waits.
        if (run_.stopRequested()) throw db::DownloadStopped();
        if (!waitingStored_) {
            ex_.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"vx_waiting_rows\" (\"seq\" INTEGER PRIMARY "
                                       "KEY, \"key\" TEXT NOT NULL, \"row\" TEXT NOT NULL);"));
            ex_.execute(QStringLiteral("DELETE FROM ") + kWaitingRows + QStringLiteral(";"));
            waitingStored_ = true;
        }
        static const QString store =
            QStringLiteral("INSERT INTO ") + kWaitingRows + QStringLiteral(" (\"key\", \"row\") VALUES (?1, ?2);");
        ex_.execute(store, {QString::fromUtf8(current_->key), QString::fromStdString(element.dump())});
    }

    void endTable() {
        if (current_ && !failed_ && qstrcmp(current_->key, "businesses") == 0) outcome_.businessesWritten = true;
        current_ = nullptr;
    }

    // One element of the current table's array: written, then dropped.
    bool row(const json& element) {
        const qsizetype index = index_++;
        if (failed_) return false;
        try {
            db::checkServerRow(element, index);
            if (waitsForParent(element)) {
                keepWaiting(element);
                return false;
            }
            if (!shared_ || !overridden(element)) current_->writeRow(ex_, tables_, element, run_);
            if (shared_) remember(element);
        } catch (...) {
            failed_ = true;
            noteTableFailure(ex_, current_->key, outcome_);
            return false;
        }
        if (++written_ % 1000 == 0 && rowsWritten_) rowsWritten_(written_);
        return false;
    }

    // Two keys feed one table ("business_expenses" and "expenses"): in the
    // fixed order the later key's values win. When the later key came first,
    // the ids it wrote are kept, and the earlier key's rows with those ids
    // are left alone.
    bool overridden(const json& element) const {
        const auto all = db::downloadTables();
        const std::string id = valueUnder(element, "id").dump();
        for (size_t i = position_ + 1; i < all.size(); ++i) {
            if (qstrcmp(all[i].table, current_->table) != 0) continue;
            auto it = idsWritten_.find(all[i].key);
            if (it != idsWritten_.end() && it->second.count(id)) return true;
        }
        return false;
    }

    void remember(const json& element) {
        const auto all = db::downloadTables();
        bool earlierToCome = false;
        for (size_t i = 0; i < position_; ++i) {
            if (qstrcmp(all[i].table, current_->table) == 0 && !streamed_.count(all[i].key)) earlierToCome = true;
        }
        if (earlierToCome) idsWritten_[current_->key].insert(valueUnder(element, "id").dump());
    }

    db::Executor& ex_;
    const db::SchemaTables& tables_;
    db::DownloadRun& run_;
    DownloadOutcome& outcome_;
    const std::function<void(qint64)>& rowsWritten_;

    std::array<Kind, kTracked> kinds_{};
    std::array<std::string, kTracked> keys_;
    const db::DownloadTable* current_ = nullptr;
    size_t position_ = 0;  // of the current table in the fixed order
    bool shared_ = false;  // another key feeds its table too
    qsizetype index_ = 0;
    bool failed_ = false;
    bool waiting_ = false;  // the current table's rows wait for the rest of the answer
    std::vector<const db::FollowingTable*> following_;  // the current table's parents
    bool waitingStored_ = false;
    qint64 written_ = 0;
    std::set<std::string> streamed_;
    std::map<std::string, std::unordered_set<std::string>> idsWritten_;
};

}  // namespace

// --- The answer ------------------------------------------------------------------

DownloadContent parseDownloadAnswer(json answer) {
    if (!answer.is_object()) {
        throw SyncAnswerError(kInvalidAnswer);
    }
    json* data = answer.contains("data") && !answer["data"].is_null() ? &answer["data"] : nullptr;
    json& content = data ? *data : answer;
    if (!content.is_object()) {
        throw SyncAnswerError(QStringLiteral("The sync response does not contain a valid data object."));
    }

    DownloadContent out;
    // Read before the tables are moved out: without "tables" the content is the tables object.
    const json& ids = valueUnder(content, "active_user_ids");
    if (!ids.is_null()) {
        if (!ids.is_array()) {
            throw SyncAnswerError(QStringLiteral("The sync response's \"active_user_ids\" is not an array but %1.")
                                      .arg(kindOf(ids)));
        }
        for (const auto& id : ids) out.activeUserIds.insert(jsonValueText(id));
    }
    const bool hasTables = content.contains("tables") && !content["tables"].is_null();
    // Moved, not copied: a full download is large.
    out.tables = hasTables ? std::move(content["tables"]) : std::move(content);
    if (!out.tables.is_object()) {
        throw SyncAnswerError(QStringLiteral("The sync response's \"tables\" is not an object but %1.")
                                  .arg(kindOf(out.tables)));
    }
    return out;
}

// --- Writing it --------------------------------------------------------------------

DownloadOutcome applyDownload(db::Executor& ex, const db::SchemaTables& tables, db::DownloadRun& run,
                              const json& tablesObject, const QSet<QString>& activeUserIds,
                              const QString& businessId) {
    if (!ex.inTransaction()) {
        return ex.transaction([&] { return applyDownload(ex, tables, run, tablesObject, activeUserIds, businessId); });
    }

    DownloadOutcome outcome;
    writeTables(ex, tables, run, tablesObject, {}, outcome);
    reportFailures(outcome);
    if (!activeUserIds.isEmpty()) deleteRemovedUsers(ex, tables, activeUserIds, businessId);
    return outcome;
}

DownloadOutcome applyDownloadStream(db::Executor& ex, const db::SchemaTables& tables, db::DownloadRun& run,
                                    std::istream& answer, const QString& businessId,
                                    const std::function<void(qint64)>& rowsWritten) {
    if (!ex.inTransaction()) {
        return ex.transaction([&] { return applyDownloadStream(ex, tables, run, answer, businessId, rowsWritten); });
    }

    DownloadOutcome outcome;
    StreamedAnswer streamed(ex, tables, run, outcome, rowsWritten);
    json rest;
    try {
        rest = json::parse(answer, [&streamed](int depth, json::parse_event_t event, json& parsed) {
            return streamed.event(depth, event, parsed);
        });
    } catch (const json::parse_error&) {
        throw SyncAnswerError(kInvalidAnswer);
    }
    // What the stream left: the answer's shape is checked as for a decoded
    // answer (the streamed arrays are now empty), and the tables that were
    // not streamed are written.
    const DownloadContent content = parseDownloadAnswer(std::move(rest));
    writeTables(ex, tables, run, content.tables, streamed.streamed(), outcome);
    streamed.writeWaitingRows();
    reportFailures(outcome);
    if (!content.activeUserIds.isEmpty()) deleteRemovedUsers(ex, tables, content.activeUserIds, businessId);
    return outcome;
}

qint64 deleteRemovedUsers(db::Executor& ex, const db::SchemaTables& tables, const QSet<QString>& activeUserIds,
                          const QString& businessId) {
    const auto& users = tables.users();
    const db::Query ofBusiness{.where = users.businessId().equals(businessId)};
    qint64 deleted = 0;
    for (const auto& user : ex.select(users, ofBusiness)) {
        if (activeUserIds.contains(user.id)) continue;
        deleted += ex.deleteWhere(users, users.id().equals(user.id) && users.businessId().equals(businessId));
    }
    return deleted;
}

std::optional<AppSession> sessionAfterBusinessDownload(db::Executor& ex, const db::SchemaTables& tables,
                                                       const AppSession& session) {
    const auto& businesses = tables.businesses();
    const db::Query q{.where = businesses.id().equals(session.businessId)};
    const auto business = ex.getSingleOrNull(businesses, q);
    if (!business || business->name == session.businessName) return std::nullopt;
    AppSession repaired = session;
    repaired.businessName = business->name;
    repaired.language = business->language;
    return repaired;
}

}  // namespace vx
