// The main menu: which tiles a user gets, its layouts, and a tile opening its page.
#include "presentation/kit/menu/main_menu.h"

#include "data/local/tables/branches_table.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "core/providers/session_provider.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/widgets/network_image.h"
#include "presentation/kit/app/vorlitrex_app.h"
#include "presentation/kit/shell/app_shell.h"
#include "presentation/kit/widgets/elided_label.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/tinted_icon.h"
#include "presentation/kit/widgets/sync_button.h"

#include "test_server.h"
#include "app_test.h"
#include "test_support.h"
#include "widget_support.h"

#include <QApplication>
#include <QStyle>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Checks the main menu from the inside out: first the plain functions that choose entries and
// column counts, then the tile grid alone in a window, then the whole application with a signed-in
// user. In the application tests showMenu() builds the app, saves a session, goes to /dashboard
// and hands back the menu page, from which the test reads labels, cards and positions. Those tests
// wait for the cards or the headline before checking. An app built in one turn of a loop is
// destroyed before the next turn builds its own, while the container stays for the whole test.
QStringList labelsOf(const std::vector<MenuEntry>& entries) {
    QStringList labels;
    for (const MenuEntry& e : entries) labels << e.label;
    return labels;
}

struct EntriesCase {
    const char* name;
    std::optional<AppSession> session;
    PermissionKeys keys;
    // Handed in on its own and not worked out from the keys: the two admin rows differ in this
    // flag alone, and in the one tile "User Permissions".
    bool canManagePermissions;
    QStringList labels;
};

TEST(MainMenuEntries, FollowRoleBranchAndKeys) {
    // The admin has a branch too, yet the rows below give the main-branch tiles: the role counts
    // before the branch.
    const AppSession admin{.userId = "u", .businessId = "b", .branchId = QStringLiteral("br"), .role = "admin"};
    const AppSession branchEmployee{.userId = "u", .businessId = "b", .branchId = QStringLiteral("br"), .role = "employee"};
    const AppSession mainEmployee{.userId = "u", .businessId = "b", .role = "employee"};
    // The optional has a value here, an empty string, which must count as no branch, just like
    // mainEmployee's unset one.
    const AppSession emptyBranchEmployee{.userId = "u", .businessId = "b", .branchId = QString(""), .role = "employee"};
    const QStringList all{"Dashboard", "Manufacturing", "Inventory", "Prices", "Business Management",
                          "User Permissions", "Sales", "Finance", "Reports", "Expenses", "Tour Guide", "Logout"};
    QStringList allButPermissions = all;
    allButPermissions.removeAll(QStringLiteral("User Permissions"));
    // The same key opens different tiles by branch: reports.view gives a main-branch user
    // Dashboard and Reports, but a branch user Reports without Dashboard; sales.view brings
    // Customers on a branch but not in the main list.
    const EntriesCase cases[] = {
        {"signed out: only the unguarded tiles", std::nullopt, {}, false, {"Tour Guide", "Logout"}},
        {"admin who may manage permissions", admin, {}, true, all},
        {"admin on a branch that is not the main one", admin, {}, false, allButPermissions},
        {"branch user without keys", branchEmployee, {}, false, {"Tour Guide", "Logout"}},
        {"branch user with sales and products",
         branchEmployee,
         {"sales.view", "products.view"},
         false,
         {"Inventory", "Sales", "Customers", "Tour Guide", "Logout"}},
        {"branch user with finance and reports",
         branchEmployee,
         {"finance.view", "reports.view"},
         false,
         {"Reports", "Expenses", "Tour Guide", "Logout"}},
        {"main-branch employee: management needs admin.branches",
         mainEmployee,
         {"admin.users", "admin.departments", "reports.view"},
         false,
         {"Dashboard", "Reports", "Tour Guide", "Logout"}},
        {"an empty branch is none: the main-branch tiles by keys",
         emptyBranchEmployee,
         {"reports.view", "sales.view"},
         false,
         {"Dashboard", "Sales", "Reports", "Tour Guide", "Logout"}},
        {"main-branch employee with admin.branches and products.create",
         mainEmployee,
         {"admin.branches", "products.create", "products.prices"},
         true,
         {"Manufacturing", "Prices", "Business Management", "User Permissions", "Tour Guide", "Logout"}},
    };
    for (const EntriesCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labelsOf(menu::visibleEntries(c.session, c.keys, c.canManagePermissions)), c.labels);
    }
}

