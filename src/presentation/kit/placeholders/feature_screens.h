/*
 * Declares one placeholder class per screen of the feature areas, so that each has a type of its
 * own. Screens without an argument come from a macro that fills in the base constructor; those
 * with an argument are written out, take it in the constructor and expose it read-only. An
 * argument cannot be changed afterwards, so showing another record means constructing another
 * screen.
 */
#pragma once

#include "presentation/kit/placeholders/placeholder_screen.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace vx {

// Stand-ins for the screens of the sales, inventory, finance, reporting,
// manufacturing and administration areas, with the arguments their routes
// give them. Each is replaced by the real screen of its area.

#define VX_PLACEHOLDER_SCREEN(Name, area, routes)                                                      \
    class Name : public PlaceholderScreen {                                                            \
    public:                                                                                            \
        explicit Name(QWidget* parent = nullptr)                                                       \
            : PlaceholderScreen({}, QStringLiteral(area), QStringLiteral(#Name), QStringLiteral(routes), {}, parent) {} \
    };

// This line becomes class PosScreen, whose constructor passes the area "POS", the name "PosScreen"
// taken from the macro argument, the route "/pos" and no detail lines. Area and routes must be
// string literals, because QStringLiteral accepts nothing else. Several routes share one literal,
// separated by commas, as for InvoicesScreen. These classes have no Q_OBJECT, so className()
// reports a base class and qobject_cast cannot target them.
VX_PLACEHOLDER_SCREEN(PosScreen, "POS", "/pos")
VX_PLACEHOLDER_SCREEN(OrdersScreen, "Dashboard", "/orders")
VX_PLACEHOLDER_SCREEN(BranchOrdersScreen, "Business Management", "/branches/orders")
VX_PLACEHOLDER_SCREEN(InvoicesScreen, "Sales", "/invoices, /invoices/list")
VX_PLACEHOLDER_SCREEN(CreateInvoiceScreen, "Sales", "/invoices/new")
VX_PLACEHOLDER_SCREEN(FinancialsScreen, "Sales", "/financials")
VX_PLACEHOLDER_SCREEN(QuotationsScreen, "Sales", "/quotations, /quotations/list")
VX_PLACEHOLDER_SCREEN(CreateQuotationScreen, "Sales", "/quotations/new")
VX_PLACEHOLDER_SCREEN(DebtorsScreen, "Sales", "/debtors")
VX_PLACEHOLDER_SCREEN(CustomersScreen, "Sales", "/customers")
VX_PLACEHOLDER_SCREEN(InventoryScreen, "Inventory", "/products")
VX_PLACEHOLDER_SCREEN(ProductListScreen, "Inventory", "/products/list")
VX_PLACEHOLDER_SCREEN(ProductStockScreen, "Inventory", "/products/stock")
VX_PLACEHOLDER_SCREEN(SoldProductsScreen, "Inventory", "/products/sold")
VX_PLACEHOLDER_SCREEN(ScrappedInventoryScreen, "Inventory", "/products/scrap")
VX_PLACEHOLDER_SCREEN(NewInventoryScreen, "Inventory", "/products/new-inventory")
VX_PLACEHOLDER_SCREEN(PricesScreen, "Inventory", "/prices")
VX_PLACEHOLDER_SCREEN(PriceListScreen, "Inventory", "/prices/list")
VX_PLACEHOLDER_SCREEN(PriceTiersManagementScreen, "Inventory", "/prices/tiers")
VX_PLACEHOLDER_SCREEN(SuppliersScreen, "Inventory", "/suppliers")
VX_PLACEHOLDER_SCREEN(ExpensesScreen, "Finance", "/expenses")
VX_PLACEHOLDER_SCREEN(TransactionsScreen, "Sales", "/transactions")
VX_PLACEHOLDER_SCREEN(FinanceScreen, "Finance", "/finance")
VX_PLACEHOLDER_SCREEN(DashboardScreen, "Dashboard", "/dashboard/stats")
VX_PLACEHOLDER_SCREEN(ReportsScreen, "Finance", "/reports")
VX_PLACEHOLDER_SCREEN(AnalyticsScreen, "Reports", "/analytics")
VX_PLACEHOLDER_SCREEN(SalesReportScreen, "Reports", "/analytics/sales")
VX_PLACEHOLDER_SCREEN(ExpenseReportScreen, "Reports", "/analytics/expenses")
VX_PLACEHOLDER_SCREEN(PnlReportScreen, "Reports", "/analytics/pnl")
VX_PLACEHOLDER_SCREEN(ManufacturingScreen, "Inventory", "/manufacturing")
VX_PLACEHOLDER_SCREEN(BranchesScreen, "Business Management", "/branches")
VX_PLACEHOLDER_SCREEN(BranchListScreen, "Business Management", "/branches/list")
VX_PLACEHOLDER_SCREEN(UsersScreen, "Business Management", "/users")
VX_PLACEHOLDER_SCREEN(DepartmentsScreen, "Business Management", "/departments")
VX_PLACEHOLDER_SCREEN(PermissionsScreen, "Business Management", "/permissions")
VX_PLACEHOLDER_SCREEN(SettingsScreen, "Settings", "/settings")

#undef VX_PLACEHOLDER_SCREEN

class OrderDetailScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    // The id has no default, so the screen cannot be made without one. It is taken by value and
    // moved in, which leaves the caller's string independent.
    explicit OrderDetailScreen(QString orderId, QWidget* parent = nullptr);

    // Refers to the screen's own string; copy it if it has to outlive the screen.
    const QString& orderId() const { return orderId_; }

private:
    QString orderId_;
};

// The id is required here, unlike in PaymentReceiptScreen, but it is not validated: an empty
// string is accepted and shown as blank.
class InvoiceDetailScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit InvoiceDetailScreen(QString invoiceId, QWidget* parent = nullptr);

    const QString& invoiceId() const { return invoiceId_; }

private:
    QString invoiceId_;
};

