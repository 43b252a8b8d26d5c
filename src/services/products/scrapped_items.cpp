/*
 * Builds the scrap lines of one business from a few whole reads and joins them in memory. The
 * scrap movements and the done scrap orders are read first, as two sorted lists; the products,
 * orders and lots they name are then read into hashes by id, so no line needs a query of its own.
 * Movements become lines first and note their order ids, and an order noted there gives no second
 * line. The ScrapLine getters prefer the movement and fall back on the order.
 */
#include "services/products/scrapped_items.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace vx {

double ScrapLine::quantity() const { return movement ? movement->quantity : order.quantity; }

QString ScrapLine::unit() const {
    if (movement && !movement->unit.isEmpty()) return movement->unit;
    return order.unit;
}

QString ScrapLine::sourceLocation() const {
    if (movement && movement->sourceLocation && !movement->sourceLocation->isEmpty()) return *movement->sourceLocation;
    if (order.sourceLocation && !order.sourceLocation->isEmpty()) return *order.sourceLocation;
    return QStringLiteral("Stock");
}

QDateTime ScrapLine::scrappedOn() const {
    if (movement && movement->movedAt.isValid()) return movement->movedAt;
    if (order.completedAt && order.completedAt->isValid()) return *order.completedAt;
    return order.updatedAt;
}

std::optional<QString> ScrapLine::lotReference() const {
    if (!lot) return std::nullopt;
    return lot->reference;
}

namespace {

// The rows of one table of the business whose ids the subquery gives, by id.
template <typename Table>
QHash<QString, typename Table::Row> scrapRowsById(db::Executor& ex, const Table& table, const QString& idsSql,
                                                  const std::vector<db::SqlValue>& args) {
    QHash<QString, typename Table::Row> out;
    // The subquery shares this statement's numbered parameters, so ?1 must be the business there
    // too and args must serve both.
    const QString sql = QStringLiteral("SELECT * FROM ") + QString::fromLatin1(Table::kSqlName) +
                        QStringLiteral(" WHERE business_id = ?1 AND id IN (") + idsSql + QStringLiteral(")");
    for (const db::ResultRow& r : ex.query(sql, args)) {
        typename Table::Row row = table.map(r);
        const QString id = row.id;
        out.insert(id, std::move(row));
    }
    return out;
}

// Gives a copy and leaves the hash whole, since several lines may name the same product, order or
// lot.
template <typename Row>
std::optional<Row> scrapRowOf(const QHash<QString, Row>& rows, const std::optional<QString>& id) {
    if (!id) return std::nullopt;
    const auto found = rows.constFind(*id);
    if (found == rows.constEnd()) return std::nullopt;
    return *found;
}

}  // namespace

std::vector<ScrapLine> scrapLinesOf(db::Executor& ex, const std::optional<AppSession>& session) {
    if (!session) return {};
    const db::ManufacturingStockMovesTable moves;
    const db::ManufacturingOrdersTable orders;
    const db::ManufacturingRecordsTable records;
    const db::ProductsTable products;
    const std::vector<db::SqlValue> args{session->businessId, QString::fromLatin1(kFinishedProductScrap)};

    // Both fragments start at FROM, so the same conditions pick the rows and, behind another
    // SELECT, the ids those rows refer to.
    const QString movesWhere = QStringLiteral("FROM manufacturing_stock_moves WHERE business_id = ?1 AND movement_type = ?2");
    const QString ordersWhere =
        QStringLiteral("FROM manufacturing_orders WHERE business_id = ?1 AND operation_type = 'scrap' AND status = 'done'");

    std::vector<db::ManufacturingStockMove> scrapMoves;
    for (const db::ResultRow& r :
         ex.query(QStringLiteral("SELECT * ") + movesWhere + QStringLiteral(" ORDER BY moved_at DESC, rowid"), args))
        scrapMoves.push_back(moves.map(r));
    // SQLite sorts NULL lowest, so the descending order puts orders without a completion time
    // last; rowid settles equal times.
    std::vector<db::ManufacturingOrder> doneOrders;
    for (const db::ResultRow& r :
         ex.query(QStringLiteral("SELECT * ") + ordersWhere + QStringLiteral(" ORDER BY completed_at DESC, rowid"),
                  {session->businessId}))
        doneOrders.push_back(orders.map(r));

    // What the lines refer to, each table read once.
    const auto productById = scrapRowsById(
        ex, products,
        QStringLiteral("SELECT product_id ") + movesWhere + QStringLiteral(" UNION SELECT product_id ") + ordersWhere,
        args);
    // Only movements need their order looked up; a line made from an order carries that order's
    // own row.
    const auto orderById =
        scrapRowsById(ex, orders, QStringLiteral("SELECT order_id ") + movesWhere, args);
    const auto lotById = scrapRowsById(ex, records,
                                       QStringLiteral("SELECT lot_record_id ") + movesWhere +
                                           QStringLiteral(" UNION SELECT lot_record_id ") + ordersWhere,
                                       args);

    std::vector<ScrapLine> lines;
    QSet<QString> ordersWithMovement;
    for (db::ManufacturingStockMove& move : scrapMoves) {
        // Noted before the check below, so a done order whose movement is skipped there does not
        // come back as a line of its own.
        ordersWithMovement.insert(move.orderId);  // also when the movement gives no line
        std::optional<db::Product> product = scrapRowOf(productById, std::optional<QString>(move.productId));
        std::optional<db::ManufacturingOrder> order = scrapRowOf(orderById, std::optional<QString>(move.orderId));
        if (!product || !order) continue;
        std::optional<db::ManufacturingRecord> lot = scrapRowOf(lotById, move.lotRecordId);
        // The movement is moved from last, after its product, order and lot ids have been read.
        lines.push_back(ScrapLine{std::move(move), std::move(*product), std::move(*order), std::move(lot)});
    }
    for (db::ManufacturingOrder& order : doneOrders) {
        if (ordersWithMovement.contains(order.id)) continue;
        std::optional<db::Product> product = scrapRowOf(productById, std::optional<QString>(order.productId));
        if (!product) continue;
        std::optional<db::ManufacturingRecord> lot = scrapRowOf(lotById, order.lotRecordId);
        lines.push_back(ScrapLine{std::nullopt, std::move(*product), std::move(order), std::move(lot)});
    }
    return lines;
}

// The job holds its own copy of the session; the database is held by reference and must outlive
// the task.
QCoro::Task<std::vector<ScrapLine>> loadScrappedItems(db::AppDatabase& database, std::optional<AppSession> session) {
    QCoro::Task<std::vector<ScrapLine>> reading =
        database.run([session](db::Executor& ex) { return scrapLinesOf(ex, session); });
    std::vector<ScrapLine> lines = co_await std::move(reading);
    co_return lines;
}

}  // namespace vx
