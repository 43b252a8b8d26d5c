/*
 * Builds a hub page whose menu entries each lead to a route. The page and its headings come from
 * buildHubPage, the entries go into an AppMenuGrid placed under them, and the path of a chosen
 * entry is handed to the app router's go().
 */
#include "presentation/admin/branches_screen.h"

#include "presentation/kit/menu/hub_page.h"
#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"

#include <QVBoxLayout>

namespace vx {

BranchesScreen::BranchesScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("branchesScreen"));
    QVBoxLayout* content = buildHubPage(this, QStringLiteral("branchesHubPage"),
                                        QStringLiteral("BUSINESS MANAGEMENT WORKSPACE"),
                                        QStringLiteral("What would you like to manage?"),
                                        QStringLiteral("Manage branches, users, roles, and departments."));
    // The grid's parent is the widget that holds the layout, not this screen, since that is where
    // the layout places it.
    QWidget* page = content->parentWidget();
    std::vector<MenuEntry> entries{
        {QColor(0x0E, 0xA5, 0xE9), QStringLiteral("store"), QStringLiteral("Branches / Routes"),
         QStringLiteral("/branches/list"), QStringLiteral("View and manage branches")},
        {QColor(0x63, 0x66, 0xF1), QStringLiteral("shield_person"), QStringLiteral("User Management"),
         QStringLiteral("/users"), QStringLiteral("Manage employees and roles")},
        {QColor(0x10, 0xB9, 0x81), QStringLiteral("office"), QStringLiteral("Departments"),
         QStringLiteral("/departments"), QStringLiteral("Manage business departments")},
    };
    // The callback keeps a bare pointer to the container, so the container has to outlive the
    // grid.
    ProviderContainer* shared = &container;
    grid_ = new AppMenuGrid(std::move(entries),
                            [shared](const QString& path) { shared->read(appRouterProvider).go(path); }, page);
    grid_->setObjectName(QStringLiteral("branchesHubAreas"));
    content->addWidget(grid_);
    content->addStretch(1);
}

}  // namespace vx
