#pragma once

// The stock report's figures: for each product row a person may see, its
// stock at the start of a day, a month or a year, the movements during that
// period and the stock at its end, with its buying price and stock value.
//
// The movements are those the daily records (product_stock_days) hold, booked
// on each row and business day as the writes and downloads that made them
// committed (data/local/stock_bookings.h): a period's figures are the sums of
// its days' records, and a row's stock at the period's end is its stock now
// less what the records of the days after it added. A row's records are found
// by their ids, from the period's first day on, so that a view reads no
// history before its period. The screen reads the report a window of rows at
// a time by the key of its order, and the summary of every row (how many, how
// many low or out of stock) a slice of rows at a time, each slice's figures
// from its rows' records alone.
//
// A business day runs in UTC+3, for every movement alike, whatever the
// device's time zone. The opening and closing stock of today's records are
// written as the report computes them, as upserts, so that two overlapping
// runs cannot fail. A past or future day is computed without writing
// anything.

#include "core/providers/app_session.h"
#include "core/utils/money.h"
#include "data/local/app_database.h"
#include "data/local/executor.h"
#include "data/local/tables/products_table.h"
#include "services/kit/keyset_list.h"
#include "data/local/stock_days.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vx::stock {

enum class StockPeriodMode { Day, Month, Year };

// A day, a month or a year of business days: from `start` (inclusive) to
// `end` (exclusive), each the 00:00 of a business day in UTC+3 (held in that
// offset, so that their dates are business dates), whatever the device's
// time zone; the label is "yyyy-MM-dd", "yyyy-MM" or "yyyy".
struct StockPeriod {
    StockPeriodMode mode = StockPeriodMode::Day;
    QDateTime start;
    QDateTime end;
    QString label;

    // Only a day's label can be the business date.
    bool isDay(const QDate& day) const { return label == day.toString(QStringLiteral("yyyy-MM-dd")); }

    // The period of that mode that holds the date.
    static StockPeriod of(StockPeriodMode mode, const QDate& date);
};

// One product row's figures for a period.
struct StockRow {
    db::Product product;
    qint64 opening = 0;
    qint64 stockIn = 0;
    qint64 stockOut = 0;
    qint64 branchDeliveries = 0;
    qint64 returned = 0;
    // What the period's changes of the stock that no sale or order shows
    // (adjustments, the product form, the reset, manufacturing orders...)
    // changed (below 0: what they took), as the daily records hold it.
    qint64 adjusted = 0;
    qint64 closing = 0;
    Money buyingPrice;
    Money stockRevenue;
    QString supplierName;  // "-" when there is none
    QString createdBy;     // the session user's name

    bool operator==(const StockRow&) const = default;
};

// What the report's summary counts, over every row it lists (whatever the search).
struct StockSummary {
    qint64 rows = 0;
    qint64 lowStock = 0;    // closing stock 1 .. the row's minimum
    qint64 outOfStock = 0;  // closing stock 0

    // The summary of two sets of rows together.
    StockSummary& operator+=(const StockSummary& other);

    bool operator==(const StockSummary&) const = default;
};

class StockReport {
public:
    // The product rows of the report, ordered by name: the live rows of the
    // session's business that are no raw material; for an admin the main rows
    // (no branch), for anyone else those of the own branch (none without one).
    static db::Query productQuery(const db::ProductsTable& products, const AppSession& session);

    // The figures of the rows, in their order, for the period, from the
    // rows' booked movements; when the period is the business day of `now`,
    // stores each row's opening and closing stock (opening kept once set).
    // The figures are never cut at the stock ceiling; a day whose movements
    // take out more than the row held opens and closes at 0. Run it inside a
    // transaction.
    static std::vector<StockRow> compute(db::Executor& ex, const AppSession& session,
                                         const std::vector<db::Product>& products, const StockPeriod& period,
                                         const QDateTime& now);

    // The report by the key of its order (see kit::KeysetList) over the
    // index products_business_branch_name, a window's rows in time
    // independent of the report's length: the rows whose lower-cased name or
    // SKU contains the lower-cased search (every row for an empty one),
    // ordered by name (as stored on equal names). A row's key is its name and
    // rowid.
    static kit::KeysetList rowList(const AppSession& session, const QString& search);
    // The figures of the rows of those keys, in their order, computed as
    // compute() does from the movements of those rows alone (today's records
    // of those rows stored), in one transaction.
    static std::vector<StockRow> rowsOf(db::Executor& ex, const db::ProductsTable& products,
                                        const AppSession& session, const StockPeriod& period, const QDateTime& now,
                                        const std::vector<kit::RowKey>& keys);
    // The summary of one slice of the report (every row, whatever the
    // search): about `budget` rows after `after`, each row's closing stock
    // as rowsOf() gives it (its stock less what the days after the period
    // booked), with where the next slice starts and whether this one
    // reached the end. Summed slice by slice they give the summary of every
    // row, and no slice holds more than its rows' figures.
    struct SummarySlice {
        StockSummary summary;
        kit::RowKey resume;
        bool end = false;
    };
    // What the slices of one pass share, on the worker: what the records of
    // the days after the period added to each row's stock, read by the
    // pass's first slice (the business's records from the period's end on:
    // none for today, this month or this year).
    struct SummaryPass {
        std::shared_ptr<const QHash<QString, qint64>> later;
    };
    static SummarySlice summarizeSlice(db::Executor& ex, const db::ProductsTable& products, const AppSession& session,
                                       const StockPeriod& period, const QDateTime& now, const kit::RowKey& after,
                                       qint64 budget, SummaryPass* pass = nullptr);
    // The rows of one slice of the summary.
    static constexpr qint64 kSummarySlice = 500;
    // The summary of every row, slice by slice in one job.
    static StockSummary summarize(db::Executor& ex, const db::ProductsTable& products, const AppSession& session,
                                  const StockPeriod& period, const QDateTime& now);

    // The product rows and their figures, in one transaction on the worker.
    static QCoro::Task<std::vector<StockRow>> load(db::AppDatabase& database, AppSession session,
                                                   StockPeriod period, QDateTime now);
};

}  // namespace vx::stock
