// The keyboard in place of the mouse: Enter in forms and on focused
// buttons, Tab through the pages in a sensible order, Escape that harms
// nothing, and a visible focus ring on every control that takes the focus.
#include "presentation/kit/widgets/keyboard.h"

#include "core/providers/session_provider.h"
#include "presentation/auth/login_screen.h"
#include "presentation/auth/register_screen.h"
#include "presentation/kit/app/vorlitrex_app.h"
#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/shell/app_shell.h"
#include "presentation/kit/splash/splash_screen.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/message_bar.h"
#include "presentation/kit/widgets/sync_button.h"
#include "services/sync/sync_notifier.h"

#include "app_test.h"
#include "test_support.h"
#include "widget_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Keys go where a person's keys go: to the widget with the keyboard focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "no widget has the keyboard focus";
    QTest::keyClick(target, key, modifiers);
    test::processEvents();
}

void type(const QString& text) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "no widget has the keyboard focus";
    QTest::keyClicks(target, text);
}

// A name for the focused widget in failures and in the expected Tab orders:
// its object name, else its accessible name.
QString focusName() {
    QWidget* w = QApplication::focusWidget();
    if (!w) return QStringLiteral("(none)");
    return w->objectName().isEmpty() ? w->accessibleName() : w->objectName();
}

// --- The form helper and Enter on buttons, on a small form --------------------------

class KeyboardFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* column = new QVBoxLayout(&window);
        form = new QWidget(&window);
        auto* fields = new QVBoxLayout(form);
        edit = new QLineEdit(form);
        combo = new QComboBox(form);
        combo->addItems({QStringLiteral("One"), QStringLiteral("Two")});
        check = new QCheckBox(QStringLiteral("Tick"), form);
        formButton = new QPushButton(QStringLiteral("Other"), form);
        for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo), static_cast<QWidget*>(check),
                           static_cast<QWidget*>(formButton)})
            fields->addWidget(w);
        column->addWidget(form);
        outsideButton = new QPushButton(QStringLiteral("Outside"), &window);
        outsideTool = new QToolButton(&window);
        column->addWidget(outsideButton);
        column->addWidget(outsideTool);
        submitOnEnter(form, [this] { ++submits; });
        QObject::connect(formButton, &QPushButton::clicked, [this] { ++formButtonClicks; });
        QObject::connect(outsideButton, &QPushButton::clicked, [this] { ++outsideClicks; });
        QObject::connect(outsideTool, &QToolButton::clicked, [this] { ++outsideClicks; });
        window.show();
        QApplication::setActiveWindow(&window);
        test::processEvents();
    }

    QWidget window;
    QWidget* form = nullptr;
    QLineEdit* edit = nullptr;
    QComboBox* combo = nullptr;
    QCheckBox* check = nullptr;
    QPushButton* formButton = nullptr;
    QPushButton* outsideButton = nullptr;
    QToolButton* outsideTool = nullptr;
    int submits = 0;
    int formButtonClicks = 0;
    int outsideClicks = 0;
};

TEST_F(KeyboardFormTest, EnterOnAnyFieldSubmitsAndOnAButtonClicksIt) {
    struct Case {
        const char* name;
        std::function<QWidget*()> focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int submits;
        int formButtonClicks;
    };
    const Case cases[] = {
        {"Return in the line edit", [this] { return edit; }, Qt::Key_Return, Qt::NoModifier, 1, 0},
        {"Enter of the keypad in the line edit", [this] { return edit; }, Qt::Key_Enter, Qt::KeypadModifier, 1, 0},
        {"Return on the drop-down", [this] { return combo; }, Qt::Key_Return, Qt::NoModifier, 1, 0},
        {"Return on the check box", [this] { return check; }, Qt::Key_Return, Qt::NoModifier, 1, 0},
        {"Return on the form's own button clicks it", [this] { return formButton; }, Qt::Key_Return, Qt::NoModifier, 0, 1},
        {"Space on the form's own button clicks it", [this] { return formButton; }, Qt::Key_Space, Qt::NoModifier, 0, 1},
        {"Ctrl+Return is not Enter", [this] { return edit; }, Qt::Key_Return, Qt::ControlModifier, 0, 0},
        {"Escape does nothing", [this] { return edit; }, Qt::Key_Escape, Qt::NoModifier, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        submits = formButtonClicks = 0;
        edit->setText(QStringLiteral("typed"));
        c.focus()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.focus()->hasFocus());
        press(c.key, c.modifiers);
        EXPECT_EQ(submits, c.submits);
        EXPECT_EQ(formButtonClicks, c.formButtonClicks);
        EXPECT_EQ(edit->text(), QStringLiteral("typed"));  // nothing typed is lost
        EXPECT_FALSE(check->isChecked());                  // Enter does not tick the box
        EXPECT_TRUE(window.isVisible());
    }
    check->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_TRUE(check->isChecked()) << "Space ticks the box";
    EXPECT_EQ(submits, 0);
}

