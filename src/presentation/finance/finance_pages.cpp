// The finance registers and the transactions ledger.
#include "presentation/finance/finance_hub_screen.h"
#include "presentation/finance/finance_register_screen.h"
#include "presentation/finance/ledger_correction_actions.h"
#include "presentation/finance/transactions_screen.h"
#include "presentation/kit/placeholders/placeholder_screen.h"
#include "presentation/kit/router/app_pages.h"
#include "services/auth/permission_keys.h"

namespace vx::pages {

// Each entry pairs a route and its permission key with a function that creates the screen when
// called. The screens are made without a parent, so the caller has to take ownership. A hub card
// that opens "/finance/" plus a register id leads to the last entry, whose placeholder carries
// that id.
std::vector<PageDefinition> financePages() {
    using namespace permission_keys;
    return {
        {.path = "/transactions", .screen = "TransactionsScreen", .permissionKey = kSalesView, .title = "Sales",
         .parent = "/financials",
         .build = [](const PageContext& c) -> QWidget* {
             // The corrections live as long as the screen that offers them.
             auto* actions = new LedgerCorrectionActions(c.container);
             auto* screen = new TransactionsScreen(c.container, actions);
             // The actions object has no parent, so this connection is what frees it. QObject
             // emits destroyed from its own destructor, after the screen's destructor has run, so
             // the screen can use the actions until its end.
             QObject::connect(screen, &QObject::destroyed, [actions] { delete actions; });
             return screen;
         }},
        {.path = "/finance", .screen = "FinanceScreen", .permissionKey = kFinanceView, .title = "Finance",
         .parent = "/dashboard", .backLabel = "Dashboard",
         .build = [](const PageContext& c) -> QWidget* { return new FinanceHubScreen(c.container); }},
        {.path = "/finance/:componentId", .screen = "FinanceComponentScreen", .permissionKey = kFinanceView,
         .title = "Finance", .parent = "/finance", .backLabel = "Finance",
         .args = {fromPath("componentId", "componentId")},
         .build = [](const PageContext& c) -> QWidget* {
             // A missing argument becomes an empty id, and the screen is still created.
             return new FinanceRegisterScreen(c.container,
                                              c.match.argument(QStringLiteral("componentId")).value_or(QString()));
         }},
    };
}

}  // namespace vx::pages
