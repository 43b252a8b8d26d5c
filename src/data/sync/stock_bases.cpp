/*
 * Merges the server's copy of a product into a local row whose changes are still unsent, without
 * losing either side's stock movements. The base in sync_stock_bases is the server stock that the
 * local count started from; the difference between a new copy and that base is added to the row
 * and to its queued payloads. Each merge or partial send moves the base on, so that the same
 * difference is not added twice, and a base goes once no unsent change needs it.
 */
#include "data/sync/stock_bases.h"

#include "data/local/sql_value.h"
#include "data/sync/sync_conversions.h"
#include "data/sync/sync_payload.h"

#include <QSet>

#include <nlohmann/json.hpp>

#include <map>

namespace vx::db {

namespace {

using json = nlohmann::ordered_json;

// The unsent changes of a product row, in the order they go.
const QString kUnsentOfRow = QStringLiteral(
    "SELECT \"id\", \"payload\" FROM \"sync_queue\" WHERE \"synced\" = 0 AND \"table_name\" = 'products' AND "
    "\"record_id\" = ?1 ORDER BY \"created_at\", \"id\";");

bool waits(Executor& ex, const QString& productId) {
    static const QString sql = QStringLiteral(
        "SELECT 1 FROM \"sync_queue\" WHERE \"synced\" = 0 AND \"table_name\" = 'products' AND \"record_id\" = ?1 "
        "LIMIT 1;");
    return !ex.query(sql, {productId}).empty();
}

// A fraction is cut towards zero (2.9 gives 2); text, null and other kinds give none, which
// callers treat as no stock.
std::optional<qint64> wholeNumberOf(const json& value) {
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_unsigned()) return qint64(value.get<quint64>());
    if (value.is_number_float()) return qint64(value.get<double>());
    return std::nullopt;
}

}  // namespace

// Narrower than waits(): only queued updates that name a record count here, not other action
// types.
bool productChangesWaiting(Executor& ex, const QString& businessId) {
    static const QString sql = QStringLiteral(
        "SELECT 1 FROM \"sync_queue\" WHERE \"synced\" = 0 AND \"business_id\" = ?1 AND \"table_name\" = "
        "'products' AND \"action_type\" = 'update' AND \"record_id\" IS NOT NULL LIMIT 1;");
    return !ex.query(sql, {businessId}).empty();
}

