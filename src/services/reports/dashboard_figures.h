#pragma once

// The dashboard's figures, computed from the local tables when the dashboard
// asks for them; nothing is written.
//
// Sales are the one definition of the kit (services/kit/sales_definition.h):
// the paid till orders at their net after discount and the invoices at their
// grand total, so a discount lowers the sales, and with them the profit, once.
// The profit is the profit and loss's (profit_rule.h): the paid returns come
// off the sales and their goods off the cost.
// Every figure follows the session's scope: an administrator, or a user
// without a branch, sees the whole business; any other user sees the rows of
// their own branch (its orders, invoices and what is owed on them, expenses,
// customers and products), their costs beside their sales. The supplier invoices belong to the head
// office's purchasing and carry no branch: the amount still owed to suppliers
// is the business's.
//
// Each figure is one SQL aggregate (or a few) run on the database's worker;
// amounts are summed exactly in Money's units, and a sum beyond Money's range
// is that figure alone beyond range. The sales of all time, their cost and
// the chart's days are read from the sales totals that every write keeps per
// branch and local day (data/local/sales_totals.h), so their cost does not
// grow with the history. The ten products sold most are summed from the
// products' months that the totals keep for the period's past whole months,
// and from the rows for the other days; a session kept to one branch, or a
// period that does not cover whole days, sums them from the rows alone.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/executor.h"
#include "services/kit/money_figure.h"
#include "services/reports/dashboard_period.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace vx::db {
class AppDatabase;
}

namespace vx::reports {

// The sales of one day of the period.
struct DashboardChartPoint {
    QDate day;
    kit::MoneyFigure amount;

    bool operator==(const DashboardChartPoint&) const = default;
};

// A product sold in the period: units and takings (before the order's discount).
struct DashboardTopProduct {
    QString name;
    qint64 quantity = 0;
    kit::MoneyFigure revenue;

    bool operator==(const DashboardTopProduct&) const = default;
};

// A product row at or below its minimum stock; its closing stock is that of
// its latest daily stock record, or its stock when it has none.
struct DashboardLowStock {
    QString name;
    qint64 closing = 0;
    qint64 minStock = 0;
    kit::MoneyFigure value;  // the closing stock at cost

    bool operator==(const DashboardLowStock&) const = default;
};

// A product row as the products sheet lists it.
struct DashboardProductRow {
    QString name;
    Money price;
    qint64 quantity = 0;

    bool operator==(const DashboardProductRow&) const = default;
};

// A discount granted in the period, on a sale or an invoice.
struct DashboardDiscountRow {
    QString customer;  // "Walk-in Customer" for a sale without a known customer, "Customer" for an invoice
    Money amount;

    bool operator==(const DashboardDiscountRow&) const = default;
};

struct DashboardFigures {
    // Of all time, in the session's scope.
    kit::MoneyFigure sales;
    kit::MoneyFigure discount;  // the discounts of those sales, shown for information
    kit::MoneyFigure returns;   // the paid returns at their net
    kit::MoneyFigure costOfSales;  // the sales' goods less the returns' goods
    kit::MoneyFigure expenses;
    // The profit rule of the profit and loss (profit_rule.h): the sales less
    // the returns (never below 0), less the cost of sales and the expenses;
    // may be negative.
    kit::MoneyFigure profit;
    kit::MoneyFigure stockValue;
    kit::MoneyFigure supplierOwed;  // per supplier invoice what remains unpaid, never below 0
    // What customers still owe on their invoices, by the kit's rule
    // (services/kit/outstanding_amounts.h): the debtors' total.
    kit::MoneyFigure debtorTotal;
    qint64 productCount = 0;
    qint64 invoiceCount = 0;
    std::vector<DashboardLowStock> lowStock;  // lowest closing stock first
    // Of the period.
    qint64 orderCount = 0;                      // the sales at the till
    std::vector<DashboardChartPoint> chart;     // one point per day with sales, oldest first
    std::vector<DashboardTopProduct> topProducts;  // at most 10, most units first
    // Set when the top products were not read with the rest: their months
    // were still to be worked out (DashboardService::withTopProducts).
    bool topProductsFollow = false;

    qint64 lowStockCount() const { return qint64(lowStock.size()); }
    bool anyBeyondRange() const;

    bool operator==(const DashboardFigures&) const = default;
};

// Who the figures are read for: the business and the branch whose rows count
// (none: every branch).
struct DashboardScope {
    QString businessId;
    std::optional<QString> branchId;

