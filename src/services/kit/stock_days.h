#pragma once

// The business day of the daily stock records, shared by every writer of
// those records (sales, adjustments, manufacturing, resets), the movements a
// day's record is worked out from, and the record of a stock change that no
// sale, purchase or branch order shows.

#include "data/local/executor.h"
#include "data/local/tables/products_table.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QString>

#include <optional>
#include <vector>

namespace vx::stock {

// The business clock: `now` moved to UTC+3, held as a UTC date-time whose
// calendar fields give the business date.
QDateTime businessClock(const QDateTime& now);
// The business date of `now`.
QDate businessDate(const QDateTime& now);

// "<business>:<branch or main>:<product>:<yyyy-MM-dd>"; every writer of a
// daily record forms its id this way.
QString stockDayId(const QString& businessId, const std::optional<QString>& branchId, const QString& productId,
                   const QString& day);

// Who reads the stock report: an administrator counts every branch's returns
// and branch orders and the supplier receipts; anyone else the orders of
// the own branch only.
struct StockViewer {
    bool admin = false;
    std::optional<QString> branchId;
};

// The viewer whose report lists the product row: an administrator for a
// main row, the row's branch for a branch copy.
StockViewer ownViewerOf(const db::Product& row);

// What a period's completed till and branch orders, live invoices and (for
// an administrator) supplier receipts did to one product row, as the viewer
// counts them.
struct CountedMovements {
    qint64 stockIn = 0;
    qint64 stockOut = 0;
    qint64 branchDeliveries = 0;
    qint64 returned = 0;
    qint64 net = 0;  // what they add to the row's stock (below 0: what they took)
};

// The counted movements of a period [start, end) of the business, read in a
// few grouped statements: for some product rows only (their ids and the
// names that name them), or for every row. A sale counts on the row it
// lowered (its product id); a return or a branch order also on the rows of
// the name it names.
class PeriodMovements {
public:
    PeriodMovements(db::Executor& ex, const QString& businessId, const StockViewer& viewer, const QDateTime& start,
                    const QDateTime& end, const std::vector<db::Product>* only);

    CountedMovements of(const db::Product& row) const;

private:
    struct Tally {
        qint64 returned = 0;
        qint64 branchOrders = 0;
        qint64 out = 0;
    };
    static void add(Tally& into, const Tally& moved, bool withOut);

    StockViewer viewer_;
    QHash<QString, Tally> byId_;
    QHash<QString, Tally> byName_;
    QHash<QPair<QString, QString>, Tally> byIdAndName_;
    QHash<QString, qint64> invoiced_;
    QHash<QString, qint64> received_;
};

// Records a change of a product row's stock that no sale, purchase or branch
// order shows (a stock adjustment, a manufacturing order) as a movement of
// the business day of `now`: that day's record adds it to its adjusted stock
// and its closing stock (never below 0). A day without a record first gets
// the one the stock report would store for it: its opening the previous
// day's closing stock, else the stock before the change less the day's
// counted movements as the row's own viewer counts them (never below 0).
// `before` is the row as stored before the change. Run it in the transaction
// that changes the stock.
void recordStockChange(db::Executor& ex, const db::Product& before, qint64 delta, const QDateTime& now);

}  // namespace vx::stock
