#include "presentation/admin/branches_screen.h"

#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/widgets/page_scroll_area.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vx {

namespace {

QLabel* branchesHubText(const QString& text, const char* name, const QString& css, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(css);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    return label;
}

}  // namespace

BranchesScreen::BranchesScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("branchesScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new PageScrollArea(this);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("branchesHubPage"));
    page->setStyleSheet(QStringLiteral("#branchesHubPage { background: #F8FAFC; }"));
    scroll->setWidget(page);
    auto* content = new QVBoxLayout(page);
    content->setContentsMargins(24, 24, 24, 24);
    content->setSpacing(6);
    content->addWidget(branchesHubText(
        QStringLiteral("BUSINESS MANAGEMENT WORKSPACE"), "caption",
        QStringLiteral("color: #4F46E5; font-size: 11pt; font-weight: 800; letter-spacing: 1.2px;"), page));
    content->addWidget(branchesHubText(QStringLiteral("What would you like to manage?"), "title",
                                       QStringLiteral("font-size: 28pt; font-weight: 800; color: #0F172A;"), page));
    content->addWidget(branchesHubText(QStringLiteral("Manage branches, users, roles, and departments."), "subtitle",
                                       QStringLiteral("font-size: 15pt; color: #64748B;"), page));
    content->addSpacing(18);
    std::vector<MenuEntry> entries{
        {QColor(0x0E, 0xA5, 0xE9), QStringLiteral("store"), QStringLiteral("Branches / Routes"),
         QStringLiteral("/branches/list"), QStringLiteral("View and manage branches")},
        {QColor(0x63, 0x66, 0xF1), QStringLiteral("shield_person"), QStringLiteral("User Management"),
         QStringLiteral("/users"), QStringLiteral("Manage employees and roles")},
        {QColor(0x10, 0xB9, 0x81), QStringLiteral("office"), QStringLiteral("Departments"),
         QStringLiteral("/departments"), QStringLiteral("Manage business departments")},
    };
    ProviderContainer* shared = &container;
    grid_ = new AppMenuGrid(std::move(entries),
                            [shared](const QString& path) { shared->read(appRouterProvider).go(path); }, page);
    grid_->setObjectName(QStringLiteral("branchesHubAreas"));
    content->addWidget(grid_);
    content->addStretch(1);
}

}  // namespace vx