TEST_F(KeyboardFormTest, EnterClicksAFocusedButtonOnlyWhileTheApplicationWideHandlerLives) {
    auto enterOn = [&](QWidget* w) {
        outsideClicks = 0;
        w->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        return outsideClicks;
    };
    // Qt by itself clicks a focused button on Enter only inside a dialog.
    EXPECT_EQ(enterOn(outsideButton), 0);
    EXPECT_EQ(enterOn(outsideTool), 0);
    {
        QObject owner;
        installKeyboardActivation(&owner);
        installKeyboardActivation(&owner);  // a second one is not made: one click per Enter
        EXPECT_EQ(enterOn(outsideButton), 1);
        EXPECT_EQ(enterOn(outsideTool), 1);
        // In a form, the focused button is clicked once, not the form submitted too.
        formButtonClicks = submits = 0;
        formButton->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        EXPECT_EQ(formButtonClicks, 1);
        EXPECT_EQ(submits, 0);
    }
    EXPECT_EQ(enterOn(outsideButton), 0) << "gone with its owner";
}

// --- The pages, driven by the keyboard alone ----------------------------------------

class KeyboardOnlyTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        applyAppTheme(*qApp);
    }
    void TearDown() override {
        app.reset();
        qApp->setStyleSheet(QString());
        AppContainerTest::TearDown();
    }
    QString location() { return container.read(appRouterProvider).location(); }
    bool at(const char* path) {
        return waitUntil([&] { return location() == QLatin1String(path) && app->currentPage(); });
    }
    template <class T>
    T* field(const char* name) {
        return app->currentPage() ? app->currentPage()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    void startApplication(int width) {
        app = std::make_unique<VorlitrexApp>(container);
        app->resize(width, 800);
        app->show();
        QApplication::setActiveWindow(app.get());
        ASSERT_TRUE(waitUntil([&] { return app->servicesStarted(); }));
        waitForSessionLoaded();
    }
    // The names of the widgets that Tab visits from the focused one, `count` presses.
    QStringList tabOrder(int count) {
        QStringList names{focusName()};
        for (int i = 1; i < count; ++i) {
            press(Qt::Key_Tab);
            names << focusName();
        }
        return names;
    }
    // Presses Tab until `reached` holds, at most `limit` times.
    bool tabUntil(const std::function<bool()>& reached, int limit = 40) {
        for (int i = 0; i < limit && !reached(); ++i) press(Qt::Key_Tab);
        return reached();
    }
    void shot(const QString& name) { test::saveScreenshot(*app, name); }

    std::unique_ptr<VorlitrexApp> app;
};

