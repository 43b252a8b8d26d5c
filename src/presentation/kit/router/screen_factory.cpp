#include "presentation/kit/router/screen_factory.h"

#include "presentation/auth/login_screen.h"
#include "presentation/kit/menu/main_menu.h"
#include "presentation/auth/register_screen.h"
#include "presentation/auth/permission_gate.h"
#include "presentation/kit/placeholders/core_screens.h"
#include "presentation/kit/placeholders/feature_screens.h"
#include "presentation/kit/splash/splash_screen.h"

namespace vx {

namespace {

// A screen that reads its providers from the container.
template <class Screen>
ScreenFactory::Builder withContainer() {
    return [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new Screen(c); };
}

// A screen that reads its providers, with an optional text argument of the match.
template <class Screen>
ScreenFactory::Builder withContainerAndOptionalArgument(const char* name) {
    return [name](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
        return new Screen(c, m.argument(QString::fromLatin1(name)));
    };
}

template <class Screen>
ScreenFactory::Builder plain() {
    return [](ProviderContainer&, const RouteMatch&) -> QWidget* { return new Screen(); };
}

// A screen built with one text argument of the match.
template <class Screen>
ScreenFactory::Builder withArgument(const char* name) {
    return [name](ProviderContainer&, const RouteMatch& m) -> QWidget* {
        return new Screen(m.argument(QString::fromLatin1(name)).value_or(QString()));
    };
}

// A screen built with an optional text argument: none when the match lacks it.
template <class Screen>
ScreenFactory::Builder withOptionalArgument(const char* name) {
    return [name](ProviderContainer&, const RouteMatch& m) -> QWidget* {
        return new Screen(m.argument(QString::fromLatin1(name)));
    };
}

}  // namespace

const QHash<QString, ScreenFactory::Builder>& ScreenFactory::builders() {
    static const QHash<QString, Builder> table = {
        {QStringLiteral("SplashScreen"), withContainer<splash::SplashScreen>()},
        {QStringLiteral("LoginScreen"), withContainerAndOptionalArgument<auth::LoginScreen>("email")},
        {QStringLiteral("RegisterScreen"), withContainer<auth::RegisterScreen>()},
        {QStringLiteral("DashboardMenuScreen"), withContainer<DashboardMenuScreen>()},
        {QStringLiteral("TourGuideScreen"), withContainer<TourGuideScreen>()},

        {QStringLiteral("DashboardScreen"), plain<DashboardScreen>()},
        {QStringLiteral("PosScreen"), plain<PosScreen>()},
        {QStringLiteral("InventoryScreen"), plain<InventoryScreen>()},
        {QStringLiteral("ProductListScreen"), plain<ProductListScreen>()},
        {QStringLiteral("ProductStockScreen"), plain<ProductStockScreen>()},
        {QStringLiteral("SoldProductsScreen"), plain<SoldProductsScreen>()},
        {QStringLiteral("ScrappedInventoryScreen"), plain<ScrappedInventoryScreen>()},
        {QStringLiteral("NewInventoryScreen"), plain<NewInventoryScreen>()},
        {QStringLiteral("NewInventoryAreaScreen"), withArgument<NewInventoryAreaScreen>("areaId")},
        {QStringLiteral("ProductFormScreen"), withOptionalArgument<ProductFormScreen>("productId")},
        {QStringLiteral("PriceTiersScreen"), withArgument<PriceTiersScreen>("productId")},
        {QStringLiteral("PricesScreen"), plain<PricesScreen>()},
        {QStringLiteral("PriceListScreen"), plain<PriceListScreen>()},
        {QStringLiteral("PriceTiersManagementScreen"), plain<PriceTiersManagementScreen>()},
        {QStringLiteral("OrdersScreen"), plain<OrdersScreen>()},
        {QStringLiteral("OrderDetailScreen"), withArgument<OrderDetailScreen>("orderId")},
        {QStringLiteral("InvoicesScreen"), plain<InvoicesScreen>()},
        {QStringLiteral("CreateInvoiceScreen"), plain<CreateInvoiceScreen>()},
        {QStringLiteral("InvoiceDetailScreen"), withArgument<InvoiceDetailScreen>("invoiceId")},
        {QStringLiteral("TransactionsScreen"), plain<TransactionsScreen>()},
        {QStringLiteral("FinancialsScreen"), plain<FinancialsScreen>()},
        {QStringLiteral("PaymentReceiptScreen"), withOptionalArgument<PaymentReceiptScreen>("invoiceId")},
        {QStringLiteral("QuotationsScreen"), plain<QuotationsScreen>()},
        {QStringLiteral("CreateQuotationScreen"), plain<CreateQuotationScreen>()},
        {QStringLiteral("QuotationDetailScreen"), withArgument<QuotationDetailScreen>("quotationId")},
        {QStringLiteral("DebtorsScreen"), plain<DebtorsScreen>()},
        {QStringLiteral("CustomersScreen"), plain<CustomersScreen>()},
        {QStringLiteral("SuppliersScreen"), plain<SuppliersScreen>()},
        {QStringLiteral("ExpensesScreen"), plain<ExpensesScreen>()},
        {QStringLiteral("FinanceScreen"), plain<FinanceScreen>()},
        {QStringLiteral("FinanceComponentScreen"), withArgument<FinanceComponentScreen>("componentId")},
        {QStringLiteral("ReportsScreen"), plain<ReportsScreen>()},
        {QStringLiteral("AnalyticsScreen"), plain<AnalyticsScreen>()},
        {QStringLiteral("SalesReportScreen"), plain<SalesReportScreen>()},
        {QStringLiteral("ExpenseReportScreen"), plain<ExpenseReportScreen>()},
        {QStringLiteral("PnlReportScreen"), plain<PnlReportScreen>()},
        {QStringLiteral("FinancialStatementScreen"), withArgument<FinancialStatementScreen>("kind")},
        {QStringLiteral("LedgerReportScreen"), withArgument<LedgerReportScreen>("kind")},
        {QStringLiteral("BranchesScreen"), plain<BranchesScreen>()},
        {QStringLiteral("BranchListScreen"), plain<BranchListScreen>()},
        {QStringLiteral("BranchOrdersScreen"), plain<BranchOrdersScreen>()},
        {QStringLiteral("BranchStatsScreen"), withArgument<BranchStatsScreen>("branchId")},
        {QStringLiteral("UsersScreen"), plain<UsersScreen>()},
        {QStringLiteral("DepartmentsScreen"), plain<DepartmentsScreen>()},
        {QStringLiteral("PermissionsScreen"), plain<PermissionsScreen>()},
        {QStringLiteral("ManufacturingScreen"), plain<ManufacturingScreen>()},
        {QStringLiteral("SettingsScreen"), plain<SettingsScreen>()},
    };
    return table;
}

QWidget* ScreenFactory::buildScreen(const RouteMatch& match, QWidget* parent) const {
    QWidget* screen = nullptr;
    if (auto it = builders().find(match.screen()); match.found() && it != builders().end()) {
        screen = (*it)(container_, match);
    } else {
        screen = new PageNotFoundScreen(match.location);
    }
    if (parent) screen->setParent(parent);
    return screen;
}

QWidget* ScreenFactory::buildPage(const RouteMatch& match, QWidget* parent) const {
    if (!match.guarded()) return buildScreen(match, parent);
    return new PermissionGate(
        container_, match.permissionKey(),
        // The gate may build the screen long after this factory is gone.
        [&container = container_, match]() { return ScreenFactory(container).buildScreen(match); },
        match.mainBranchOnly(), parent);
}

}  // namespace vx
