/*
 * Holds the fixed content of the guides: the steps of each one, and the cards that describe them
 * on the guide page. The tables are built on first use and handed out by reference, while the
 * functions that filter by role return copies. Callers say whether the user is the main
 * administrator; that decides which guides are listed and whether the full guide keeps its team
 * steps. The English texts go through l10n::AppTourText::tr when shown, so rewording one here also
 * changes what is looked up there.
 */
#include "presentation/kit/tour/tour_steps.h"

#include <QStringList>

namespace vx::tour {

// Gives a guide's name with the type in front: AppTourGuide::Stock becomes "AppTourGuide.stock".
QString guideName(AppTourGuide guide) {
    // Indexed by the enumerator's numeric value, so the order here has to follow the enum. A new
    // guide needs an entry at its own position, or the lookup reads past the end or returns a
    // neighbour's name.
    static const char* const names[] = {"full", "stock", "sales", "orders", "expenses", "reports", "team", "users"};
    return QStringLiteral("AppTourGuide.") + QLatin1String(names[static_cast<int>(guide)]);
}

// Returns the complete list, whatever the user's role; activeSteps() does the filtering. The lists
// are function statics, so the returned reference stays valid until the program exits and can be
// held by the caller.
const std::vector<TourStep>& stepsOf(AppTourGuide guide) {
    // Thirteen steps: an unnumbered welcome and twelve numbered ones. The four whose route is a
    // team route stand together at the end, so dropping them leaves the titles numbered 1 to 8
    // without a gap. A team step put further forward would break that numbering for other users.
    // The action text names what the button leads to, so moving a step also means changing the
    // action of the one before it.
    static const std::vector<TourStep> full{
        {"/dashboard", "Welcome to Vorlitrex",
         "This tour follows the main workflow: set up stock, prices, sales, expenses, reports, and the team controls.",
         "Start tour"},
        {"/products", "1. Open Inventory",
         "Inventory is where products, stock levels, stock invoices, and stock movements are managed.",
         "Enter supplier invoice"},
        {"/suppliers", "2. Enter Supplier Invoice",
         "Use Add Stock to enter supplier invoices. This creates stock records and updates product quantities.",
         "Go to Prices"},
        {"/prices", "3. Open Prices",
         "Prices controls your product price list and the tiered pricing used during sales.", "Open Price Tiers"},
        {"/prices/tiers", "4. Create Price Tiers",
         "Create tiers for wholesale, retail, bulk, branch, or customer pricing. POS will use these tiers "
         "automatically where they apply.",
         "Go to POS"},
        {"/pos", "5. Make a Sale",
         "Use POS to search products, add quantities, apply pricing, choose payment, and complete the sale.",
         "Track Expenses"},
        {"/expenses", "6. Record Expenses",
         "Expenses keeps operating costs, purchases, and outgoing payments organized for reporting.", "Review Reports"},
        {"/analytics", "7. Review Reports",
         "Reports show sales, expenses, profit and loss, ledgers, and financial statements for decision-making.",
         "View Dashboard"},
        {"/dashboard/stats", "8. Check Dashboard",
         "The dashboard gives a quick overview of sales, stock, suppliers, debtors, and business performance.",
         "Team setup"},
        {"/branches", "9. Business Management",
         "Business Management is where admins create branches, add users, and organize departments.", "Create Users"},
        {"/users", "10. Create Users",
         "Create staff accounts here, then assign each user to the correct branch or department for their work.",
         "Create Departments"},
        {"/departments", "11. Create Departments",
         "Departments group staff by role or team, making permission assignment cleaner and easier to manage.",
         "Assign Permissions"},
        {"/permissions", "12. Assign Permissions",
         "Use permissions to control who can view, create, edit, approve, or manage each part of the system.", "Finish"},
    };
    // The first route here must stay equal to this guide's first route in guideInfos(), because
    // the guide page opens that one after starting the guide. The same holds for the other guides.
    static const std::vector<TourStep> stock{
        {"/products", "Open Inventory", "Start in Inventory to manage products, stock levels, and stock movement.",
         "Enter supplier invoice"},
        {"/suppliers", "Enter Supplier Invoice",
         "Use Add Stock to enter the supplier invoice and update stock quantities.", "Open Prices"},
        {"/prices", "Set Product Prices", "Open Prices to manage the selling price list for your products.",
         "Create Tiers"},
        {"/prices/tiers", "Create Price Tiers", "Add tiers for wholesale, retail, branch, or customer-based pricing.",
         "Finish"},
    };
    static const std::vector<TourStep> sales{
        {"/financials", "Open Sales", "Sales brings together POS, invoices, quotations, receipts, and debtors.",
         "Open POS"},
        {"/pos", "Make a POS Sale",
         "Search products, add quantities, choose the payment method, and complete the sale.", "Review Sales"},
        {"/analytics/sales", "Review Sales Reports",
         "Use sales reports to review totals, trends, and product movement after selling.", "Finish"},
    };
    // The last two steps share a route: moving between them changes the card's text while the page
    // stays. A route therefore does not identify a step within a guide; its index does.
    static const std::vector<TourStep> orders{
        {"/products", "Open Inventory for Orders",
         "Orders live inside Inventory. Branch users use them to request stock from the main branch.", "Open Orders"},
        {"/branches/orders", "Create a New Order",
         "A branch user taps New Order, adds products and quantities, then submits the request to Main Branch.",
         "Review Pending Orders"},
        {"/branches/orders", "Approve an Order",
         "Main Branch opens the pending order, checks the quantities, then taps Approve & Fulfill to move stock to "
         "the branch.",
         "Finish"},
    };
    static const std::vector<TourStep> expenses{
        {"/expenses", "Record Expenses", "Add business expenses here so costs are captured alongside sales.",
         "View Expense Reports"},
        {"/analytics/expenses", "Review Expense Reports",
         "Expense reports help you compare outgoing costs by date, category, and business activity.", "Finish"},
    };
    static const std::vector<TourStep> reports{
        {"/analytics", "Open Reports",
         "Analytics gives access to sales, expenses, profit and loss, ledgers, and financial statements.",
         "Open Dashboard"},
        {"/dashboard/stats", "Check Dashboard",
         "Use the dashboard to see the current state of the business at a glance.", "Finish"},
    };
    // Offered to the main administrator alone through the flag in guideInfos(). activeSteps() does
    // not filter this list, although its routes are all team routes.
    static const std::vector<TourStep> team{
        {"/branches", "Open Business Management",
         "Start here to manage the structure of the business: branches, users, and departments.", "Create Branches"},
        {"/branches/list", "Create Branches",
         "Create each branch or location, then users can be assigned to the branch where they work.", "Create Users"},
        {"/users", "Create Users",
         "Add staff accounts and assign them to the correct branch so their work is separated properly.",
         "Create Departments"},
        {"/departments", "Create Departments",
         "Departments organize users by role or responsibility, such as sales, stores, or finance.",
         "Assign Permissions"},
        {"/permissions", "Assign Permissions",
         "Choose what users or departments can access, including inventory, sales, finance, reports, and "
         "administration.",
         "Finish"},
    };
    // Creating a user and managing access are two steps on the same page, so "/users" appears
    // twice in a row.
    static const std::vector<TourStep> users{
        {"/branches", "Open Business Management",
         "Start in Business Management so you can confirm the branches and departments users will belong to.",
         "Open Users"},
        {"/users", "Create a User",
         "Tap the add user button, enter the staff details, then choose the branch and department before saving.",
         "Manage User Access"},
        {"/users", "Manage User Access",
         "Administrators can open a staff member\u2019s edit action to update their name, email, phone, custom role, "
         "and direct permissions.",
         "Check Departments"},
        {"/departments", "Create or Review Departments",
         "Departments should exist before assigning users to them. Add departments for teams like sales, stores, or "
         "finance.",
         "Assign Permissions"},
        {"/permissions", "Assign User Permissions",
         "After the user is created, open permissions to decide what that user or their department can access.",
         "Finish"},
    };
    // There is no default case, so a compiler that checks switches over enums can point out a
    // guide added without its steps.
    switch (guide) {
        case AppTourGuide::Full: return full;
        case AppTourGuide::Stock: return stock;
        case AppTourGuide::Sales: return sales;
        case AppTourGuide::Orders: return orders;
        case AppTourGuide::Expenses: return expenses;
        case AppTourGuide::Reports: return reports;
        case AppTourGuide::Team: return team;
        case AppTourGuide::Users: return users;
    }
    // Reached when the value matches no enumerator above, for instance after a cast from a number;
    // the full guide then stands in.
    return full;
}

// Tells whether a page belongs to the team part of the app. The comparison is exact, not by
// prefix: "/branches/list" is a team route, but "/branches/orders" is not, although both begin
// with "/branches".
bool isTeamRoute(const QString& route) {
    static const QStringList routes{QStringLiteral("/branches"), QStringLiteral("/branches/list"),
                                    QStringLiteral("/users"), QStringLiteral("/departments"),
                                    QStringLiteral("/permissions")};
    return routes.contains(route);
}

// The steps as this user will see them. Only the full guide depends on the role: the main
// administrator gets its 13 steps, other users the 9 that remain without "/branches", "/users",
// "/departments" and "/permissions". Progress such as "3 of 9" has to be counted on this list and
// not on stepsOf().
std::vector<TourStep> activeSteps(AppTourGuide guide, bool mainAdministrator) {
    const std::vector<TourStep>& all = stepsOf(guide);
    // The other guides pass through whole, even for a user who is not the main administrator;
    // keeping the team guides from such users is left to visibleGuides().
    if (guide != AppTourGuide::Full || mainAdministrator) return all;
    std::vector<TourStep> kept;
    for (const TourStep& step : all) {
        // Copies the step, so the change to the last one below leaves the shared table as it was.
        if (!isTeamRoute(QString::fromUtf8(step.route))) kept.push_back(step);
    }
    // The last remaining step is "8. Check Dashboard", whose action reads "Team setup" and
    // announces a step that has just been dropped. It gets the closing action instead. The check
    // for an empty list is needed because back() on an empty vector is undefined.
    if (!kept.empty()) kept.back() = kept.back().withAction(kFinish);
    return kept;
}

// The guide cards in the order in which the page lists them. Each entry has the guide, icon name,
// accent colour, title, description, administrator flag and first route. The guide page searches
// this table by guide and uses the entry it finds, so a new enumerator needs an entry here as well
// as its steps in stepsOf().
const std::vector<AppTourGuideInfo>& guideInfos() {
    // The icon names are resolved by appIconByName() when a card is built, and an unknown one
    // shows as a compass. The colours are written as 0xAARRGGBB; QColor ignores the alpha part
    // when built from such a number and makes the colour opaque.
    static const std::vector<AppTourGuideInfo> infos{
        {AppTourGuide::Full, "route", QColor(0xFF4F46E5), "Full App Tour",
         "Follow the complete setup and daily workflow from stock to reports.", false, "/dashboard"},
        {AppTourGuide::Stock, "inventory", QColor(0xFF14B8A6), "Stock & Pricing",
         "Open inventory, enter supplier invoices, then create price tiers.", false, "/products"},
        {AppTourGuide::Sales, "till", QColor(0xFF3B82F6), "Sales & POS",
         "Create a sale from POS and review the sales flow.", false, "/financials"},
        {AppTourGuide::Orders, "clipboard", QColor(0xFF0EA5E9), "Orders",
         "Create a branch stock order, then approve and fulfill it.", false, "/products"},
        {AppTourGuide::Expenses, "money-off", QColor(0xFFEF4444), "Expenses",
         "Record expenses and see where expense reports are reviewed.", false, "/expenses"},
        {AppTourGuide::Reports, "bar-chart", QColor(0xFFF97316), "Reports & Dashboard",
         "Review analytics, expense reports, and dashboard performance.", false, "/analytics"},
        {AppTourGuide::Team, "admin", QColor(0xFF8B5CF6), "Business Management",
         "Create branches, users, departments, and assign permissions.", true, "/branches"},
        {AppTourGuide::Users, "group-add", QColor(0xFF2563EB), "Create Users",
         "Add users, assign their branch and department.", true, "/branches"},
    };
    return infos;
}

// Returns copies in table order: all eight guides for the main administrator, and six for other
// users, without "Business Management" and "Create Users".
std::vector<AppTourGuideInfo> visibleGuides(bool mainAdministrator) {
    std::vector<AppTourGuideInfo> shown;
    for (const AppTourGuideInfo& info : guideInfos()) {
        // The flag hides a guide as a whole. The full guide is not flagged although it contains
        // team steps, since activeSteps() shortens it for users who are not the main
        // administrator.
        if (!info.adminOnly || mainAdministrator) shown.push_back(info);
    }
    return shown;
}

}  // namespace vx::tour