TEST_F(KeyboardOnlyTest, RegisterOpenAMenuTileGoBackAndSignInAgainWithoutTheMouse) {
    startApplication(1200);
    clock->advance(splash::SplashScreen::kNavigateDelay);
    ASSERT_TRUE(at("/login"));
    test::processEvents();

    // The sign-in page opens with the address field focused, and Tab walks the card.
    EXPECT_EQ(focusName(), QStringLiteral("email"));
    EXPECT_EQ(tabOrder(5), (QStringList{"email", "password", "Show password", "loginButton", "registerLink"}));
    press(Qt::Key_Backtab);
    EXPECT_EQ(focusName(), QStringLiteral("loginButton"));
    press(Qt::Key_Tab);
    press(Qt::Key_Return);  // on "Create an account"
    ASSERT_TRUE(at("/register"));
    test::processEvents();

    // The registration page opens with the name field focused; Tab goes down the form.
    auto* page = qobject_cast<auth::RegisterScreen*>(app->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(focusName(), QStringLiteral("name"));
    EXPECT_EQ(tabOrder(15), (QStringList{"name", "email", "password", "Show password", "confirmPassword",
                                         "Show password", "phone", "businessType", "businessName", "address",
                                         "currency", "language", "manufacturing", "createButton", "signInLink"}));

    // Enter submits the form from every one of its fields: the empty form is refused field by field.
    int submits = 0;
    QObject::connect(&page->controller(), &auth::RegisterController::changed, [&] { ++submits; });
    for (const char* name : {"name", "email", "password", "confirmPassword", "phone", "businessType", "businessName",
                             "address", "currency", "language", "manufacturing", "createButton"}) {
        SCOPED_TRACE(name);
        field<QWidget>(name)->setFocus(Qt::TabFocusReason);
        submits = 0;
        press(Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return submits > 0 && !page->controller().busy(); }));
        EXPECT_EQ(page->controller().fieldErrors().name, QStringLiteral("Required"));
        EXPECT_EQ(location(), QStringLiteral("/register"));
    }
    EXPECT_FALSE(field<QCheckBox>("manufacturing")->isChecked()) << "Enter submits, it does not tick";

    // Fill the form from the top with keys only; Escape on the way loses nothing.
    field<QLineEdit>("name")->setFocus(Qt::TabFocusReason);
    type(QStringLiteral("Ann Okello"));
    press(Qt::Key_Escape);
    EXPECT_EQ(field<QLineEdit>("name")->text(), QStringLiteral("Ann Okello"));
    EXPECT_TRUE(app->isVisible());
    EXPECT_EQ(location(), QStringLiteral("/register"));
    press(Qt::Key_Tab);
    type(QStringLiteral("ann@acme.test"));
    press(Qt::Key_Tab);
    type(QStringLiteral("secret-1"));
    press(Qt::Key_Tab);
    press(Qt::Key_Return);  // the eye shows the password, and submits nothing
    EXPECT_EQ(field<QLineEdit>("password")->echoMode(), QLineEdit::Normal);
    press(Qt::Key_Space);   // and hides it again
    EXPECT_EQ(field<QLineEdit>("password")->echoMode(), QLineEdit::Password);
    press(Qt::Key_Tab);
    type(QStringLiteral("secret-1"));
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    type(QStringLiteral("+256 700"));
    press(Qt::Key_Tab);
    type(QStringLiteral("Retail"));  // a drop-down picks the item its typed letters begin
    EXPECT_EQ(field<QComboBox>("businessType")->currentText(), QStringLiteral("Retail"));
    press(Qt::Key_Tab);
    type(QStringLiteral("Acme Traders"));
    EXPECT_TRUE(tabUntil([] { return focusName() == QLatin1String("createButton"); }));
    test::processEvents();
    shot(QStringLiteral("keyboard_register_create_focused"));
    const auth::RegisterForm typed = page->form();
    EXPECT_EQ(typed.email, QStringLiteral("ann@acme.test"));
    EXPECT_EQ(typed.confirmPassword, QStringLiteral("secret-1"));
    EXPECT_EQ(typed.phone, QStringLiteral("+256 700"));
    press(Qt::Key_Return);
    ASSERT_TRUE(at("/dashboard"));
    ASSERT_TRUE(container.read(sessionProvider).value().has_value());
    EXPECT_EQ(container.read(sessionProvider).value()->businessName, QStringLiteral("Acme Traders"));

    // Tab reaches the menu's tiles in their order, and Enter opens the focused one.
    auto* menu = qobject_cast<DashboardMenuScreen*>(app->currentPage());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(waitUntil([&] { return menu->cards().size() > 2; }));
    test::processEvents();
    const QList<AppMenuCard*> cards = menu->cards();
    auto focusedCard = [] { return qobject_cast<AppMenuCard*>(QApplication::focusWidget()); };
    ASSERT_TRUE(tabUntil([&] { return focusedCard() != nullptr; }));
    EXPECT_EQ(focusedCard(), cards.at(0));
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedCard(), cards.at(1));
    shot(QStringLiteral("keyboard_menu_tile_focused"));
    const QString opened = cards.at(1)->entry().path;
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return location() == opened; }));

    // The back control returns with Enter.
    test::processEvents();
    QPushButton* back = app->shell()->backButton();
    ASSERT_TRUE(back->isVisible());
    ASSERT_TRUE(tabUntil([&] { return back->hasFocus(); }));
    shot(QStringLiteral("keyboard_back_focused"));
    press(Qt::Key_Return);
    ASSERT_TRUE(at("/dashboard"));

    // Signed out, the account signs in again offline from the keyboard.
    runTask(container.read(sessionNotifierProvider).clear());
    ASSERT_TRUE(at("/login"));
    test::processEvents();
    auto* login = qobject_cast<auth::LoginScreen*>(app->currentPage());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(focusName(), QStringLiteral("email"));
    type(QStringLiteral("ann@acme.test"));
    // Enter on the focused button submits: the empty password is refused.
    EXPECT_TRUE(tabUntil([] { return focusName() == QLatin1String("loginButton"); }));
    press(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return login->controller().fieldErrors().password == QStringLiteral("Too short"); }));
    EXPECT_EQ(location(), QStringLiteral("/login"));
    // A form refused for a field's sake gives the focus to that field.
    ASSERT_EQ(focusName(), QStringLiteral("password"));
    type(QStringLiteral("wrong-1"));
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName(), QStringLiteral("loginButton"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return MessageBar::find(login) && MessageBar::find(login)->isShowingMessage(); }));
    ASSERT_TRUE(waitUntil([&] { return !login->controller().busy(); }));
    test::processEvents();
    EXPECT_EQ(focusName(), QStringLiteral("loginButton"));
    EXPECT_EQ(location(), QStringLiteral("/login"));
    // Enter in the password field signs in.
    press(Qt::Key_Backtab);
    press(Qt::Key_Backtab);
    ASSERT_EQ(focusName(), QStringLiteral("password"));
    press(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("secret-1"));
    press(Qt::Key_Escape);
    EXPECT_EQ(field<QLineEdit>("password")->text(), QStringLiteral("secret-1"));
    press(Qt::Key_Return);
    ASSERT_TRUE(at("/dashboard"));
    EXPECT_EQ(container.read(sessionProvider).value()->email, QStringLiteral("ann@acme.test"));
}