TEST(MainMenuEntries, TheBranchListReusesTheMainTilesAndAddsCustomers) {
    const auto& branch = menu::branchEntries();
    ASSERT_EQ(branch.size(), 7u);
    EXPECT_EQ(branch[4].path, QStringLiteral("/customers"));
    EXPECT_EQ(branch[4].color, QColor::fromRgba(0xFF8B5CF6));
    EXPECT_EQ(branch[6].label, QStringLiteral("Logout"));
    EXPECT_EQ(branch[6].path, QStringLiteral("/settings"));  // the tile opens settings; it does not sign out
}

TEST(MainMenuLayout, ColumnsByWindowWidth) {
    // The widths stand on both sides of each switch. The hub changes at 600, 650 and 1050
    // themselves, the main menu one pixel after 900 and 1350.
    const std::tuple<int, int, int> cases[] = {
        // width, main menu columns (wide), hub grid columns (0: rows)
        {599, 2, 0}, {600, 2, 1}, {649, 2, 1}, {650, 2, 2}, {900, 2, 2},
        {901, 3, 2}, {1049, 3, 2}, {1050, 3, 4}, {1350, 3, 4}, {1351, 4, 4},
    };
    for (const auto& [width, desktop, hub] : cases) {
        SCOPED_TRACE(width);
        EXPECT_EQ(menu::desktopColumns(width), desktop);
        EXPECT_EQ(menu::hubGridColumns(width), hub);
    }
}

TEST(AppMenuGrid, RowsWhenNarrowAndATapPassesThePath) {
    QWidget window;
    window.resize(400, 600);
    QString opened;
    // The window owns the grid as its parent, so the test never deletes it. The callback writes to
    // opened by reference and gets the tile's path, not its label.
    auto* grid = new AppMenuGrid(menu::branchEntries(), [&](const QString& path) { opened = path; }, &window);
    (new QVBoxLayout(&window))->addWidget(grid);
    window.show();
    test::processEvents();
    EXPECT_EQ(grid->columns(), 0);
    ASSERT_EQ(grid->cards().size(), 7);
    for (AppMenuCard* card : grid->cards()) EXPECT_TRUE(card->isCompact());
    AppMenuCard* sales = nullptr;
    for (AppMenuCard* c : grid->cards())
        if (c->accessibleName() == QLatin1String("Sales")) sales = c;
    ASSERT_NE(sales, nullptr);
    sales->click();
    EXPECT_EQ(opened, QStringLiteral("/financials"));

    window.resize(1100, 600);
    ASSERT_TRUE(waitUntil([&] { return grid->columns() == 4; }));
    for (AppMenuCard* card : grid->cards()) {
        EXPECT_FALSE(card->isCompact());
        EXPECT_FALSE(card->accessibleName().isEmpty());
    }
}

class MainMenuTest : public test::AppContainerTest {
protected:
    void TearDown() override {
        // The app works on the container, so it has to go before the base class takes its part
        // down.
        app.reset();
        // A session in Arabic turned the whole application right to left.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        AppContainerTest::TearDown();
    }
    AppRouter& router() { return container.read(appRouterProvider); }

    // Returns null if the menu page does not show up in time, so callers have to check before
    // using it. The page belongs to the app and is gone after app.reset().
    DashboardMenuScreen* showMenu(int width, AppSession session) {
        app = std::make_unique<VorlitrexApp>(container);
        app->resize(width, 800);
        app->show();
        runTask(container.read(sessionNotifierProvider).save(std::move(session)));
        router().go(QStringLiteral("/dashboard"));
        DashboardMenuScreen* menu = nullptr;
        waitUntil([&] { return (menu = qobject_cast<DashboardMenuScreen*>(app->currentPage())) != nullptr; });
        return menu;
    }
    // The header's texts are one line each, elided when too long.
    ElidedLabel* label(DashboardMenuScreen* menu, const char* name) {
        return menu->findChild<ElidedLabel*>(QString::fromLatin1(name));
    }
    AppMenuCard* card(DashboardMenuScreen* menu, const QString& label) {
        for (AppMenuCard* c : menu->cards())
            if (c->accessibleName() == label) return c;
        return nullptr;
    }
    void saveShot(const char* name) { test::saveScreenshot(*app, QString::fromLatin1(name)); }

