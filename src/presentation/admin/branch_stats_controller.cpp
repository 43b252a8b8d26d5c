/*
 * Reads one branch's statistics and turns them into the texts, icons and colours of the tiles.
 * load() awaits the service, stores either the figures or an error text and then emits changed(),
 * on which the screen reads the state back. The screen hands the stored figures to
 * branchStatSections(), which formats them and keeps no state of its own. Amounts and counts both
 * pass through shownFigure(), so code that needs the bare text has to strip its marks.
 */
#include "presentation/admin/branch_stats_controller.h"

#include "core/utils/exceptions.h"
#include "core/utils/formatters.h"
#include "presentation/kit/widgets/money_figures.h"
#include "presentation/kit/widgets/reading_order.h"

#include <QCoreApplication>
#include <QPointer>

#include <exception>
#include <utility>

namespace vx {

namespace {

// Gives the free functions below a tr() that looks strings up under the BranchStatsScreen context;
// a translation filed under another context is not found.
struct StatText {
    Q_DECLARE_TR_FUNCTIONS(BranchStatsScreen)
};

// Tiles and order badges share these colours: the Completed tile and a completed order's badge
// both use kStatGreen, so a change here shifts both.
const QColor kStatGreen(0x2E, 0x7D, 0x32);
const QColor kStatBlue(0x15, 0x65, 0xC0);
const QColor kStatViolet(0x6A, 0x1B, 0x9A);
const QColor kStatTeal(0x00, 0x79, 0x6B);
const QColor kStatOrange(0xEF, 0x6C, 0x00);
const QColor kStatRed(0xC6, 0x28, 0x28);
const QColor kStatAmber(0xFF, 0x8F, 0x00);
const QColor kStatGrey(0x75, 0x75, 0x75);

// An amount as a plain number, or "—" beyond range; amounts and counts as a
// page shows them (shownFigure()), so that "-1,500" keeps its sign in front
// right to left.
QString amountText(const kit::MoneyFigure& amount) {
    return shownFigure(figureText(amount, [](Money value) { return Fmt::num(value.toReal()); }));
}
// QString::number() adds no thousands separators, so a count of 12500 reads 12500.
QString countText(qint64 count) { return shownFigure(QString::number(count)); }

}  // namespace

// Each section must hold exactly four tiles: the screen deals its tiles out four to a grid, so a
// fifth would slide into the next section's grid. In the first three sections the first tile
// repeats the other three figures as its breakdown; its own total is read from s, not added up
// here. An empty breakdown leaves the details sheet without rows.
std::vector<StatSection> branchStatSections(const admin::BranchStatistics& s) {
    return {
        {StatText::tr("Sales Overview"),
         {{StatText::tr("Total Sales"), amountText(s.totalSales), StatText::tr("All paid sales in this branch"),
           {{StatText::tr("Cash"), amountText(s.cashSales)},
            {StatText::tr("Mobile Money"), amountText(s.mobileSales)},
            {StatText::tr("Bank"), amountText(s.bankSales)}},
           AppIcon::Growth, kStatGreen},
          {StatText::tr("Cash"), amountText(s.cashSales), StatText::tr("Cash payments received"), {}, AppIcon::Money,
           kStatBlue},
          {StatText::tr("Mobile Money"), amountText(s.mobileSales), StatText::tr("Mobile money payments received"), {},
           AppIcon::Till, kStatViolet},
          {StatText::tr("Bank"), amountText(s.bankSales), StatText::tr("Bank transfer payments received"), {},
           AppIcon::Bank,
           kStatTeal}}},
        {StatText::tr("Orders"),
         {{StatText::tr("Total Orders"), countText(s.totalOrders), StatText::tr("All orders placed by this branch"),
           {{StatText::tr("Pending"), countText(s.pendingOrders)},
            {StatText::tr("Completed"), countText(s.completedOrders)},
            {StatText::tr("Cancelled"), countText(s.cancelledOrders)}},
           AppIcon::Cart, kStatBlue},
          {StatText::tr("Pending"), countText(s.pendingOrders),
           StatText::tr("Orders awaiting approval from Main Branch"), {},
           AppIcon::Info, kStatOrange},
          {StatText::tr("Completed"), countText(s.completedOrders), StatText::tr("Orders approved and fulfilled"), {},
           AppIcon::ClipboardCheck, kStatGreen},
          {StatText::tr("Cancelled"), countText(s.cancelledOrders),
           StatText::tr("Orders that were rejected or cancelled"), {},
           AppIcon::Close, kStatRed}}},
        {StatText::tr("Inventory"),
         {{StatText::tr("Products"), countText(s.products), StatText::tr("Products assigned to this branch"),
           {{StatText::tr("Low Stock"), countText(s.lowStock)},
            {StatText::tr("Out of Stock"), countText(s.outOfStock)},
            {StatText::tr("Stock Value"), amountText(s.stockValue)}},
           AppIcon::InventoryBox, kStatAmber},
          {StatText::tr("Low Stock"), countText(s.lowStock), StatText::tr("Products at or below minimum stock level"),
           {},
           AppIcon::Info, kStatOrange},
          {StatText::tr("Out of Stock"), countText(s.outOfStock), StatText::tr("Products with zero quantity"), {},
           AppIcon::Cart,
           kStatRed},
          {StatText::tr("Stock Value"), amountText(s.stockValue),
           StatText::tr("Total cost value of current inventory"), {},
           AppIcon::Store, kStatBlue}}},
        {StatText::tr("Financials"),
         {{StatText::tr("Expenses"), amountText(s.expenses), StatText::tr("Total business expenses for this branch"),
           {},
           AppIcon::MoneyOff, kStatRed},
          {StatText::tr("Invoices"), countText(s.invoices), StatText::tr("Total invoices issued"), {}, AppIcon::Receipt,
           kStatBlue},
          {StatText::tr("Customers"), countText(s.customers),
           StatText::tr("Customers registered under this business"), {},
           AppIcon::People, kStatViolet},
          {StatText::tr("Employees"), countText(s.employees), StatText::tr("Active staff assigned to this branch"), {},
           AppIcon::Person, kStatTeal}}},
    };
}

// The match is exact and case-sensitive: "Completed" would come out grey. The raw status has to be
// passed, before it is upper-cased for display.
QColor orderStatusColour(const QString& status) {
    if (status == QLatin1String("completed")) return kStatGreen;
    if (status == QLatin1String("pending")) return kStatOrange;
    if (status == QLatin1String("cancelled")) return kStatRed;
    return kStatGrey;
}

// The container is held by reference and has to outlive the controller.
BranchStatsController::BranchStatsController(ProviderContainer& container, QString branchId, QObject* parent)
    : QObject(parent), container_(container), branchId_(std::move(branchId)) {}

QCoro::Task<void> BranchStatsController::load() {
    // The controller may be destroyed while the service is awaited; self is null then, and it is
    // checked before a member is touched again.
    QPointer<BranchStatsController> self(this);
    admin::BranchStatisticsService service(container_);
    std::optional<admin::BranchStatistics> stats;
    std::exception_ptr failure;
    try {
        stats = co_await service.load(branchId_);
    } catch (...) {
        // Kept for later so that success and failure run through the same state update; stats
        // stays empty on a failure.
        failure = std::current_exception();
    }
    if (!self) co_return;
    // The three members are set before changed() goes out because the screen's slot reads them at
    // once: loading off with no figures is what makes it show the error.
    loading_ = false;
    stats_ = std::move(stats);
    error_ = failure ? userMessageOf(failure) : QString();
    emit changed();
    // Rethrown last, when listeners already have the new state; it needs only the local pointer,
    // no member.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vx
