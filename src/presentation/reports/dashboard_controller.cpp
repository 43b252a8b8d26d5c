/*
 * Reads the figures of a chosen period in up to two steps and turns them into what a view shows:
 * cards, chart points, axis days, sheet rows. Each change of period ends in load(), which emits
 * changed() when it starts, when the main figures arrive or fail, and again once top products that
 * were still being worked out have come in. A counter of runs makes an older read give way to a
 * newer one. The accessors work from the figures held at that moment and give empty results while
 * there are none; the products and discounts sheets do their own reads.
 */
#include "presentation/reports/dashboard_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"

#include <QCoreApplication>
#include <QPointer>

#include <exception>
#include <utility>

namespace vx {

namespace {

// Provides a tr() whose translation context is "DashboardScreen" rather than the controller's
// class, so the translations of these texts have to be filed under that name.
struct DashboardText {
    Q_DECLARE_TR_FUNCTIONS(DashboardScreen)
};

const QColor kDashIndigo(0x63, 0x66, 0xF1);
const QColor kDashRed(0xEF, 0x44, 0x44);
const QColor kDashGreen(0x22, 0xC5, 0x5E);
const QColor kDashOrange(0xF9, 0x73, 0x16);
const QColor kDashViolet(0x8B, 0x5C, 0xF6);
const QColor kDashBlue(0x3B, 0x82, 0xF6);

QString countText(qint64 count) { return QString::number(count); }

}  // namespace

// Keeps references to the container and to the state read from it, so both must outlive the
// controller. The filter is a copy of the state's, and applyFilter() writes both. Nothing is read
// until load() is called.
DashboardController::DashboardController(ProviderContainer& container, QObject* parent)
    : QObject(parent),
      container_(container),
      state_(container.read(reports::dashboardStateProvider)),
      fmt_(Fmt::of(container)),
      filter_(state_.filter()) {}

QCoro::Task<void> DashboardController::load() {
    // The controller can be destroyed while the coroutine is suspended. After each co_await this
    // pointer is tested first, before generation_ or another member is touched.
    QPointer<DashboardController> self(this);
    // Each call takes the next number. If run 1 is still reading when a chip starts run 2, run 1
    // resumes, finds 1 != 2 and ends without changing the phase, the figures or the error.
    const int run = ++generation_;
    phase_ = Phase::Loading;
    figures_.reset();
    error_.clear();
    emit changed();
    reports::DashboardService service(container_);
    std::shared_ptr<const reports::DashboardFigures> figures;
    std::exception_ptr failure;
    try {
        figures = co_await service.figures(filter_);
    } catch (...) {
        // The failure is kept rather than handled here, so that the test for a newer run comes
        // first: the failure of a read that has been replaced must not show.
        failure = std::current_exception();
    }
    // A newer read (another period, a refresh) replaced this one.
    if (!self || run != generation_) co_return;
    if (failure) {
        phase_ = Phase::Failed;
        error_ = userMessageOf(failure);
    } else {
        phase_ = Phase::Ready;
        figures_ = std::move(figures);
    }
    emit changed();
    // After a failure there are no figures to complete, and the code below reads through figures_.
    if (phase_ != Phase::Ready) co_return;
    if (figures_->topProductsFollow) {
        // The other figures show meanwhile; the top products' card and table
        // say they are being worked out.
        try {
            // The second step takes the figures already on show and gives a completed set. It
            // belongs to the same run, so a period chosen meanwhile discards its result as well.
            figures = co_await service.withTopProducts(filter_, figures_);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || run != generation_) co_return;
        if (failure) {
            phase_ = Phase::Failed;
            // A failure in the second step takes back the figures shown since the first, which
            // keeps the rule that figures() is null whenever the phase is Failed.
            figures_.reset();
            error_ = userMessageOf(failure);
        } else {
            figures_ = std::move(figures);
        }
        emit changed();
        if (failure) co_return;
    }
    // While the figures are looked at, what "This Year" reads is worked out
    // (a run that finds nothing to do ends at once).
    reports::DashboardService::workOutYearAhead(container_);
}

// The kept figures go before the read starts, otherwise load() could be answered with the very
// ones the refresh is meant to replace.
QCoro::Task<void> DashboardController::refresh() {
    state_.dropAll();
    return load();
}

// Compares the pointers and not the contents: figures read anew for the same period are another
// object and count as changed even when their numbers are equal. Without figures or without a
// session the answer is true, so showAgain() starts no read then.
bool DashboardController::figuresCurrent() const {
    if (!figures_) return true;
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) return true;
    return state_.cached(reports::DashboardScope::of(*session), filter_) == figures_;
}

QCoro::Task<void> DashboardController::showAgain() {
    if (phase_ != Phase::Ready || figuresCurrent()) co_return;
    co_await load();
}

// The one way a new period takes effect. The member is copied before the parameter is moved into
// the state; the other way round filter_ would be given a moved-from value.
QCoro::Task<void> DashboardController::applyFilter(reports::DashboardFilter filter) {
    filter_ = filter;
    state_.setFilter(std::move(filter));
    return load();
}