    // Declared before app because members are destroyed in reverse order: the theme outlasts the
    // widgets.
    test::AppThemeScope theme;
    std::unique_ptr<VorlitrexApp> app;
};

TEST_F(MainMenuTest, WideMenuGreetsTheAdminAndATileOpensItsPage) {
    DashboardMenuScreen* menu = showMenu(
        1200, AppSession{.userId = "u1", .businessId = "b1", .name = "Ann Lee", .businessName = "Acme",
                         .email = "ann@acme.test", .role = "admin"});
    ASSERT_NE(menu, nullptr);
    // Twelve is the admin's full list, with "User Permissions"; without that tile the count would
    // stop at eleven and the wait would run out.
    ASSERT_TRUE(waitUntil([&] { return menu->cards().size() == 12; }));
    EXPECT_FALSE(menu->isNarrow());
    EXPECT_EQ(menu->columns(), 3);
    // The greeting takes the first word of the name: "Ann Lee" becomes "Ann".
    EXPECT_EQ(label(menu, "greeting")->fullText(), QString::fromUtf8("Hello, Ann \xF0\x9F\x91\x8B"));
    EXPECT_EQ(label(menu, "headline")->fullText(), QStringLiteral("What would you like to do today?"));
    EXPECT_EQ(label(menu, "email")->fullText(), QStringLiteral("ann@acme.test"));
    EXPECT_EQ(label(menu, "businessName")->fullText(), QStringLiteral("Acme"));
    test::processEvents();
    saveShot("menu_wide_admin");

    AppMenuCard* inventory = card(menu, QStringLiteral("Inventory"));
    ASSERT_NE(inventory, nullptr);
    inventory->click();
    EXPECT_EQ(router().location(), QStringLiteral("/products"));
    EXPECT_EQ(router().pages().size(), 1u);  // the location is replaced

    router().push(QStringLiteral("/dashboard"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<DashboardMenuScreen*>(app->currentPage()) != nullptr; }));
    // The page shown at the start was replaced, so the new one is looked up instead of using the
    // old menu pointer.
    auto* again = qobject_cast<DashboardMenuScreen*>(app->currentPage());
    // Finds the first push button on the page; the name check below makes sure that it is the
    // avatar.
    auto* avatar = again->findChild<QPushButton*>();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->accessibleName(), QStringLiteral("Open settings"));
    avatar->click();
    EXPECT_EQ(router().location(), QStringLiteral("/settings"));
}

TEST_F(MainMenuTest, NarrowMenuOfABranchUserShowsTheBranchName) {
    const auto branches = db->branches();
    runTask(db->insert(branches, db::BranchesCompanion{.id = QStringLiteral("br1"), .businessId = QStringLiteral("b1"),
                                                        .name = QStringLiteral("Kampala Road")}));
    DashboardMenuScreen* menu =
        showMenu(400, AppSession{.userId = "u2", .businessId = "b1", .branchId = QStringLiteral("br1"), .name = "bob",
                                 .businessName = "Company", .role = "employee"});
    ASSERT_NE(menu, nullptr);
    // For a branch user the headline is the branch's name, not the question the admin sees; it
    // comes from the database, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return label(menu, "headline")->fullText() == QLatin1String("Kampala Road"); }));
    EXPECT_TRUE(menu->isNarrow());
    EXPECT_EQ(label(menu, "email"), nullptr);  // the narrow header has no e-mail
    EXPECT_EQ(label(menu, "greeting")->fullText(), QString::fromUtf8("Hello, bob \xF0\x9F\x91\x8B"));
    // Neither the session's name nor a business row is usable: the followed
    // name is empty, and an empty followed name shows as such.
    EXPECT_EQ(label(menu, "businessName")->fullText(), QString());
    QStringList shown;
    for (AppMenuCard* c : menu->cards()) shown << c->accessibleName();
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Logout", "Tour Guide"}));  // no keys granted
    test::processEvents();
    saveShot("menu_narrow_branch");
}


