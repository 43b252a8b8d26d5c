#include "presentation/admin/branch_stats_controller.h"

#include "core/utils/exceptions.h"
#include "core/utils/formatters.h"
#include "presentation/kit/widgets/money_figures.h"

#include <QCoreApplication>
#include <QPointer>

#include <exception>
#include <utility>

namespace vx {

namespace {

QString statTr(const char* text) { return QCoreApplication::translate("BranchStatsScreen", text); }

const QColor kStatGreen(0x2E, 0x7D, 0x32);
const QColor kStatBlue(0x15, 0x65, 0xC0);
const QColor kStatViolet(0x6A, 0x1B, 0x9A);
const QColor kStatTeal(0x00, 0x79, 0x6B);
const QColor kStatOrange(0xEF, 0x6C, 0x00);
const QColor kStatRed(0xC6, 0x28, 0x28);
const QColor kStatAmber(0xFF, 0x8F, 0x00);
const QColor kStatGrey(0x75, 0x75, 0x75);

// An amount as a plain number, or "—" beyond range.
QString amountText(const kit::MoneyFigure& amount) {
    return figureText(amount, [](Money value) { return Fmt::num(value.toReal()); });
}
QString countText(qint64 count) { return QString::number(count); }

}  // namespace

std::vector<StatSection> branchStatSections(const admin::BranchStatistics& s) {
    return {
        {statTr("Sales Overview"),
         {{statTr("Total Sales"), amountText(s.totalSales), statTr("All paid sales in this branch"),
           {{statTr("Cash"), amountText(s.cashSales)},
            {statTr("Mobile Money"), amountText(s.mobileSales)},
            {statTr("Bank"), amountText(s.bankSales)}},
           AppIcon::Growth, kStatGreen},
          {statTr("Cash"), amountText(s.cashSales), statTr("Cash payments received"), {}, AppIcon::Money, kStatBlue},
          {statTr("Mobile Money"), amountText(s.mobileSales), statTr("Mobile money payments received"), {},
           AppIcon::Till, kStatViolet},
          {statTr("Bank"), amountText(s.bankSales), statTr("Bank transfer payments received"), {}, AppIcon::Bank,
           kStatTeal}}},
        {statTr("Orders"),
         {{statTr("Total Orders"), countText(s.totalOrders), statTr("All orders placed by this branch"),
           {{statTr("Pending"), countText(s.pendingOrders)},
            {statTr("Completed"), countText(s.completedOrders)},
            {statTr("Cancelled"), countText(s.cancelledOrders)}},
           AppIcon::Cart, kStatBlue},
          {statTr("Pending"), countText(s.pendingOrders), statTr("Orders awaiting approval from Main Branch"), {},
           AppIcon::Info, kStatOrange},
          {statTr("Completed"), countText(s.completedOrders), statTr("Orders approved and fulfilled"), {},
           AppIcon::ClipboardCheck, kStatGreen},
          {statTr("Cancelled"), countText(s.cancelledOrders), statTr("Orders that were rejected or cancelled"), {},
           AppIcon::Close, kStatRed}}},
        {statTr("Inventory"),
         {{statTr("Products"), countText(s.products), statTr("Products assigned to this branch"),
           {{statTr("Low Stock"), countText(s.lowStock)},
            {statTr("Out of Stock"), countText(s.outOfStock)},
            {statTr("Stock Value"), amountText(s.stockValue)}},
           AppIcon::InventoryBox, kStatAmber},
          {statTr("Low Stock"), countText(s.lowStock), statTr("Products at or below minimum stock level"), {},
           AppIcon::Info, kStatOrange},
          {statTr("Out of Stock"), countText(s.outOfStock), statTr("Products with zero quantity"), {}, AppIcon::Cart,
           kStatRed},
          {statTr("Stock Value"), amountText(s.stockValue), statTr("Total cost value of current inventory"), {},
           AppIcon::Store, kStatBlue}}},
        {statTr("Financials"),
         {{statTr("Expenses"), amountText(s.expenses), statTr("Total business expenses for this branch"), {},
           AppIcon::MoneyOff, kStatRed},
          {statTr("Invoices"), countText(s.invoices), statTr("Total invoices issued"), {}, AppIcon::Receipt,
           kStatBlue},
          {statTr("Customers"), countText(s.customers), statTr("Customers registered under this business"), {},
           AppIcon::People, kStatViolet},
          {statTr("Employees"), countText(s.employees), statTr("Active staff assigned to this branch"), {},
           AppIcon::Person, kStatTeal}}},
    };
}

QColor orderStatusColour(const QString& status) {
    if (status == QLatin1String("completed")) return kStatGreen;
    if (status == QLatin1String("pending")) return kStatOrange;
    if (status == QLatin1String("cancelled")) return kStatRed;
    return kStatGrey;
}

BranchStatsController::BranchStatsController(ProviderContainer& container, QString branchId, QObject* parent)
    : QObject(parent), container_(container), branchId_(std::move(branchId)) {}

QCoro::Task<void> BranchStatsController::load() {
    QPointer<BranchStatsController> self(this);
    admin::BranchStatisticsService service(container_);
    std::optional<admin::BranchStatistics> stats;
    std::exception_ptr failure;
    try {
        stats = co_await service.load(branchId_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    loading_ = false;
    stats_ = std::move(stats);
    error_ = failure ? userMessageOf(failure) : QString();
    emit changed();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vx