TEST_F(KeyboardOnlyTest, TheFocusedTileKeepsTheFocusWhenTheMenuIsMadeAgain) {
    startApplication(1200);
    runTask(container.read(sessionNotifierProvider)
                .save(AppSession{.userId = "u1", .businessId = "b1", .name = "Ann Lee", .businessName = "Acme",
                                 .email = "ann@acme.test", .role = "admin"}));
    ASSERT_TRUE(at("/dashboard"));
    auto* menu = qobject_cast<DashboardMenuScreen*>(app->currentPage());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(waitUntil([&] { return menu->cards().size() > 3; }));
    test::processEvents();
    menu->cards().at(2)->setFocus(Qt::TabFocusReason);
    const QString path = menu->cards().at(2)->entry().path;
    app->resize(800, 800);  // two columns instead of three: the tiles are made again
    test::processEvents();
    auto* focused = qobject_cast<AppMenuCard*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr) << focusName().toStdString();
    EXPECT_EQ(focused->entry().path, path);
}

// --- The focus ring ----------------------------------------------------------------

// Whether the focused picture differs from the unfocused one near each of the
// four edges: a ring, not only a changed text.
bool ringAround(const QImage& unfocused, const QImage& focused, int band) {
    if (unfocused.size() != focused.size()) return false;
    bool sides[4] = {false, false, false, false};  // left, top, right, bottom
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (unfocused.pixel(x, y) == focused.pixel(x, y)) continue;
            const int midX = focused.width() / 2;
            const int midY = focused.height() / 2;
            // Only the middle stretch of each side counts, away from the corners.
            const bool alongX = std::abs(x - midX) < focused.width() / 3 + 1;
            const bool alongY = std::abs(y - midY) < focused.height() / 3 + 1;
            if (x < band && alongY) sides[0] = true;
            if (y < band && alongX) sides[1] = true;
            if (x >= focused.width() - band && alongY) sides[2] = true;
            if (y >= focused.height() - band && alongX) sides[3] = true;
        }
    }
    return sides[0] && sides[1] && sides[2] && sides[3];
}

class FocusRingTest : public KeyboardOnlyTest {
protected:
    // Every visible control of the window that Tab can reach shows a ring when it has the focus.
    void expectRingsOnEveryFocusableControl(const char* where, int atLeast) {
        SCOPED_TRACE(where);
        test::processEvents();
        int checked = 0;
        for (QWidget* w : app->findChildren<QWidget*>()) {
            if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
            SCOPED_TRACE(std::string(w->metaObject()->className()) + " " +
                         (w->objectName().isEmpty() ? w->accessibleName() : w->objectName()).toStdString());
            if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
            test::processEvents(2);
            const QImage unfocused = w->grab().toImage();
            w->setFocus(Qt::TabFocusReason);
            test::processEvents(2);
            ASSERT_TRUE(w->hasFocus());
            const QImage focused = w->grab().toImage();
            EXPECT_TRUE(ringAround(unfocused, focused, 8));
            ++checked;
        }
        EXPECT_GE(checked, atLeast);
    }
    void shotWithFocus(QWidget* w, const QString& name) {
        ASSERT_NE(w, nullptr) << name.toStdString();
        w->setFocus(Qt::TabFocusReason);
        test::processEvents();
        shot(name);
    }
};