    static DashboardScope of(const AppSession& session);
    bool operator==(const DashboardScope&) const = default;
};

// The reads, each on an open connection. With TopProductsMayFollow, the ten
// products sold most are left out (topProductsFollow) when more than one of
// the period's months is still to be worked out for them (after a download,
// a year takes seconds), so that the other figures need not wait for them.
enum class DashboardRead { Whole, TopProductsMayFollow };
DashboardFigures readDashboardFigures(db::Executor& ex, const DashboardScope& scope, const DashboardFilter& period,
                                      DashboardRead read = DashboardRead::Whole);
// The ten products sold most in the period, their months worked out as needed.
std::vector<DashboardTopProduct> readDashboardTopProducts(db::Executor& ex, const DashboardScope& scope,
                                                         const DashboardFilter& period);
// Every product row of the scope, by name.
std::vector<DashboardProductRow> readDashboardProducts(db::Executor& ex, const DashboardScope& scope);
// The discounts of the period's sales: the till's first, then the invoices', each oldest first.
std::vector<DashboardDiscountRow> readDashboardDiscounts(db::Executor& ex, const DashboardScope& scope,
                                                         const DashboardFilter& period);

// The dashboard's filter and its figures, kept for the whole run: the figures
// of a business, scope and period stay as read until a committed write to a
// table they were read from (or to the rows behind the sales totals they
// read, db::tablesBehind()) drops them, or a refresh drops them all. A period
// that nothing was written to since is given again without reading.
class DashboardState {
public:
    explicit DashboardState(std::function<QDateTime()> now);
    ~DashboardState();
    DashboardState(const DashboardState&) = delete;
    DashboardState& operator=(const DashboardState&) = delete;

    // The filter, "This Month" at first.
    const DashboardFilter& filter();
    void setFilter(DashboardFilter filter) { filter_ = std::move(filter); }
    QDateTime now() const { return now_(); }

    // What a read began after: the refreshes and the writes heard so far.
    struct Mark {
        int drops = 0;
        quint64 writes = 0;
    };
    Mark mark() const { return {drops_, writes_}; }

    // The figures kept for the key; none when they were never read or were dropped.
    std::shared_ptr<const DashboardFigures> cached(const DashboardScope& scope, const DashboardFilter& period) const;
    // The tables whose writes drop the figures kept for the key, and what
    // their read began after; none when none are kept.
    struct Kept {
        std::shared_ptr<const DashboardFigures> figures;
        QSet<QString> followed;
        Mark since;
    };
    const Kept* kept(const DashboardScope& scope, const DashboardFilter& period) const;
    // Keeps figures read from the tables `read` by a read that began at
    // `since`; not when a refresh came since, nor a committed write to one
    // of the tables they follow.
    void keep(const DashboardScope& scope, const DashboardFilter& period, std::shared_ptr<const DashboardFigures> figures,
              const QSet<QString>& read, Mark since);
    // A committed write to these tables: the figures that follow any of them go.
    void written(const QSet<QString>& tables);
    // Hears the committed writes of the database from now on (on its thread).
    void follow(db::AppDatabase& database);
    // Drops every kept figure.
    void dropAll() {
        cache_.clear();
        ++drops_;
    }

    // Whether the year's months are being worked out ahead: set while a run
    // goes on (one at a time); the run holds the flag and clears it when it
    // ends, even after this state is gone.
    std::shared_ptr<bool> workingAhead() const { return workingAhead_; }

private:
    // The business, whether a branch is chosen, the branch, the period's bounds.
    using Key = std::tuple<QString, bool, QString, qint64, qint64>;
    static Key keyOf(const DashboardScope& scope, const DashboardFilter& period);

    std::function<QDateTime()> now_;
    std::optional<DashboardFilter> filter_;
    std::map<Key, Kept> cache_;
    int drops_ = 0;
    // The writes heard, and the count at each table's last one.
    quint64 writes_ = 0;
    QHash<QString, quint64> lastWrite_;
    std::unique_ptr<QObject> listener_;  // the receiver of the database's signal, gone with this state
    std::shared_ptr<bool> workingAhead_ = std::make_shared<bool>(false);
};

// The one state of the run, on the application's clock.
extern const Provider<DashboardState> dashboardStateProvider;

class DashboardService {
public:
    explicit DashboardService(ProviderContainer& container) : container_(container) {}

    static QString permissionMessage();

    // The figures of the period for the session, behind "reports.view"; kept
    // figures of the same key (no write to their tables since) are given
    // without reading again.
    // The top products may follow (DashboardFigures::topProductsFollow).
    QCoro::Task<std::shared_ptr<const DashboardFigures>> figures(DashboardFilter period);
    // The figures with their top products read, kept in their place; the
    // figures themselves when they have them already. Figures that a write
    // (or a refresh) has dropped since are read again whole.
    QCoro::Task<std::shared_ptr<const DashboardFigures>> withTopProducts(
        DashboardFilter period, std::shared_ptr<const DashboardFigures> figures);
    QCoro::Task<std::vector<DashboardProductRow>> products();
    QCoro::Task<std::vector<DashboardDiscountRow>> discounts(DashboardFilter period);

    // Works out, ahead of any reading, the products' months of this year
    // before the current month that are not worked out yet, newest first, so
    // that "This Year" finds them ready (a month's first working out takes
    // about half a second at a million orders, and a download drops them
    // all). Each month is a job of its own that gives way to any job given
    // after it (a reading the person asked for); a month that gave way is
    // tried again after a pause. Nothing for a session that sees one branch
    // (its top products are read from the rows) or lacks the right; one run
    // at a time, for as long as the database lives. A failure is logged,
    // never shown: a reading works out what is still missing itself.
    static void workOutYearAhead(ProviderContainer& container);
    static constexpr int kPauseAfterGivingWayMs = 2000;

    // Runs on the database's worker between the figures' reads (tests: to
    // see the window's thread turn meanwhile).
    static inline std::function<void()> betweenReadsHook;

private:
    ProviderContainer& container_;
};

}  // namespace vx::reports