// Where a label's text goes: a plain-text label without an absolute
// alignment follows its text's own direction, whatever the page's.
Qt::Alignment textSide(const QLabel* label) {
    Qt::Alignment a = label->alignment();
    // An absolute alignment already means the real side. Otherwise left means leading, so for an
    // Arabic text AlignLeft turns into AlignRight.
    if (!(a & Qt::AlignAbsolute))
        a = QStyle::visualAlignment(label->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, a);
    // Drops the vertical and absolute flags, so that AlignRight with AlignVCenter compares equal
    // to plain AlignRight.
    return a & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter);
}

// The widget has to lie inside the ancestor. The coordinates are not mirrored: x grows to the
// right in both directions.
QRect rectIn(const QWidget* widget, const QWidget* ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

TEST_F(MainMenuTest, ArabicMirrorsTheShellAndTheMenuWithTheSameGaps) {
    struct Case {
        const char* language;
        int width;
        const char* shot;  // "" for none
    };
    // English comes before Arabic for each width, since the Arabic turn compares with the gaps the
    // English turn stored.
    const Case cases[] = {
        {"en", 1200, ""},
        {"ar", 1200, "ar_wide"},
        {"en", 400, ""},
        {"ar", 400, "ar_narrow"},
    };
    // The gaps of the header, measured from the leading side: the window's
    // edge to the badge, the badge to the names, the back control to the badge.
    std::map<int, std::vector<int>> englishGaps;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.width));
        const bool rtl = QLatin1String(c.language) == QLatin1String("ar");
        // The business name is Arabic in the English turns too: there it must still start on the
        // left, so the page and not the text decides the side.
        DashboardMenuScreen* menu =
            showMenu(c.width, AppSession{.userId = "u1", .businessId = "b1", .name = "Ann Lee",
                                         .businessName = QString::fromUtf8("متجر النور 🌙"), .email = "ann@acme.test",
                                         .role = "admin", .language = c.language});
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(waitUntil([&] { return menu->cards().size() == 12; }));
        test::processEvents();
        AppShell* shell = app->shell();
        EXPECT_EQ(shell->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // One character from the first word and one from the last, with the middle word skipped.
        // The moon takes two UTF-16 units and must not be cut in half.
        EXPECT_EQ(shell->initialsLabel()->text(), QString::fromUtf8("م🌙"));

        // Every text starts on the leading side: the area title under the
        // business name, the menu's header, and the texts inside the cards.
        const Qt::Alignment leading = rtl ? Qt::AlignRight : Qt::AlignLeft;
        EXPECT_EQ(textSide(shell->businessNameLabel()), leading);
        EXPECT_EQ(textSide(shell->sceneTitleLabel()), leading);
        for (const char* name : {"businessName", "greeting", "headline"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(textSide(label(menu, name)), leading);
        }
        for (AppMenuCard* card : menu->cards()) {
            for (QLabel* text : card->findChildren<QLabel*>()) {
                SCOPED_TRACE(text->text().toStdString());
                EXPECT_EQ(textSide(text), leading);
            }
        }

        // The header's gaps, the same in both directions.
        auto leadingGap = [&](const QRect& before, const QRect& after) {
            // right() is the last pixel inside a rectangle, so the free pixels between two are one
            // less than the difference: from 99 to 112 gives 112 - 1 - 99 = 12. Right to left
            // swaps the roles: 300 - 1 - 287 = 12.
            return rtl ? before.left() - 1 - after.right() : after.left() - 1 - before.right();
        };
        const QRect badge = rectIn(shell->initialsLabel(), shell);
        const QRect name = rectIn(shell->businessNameLabel(), shell);
        // A one-pixel rectangle just outside the window on the leading side. With it a badge
        // starting at x = 24 gives 24 - 1 - (-1) = 24, the plain distance to the edge.
        const QRect edge = rtl ? QRect(shell->width(), 0, 1, 1) : QRect(-1, 0, 1, 1);
        std::vector<int> gaps{leadingGap(edge, badge), leadingGap(badge, name)};
        // The title moved up by one name height must cover the name exactly: same edges, same
        // size, no space between the two lines.
        EXPECT_EQ(name, rectIn(shell->sceneTitleLabel(), shell).adjusted(0, -name.height(), 0, -name.height()));
        // The card's icon is on the leading side of its title.
        AppMenuCard* first = menu->cards().front();
        const QList<TintedIcon*> icons = first->findChildren<TintedIcon*>();  // the entry's icon and the arrow
        const QRect icon = rectIn(*std::max_element(icons.begin(), icons.end(),
                                                    [](auto* a, auto* b) { return a->width() < b->width(); }),
                                  first);
        const QRect title = rectIn(first->findChildren<QLabel*>().front(), first);
        EXPECT_TRUE(rtl ? icon.right() == title.right() : icon.left() == title.left());
        if (*c.shot) saveShot((QStringLiteral("menu_") + QString::fromLatin1(c.shot)).toLatin1().constData());

        // On the wide window the three gaps taken here replace the two from above, so the
        // directions are compared by these; at 400 the first two are compared.
        if (c.width >= 600) {
            // A pushed page shows the back control before the badge.
            router().push(QStringLiteral("/products"));
            ASSERT_TRUE(waitUntil([&] { return shell->showsBackControl(); }));
            test::processEvents();
            const QRect back = rectIn(shell->backButton(), shell);
            // Measured again because the back control takes the place at the edge and moves the
            // badge.
            const QRect badgeAfter = rectIn(shell->initialsLabel(), shell);
            gaps = {leadingGap(edge, back), leadingGap(back, badgeAfter), leadingGap(badgeAfter, rectIn(shell->businessNameLabel(), shell))};
            EXPECT_EQ(gaps[1], 12);
            // Its arrow points the way back: to the right in right to left.
            const AppIcon arrow = rtl ? AppIcon::ArrowForward : AppIcon::ArrowBack;
            // Icons cannot be compared directly, so both are drawn at 16 by 16 and their pixels
            // compared.
            EXPECT_EQ(shell->backButton()->icon().pixmap(16, 16).toImage(),
                      appIcon(arrow, Qt::white, 16).pixmap(16, 16).toImage());
            if (*c.shot) saveShot((QStringLiteral("shell_") + QString::fromLatin1(c.shot)).toLatin1().constData());
        }
        if (!rtl) {
            englishGaps[c.width] = gaps;
        } else {
            EXPECT_EQ(gaps, englishGaps[c.width]);
        }
        // Needed before the next showMenu(): make_unique builds the new app before the assignment
        // destroys the old one, so two would exist for a while.
        app.reset();
    }
}

