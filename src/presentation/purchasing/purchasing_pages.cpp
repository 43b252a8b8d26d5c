// Suppliers and the business's expenses.
#include "presentation/finance/business_expenses_screen.h"
#include "presentation/finance/expense_types_screen.h"
#include "presentation/kit/placeholders/placeholder_screen.h"
#include "presentation/kit/router/app_pages.h"
#include "services/auth/permission_keys.h"

namespace vx::pages {

std::vector<PageDefinition> purchasingPages() {
    using namespace permission_keys;
    return {
        {.path = "/suppliers", .screen = "SuppliersScreen", .permissionKey = kProductsView, .title = "Inventory",
         .parent = "/dashboard", .build = placeholderPage()},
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
