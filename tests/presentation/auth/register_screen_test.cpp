// Registration of a new business on the device, and the page that collects it.
#include "presentation/auth/register_screen.h"

#include "data/local/tables/businesses_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "services/sync/outbox_passwords.h"
#include "core/providers/session_provider.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/router/app_pages.h"
#include "core/utils/names.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/length_counter.h"
#include "presentation/kit/widgets/message_bar.h"

#include "accessibility_support.h"
#include "test_server.h"
#include "device_test.h"
#include "widget_support.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QAbstractItemView>

#include <nlohmann/json.hpp>

namespace vx::auth {
namespace {

using test::runTask;
using test::waitUntil;

// A form that passes validation, built anew on each call so that a test can spoil one field
// without touching the next. The blanks around the name, the address and the business name are
// there on purpose: the registration tests expect "Ann Okello" and "Acme Traders" back, so
// trimming is exercised by each test that submits this form.
RegisterForm validForm() {
    RegisterForm f;
    f.name = QStringLiteral("  Ann Okello ");
    f.email = QStringLiteral(" Ann@Acme.test ");
    // The trailing blank belongs to the password. It is compared with the confirmation and kept in
    // the keychain as typed, unlike the names, which are trimmed.
    f.password = QStringLiteral("secret-1 ");
    f.confirmPassword = QStringLiteral("secret-1 ");
    f.businessType = QStringLiteral("Retail");
    f.businessName = QStringLiteral(" Acme Traders ");
    return f;
}

// Each row spoils at most one field of the valid form, then looks at the message of that field and
// at the verdict on the whole form.
TEST(RegisterValidation, NamesEachFieldThatIsWrong) {
    struct Case {
        const char* name;
        std::function<void(RegisterForm&)> change;
        // Picks the one message the row is about, since the errors are separate optional members
        // that a loop can't address by name.
        std::function<std::optional<QString>(const RegisterFieldErrors&)> field;
        // Empty means that no message is expected, and then the whole form has to pass as well.
        std::optional<QString> message;
    };
    using E = RegisterFieldErrors;
    // The values sit close to the rules: "12345" is one short of six characters and goes into both
    // password fields, so only the length is wrong. The two confirmation rows differ from
    // "secret-1 " by case and by the last blank, which shows that the comparison neither folds
    // case nor trims.
    const Case cases[] = {
        {"a full form passes", [](RegisterForm&) {}, [](const E& e) { return e.name; }, std::nullopt},
        {"name of blanks", [](RegisterForm& f) { f.name = QStringLiteral("   "); }, [](const E& e) { return e.name; },
         QStringLiteral("Required")},
        {"address without @", [](RegisterForm& f) { f.email = QStringLiteral("ann.acme"); },
         [](const E& e) { return e.email; }, QStringLiteral("Enter a valid email")},
        {"five-character password", [](RegisterForm& f) { f.password = f.confirmPassword = QStringLiteral("12345"); },
         [](const E& e) { return e.password; }, QStringLiteral("Min 6 chars")},
        {"confirmation differing in case", [](RegisterForm& f) { f.confirmPassword = QStringLiteral("SECRET-1 "); },
         [](const E& e) { return e.confirmPassword; }, QStringLiteral("Passwords do not match")},
        {"confirmation without the trailing blank", [](RegisterForm& f) { f.confirmPassword = QStringLiteral("secret-1"); },
         [](const E& e) { return e.confirmPassword; }, QStringLiteral("Passwords do not match")},
        {"no business type", [](RegisterForm& f) { f.businessType.reset(); },
         [](const E& e) { return e.businessType; }, QStringLiteral("Select a business type")},
        {"business name of blanks", [](RegisterForm& f) { f.businessName = QStringLiteral(" "); },
         [](const E& e) { return e.businessName; }, QStringLiteral("Required")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterForm form = validForm();
        c.change(form);
        const RegisterFieldErrors errors = RegisterController::validate(form);
        EXPECT_EQ(c.field(errors), c.message);
        EXPECT_EQ(errors.ok(), !c.message.has_value());
    }
}

// Gives each test a controller of its own on the container of the base fixture. Controller,
// session, router and pages all work on that one container, so what one of them does can be read
// through the others.
class RegisterTest : public test::DeviceTest {
protected:
    void SetUp() override {
        // The base comes first because the controller is built from the container it provides.
        DeviceTest::SetUp();
        controller = std::make_shared<RegisterController>(container);
    }

    // One run of the controller; gives the failure as the page shows it, empty when it succeeded.
    QString submit(const RegisterForm& form) {
        try {
            runTask(controller->submit(form));
        } catch (...) {
            // The text is made inside the handler, because std::current_exception() gives the
            // failure only while it is being handled.
            return screenFailureText(std::current_exception(), ScreenTaskOptions{});
        }
        // Also reached when the form was refused with field messages alone, as nothing is thrown
        // then. An empty result therefore doesn't prove a registration; callers look at the
        // session too.
        return {};
    }
    std::optional<AppSession> session() { return container.read(sessionNotifierProvider).session(); }
    QString location() { return container.read(appRouterProvider).location(); }
    // Rows of all businesses on the device. A test that registers more than one has to filter by
    // business id, or compare counts.
    std::vector<db::SyncQueueData> queueRows() { return runTask(db->select(db->syncQueue())); }

    std::shared_ptr<RegisterController> controller;
};

TEST_F(RegisterTest, RegistersTheBusinessSignsInAndLandsOnTheDashboard) {
    container.read(appRouterProvider).go(QStringLiteral("/register"));
    // Both rounds share one database, so what the first one stored is still there in the second.
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online ? "online" : "offline");
        // The round before left a session and the dashboard behind. Without signing out and going
        // back to the page, the checks below could pass on those leftovers.
        runTask(container.read(sessionNotifierProvider).clear());
        container.read(appRouterProvider).go(QStringLiteral("/register"));
        ASSERT_EQ(location(), QStringLiteral("/register"));
        connectivity->setOnline(online);
        RegisterForm form = validForm();
        // The second round needs another address, since one already registered on the device is
        // refused. The offline round keeps the padded, mixed-case one.
        form.email = online ? QStringLiteral("on@acme.test") : QStringLiteral(" Ann@Acme.test ");

        EXPECT_EQ(submit(form), QString());

        // Stops the test here when nobody is signed in, because the lines below dereference the
        // session.
        ASSERT_TRUE(session().has_value());
        EXPECT_EQ(session()->role, QStringLiteral("admin"));
        EXPECT_EQ(session()->name, QStringLiteral("Ann Okello"));
        EXPECT_EQ(session()->businessName, QStringLiteral("Acme Traders"));
        // The default choices.
        EXPECT_EQ(session()->currency, QStringLiteral("UGX"));
        EXPECT_EQ(session()->language, QStringLiteral("en"));
        // Waited for, so the check doesn't depend on the route having changed by the time submit
        // returns.
        EXPECT_TRUE(waitUntil([&] { return location() == QLatin1String("/dashboard"); }));
        // Stored on the device first, online or not; the queue row tells the server later.
        const db::Query q{.where = db->syncQueue().businessId().equals(session()->businessId)};
        const auto rows = runTask(db->select(db->syncQueue(), q));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].actionType, QStringLiteral("register"));
        // Holds in the online round as well: being connected doesn't make registration itself call
        // the server.
        EXPECT_TRUE(server.requestsTo(QStringLiteral("/api/auth/register")).empty());
    }
}