// The bounds are counted from the moment of the press, so pressing the same chip later can move
// them, whereas refresh() keeps them as they are.
QCoro::Task<void> DashboardController::choosePeriod(reports::DashboardPeriod period) {
    return applyFilter(reports::dashboardFilterOf(period, state_.now()));
}

QCoro::Task<void> DashboardController::pickFrom(QDate day) { return applyFilter(reports::withFromDay(filter_, day)); }

QCoro::Task<void> DashboardController::pickTo(QDate day) { return applyFilter(reports::withToDay(filter_, day)); }

QDate DashboardController::firstPickableDay() const { return reports::firstPickableDay(); }

QDate DashboardController::lastPickableDay() const { return reports::lastPickableDay(state_.now()); }

// Converted to local time first, so the button names the user's calendar day: 11 May 2026 reads
// "05/11/26".
QString DashboardController::dateButtonText(const QDateTime& time) {
    return time.toLocalTime().date().toString(QStringLiteral("MM/dd/yy"));
}

QString DashboardController::moneyText(const kit::MoneyFigure& figure) const { return kit::figureMoney(fmt_, figure); }

// The order of this list is the order of the tiles. Each card has either a path or a sheet, and
// the braces left empty before a sheet are its path.
std::vector<DashboardCard> DashboardController::cards() const {
    if (!figures_) return {};
    const reports::DashboardFigures& f = *figures_;
    std::vector<DashboardCard> cards{
        {DashboardText::tr("TOTAL SALES"), moneyText(f.sales), AppIcon::Till, kDashIndigo,
         QStringLiteral("/transactions")},
        {DashboardText::tr("TOTAL EXPENSES"), moneyText(f.expenses), AppIcon::Money, kDashRed,
         QStringLiteral("/expenses")},
        {DashboardText::tr("TOTAL PROFIT"), moneyText(f.profit), AppIcon::Growth, kDashGreen,
         QStringLiteral("/analytics/pnl")},
        {DashboardText::tr("TOTAL DISCOUNT"), moneyText(f.discount), AppIcon::Receipt, kDashOrange, {},
         DashboardSheet::Discounts},
        {DashboardText::tr("PRODUCTS"), countText(f.productCount), AppIcon::InventoryBox, kDashOrange, {},
         DashboardSheet::Products},
        {DashboardText::tr("SUPPLIER INVOICES"), moneyText(f.supplierOwed), AppIcon::List, kDashViolet,
         QStringLiteral("/suppliers")},
        {DashboardText::tr("DEBTORS"), moneyText(f.debtorTotal), AppIcon::People, kDashGreen,
         QStringLiteral("/debtors")},
        {DashboardText::tr("ORDERS"), countText(f.orderCount), AppIcon::Cart, kDashIndigo,
         QStringLiteral("/branches/orders")},
        {DashboardText::tr("INVOICES"), countText(f.invoiceCount), AppIcon::Receipt, kDashBlue,
         QStringLiteral("/invoices/list")},
        {DashboardText::tr("STOCK VALUE"), moneyText(f.stockValue), AppIcon::Store, kDashOrange,
         QStringLiteral("/products/stock")},
        {DashboardText::tr("TOP PRODUCTS"),
         f.topProductsFollow ? QStringLiteral("…") : countText(qint64(f.topProducts.size())), AppIcon::Growth,
         kDashGreen, {}, DashboardSheet::TopProducts},
        {DashboardText::tr("LOW STOCK"), countText(f.lowStockCount()), AppIcon::Info, kDashRed, {},
         DashboardSheet::LowStock},
    };
    // The card is found by its sheet and not by its position, so the list above can be reordered
    // freely.
    if (f.topProductsFollow) {
        for (DashboardCard& card : cards)
            if (card.sheet == DashboardSheet::TopProducts) card.spoken = DashboardText::tr("Being worked out");
    }
    // Only the orders and the top products are of the period.
    for (DashboardCard& card : cards) card.allTime = card.path != QLatin1String("/branches/orders") &&
                                                     card.sheet != DashboardSheet::TopProducts;
    return cards;
}

// Adding 5 before the division rounds n / 6 up: 9 days give 14 / 6 = 2, 31 give 36 / 6 = 6, and
// 365 give 370 / 6 = 61.
int DashboardController::chartLabelStep(int points) { return points <= 8 ? 1 : (points + 5) / 6; }

// Walks the calendar and the sales points side by side and fills the gaps with 0. For 1 to 4 May
// with sales on the 2nd and the 4th, the amounts are 0, a, 0, b.
std::vector<DashboardController::ChartDay> DashboardController::chartDays() const {
    std::vector<ChartDay> days;
    if (!figures_ || figures_->chart.empty()) return days;
    const QDate first = filter_.from.toLocalTime().date();
    const QDate last = filter_.to.toLocalTime().date();
    auto point = figures_->chart.begin();
    // Passes over points dated before this day. The iterator does not go back, so the points must
    // come in ascending order of day; one out of order would be lost.
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        while (point != figures_->chart.end() && point->day < day) ++point;
        double amount = 0;
        if (point != figures_->chart.end() && point->day == day && point->amount.inRange()) {
            amount = point->amount.amount()->toReal();
        }
        days.push_back({day, amount});
    }
    return days;
}

