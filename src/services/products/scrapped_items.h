#pragma once

// The finished products that manufacturing has scrapped: one line per scrap
// stock movement, then one line per completed scrap order that has no such
// movement. Read only: manufacturing writes these rows.

#include "core/providers/app_session.h"
#include "data/local/app_database.h"
#include "data/local/tables/manufacturing_orders_table.h"
#include "data/local/tables/manufacturing_records_table.h"
#include "data/local/tables/manufacturing_stock_moves_table.h"
#include "data/local/tables/products_table.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// One scrapped line: the movement (none for a line made from an order
// alone), its product, its order and its lot (none without one).
struct ScrapLine {
    std::optional<db::ManufacturingStockMove> movement;
    db::Product product;
    db::ManufacturingOrder order;
    std::optional<db::ManufacturingRecord> lot;

    // The movement's quantity, else the order's.
    double quantity() const;
    // The movement's unit, else the order's.
    QString unit() const;
    // The movement's source location, else the order's, else "Stock".
    QString sourceLocation() const;
    // The movement's time, else the order's completion, else its last update.
    QDateTime scrappedOn() const;
    // The lot's reference; none without a lot.
    std::optional<QString> lotReference() const;
};

// The movement type that manufacturing writes when it completes a scrap order.
inline constexpr const char* kFinishedProductScrap = "finished_product_scrap";

// The lines of the session's business: the scrap movements newest first,
// then the done scrap orders without a movement, latest completion first
// (orders without a completion time last). The product, order and lot of a
// line are read in the same business; a movement whose product or order is
// missing, and an order whose product is missing, give no line. Empty
// without a session.
std::vector<ScrapLine> scrapLinesOf(db::Executor& ex, const std::optional<AppSession>& session);

// The same on the database worker. Database errors reach the caller.
QCoro::Task<std::vector<ScrapLine>> loadScrappedItems(db::AppDatabase& database, std::optional<AppSession> session);

}  // namespace vx