TEST_F(MainMenuTest, ALongBusinessNameEndsInAnEllipsisWhereverItShows) {
    // 450 characters, of which the last 445 form one word without a place to break.
    const QString longName = QStringLiteral("Acme ") + QString(445, QLatin1Char('w'));
    for (int width : {1200, 400}) {
        SCOPED_TRACE(width);
        DashboardMenuScreen* menu = showMenu(
            width, AppSession{.userId = "u1", .businessId = "b1", .name = QString(300, QLatin1Char('n')),
                              .businessName = longName, .email = "ann@acme.test", .role = "admin"});
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(waitUntil([&] { return menu->cards().size() == 12; }));
        test::processEvents();
        AppShell* shell = app->shell();
        // The greeting is in the list because its 300 letters are one word, so taking the first
        // name does not shorten it.
        const QList<ElidedLabel*> names{shell->businessNameLabel(), label(menu, "businessName"), label(menu, "greeting")};
        for (ElidedLabel* name : names) {
            SCOPED_TRACE(name->objectName().toStdString());
            // text() holds the shortened form on screen, while fullText() and the tooltip below
            // keep the whole name.
            EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
            EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width());
            EXPECT_LE(rectIn(name, app.get()).right(), app->width());
        }
        EXPECT_EQ(shell->businessNameLabel()->fullText(), longName);
        EXPECT_EQ(shell->businessNameLabel()->toolTip(), longName);
        // Nothing is pushed out of the window: the sync button and the avatar stay in it.
        for (QWidget* w : {static_cast<QWidget*>(shell->findChild<SyncIconButton*>()),
                           static_cast<QWidget*>(menu->findChild<QPushButton*>())}) {
            ASSERT_NE(w, nullptr);
            // Tests the whole rectangle, so a widget that sticks out by one pixel fails.
            EXPECT_TRUE(app->rect().contains(rectIn(w, app.get())));
        }
        saveShot(width >= 600 ? "menu_long_name_wide" : "menu_long_name_narrow");
        app.reset();
    }
}

}  // namespace
}  // namespace vx