// Follows the optional texts to both places they end up in, the business row and the payload of
// the queue row. An empty text and one of blanks must both arrive as no value, not as an empty
// string.
TEST_F(RegisterTest, OptionalTextsOfBlanksAreStoredAsNothing) {
    struct Case {
        const char* name;
        const char* phone;
        const char* address;
        std::optional<QString> storedPhone;
        std::optional<QString> storedAddress;
    };
    const Case cases[] = {
        {"empty", "", "", std::nullopt, std::nullopt},
        {"blanks", "   ", " ", std::nullopt, std::nullopt},
        {"given, trimmed", " +256 700 ", " Plot 4, Kampala ", QStringLiteral("+256 700"), QStringLiteral("Plot 4, Kampala")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterForm form = validForm();
        // Gives owner1, owner2 and owner3, as a repeated address would be refused.
        form.email = QStringLiteral("owner%1@acme.test").arg(++n);
        form.phone = QString::fromUtf8(c.phone);
        form.address = QString::fromUtf8(c.address);
        // Currency and manufacturing are set away from what the form starts with or leaves out, so
        // finding them in the stored data shows that they were carried over from the form.
        form.currency = QStringLiteral("KES");
        form.manufacturingEnabled = true;
        EXPECT_EQ(submit(form), QString());
        ASSERT_TRUE(session().has_value());
        // The session is not cleared between rows, so this relies on each registration replacing
        // it: its business id is that of the newest business.
        const db::Query q{.where = db->businesses().id().equals(session()->businessId)};
        const auto business = runTask(db->getSingle(db->businesses(), q));
        EXPECT_EQ(business.phone, c.storedPhone);
        EXPECT_EQ(business.address, c.storedAddress);
        EXPECT_EQ(business.currency, QStringLiteral("KES"));
        const db::Query byBusiness{.where = db->syncQueue().businessId().equals(session()->businessId)};
        const auto row = runTask(db->getSingle(db->syncQueue(), byBusiness));
        const auto payload = nlohmann::ordered_json::parse(row.payload.toStdString());
        // The key must be present even without a phone, holding JSON null. The payload is const
        // here, so indexing can't add a missing key.
        EXPECT_EQ(payload["phone"].is_null(), !c.storedPhone.has_value());
        EXPECT_EQ(payload["business_type"], "Retail");
        EXPECT_EQ(payload["manufacturing_enabled"], true);
        // The password is held by the keychain under the row's id, not by the row.
        EXPECT_FALSE(payload.contains("password"));
        // The lookup throws when there is no entry under that key, which fails the test. The value
        // still has its trailing blank.
        EXPECT_EQ(keychain->entries.at(OutboxPasswords::keyFor(row.id)), QStringLiteral("secret-1 "));
    }
}

TEST_F(RegisterTest, FailuresShowAndWriteNothing) {
    EXPECT_EQ(submit(validForm()), QString());
    ASSERT_TRUE(session().has_value());
    runTask(container.read(sessionNotifierProvider).clear());
    // The baseline includes the row of the registration above, so the cases compare against it and
    // not against zero.
    const auto before = queueRows().size();

    struct Case {
        const char* name;
        RegisterForm form;
        const char* message;      // "" when only field messages show
    };
    RegisterForm noType = validForm();
    noType.email = QStringLiteral("new@acme.test");
    noType.businessType.reset();
    RegisterForm sameEmail = validForm();
    sameEmail.email = QStringLiteral("ANN@acme.test  ");
    // The order matters: the form without a type leaves a field message behind, and the check
    // after the loop needs a later run that clears it.
    const Case cases[] = {
        {"no business type", noType, ""},
        {"an address already registered, in other letters", sameEmail, "Email already registered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(submit(c.form), QString::fromUtf8(c.message));
        EXPECT_FALSE(session().has_value());
        EXPECT_EQ(queueRows().size(), before);
        // Checked after both ways of failing, by field messages and by a thrown error, since
        // either must end the run.
        EXPECT_FALSE(controller->busy());
    }
    EXPECT_EQ(controller->fieldErrors().businessType, std::nullopt);  // the last run's form had one
}

// Takes one open page through three attempts: no business type, a taken address, and a good form.
// The page stays the same throughout, so each attempt also shows that the one before left it
// usable.
TEST_F(RegisterTest, ThePageRegistersWhatIsFilledIn) {
    container.read(appRouterProvider).go(QStringLiteral("/register"));
    // Exists before the page does, so that an alert raised at any time during the test is
    // recorded.
    test::AccessibilityEvents events;
    RegisterScreen screen(container);
    screen.resize(1200, 800);
    screen.show();
    test::processEvents();

    auto edit = [&](const char* name) { return screen.findChild<QLineEdit*>(QString::fromLatin1(name)); };
    auto* button = screen.findChild<QPushButton*>(QStringLiteral("createButton"));
    auto* type = screen.findChild<QComboBox*>(QStringLiteral("businessType"));
    auto* currency = screen.findChild<QComboBox*>(QStringLiteral("currency"));
    auto* language = screen.findChild<QComboBox*>(QStringLiteral("language"));
    ASSERT_TRUE(button && type && currency && language);
    // No entry is chosen at first. A combo box normally selects its first entry when filled, and
    // that would register a type the user never picked.
    EXPECT_EQ(type->currentIndex(), -1);
    EXPECT_EQ(currency->currentText(), QStringLiteral("UGX - Ugandan Shilling"));
    EXPECT_EQ(language->currentText(), QStringLiteral("English"));
    // Goes through all descendants, not just direct children, and keeps the kinds a user operates.
    // The object name in the output tells which one lacks a name.
    for (QWidget* w : screen.findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
    }

    // Without a business type the field says so and nothing is written.
    edit("name")->setText(QStringLiteral("Ann Okello"));
    edit("email")->setText(QStringLiteral("ann@acme.test"));
    edit("password")->setText(QStringLiteral("secret-1"));
    edit("confirmPassword")->setText(QStringLiteral("secret-1"));
    edit("businessName")->setText(QStringLiteral("Acme Traders"));
    button->click();
    // The submission may outlast the click, so the button becoming enabled again is taken as the
    // end of the run.
    ASSERT_TRUE(waitUntil([&] { return button->isEnabled(); }));
    EXPECT_EQ(screen.controller().fieldErrors().businessType, QStringLiteral("Select a business type"));
    EXPECT_FALSE(session().has_value());

    // An address already registered: the message bar says so in its own words.
    type->setCurrentText(QStringLiteral("Pharmacy / Healthcare"));
    // Uses the fixture's controller, not the page's, to occupy the address. The two share the
    // container, so this also signs in and moves the route, which is why the session is cleared
    // and the route set back before the page is used again.
    EXPECT_EQ(submit([] {
                  RegisterForm taken = validForm();
                  taken.email = QStringLiteral("taken@acme.test");
                  return taken;
              }()),
              QString());
    runTask(container.read(sessionNotifierProvider).clear());
    container.read(appRouterProvider).go(QStringLiteral("/register"));
    edit("email")->setText(QStringLiteral("Taken@Acme.test"));
    button->click();
    // The bar is looked up anew on each try and tested for null first, as it may not be there yet.
    ASSERT_TRUE(waitUntil([&] { return MessageBar::find(&screen) && MessageBar::find(&screen)->isShowingMessage(); }));
    EXPECT_EQ(MessageBar::find(&screen)->text(), QStringLiteral("Email already registered"));
    EXPECT_EQ(MessageBar::find(&screen)->kind(), MessageKind::error);
    // Comparing the whole list means the alert was raised exactly once: neither missing nor
    // repeated.
    EXPECT_EQ(events.alertsOn(MessageBar::find(&screen)), std::vector<QString>{QStringLiteral("Email already registered")});
    // A disabled button ignores click(), so the next attempt has to wait for this one to end.
    ASSERT_TRUE(waitUntil([&] { return button->isEnabled(); }));
    EXPECT_FALSE(session().has_value());

    // This address is still free, because the first attempt with it was refused before anything
    // was stored.
    edit("email")->setText(QStringLiteral("ann@acme.test"));
    // Chosen by the code held as item data, since the visible text is a longer caption such as
    // "UGX - Ugandan Shilling".
    currency->setCurrentIndex(currency->findData(QStringLiteral("GHS")));
    language->setCurrentIndex(language->findData(QStringLiteral("fr")));
    button->click();
    ASSERT_TRUE(waitUntil([&] { return session().has_value(); }));
    EXPECT_EQ(session()->currency, QStringLiteral("GHS"));
    EXPECT_EQ(session()->language, QStringLiteral("fr"));
    EXPECT_TRUE(waitUntil([&] { return location() == QLatin1String("/dashboard"); }));
}

TEST_F(RegisterTest, AScreenReaderHearsTheCaptionsTheListsAndTheErrorsOfTheirFields) {
    test::AppThemeScope theme;  // the pictures show the page as the application does
    RegisterScreen screen(container);
    screen.resize(1200, 800);
    screen.show();
    test::processEvents();
    auto edit = [&](const char* name) { return screen.findChild<QLineEdit*>(QString::fromLatin1(name)); };
    auto* button = screen.findChild<QPushButton*>(QStringLiteral("createButton"));
    ASSERT_NE(button, nullptr);

    // The lists are named by their captions; their choice is their value.
    struct List {
        const char* objectName;
        QString name;
        QString value;
    };
    const List lists[] = {
        {"businessType", QStringLiteral("Business Type"), QString()},
        {"currency", QStringLiteral("Currency"), QStringLiteral("UGX - Ugandan Shilling")},
        {"language", QStringLiteral("Language"), QStringLiteral("English")},
    };
    for (const List& l : lists) {
        SCOPED_TRACE(l.objectName);
        const test::AccessibleView seen = test::accessibleView(screen.findChild<QComboBox*>(QString::fromLatin1(l.objectName)));
        EXPECT_EQ(seen.role, QAccessible::ComboBox);
        EXPECT_EQ(seen.name, l.name);
        EXPECT_EQ(seen.value, l.value);
    }

    // Every stop of the Tab key is a named control; the scroll area is none.
    for (QWidget* stop : test::tabStops(&screen)) {
        // The object name may be empty for a scroll area, so the class name is printed instead.
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(stop), nullptr) << stop->metaObject()->className();
        EXPECT_FALSE(test::accessibleView(stop).name.isEmpty()) << stop->objectName().toStdString();
    }

    // A refused form: the focus goes to the first field in error, whose
    // description is its message; a field put right loses its message.
    const QString nameAlone = test::accessibleView(edit("name")).description;
    // No wait follows: the messages and the focus of a refused form must be in place when click()
    // returns.
    button->click();
    // focusWidget() names the child that holds the focus within this window, even when the window
    // itself is not the active one.
    EXPECT_EQ(screen.focusWidget(), edit("name"));
    EXPECT_EQ(test::accessibleView(edit("name")).description, QStringLiteral("Required"));
    EXPECT_EQ(test::accessibleView(screen.findChild<QComboBox*>(QStringLiteral("businessType"))).description,
              QStringLiteral("Select a business type"));
    edit("name")->setText(QStringLiteral("Ann Okello"));
    // The name is now right and the address wrong. The passwords are still empty, yet the focus
    // must go to the address, which comes before them.
    edit("email")->setText(QStringLiteral("ann.acme"));
    button->click();
    EXPECT_EQ(screen.focusWidget(), edit("email"));
    EXPECT_EQ(test::accessibleView(edit("name")).description, nameAlone);
    EXPECT_EQ(test::accessibleView(edit("email")).description, QStringLiteral("Enter a valid email"));
    EXPECT_FALSE(session().has_value());
    for (int width : {1200, 400}) {
        screen.resize(width, 800);
        test::processEvents();
        EXPECT_TRUE(test::saveScreenshot(screen, QStringLiteral("register_refused_%1").arg(width)));
    }
}

// The sizes 800 and 801 sit on either side of the switch. The title and the side panel take turns:
// each layout shows one of them and hides the other.
TEST_F(RegisterTest, OneColumnUpTo800WideTwoColumnsBeyondAndRendered) {
    test::AppThemeScope theme;  // the pictures show the page as the application does
    struct Case {
        QSize size;
        bool wide;
        bool saved;
    };
    const Case cases[] = {
        {QSize(400, 800), false, true},
        {QSize(800, 800), false, false},
        {QSize(801, 800), true, false},
        {QSize(1200, 800), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        // A new page for each size, so the layout is judged as first shown and not after a change
        // from another width.
        RegisterScreen screen(container);
        screen.resize(c.size);
        screen.show();
        test::processEvents();
        EXPECT_EQ(screen.isWideLayout(), c.wide);
        auto* title = screen.findChild<QLabel*>(QStringLiteral("title"));
        EXPECT_EQ(title->isVisible(), !c.wide);
        EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("sidePanel"))->isVisible(), c.wide);
        EXPECT_TRUE(screen.findChild<OfflineNotice*>()->isVisible());  // offline
        if (c.saved) {
            EXPECT_TRUE(test::saveScreenshot(
                screen, QStringLiteral("register_%1x%2").arg(c.size.width()).arg(c.size.height())));
        }
    }
}

