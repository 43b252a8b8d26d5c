// Suppliers and the business's expenses.
#include "presentation/purchasing/business_expenses_screen.h"
#include "presentation/purchasing/expense_types_screen.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/purchasing/new_purchase_screen.h"
#include "presentation/purchasing/supplier_invoice_view_screen.h"
#include "presentation/purchasing/supplier_invoices_screen.h"
#include "presentation/purchasing/suppliers_screen.h"
#include "services/auth/permission_keys.h"

namespace vx::pages {

// The parents form a chain that leads back to the dashboard: a single invoice goes to the
// invoices, those to the suppliers, and the suppliers to "/dashboard". Supplier pages are opened
// by the products permission, expense pages by the finance one.
std::vector<PageDefinition> purchasingPages() {
    using namespace permission_keys;
    // Designated initialisers must follow the order in which PageDefinition declares its fields,
    // and a field left out keeps its default. The two pages directly under the dashboard give no
    // back label.
    return {
        {.path = "/suppliers", .screen = "SuppliersScreen", .permissionKey = kProductsView, .title = "Inventory",
         .parent = "/dashboard", .build = screenOf<SuppliersScreen>()},
        {.path = "/suppliers/purchase", .screen = "NewPurchaseScreen", .permissionKey = kProductsView,
         .title = "Inventory", .parent = "/suppliers", .backLabel = "Suppliers",
         .build = screenOf<NewPurchaseScreen>()},
        {.path = "/suppliers/invoices", .screen = "SupplierInvoicesScreen", .permissionKey = kProductsView,
         .title = "Inventory", .parent = "/suppliers", .backLabel = "Suppliers",
         .build = screenOf<SupplierInvoicesScreen>()},
        {.path = "/suppliers/invoices/:id", .screen = "SupplierInvoiceViewScreen", .permissionKey = kProductsView,
         .title = "Inventory", .parent = "/suppliers/invoices", .backLabel = "Supplier Invoices",
         .args = {fromPath("invoiceId", "id")},
         .build = [](const PageContext& c) -> QWidget* {
             // This page needs more than the container, so it has a builder of its own. For
             // "/suppliers/invoices/42" the `:id` segment holds "42", fromPath() passes it on as
             // "invoiceId", and that name must match the one asked for here. A missing argument
             // becomes an empty string.
             return new SupplierInvoiceViewScreen(c.container,
                                                  c.match.argument(QStringLiteral("invoiceId")).value_or(QString()));
         }},
        {.path = "/expenses", .screen = "ExpensesScreen", .permissionKey = kFinanceView, .title = "Finance",
         .parent = "/dashboard",
         .build = [](const PageContext& c) -> QWidget* { return new ExpensesScreen(c.container); }},
        {.path = "/expenses/types", .screen = "ExpenseTypesScreen", .permissionKey = kFinanceView,
         .title = "Finance", .parent = "/expenses", .backLabel = "Expenses",
         .build = [](const PageContext& c) -> QWidget* { return new ExpenseTypesScreen(c.container); }},
        {.path = "/expenses/business", .screen = "BusinessExpensesScreen", .permissionKey = kFinanceView,
         .title = "Finance", .parent = "/expenses", .backLabel = "Expenses",
         .build = [](const PageContext& c) -> QWidget* { return new BusinessExpensesScreen(c.container); }},
    };
}

}  // namespace vx::pages