TEST_F(FocusRingTest, EveryFocusableControlOfTheFirstPagesShowsARing) {
    startApplication(1200);
    clock->advance(splash::SplashScreen::kNavigateDelay);
    ASSERT_TRUE(at("/login"));
    expectRingsOnEveryFocusableControl("sign-in page", 5);
    shotWithFocus(field<QWidget>("loginButton"), QStringLiteral("focus_login_button"));
    shotWithFocus(app->currentPage()->findChild<auth::PasswordToggle*>(), QStringLiteral("focus_password_toggle"));
    shotWithFocus(field<QWidget>("registerLink"), QStringLiteral("focus_register_link"));

    container.read(appRouterProvider).go(QStringLiteral("/register"));
    ASSERT_TRUE(at("/register"));
    expectRingsOnEveryFocusableControl("registration page", 15);
    shotWithFocus(field<QWidget>("manufacturing"), QStringLiteral("focus_register_checkbox"));
    shotWithFocus(field<QWidget>("signInLink"), QStringLiteral("focus_signin_link"));
    app->resize(420, 800);
    expectRingsOnEveryFocusableControl("registration page, narrow", 15);
    // Tab scrolls the narrow page to the control it reaches.
    field<QWidget>("name")->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabUntil([] { return focusName() == QLatin1String("createButton"); }));
    EXPECT_EQ(field<QWidget>("createButton")->visibleRegion().boundingRect(), field<QWidget>("createButton")->rect());
    shot(QStringLiteral("focus_register_narrow_create"));
    app->resize(1200, 800);

    // Online, so that the sync button can be used too.
    connectivity->setOnline(true);
    runTask(container.read(sessionNotifierProvider)
                .save(AppSession{.userId = "u1", .businessId = "b1", .name = "Ann Lee", .businessName = "Acme",
                                 .email = "ann@acme.test", .role = "admin"}));
    ASSERT_TRUE(at("/dashboard"));
    SyncNotifier& engine = container.read(syncProvider);
    ASSERT_TRUE(waitUntil([&] { return !engine.isBusy(); }));
    auto* menu = qobject_cast<DashboardMenuScreen*>(app->currentPage());
    ASSERT_TRUE(menu && waitUntil([&] { return menu->cards().size() > 2; }));
    expectRingsOnEveryFocusableControl("main menu, wide", 6);
    shotWithFocus(menu->cards().at(0), QStringLiteral("focus_menu_tile"));
    shotWithFocus(app->shell()->findChild<SyncIconButton*>(), QStringLiteral("focus_sync_button"));

    container.read(appRouterProvider).push(QStringLiteral("/orders/abc"));
    ASSERT_TRUE(waitUntil([&] { return app->shell()->showsBackControl(); }));
    expectRingsOnEveryFocusableControl("a pushed page with the back control", 2);
    shotWithFocus(app->shell()->backButton(), QStringLiteral("focus_back_control"));

    container.read(appRouterProvider).go(QStringLiteral("/tour-guide"));
    ASSERT_TRUE(at("/tour-guide"));
    expectRingsOnEveryFocusableControl("the tour guide", 3);
    shotWithFocus(app->currentPage()->findChild<QPushButton*>(), QStringLiteral("focus_tour_guide_button"));

    container.read(appRouterProvider).go(QStringLiteral("/dashboard"));
    app->resize(420, 800);
    ASSERT_TRUE(waitUntil([&] { return app->shell()->isNarrow(); }));
    expectRingsOnEveryFocusableControl("narrow shell and menu", 8);
    shotWithFocus(app->shell()->destinationButton(1), QStringLiteral("focus_narrow_navigation"));
    shotWithFocus(app->currentPage()->findChild<QPushButton*>(), QStringLiteral("focus_narrow_avatar"));
    ASSERT_TRUE(waitUntil([&] { return !engine.isBusy(); }));
}

}  // namespace
}  // namespace vx