// With base 10, a local stock of 7 and a server stock of 8, the others took 2: the row becomes 5,
// a queued 7 becomes 5 and the base becomes 8. The same copy coming again then moves nothing.
void rebaseWaitingProduct(Executor& ex, const QString& productId, std::optional<qint64> serverStock,
                          const std::optional<QDateTime>& serverStamp) {
    const std::vector<ResultRow> local = ex.query(
        QStringLiteral("SELECT \"quantity\", \"updated_at\" FROM \"products\" WHERE \"id\" = ?1;"), {productId});
    if (local.empty()) return;
    struct Change {
        qint64 rowId;
        json payload;
    };
    std::vector<Change> changes;
    bool carriesStock = false;
    for (const ResultRow& row : ex.query(kUnsentOfRow, {productId})) {
        // Parsing without exceptions gives a discarded value for broken text, so such a payload is
        // skipped and stays queued as it is.
        json payload = json::parse(readText(row.at(1)).toStdString(), nullptr, false);
        if (!payload.is_object()) continue;
        if (payload.contains("quantity") && wholeNumberOf(payload["quantity"])) carriesStock = true;
        changes.push_back({readInteger(row.at(0)), std::move(payload)});
    }
    if (changes.empty()) return;

    const std::vector<ResultRow> entry = ex.query(
        QStringLiteral("SELECT \"base\", \"set_at\", \"base_at\" FROM \"sync_stock_bases\" WHERE \"id\" = ?1;"),
        {productId});
    // A copy older than the row that held the base lags behind what this
    // device had (its own change sent, or a later copy): nothing in it is new.
    if (!entry.empty() && serverStamp && !isNull(entry.front().at(2)) &&
        serverStamp->toSecsSinceEpoch() < readInteger(entry.front().at(2))) {
        return;
    }
    // What the others changed since the base, unless the device counted the
    // stock after the server's copy was made.
    qint64 moved = 0;
    if (carriesStock && serverStock) {
        // No entry: the row's stock has not changed since it was last sent
        // or downloaded (a change that sends the stock as it was).
        const qint64 base = entry.empty() ? readInteger(local.front().at(0)) : readInteger(entry.front().at(0));
        // A count made at time 100 stands against a copy stamped 100 or earlier, or one without a
        // stamp; a copy stamped 101 shifts it.
        const bool counted = !entry.empty() && !isNull(entry.front().at(1)) &&
                             !(serverStamp && serverStamp->toSecsSinceEpoch() > readInteger(entry.front().at(1)));
        if (!counted) moved = *serverStock - base;
        // The base advances even when the count stands, so a later copy is measured from this one.
        // On conflict set_at is left alone, which keeps the time of the count.
        ex.execute(QStringLiteral("INSERT INTO \"sync_stock_bases\" (\"id\", \"base\", \"base_at\") VALUES (?1, ?2, "
                                  "?3) ON CONFLICT (\"id\") DO UPDATE SET \"base\" = excluded.\"base\", \"base_at\" = "
                                  "excluded.\"base_at\";"),
                   {productId, *serverStock, serverStamp ? toSql(*serverStamp) : SqlValue()});
    }
    const bool lift = serverStamp && serverStamp->toSecsSinceEpoch() > readInteger(local.front().at(1));
    if (moved != 0 || lift) {
        // The stock is shifted rather than replaced, which preserves the device's own movements.
        // SQLite's MAX of two values gives NULL if either is NULL, so a missing stamp goes in as 0
        // and leaves the update time unchanged.
        ex.execute(QStringLiteral("UPDATE \"products\" SET \"quantity\" = \"quantity\" + ?2, \"updated_at\" = "
                                  "MAX(\"updated_at\", ?3) WHERE \"id\" = ?1;"),
                   {productId, moved, serverStamp ? toSql(*serverStamp) : toSql(qint64(0))});
    }
    // The unsent changes: each stock by the same amount (those queued after
    // this download start from the row's new stock), each update time at
    // least the server copy's.
    for (Change& change : changes) {
        bool changed = false;
        if (moved != 0 && change.payload.contains("quantity")) {
            if (const std::optional<qint64> sent = wholeNumberOf(change.payload["quantity"])) {
                change.payload["quantity"] = *sent + moved;
                changed = true;
            }
        }
        if (serverStamp && change.payload.contains("updated_at") && change.payload["updated_at"].is_string()) {
            const QDateTime stamped = parseIsoDateTime(change.payload["updated_at"].get<std::string>());
            // A time that cannot be read is replaced too; one equal to or later than the server's
            // stays.
            if (!stamped.isValid() || stamped.toSecsSinceEpoch() < serverStamp->toSecsSinceEpoch()) {
                change.payload["updated_at"] = payloadTimeText(*serverStamp).toStdString();
                changed = true;
            }
        }
        if (!changed) continue;
        ex.execute(QStringLiteral("UPDATE \"sync_queue\" SET \"payload\" = ?2 WHERE \"id\" = ?1;"),
                   {change.rowId, QString::fromStdString(change.payload.dump())});
    }
}

void noteStockSent(Executor& ex, const std::vector<SentStock>& sent) {
    std::map<QString, const SentStock*> lastSent;
    for (const SentStock& change : sent) {
        const SentStock*& last = lastSent[change.productId];
        // The last change that carries a stock wins over later ones without: 7 followed by none
        // keeps 7.
        if (!last || change.quantity) last = &change;
    }
    for (const auto& [productId, last] : lastSent) {
        // The sent rows must already be marked synced here, or they would count as waiting and the
        // base would never be dropped.
        if (!waits(ex, productId)) {
            ex.execute(QStringLiteral("DELETE FROM \"sync_stock_bases\" WHERE \"id\" = ?1;"), {productId});
        } else if (last->quantity) {
            // What was just sent is now what the remaining changes build on. A product without an
            // entry gets none, and a send without a stock leaves the base as it was.
            ex.execute(QStringLiteral("UPDATE \"sync_stock_bases\" SET \"base\" = ?2, \"base_at\" = ?3 WHERE \"id\" = "
                                      "?1;"),
                       {productId, *last->quantity, last->stamp ? toSql(*last->stamp) : SqlValue()});
        }
    }
}

// The NULL filter in the subquery matters: one NULL record id would make NOT IN true for no row,
// and nothing would be deleted.
void forgetSentStockBases(Executor& ex) {
    ex.execute(QStringLiteral(
        "DELETE FROM \"sync_stock_bases\" WHERE \"id\" NOT IN (SELECT \"record_id\" FROM \"sync_queue\" WHERE "
        "\"synced\" = 0 AND \"table_name\" = 'products' AND \"record_id\" IS NOT NULL);"));
}

}  // namespace vx::db
