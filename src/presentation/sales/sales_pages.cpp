// Sales documents, payments, debtors and customers.
#include "presentation/kit/placeholders/placeholder_screen.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/sales/create_invoice_screen.h"
#include "presentation/sales/create_quotation_screen.h"
#include "presentation/sales/customers_screen.h"
#include "presentation/sales/debtors_screen.h"
#include "presentation/sales/financials_screen.h"
#include "presentation/sales/invoice_detail_screen.h"
#include "presentation/sales/invoices_screen.h"
#include "presentation/sales/payment_receipt_screen.h"
#include "presentation/sales/quotation_detail_screen.h"
#include "presentation/sales/quotations_screen.h"
#include "services/auth/permission_keys.h"

namespace vx::pages {

// Lists the pages of the sales section: each entry ties a path to the permission it needs, its
// parent page and a builder for its screen. /receipts and the two pages for new documents ask for
// kSalesCreate, the rest for kSalesView. Apart from /dashboard, every parent is itself a path in
// this table, so renaming a path means changing the entries that name it as parent.
std::vector<PageDefinition> salesPages() {
    using namespace permission_keys;
    // Designated initialisers have to follow the order in which PageDefinition declares its
    // fields, and a field left out, such as backLabel or args, keeps its default. One screen may
    // stand under two paths: /invoices has /financials as parent, while /invoices/list builds the
    // same InvoicesScreen under /debtors. The literal /invoices/new and /quotations/new are listed
    // ahead of the :id patterns that the same addresses would also fit.
    return {
        {.path = "/financials", .screen = "FinancialsScreen", .permissionKey = kSalesView, .title = "Sales",
         .parent = "/dashboard", .build = screenOf<FinancialsScreen>()},
        {.path = "/invoices", .screen = "InvoicesScreen", .permissionKey = kSalesView, .title = "Sales",
         .parent = "/financials", .build = screenOf<InvoicesScreen>()},
        {.path = "/invoices/list", .screen = "InvoicesScreen", .permissionKey = kSalesView, .title = "Sales",
         .parent = "/debtors", .backLabel = "Debtors", .build = screenOf<InvoicesScreen>()},
        {.path = "/invoices/new", .screen = "CreateInvoiceScreen", .permissionKey = kSalesCreate, .title = "Sales",
         .parent = "/invoices", .backLabel = "Invoices",
         .build = [](const PageContext& c) -> QWidget* { return new CreateInvoiceScreen(c.container); }},
        {.path = "/invoices/:id", .screen = "InvoiceDetailScreen", .permissionKey = kSalesView, .title = "Sales",
         .parent = "/debtors", .args = {fromPath("invoiceId", "id")},
         .build = [](const PageContext& c) -> QWidget* {
             // The :id segment arrives under the name invoiceId, so /invoices/42 gives 42. The
             // name has to match the one in fromPath(); an absent argument becomes a null string.
             return new InvoiceDetailScreen(c.container,
                                            c.match.argument(QStringLiteral("invoiceId")).value_or(QString()));
         }},
        {.path = "/receipts", .screen = "PaymentReceiptScreen", .permissionKey = kSalesCreate, .title = "Sales",
         .parent = "/financials", .args = {fromQuery("invoiceId", "invoiceId")},
         .build = [](const PageContext& c) -> QWidget* {
             // Here the optional goes to the screen as it is, so /receipts without an invoiceId in
             // the query stays distinct from one that names an invoice.
             return new PaymentReceiptScreen(c.container, c.match.argument(QStringLiteral("invoiceId")));
         }},
        {.path = "/quotations", .screen = "QuotationsScreen", .permissionKey = kSalesView, .title = "Sales",
         .parent = "/financials",
         .build = [](const PageContext& c) -> QWidget* { return new QuotationsScreen(c.container); }},
        {.path = "/quotations/list", .screen = "QuotationsScreen", .permissionKey = kSalesView, .title = "Sales",
         .parent = "/financials", .backLabel = "Quotation List",
         .build = [](const PageContext& c) -> QWidget* { return new QuotationsScreen(c.container); }},
        {.path = "/quotations/new", .screen = "CreateQuotationScreen", .permissionKey = kSalesCreate,
         .title = "Sales", .parent = "/quotations/list",
         .build = [](const PageContext& c) -> QWidget* { return new CreateQuotationScreen(c.container); }},
        {.path = "/quotations/:id", .screen = "QuotationDetailScreen", .permissionKey = kSalesView, .title = "Sales",
         .parent = "/quotations/list", .args = {fromPath("quotationId", "id")},
         .build = [](const PageContext& c) -> QWidget* {
             // quotationId is the name given in fromPath(), not the id of the path pattern; a
             // missing one again becomes a null string.
             return new QuotationDetailScreen(c.container,
                                              c.match.argument(QStringLiteral("quotationId")).value_or(QString()));
         }},
        {.path = "/debtors", .screen = "DebtorsScreen", .permissionKey = kSalesView, .title = "Sales",
         .parent = "/financials",
         .build = [](const PageContext& c) -> QWidget* { return new DebtorsScreen(c.container); }},
        {.path = "/customers", .screen = "CustomersScreen", .permissionKey = kSalesView, .title = "Sales",
         .parent = "/financials",
         .build = [](const PageContext& c) -> QWidget* { return new CustomersScreen(c.container); }},
    };
}

}  // namespace vx::pages
