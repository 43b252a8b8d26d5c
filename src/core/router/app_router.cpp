#include "core/router/app_router.h"

#include "core/providers/session_provider.h"

#include <QUrl>
#include <QUrlQuery>

namespace vx {

namespace {

using enum RouteArgSource;

RouteDef entry(const char* pattern, const char* screen) { return RouteDef{pattern, screen, {}, nullptr, false, false}; }

RouteDef page(const char* pattern, const char* screen, const char* key, std::vector<RouteArg> args = {}) {
    return RouteDef{pattern, screen, std::move(args), key, false, true};
}

const std::vector<RouteDef>& routeTable() {
    static const std::vector<RouteDef> routes = [] {
        std::vector<RouteDef> r{
            // Before sign-in, outside the shell.
            entry("/splash", "SplashScreen"),
            // "?email=" fills the address in, for a sign-in again to the same account.
            RouteDef{"/login", "LoginScreen", {{"email", QueryParameter, "email"}}, nullptr, false, false},
            entry("/register", "RegisterScreen"),

            // The shell. The fixed paths come before the ":id" patterns that
            // would otherwise take them for an id.
            page("/dashboard", "DashboardMenuScreen", nullptr),
            page("/dashboard/stats", "DashboardScreen", "reports.view"),
            page("/pos", "PosScreen", "sales.create"),
            page("/products", "InventoryScreen", "products.view"),
            page("/products/list", "ProductListScreen", "products.view"),
            page("/products/stock", "ProductStockScreen", "products.stock"),
            page("/products/sold", "SoldProductsScreen", "products.view"),
            page("/products/scrap", "ScrappedInventoryScreen", "products.stock"),
            page("/products/new-inventory", "NewInventoryScreen", "products.stock"),
            page("/products/new-inventory/:areaId", "NewInventoryAreaScreen", "products.stock",
                 {{"areaId", PathParameter, "areaId"}}),
            page("/products/new", "ProductFormScreen", "products.create"),
            page("/products/:id/edit", "ProductFormScreen", "products.edit", {{"productId", PathParameter, "id"}}),
            page("/products/:id/tiers", "PriceTiersScreen", "products.prices", {{"productId", PathParameter, "id"}}),
            page("/prices", "PricesScreen", "products.prices"),
            page("/prices/list", "PriceListScreen", "products.prices"),
            page("/prices/tiers", "PriceTiersManagementScreen", "products.prices"),
            page("/orders", "OrdersScreen", "sales.view"),
            page("/orders/:id", "OrderDetailScreen", "sales.view", {{"orderId", PathParameter, "id"}}),
            page("/invoices", "InvoicesScreen", "sales.view"),
            page("/invoices/list", "InvoicesScreen", "sales.view"),
            page("/invoices/new", "CreateInvoiceScreen", "sales.create"),
            page("/invoices/:id", "InvoiceDetailScreen", "sales.view", {{"invoiceId", PathParameter, "id"}}),
            page("/transactions", "TransactionsScreen", "sales.view"),
            page("/financials", "FinancialsScreen", "sales.view"),
            page("/receipts", "PaymentReceiptScreen", "sales.create", {{"invoiceId", QueryParameter, "invoiceId"}}),
            page("/quotations", "QuotationsScreen", "sales.view"),
            page("/quotations/list", "QuotationsScreen", "sales.view"),
            page("/quotations/new", "CreateQuotationScreen", "sales.create"),
            page("/quotations/:id", "QuotationDetailScreen", "sales.view", {{"quotationId", PathParameter, "id"}}),
            page("/debtors", "DebtorsScreen", "sales.view"),
            page("/customers", "CustomersScreen", "sales.view"),
            page("/suppliers", "SuppliersScreen", "products.view"),
            page("/expenses", "ExpensesScreen", "finance.view"),
            page("/finance", "FinanceScreen", "finance.view"),
            page("/finance/:componentId", "FinanceComponentScreen", "finance.view",
                 {{"componentId", PathParameter, "componentId"}}),
            page("/reports", "ReportsScreen", "reports.view"),
            page("/analytics", "AnalyticsScreen", "reports.view"),
            page("/analytics/sales", "SalesReportScreen", "reports.sales"),
            page("/analytics/expenses", "ExpenseReportScreen", "reports.expenses"),
            page("/analytics/pnl", "PnlReportScreen", "reports.pnl"),
            page("/analytics/balance", "FinancialStatementScreen", "reports.pnl", {{"kind", Fixed, "balance"}}),
            page("/analytics/cashflow", "FinancialStatementScreen", "reports.pnl", {{"kind", Fixed, "cashflow"}}),
            page("/analytics/bank", "LedgerReportScreen", "reports.ledger", {{"kind", Fixed, "bank"}}),
            page("/analytics/cash", "LedgerReportScreen", "reports.ledger", {{"kind", Fixed, "cash"}}),
            page("/analytics/mobile", "LedgerReportScreen", "reports.ledger", {{"kind", Fixed, "mobile"}}),
            page("/branches", "BranchesScreen", "admin.branches"),
            page("/branches/list", "BranchListScreen", "admin.branches"),
            page("/branches/orders", "BranchOrdersScreen", "sales.view"),
            page("/branches/:id/stats", "BranchStatsScreen", "reports.view", {{"branchId", PathParameter, "id"}}),
            page("/users", "UsersScreen", "admin.users"),
            page("/departments", "DepartmentsScreen", "admin.departments"),
            page("/permissions", "PermissionsScreen", "admin.permissions"),
            page("/manufacturing", "ManufacturingScreen", "products.create"),
            page("/tour-guide", "TourGuideScreen", nullptr),
            page("/settings", "SettingsScreen", nullptr),
        };
        for (auto& route : r) {
            if (QLatin1String(route.pattern) == QLatin1String("/permissions")) route.mainBranchOnly = true;
        }
        return r;
    }();
    return routes;
}

bool isEntryPage(const QString& path) {
    return path.startsWith(QLatin1String("/login")) || path.startsWith(QLatin1String("/register")) ||
           path == QLatin1String("/splash");
}

}  // namespace

std::span<const RouteDef> appRoutes() { return routeTable(); }

bool matchPattern(const QString& pattern, const QString& path, QMap<QString, QString>* parameters) {
    const QStringList want = pattern.split(QLatin1Char('/'));
    QString trimmed = path;
    // "/orders/" is "/orders".
    if (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
    const QStringList have = trimmed.split(QLatin1Char('/'));
    if (want.size() != have.size()) return false;
    QMap<QString, QString> found;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i].startsWith(QLatin1Char(':'))) {
            if (have[i].isEmpty()) return false;
            found.insert(want[i].mid(1), QUrl::fromPercentEncoding(have[i].toUtf8()));
        } else if (want[i] != have[i]) {
            return false;
        }
    }
    if (parameters) *parameters = std::move(found);
    return true;
}

