#pragma once

// The permission keys that guard the application's pages. A key names one
// kind of action as area, a full stop, action. The page definitions, the
// main menu and the screens' own checks name these constants, never the text.
namespace vx::permission_keys {

inline constexpr const char* kSalesView = "sales.view";
inline constexpr const char* kSalesCreate = "sales.create";
inline constexpr const char* kSalesEdit = "sales.edit";
inline constexpr const char* kSalesDelete = "sales.delete";
inline constexpr const char* kProductsView = "products.view";
inline constexpr const char* kProductsStock = "products.stock";
inline constexpr const char* kProductsCreate = "products.create";
inline constexpr const char* kProductsEdit = "products.edit";
inline constexpr const char* kProductsDelete = "products.delete";
inline constexpr const char* kProductsPrices = "products.prices";
inline constexpr const char* kFinanceView = "finance.view";
inline constexpr const char* kFinanceCreate = "finance.create";
inline constexpr const char* kFinanceEdit = "finance.edit";
inline constexpr const char* kFinanceDelete = "finance.delete";
inline constexpr const char* kFinancePay = "finance.pay";
inline constexpr const char* kReportsView = "reports.view";
inline constexpr const char* kReportsSales = "reports.sales";
inline constexpr const char* kReportsExpenses = "reports.expenses";
inline constexpr const char* kReportsPnl = "reports.pnl";
inline constexpr const char* kReportsLedger = "reports.ledger";
inline constexpr const char* kAdminBranches = "admin.branches";
inline constexpr const char* kAdminUsers = "admin.users";
inline constexpr const char* kAdminDepartments = "admin.departments";
inline constexpr const char* kAdminPermissions = "admin.permissions";
inline constexpr const char* kAdminSettings = "admin.settings";
inline constexpr const char* kAdminSync = "admin.sync";

}  // namespace vx::permission_keys