// The axis spreads its labels evenly between its two ends, so the ticks must lie a whole number of
// steps apart, even if that runs past the period. For 1 to 10 May the step is 2 and the ticks are
// 1, 3, 5, 7, 9 and 11 May.
QList<QDate> DashboardController::chartTickDays() const {
    const std::vector<ChartDay> days = chartDays();
    if (days.empty()) return {};
    const QDate first = days.front().day;
    // One day alone would give the axis equal ends and no width; the neighbours put the day in the
    // middle.
    if (days.size() == 1) return {first.addDays(-1), first, first.addDays(1)};
    const int step = chartLabelStep(int(days.size()));
    QList<QDate> ticks;
    for (QDate day = first;; day = day.addDays(step)) {
        ticks << day;
        if (day >= days.back().day) break;
    }
    return ticks;
}

// Names the days that have a point, not the filled-in days of chartDays(). An amount beyond range
// is read as "—" here, though it is drawn at 0.
QString DashboardController::chartDescription() const {
    if (!figures_ || figures_->chart.empty()) return DashboardText::tr("No sales data");
    QStringList days;
    for (const reports::DashboardChartPoint& point : figures_->chart) {
        days << DashboardText::tr("%1, %2").arg(Fmt::date(QDateTime(point.day, QTime(0, 0))), moneyText(point.amount));
    }
    return DashboardText::tr("Sales Overview: %1").arg(days.join(QStringLiteral("; ")));
}

QString DashboardController::axisText(double value) const { return fmt_.money(value); }

DashboardSheetContent DashboardController::lowStockSheet() const {
    DashboardSheetContent sheet{DashboardText::tr("Low Stock"),
                                {DashboardText::tr("Product"), DashboardText::tr("Closing"),
                                 DashboardText::tr("Value")},
                                {},
                                DashboardText::tr("No low stock products"),
                                true};
    if (!figures_) return sheet;
    for (const reports::DashboardLowStock& entry : figures_->lowStock) {
        // The middle cell sets the closing stock against the minimum: 3 left with a minimum of 10
        // reads "3 / 10".
        sheet.rows.push_back({entry.name, QStringLiteral("%1 / %2").arg(entry.closing).arg(entry.minStock),
                              moneyText(entry.value)});
    }
    return sheet;
}

// The empty text stays blank once the figures are complete. The table on the page then puts in its
// own words, and the sheet dialog shows the column headers over no rows.
DashboardSheetContent DashboardController::topProductsSheet() const {
    DashboardSheetContent sheet{DashboardText::tr("Top Products"),
                                {DashboardText::tr("Product"), DashboardText::tr("Qty"), DashboardText::tr("Revenue")},
                                {},
                                {},
                                false};
    if (!figures_) return sheet;
    if (figures_->topProductsFollow) sheet.empty = DashboardText::tr("Working out the products sold most…");
    for (const reports::DashboardTopProduct& entry : figures_->topProducts) {
        sheet.rows.push_back({entry.name, QString::number(entry.quantity), moneyText(entry.revenue)});
    }
    return sheet;
}

// The sheets read their rows on the database's worker; what they need of the
// controller is taken before, so that a controller gone meanwhile is not touched.
QCoro::Task<DashboardSheetContent> DashboardController::productsSheet() {
    const Fmt fmt = fmt_;
    reports::DashboardService service(container_);
    std::vector<reports::DashboardProductRow> rows = co_await service.products();
    DashboardSheetContent sheet{DashboardText::tr("Products"),
                                {DashboardText::tr("Product"), DashboardText::tr("Qty"), DashboardText::tr("Price")},
                                {},
                                DashboardText::tr("No products"),
                                false};
    sheet.rows.reserve(rows.size());
    for (const reports::DashboardProductRow& row : rows) {
        sheet.rows.push_back({row.name, QString::number(row.quantity), fmt.money(row.price)});
    }
    co_return sheet;
}

// The title needs figures_ and moneyText(), so it is made before the read suspends. While there
// are no figures it carries the text of a default MoneyFigure.
QCoro::Task<DashboardSheetContent> DashboardController::discountsSheet() {
    const Fmt fmt = fmt_;
    // The title carries the discounts of all time, the rows those of the period.
    const QString title = DashboardText::tr("Discounts: %1").arg(moneyText(figures_ ? figures_->discount : kit::MoneyFigure()));
    reports::DashboardService service(container_);
    std::vector<reports::DashboardDiscountRow> rows = co_await service.discounts(filter_);
    DashboardSheetContent sheet{title,
                                {DashboardText::tr("Customer"), DashboardText::tr("Amount")},
                                {},
                                DashboardText::tr("No discounts in this period"),
                                false};
    for (const reports::DashboardDiscountRow& row : rows) sheet.rows.push_back({row.customer, fmt.money(row.amount)});
    co_return sheet;
}

}  // namespace vx