RouteMatch matchLocation(const QString& location) {
    RouteMatch m;
    m.location = location;
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    m.path = q < 0 ? location : location.left(q);
    if (m.path.isEmpty()) m.path = QStringLiteral("/");
    if (q >= 0) {
        const QUrlQuery query(location.mid(q + 1));
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
            // The first of a repeated name counts.
            if (!m.queryParameters.contains(key)) m.queryParameters.insert(key, value);
        }
    }
    for (const RouteDef& route : routeTable()) {
        QMap<QString, QString> params;
        if (!matchPattern(QString::fromLatin1(route.pattern), m.path, &params)) continue;
        m.route = &route;
        m.pathParameters = std::move(params);
        for (const RouteArg& arg : route.args) {
            const QString from = QString::fromLatin1(arg.from);
            const QString name = QString::fromLatin1(arg.name);
            switch (arg.source) {
            case PathParameter:
                m.arguments.insert(name, m.pathParameters.value(from));
                break;
            case QueryParameter:
                if (m.queryParameters.contains(from)) m.arguments.insert(name, m.queryParameters.value(from));
                break;
            case Fixed:
                m.arguments.insert(name, from);
                break;
            }
        }
        break;
    }
    return m;
}

std::optional<QString> redirectFor(const SessionState& state, const QString& location) {
    if (state.isLoading()) return std::nullopt;
    const bool signedIn = state.hasValue() && state.value().has_value();
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    QString path = q < 0 ? location : location.left(q);
    if (path.isEmpty()) path = QStringLiteral("/");
    if (!signedIn && !isEntryPage(path)) return QStringLiteral("/login");
    if (signedIn && (path == QLatin1String("/login") || path == QLatin1String("/register") ||
                     path == QLatin1String("/splash"))) {
        return QStringLiteral("/dashboard");
    }
    return std::nullopt;
}

AppRouter::AppRouter(std::function<SessionState()> readSession, const QString& platformLocation, QObject* parent)
    : QObject(parent), readSession_(std::move(readSession)) {
    pages_.push_back(matchLocation(resolve(initialLocationFor(platformLocation))));
}

QString AppRouter::initialLocationFor(const QString& platformLocation) {
    if (platformLocation.isEmpty() || platformLocation == QLatin1String("/")) return QStringLiteral("/splash");
    return platformLocation;
}

QString AppRouter::resolve(const QString& location) const {
    QString at = location;
    // The redirect rules cannot loop, but a bound keeps a bad rule from hanging the window.
    for (int i = 0; i < kRedirectLimit; ++i) {
        auto next = redirectFor(readSession_(), at);
        if (!next || *next == at) break;
        at = *next;
    }
    return at;
}

std::vector<RouteMatch> AppRouter::shellPages() const {
    std::vector<RouteMatch> shell;
    for (auto it = pages_.rbegin(); it != pages_.rend() && it->inShell(); ++it) shell.insert(shell.begin(), *it);
    return shell;
}

void AppRouter::go(const QString& location) {
    pages_.assign(1, matchLocation(resolve(location)));
    emit pagesChanged();
}

void AppRouter::push(const QString& location) {
    pages_.push_back(matchLocation(resolve(location)));
    emit pagesChanged();
}

void AppRouter::pop() {
    if (!canPop()) return;
    pages_.pop_back();
    emit pagesChanged();
}

void AppRouter::refresh() {
    ++refreshCount_;
    const QString at = location();
    const QString target = resolve(at);
    if (target != at) go(target);
}

const Provider<AppRouter> appRouterProvider{
    "appRouterProvider", [](ProviderContainer& c) {
        SessionNotifier& notifier = c.read(sessionNotifierProvider);
        auto router = std::make_shared<AppRouter>([&notifier] { return notifier.state(); });
        QObject::connect(&notifier, &SessionNotifier::changed, router.get(), &AppRouter::refresh);
        return router;
    }};

}  // namespace vx
