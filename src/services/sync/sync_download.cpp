#include "services/sync/sync_download.h"

#include "data/local/tables/businesses_table.h"
#include "data/local/tables/sync_tables.h"
#include "data/local/tables/users_table.h"
#include "data/sync/sync_conversions.h"

#include <sqlite3.h>

#include <QDebug>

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

}  // namespace

// --- The answer ------------------------------------------------------------------

DownloadContent parseDownloadAnswer(json answer) {
    if (!answer.is_object()) {
        throw SyncAnswerError(
            QStringLiteral("The sync server returned an invalid response. Check the API configuration."));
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

DownloadOutcome applyDownload(db::Executor& ex, const db::SchemaTables& tables, const json& tablesObject,
                              const QSet<QString>& activeUserIds, const QString& businessId) {
    if (!ex.inTransaction()) {
        return ex.transaction([&] { return applyDownload(ex, tables, tablesObject, activeUserIds, businessId); });
    }

    DownloadOutcome outcome;
    for (const db::DownloadTable& table : db::downloadTables()) {
        const json& rows = valueUnder(tablesObject, table.key);
        if (rows.is_null()) continue;
        try {
            table.write(ex, tables, rows);
            if (qstrcmp(table.key, "businesses") == 0) outcome.businessesWritten = true;
        } catch (...) {
            const QString key = QString::fromUtf8(table.key);
            const QString message = messageOf(std::current_exception());
            qWarning().noquote() << QStringLiteral("Sync error in table [%1]: %2").arg(key, message);
            // Some failures (a full disk, an interrupted statement) make SQLite
            // roll the whole transaction back by itself; what follows would then
            // be written outside of it, so the download as a whole fails.
            if (sqlite3_get_autocommit(ex.handle())) throw;
            outcome.failedTables << key;
            outcome.messages << message;
        }
    }

    if (!activeUserIds.isEmpty()) deleteRemovedUsers(ex, tables, activeUserIds, businessId);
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