TEST_F(RegisterTest, FieldsStayInLineChoicesShowWholeAndNamesHaveALimit) {
    test::AppThemeScope theme;
    RegisterScreen screen(container);
    screen.resize(1200, 800);
    screen.show();
    test::processEvents();
    auto edit = [&](const char* name) { return screen.findChild<QLineEdit*>(QString::fromLatin1(name)); };
    // Measured from the page's own corner, because fields with different parents have positions
    // that can't be compared directly.
    auto top = [&](const QWidget* w) { return w->mapTo(&screen, QPoint(0, 0)).y(); };
    auto* type = screen.findChild<ChoiceBox*>(QStringLiteral("businessType"));
    ASSERT_NE(type, nullptr);

    // The page starts with its form: no empty bar above it.
    auto* scroll = screen.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->geometry().top(), 0);
    EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("sidePanel"))->geometry().top(), 0);

    // Until a type is chosen the prompt is drawn in the placeholder colour.
    const AppTheme& colours = AppTheme::light();
    EXPECT_TRUE(type->isPrompting());
    EXPECT_TRUE(test::colorsNear(type->palette().color(QPalette::ButtonText), colours.inputHint));
    type->setCurrentIndex(0);
    test::processEvents();
    EXPECT_FALSE(type->isPrompting());
    EXPECT_TRUE(test::colorsNear(type->palette().color(QPalette::ButtonText), colours.onSurface));
    // Checks the way back to the prompt, and leaves no type chosen, which the error checks further
    // down depend on.
    type->setCurrentIndex(-1);
    test::processEvents();
    EXPECT_TRUE(test::colorsNear(type->palette().color(QPalette::ButtonText), colours.inputHint));
    test::saveScreenshot(screen, QStringLiteral("register_prompt_1200"));

    // The list of types opens with every entry in view, "Other" too.
    type->showPopup();
    test::processEvents();
    QAbstractItemView* list = type->view();
    ASSERT_TRUE(list->isVisible());
    // Equal counts show that the prompt is not itself an entry of the list.
    EXPECT_EQ(type->count(), RegisterController::businessTypes().size());
    for (int row = 0; row < type->count(); ++row) {
        SCOPED_TRACE(type->itemText(row).toStdString());
        // The whole rectangle of a row has to lie inside the viewport, so an entry cut off at the
        // edge fails as well as one that needs scrolling.
        EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(type->model()->index(row, 0))));
    }
    // The open list has a window of its own, so a picture of the page would not include it.
    test::saveScreenshot(*list->window(), QStringLiteral("register_type_list"));
    type->hidePopup();
    test::processEvents();

    // One field of a pair with a message, the other without: their tops stay in line.
    for (int width : {1200, 400}) {
        SCOPED_TRACE(width);
        screen.resize(width, 800);
        // Five characters in both fields make the password too short while the confirmation
        // matches, so just one of the pair gets a message. The business type and the phone beside
        // it form a second such pair, as the type is still unchosen.
        edit("password")->setText(QStringLiteral("12345"));
        edit("confirmPassword")->setText(QStringLiteral("12345"));
        screen.findChild<QPushButton*>(QStringLiteral("createButton"))->click();
        ASSERT_TRUE(waitUntil([&] { return screen.controller().fieldErrors().password.has_value(); }));
        test::processEvents();
        ASSERT_FALSE(screen.controller().fieldErrors().confirmPassword.has_value());
        ASSERT_TRUE(screen.controller().fieldErrors().businessType.has_value());
        if (width > 800) {
            EXPECT_EQ(top(edit("confirmPassword")), top(edit("password")));
            EXPECT_EQ(top(edit("phone")), top(type));
        } else {
            // At 400 wide the page has one column, so there is no shared line to keep.
            EXPECT_GT(top(edit("confirmPassword")), top(edit("password")));  // one above the other
        }
        test::saveScreenshot(screen, QStringLiteral("register_errors_%1").arg(width));
    }

    // Names keep to at most 100 characters, with the count in view.
    const QList<LengthCounter*> counters = screen.findChildren<LengthCounter*>();
    ASSERT_EQ(counters.size(), 2);
    for (const char* name : {"name", "businessName"}) {
        SCOPED_TRACE(name);
        QLineEdit* field = edit(name);
        EXPECT_EQ(field->maxLength(), kMaxNameLength);
        // QLineEdit cuts text set from code at its maximum length too, so 450 letters leave 100.
        field->setText(QString(450, QLatin1Char('w')));
        EXPECT_EQ(field->text().size(), kMaxNameLength);
    }
    for (LengthCounter* counter : counters) EXPECT_EQ(counter->text(), QStringLiteral("100/100"));
    edit("businessName")->setText(QStringLiteral("Acme"));
    // The counters aren't tied to their fields here. Both stood at 100/100 and just the business
    // name changed, so "4/100" can only come from its counter, for the four letters of "Acme".
    EXPECT_TRUE(std::any_of(counters.begin(), counters.end(),
                            [](LengthCounter* c) { return c->text() == QLatin1String("4/100"); }));
}

}  // namespace
}  // namespace vx::auth
