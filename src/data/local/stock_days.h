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
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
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
    // Where the counts read their documents: FROM clauses with the aliases
    // o and oi (orders and their lines), i and ii (invoices), si and sii
    // (supplier receipts), and conditions added to each read.
    struct Sources {
        QString orders, invoices, receipts;
        QString ordersWhere, invoicesWhere, receiptsWhere;
    };

    // `spanDays`: how many days the period's documents really span (a period
    // that runs on into the future holds those from its start to today),
    // when shorter than the period.
    PeriodMovements(db::Executor& ex, const QString& businessId, const StockViewer& viewer, const QDateTime& start,
                    const QDateTime& end, const std::vector<db::Product>* only,
                    std::optional<qint64> spanDays = std::nullopt);
    // The movements of all time of the documents those sources read.
    PeriodMovements(db::Executor& ex, const QString& businessId, const StockViewer& viewer, const Sources& sources,
                    const std::vector<db::Product>* only);

    CountedMovements of(const db::Product& row) const;

private:
    struct Tally {
        qint64 returned = 0;
        qint64 branchOrders = 0;
        qint64 out = 0;
    };
    static void add(Tally& into, const Tally& moved, bool withOut);
    void read(db::Executor& ex, const QString& businessId, const QDateTime& start, const QDateTime& end,
              const std::vector<db::Product>* only, const Sources& sources, bool byItem);

    StockViewer viewer_;
    QHash<QString, Tally> byId_;
    QHash<QString, Tally> byName_;
    QHash<QPair<QString, QString>, Tally> byIdAndName_;
    QHash<QString, qint64> invoiced_;
    QHash<QString, qint64> received_;
    // By row id: what named the row by a former name (its fold key) before it left it.
    QHash<QString, std::vector<std::pair<QString, Tally>>> formerNamed_;
};

// The last instant any count of movements reaches: a period "from a moment
// on" ends there.
QDateTime endOfCounts();

// The change of product rows' stock made by one write (a sale, an invoice, a
// correction, a purchase, a branch order, an adjustment, the product form, a
// reset, a manufacturing order, a download), kept in the daily records so
// that the stock report can tell each row's stock at any moment: the stock
// now, less every counted movement (sales, invoices, receipts, branch orders
// and returns, each on its own business day) and every recorded change after
// that moment.
//
// A recorded change is what a write did to a row's stock that the counted
// movements do not show: the difference between the change of the row's
// stock and the change of its counted movements (of whatever day), kept as
// the adjusted stock of the business day of `now`. A write that only moves
// counted movements (a sale dated back, a correction, a sale of another
// device downloaded late) with the stock records nothing: the report counts
// those on their own days.
//
// Noted before the write (in its transaction): the rows whose stock or
// counted movements it may change, and the counted movements of each from
// `since` (the earliest business day whose documents the write may change;
// today when none is given) on. Then, after the write, record() reads them
// again and adds each row's recorded change to its day.
class StockDayChanges {
public:
    explicit StockDayChanges(QDateTime now, std::optional<QDateTime> since = std::nullopt);

    // A branch request whose stock of those rows was reserved at
    // `reservedAt` (recorded then as a change of that day), turned by the
    // write into a counted branch order: what the write counts of those rows
    // on the reservation's day takes the place of as much of the reservation
    // there, so that the goods leave once, on that day. Call before noting.
    void reservedAt(const QDateTime& reservedAt, const QStringList& rowIds);

    // The rows of those ids, as stored now (an id already noted, or of no
    // row, adds nothing).
    void note(db::Executor& ex, const QStringList& productIds);
    void note(db::Executor& ex, const QString& productId) { note(ex, QStringList{productId}); }
    // The rows of the business that the order's items count on or that a
    // review or correction of it moves: those they name by id, and those of
    // the names they carry now or carried once (a return or a branch order
    // counts on them too) and of the names their products carry now (the
    // branch's copy and the main row are found by those).
    void noteOrderItems(db::Executor& ex, const QString& businessId, const QString& orderId);
    // A row the write has just created (a branch's copy made by an approval):
    // before the write it held nothing, and no document counted on it.
    void noteCreated(db::Executor& ex, const QString& productId);

    // A download, whose rows are not known before they are written: from now
    // on, until record(), the first change of each product's stock and of
    // each order, invoice and supplier invoice (with their lines) keeps what
    // it was before (temporary triggers of the connection). record() then
    // counts the movements of those documents before and after, whatever
    // their day.
    void watchWrites(db::Executor& ex, const QString& businessId);

    // After the write: records the noted rows' changes. Gives how many day
    // records it wrote.
    qint64 record(db::Executor& ex);

private:
    struct Noted {
        db::Product before;
        qint64 counted = 0;   // the counted movements from `since` on, before the write
        qint64 reserved = 0;  // those of the reservation's day
    };
    // Each row's counted movements of [start, end), as its own viewer counts them.
    QHash<QString, qint64> countedOf(db::Executor& ex, const std::vector<db::Product>& rows, const QDateTime& start,
                                     const QDateTime& end) const;
    void noteRows(db::Executor& ex, std::vector<db::Product> rows);
    // Adds a change to a row's record of a day (today's: with the day's
    // counted movements after the write).
    static void addToDay(db::Executor& ex, const db::Product& row, const QDate& day, qint64 change,
                         std::optional<qint64> countedOnDay, const QDateTime& now);
    qint64 recordWatched(db::Executor& ex);

    QDateTime now_;
    QDate day_;
    QDateTime since_;
    std::optional<QDate> reservedDay_;
    QSet<QString> reservedRows_;
    std::vector<Noted> noted_;
    QHash<QString, std::size_t> byId_;
    std::optional<QString> watchedBusiness_;
};

}  // namespace vx::stock