// Can be opened with or without an invoice. The argument still has no default, so a caller without
// one passes std::nullopt explicitly.
class PaymentReceiptScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit PaymentReceiptScreen(std::optional<QString> invoiceId, QWidget* parent = nullptr);

    const std::optional<QString>& invoiceId() const { return invoiceId_; }

private:
    // No value and an empty string stay distinct: the first is shown as "none", the second as
    // blank.
    std::optional<QString> invoiceId_;
};

// Its route "/quotations/:id" is shown as a pattern; the actual id appears only in the detail line
// and the getter.
class QuotationDetailScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit QuotationDetailScreen(QString quotationId, QWidget* parent = nullptr);

    const QString& quotationId() const { return quotationId_; }

private:
    QString quotationId_;
};

// Identified by an area id, whereas NewInventoryScreen, made by the macro above, covers the route
// without one.
class NewInventoryAreaScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit NewInventoryAreaScreen(QString areaId, QWidget* parent = nullptr);

    const QString& areaId() const { return areaId_; }

private:
    QString areaId_;
};

// Serves both the new and the edit route. Test the optional before using it, since dereferencing
// an empty one is undefined.
class ProductFormScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit ProductFormScreen(std::optional<QString> productId, QWidget* parent = nullptr);

    const std::optional<QString>& productId() const { return productId_; }

private:
    std::optional<QString> productId_;
};

// Holds the tiers of one product, so the id is required, while ProductFormScreen accepts none.
class PriceTiersScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit PriceTiersScreen(QString productId, QWidget* parent = nullptr);

    const QString& productId() const { return productId_; }

private:
    QString productId_;
};

// Any string is accepted as the component id; the class keeps no list of known components.
class FinanceComponentScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit FinanceComponentScreen(QString componentId, QWidget* parent = nullptr);

    const QString& componentId() const { return componentId_; }

private:
    QString componentId_;
};

// The only screen here that works out its title from its argument.
class FinancialStatementScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit FinancialStatementScreen(QString kind, QWidget* parent = nullptr);

    // Fixed at construction, so it always agrees with the title, which is computed once from the
    // same value.
    const QString& kind() const { return kind_; }
    // "balance" is the balance sheet; any other kind the cash flow.
    static QString titleFor(const QString& kind);

private:
    QString kind_;
};

// Accepts any kind without checking it and, unlike FinancialStatementScreen, does not derive a
// title from it.
class LedgerReportScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit LedgerReportScreen(QString kind, QWidget* parent = nullptr);

    const QString& kind() const { return kind_; }

private:
    QString kind_;
};

// Concerns a single branch given by id; BranchesScreen and BranchListScreen take no argument.
class BranchStatsScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit BranchStatsScreen(QString branchId, QWidget* parent = nullptr);

    const QString& branchId() const { return branchId_; }

private:
    // Filled after the base class has already used the constructor's argument for the detail line.
    QString branchId_;
};

}  // namespace vx
