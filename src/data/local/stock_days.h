#pragma once

// The business day of the stock report, shared by every writer of the daily
// stock records and by the report: one day rule for every movement, the
// business day in UTC+3 (a sale, an invoice, a receipt or a branch order
// counts on the business day of its creation, an adjustment on that of its
// change, whatever the device's time zone). Also the movements a day's
// record is worked out from, and the one step through which every write that
// changes a product row's stock records that change as a movement of its day.

#include "core/providers/app_session.h"
#include "data/local/executor.h"
#include "data/local/tables/products_table.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vx::stock {

// The business clock: `now` moved to UTC+3, held as a UTC date-time whose
// calendar fields give the business date.
QDateTime businessClock(const QDateTime& now);
// The business date of `now`.
QDate businessDate(const QDateTime& now);
// The first instant of the business day `day` (its 00:00 in UTC+3).
QDateTime businessDayStart(const QDate& day);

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

// The session's report is bound to its role, not to the branch scope of the
// other lists: the role "admin" reads the main rows (and counts every
// branch's deliveries and returns); anyone else the rows of their own branch,
// and a person of another role without a branch (none, or an empty id) no
// rows at all, until a synchronisation brings their branch.
StockViewer viewerOf(const AppSession& session);
// The branch whose rows the viewer's report lists: none for an administrator
// (the main rows), else the viewer's branch, or an id that no row carries.
std::optional<QString> listedBranchOf(const StockViewer& viewer);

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

// The change of product rows' stock made by one write (a sale, an invoice, a
// correction, a purchase, a branch order, an adjustment, the product form, a
// reset, a manufacturing order, a download), recorded as movements of the
// business day of `now`, so that the stock report's day closes at each row's
// stock and the next day opens there.
//
// Noted before the write (in its transaction): the rows whose stock it may
// change, and those whose counted movements it may change without changing
// their stock (a branch order approved after its stock was reserved). Then,
// after the write, record() reads each row again and keeps today's record of
// each row that changed: its closing stock is the row's stock, and what the
// report does not count among the day's movements (sales, invoices, receipts
// and branch orders of the day) is the day's adjusted stock. A change the
// report counts on an earlier day from `since` on (a sale dated back, a
// correction of an earlier order, a sale of another device downloaded late)
// moves the day's opening stock instead. A day without a record first gets
// the one the report would have stored for it before the write: its opening
// the previous day's closing stock, else the stock less the day's counted
// movements (never below 0).
class StockDayChanges {
public:
    explicit StockDayChanges(QDateTime now, std::optional<QDateTime> since = std::nullopt);

    // The rows of those ids, as stored now (an id already noted, or of no
    // row, adds nothing).
    void note(db::Executor& ex, const QStringList& productIds);
    void note(db::Executor& ex, const QString& productId) { note(ex, QStringList{productId}); }
    // The rows of the business that the order's items count on: those they
    // name by id, and those of the names they carry (a return or a branch
    // order counts on them too).
    void noteOrderItems(db::Executor& ex, const QString& businessId, const QString& orderId);
    // Every row of the business that has a daily record (a download's rows).
    void noteRecorded(db::Executor& ex, const QString& businessId);

    // After the write: records the noted rows' changes. Gives how many day
    // records it wrote.
    qint64 record(db::Executor& ex);

private:
    struct Noted {
        db::Product before;
        qint64 today = 0;    // the day's counted movements before the write
        qint64 earlier = 0;  // those from `since` to the day's start
    };
    // Each row's counted movements of [start, end), as its own viewer counts them.
    static QHash<QString, qint64> countedOf(db::Executor& ex, const std::vector<db::Product>& rows,
                                            const QDateTime& start, const QDateTime& end);
    void noteRows(db::Executor& ex, std::vector<db::Product> rows);
    bool countsEarlier() const;

    QDateTime now_;
    QDate day_;
    QDateTime dayStart_;
    QDateTime since_;
    std::vector<Noted> noted_;
    QHash<QString, std::size_t> byId_;
};

}  // namespace vx::stock
