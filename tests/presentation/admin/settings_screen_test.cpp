// The settings page: its sections by role and keys, the currency chips, the
// receipt printer tile and dialog, the reset of the main stock and sign-out
// with and without unsent changes.
#include "presentation/admin/settings_screen.h"

#include "core/providers/session_provider.h"
#include "core/router/app_router.h"
#include "data/local/tables/products_table.h"
#include "presentation/admin/receipt_printer_dialog.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/admin/settings_controller.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/app/vorlitrex_app.h"
#include "presentation/kit/widgets/sync_button.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/widgets/message_bar.h"
#include "services/admin/settings_service.h"
#include "services/sync/sync_notifier.h"

#include "accessibility_support.h"
#include "app_test.h"
#include "row_builders.h"
#include "session_builder.h"
#include "test_server.h"
#include "test_support.h"
#include "widget_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>

#include <functional>
#include <memory>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// A message as the window announced it, copied so that tests can search for it after the screen
// has gone.
struct SettingsMessage {
    MessageKind kind;
    QString text;
};

// In the dialog these follow the entry "Ask every time" at index 0, so the counter printer is
// index 1 and the box holds 3 entries.
const std::vector<InstalledPrinter> kCounterPrinters = {{QStringLiteral("vx-counter"), QStringLiteral("Counter printer")},
                                                        {QStringLiteral("vx-back"), QStringLiteral("Back office")}};

// Each test starts as an administrator without a branch, with printer settings of its own and a
// log of window messages. The screen is not built here, so that a test can first change the
// session, the connectivity, the queue or the stored printer.
class SettingsScreenTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        test::aBusiness().insertInto(*db);
        signIn(test::anAdmin());
        // The printer settings go to a file in the test's temporary folder, so neither the
        // machine's own settings nor another test's can show up here.
        store = std::make_unique<QSettings>(tempPath() + QStringLiteral("/printer.ini"), QSettings::IniFormat);
        printerSettings = std::make_unique<PrinterSettingsService>(*store);
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown,
                         [this](MessageKind kind, const QString& text, int) { messages.push_back({kind, text}); });
    }
    // The screen uses the container, so it has to be destroyed before the base class takes the
    // container down.
    void TearDown() override {
        screen.reset();
        AppContainerTest::TearDown();
    }
    // Replaces whoever is signed in. Tests also call it midway to change the user while a screen
    // or dialog is open.
    void signIn(const AppSession& session) { runTask(container.read(sessionNotifierProvider).save(session)); }
    // Builds a new screen and destroys the former one, so a reference from an earlier call must
    // not be used after the next. The printer list is read from the fixture when the screen asks
    // for it, so a test can still change it before opening the dialog.
    SettingsScreen& show(int width = 1200) {
        screen = std::make_unique<SettingsScreen>(container, printerSettings.get(), [this] { return printers; });
        screen->resize(width, 1600);
        screen->show();
        test::processEvents();
        return *screen;
    }
    // The task ends once the dialog is open, not when it is answered, which lets the test work the
    // dialog itself. The result is null if none was opened.
    ReceiptPrinterDialog* printerDialog() {
        runTask(screen->configurePrinter());
        return screen->findChild<ReceiptPrinterDialog*>();
    }
    QDialog* dialogNamed(const char* name) { return screen->findChild<QDialog*>(QString::fromLatin1(name)); }
    AppRouter& router() { return container.read(appRouterProvider); }
    // Leaves out hidden labels, so a text found here is one the user would see with root shown.
    static QStringList labelTexts(QWidget* root) {
        QStringList out;
        for (QLabel* label : root->findChildren<QLabel*>())
            if (label->isVisibleTo(root)) out << label->text();
        return out;
    }
    // Looks for an exact kind and text anywhere in the log. The log is not cleared between cases,
    // so a text that two cases share would be found from the first one.
    bool showsMessage(MessageKind kind, const QString& text) const {
        for (const auto& m : messages)
            if (m.kind == kind && m.text == text) return true;
        return false;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // screen goes before the printer service, the service before the store it was given, and the
    // theme last.
    test::AppThemeScope theme;
    std::unique_ptr<QSettings> store;
    std::unique_ptr<PrinterSettingsService> printerSettings;
    std::vector<InstalledPrinter> printers = kCounterPrinters;
    std::vector<SettingsMessage> messages;
    std::unique_ptr<SettingsScreen> screen;
};

TEST_F(SettingsScreenTest, SectionsFollowTheRoleAndTheKeys) {
    struct Case {
        const char* name;
        AppSession session;
        QStringList sections;
        bool reset;
    };
    // The section's title is made from the server's address, so it is computed from the test's own
    // client and not written out.
    const QString sync = SettingsController::syncSectionLabel(api->baseUrl());
    const std::vector<Case> cases = {
        {"admin without a branch", test::anAdmin(),
         {"PROFILE", "RECEIPT PRINTER", "CURRENCY", "LANGUAGE", "MANAGEMENT", "USER PERMISSIONS", sync, "GUIDE",
          "ACCOUNT"},
         true},
        {"employee without keys", test::anAdmin().role(QStringLiteral("employee")).branch(QStringLiteral("br1")),
         {"PROFILE", "RECEIPT PRINTER", "CURRENCY", "LANGUAGE", "GUIDE", "ACCOUNT"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.session);
        SettingsScreen& s = show();
        // The comparison covers order as well as content, so a section that is added, lost or
        // moved fails here. It is polled because the list can change after the screen is first
        // shown.
        ASSERT_TRUE(waitUntil([&] { return s.sectionLabels() == c.sections; })) << s.sectionLabels().join(", ").toStdString();
        // Looking up a tile by a title the page does not have gives null; this is how the tests
        // check that a tile is absent.
        EXPECT_EQ(s.tile(QStringLiteral("Reset Main Stock")) != nullptr, c.reset);
    }
}

TEST_F(SettingsScreenTest, OfflineTheSyncTilesRestAndSayOffline) {
    connectivity->setOnline(false);
    SettingsScreen& s = show();
    ASSERT_NE(s.tile(QStringLiteral("Offline")), nullptr);
    // The tiles stay on the page but have no action, so a tap offline starts nothing.
    EXPECT_FALSE(s.tile(QStringLiteral("Sync Now"))->hasAction());
    EXPECT_FALSE(s.tile(QStringLiteral("Full Sync from Server"))->hasAction());
    EXPECT_EQ(s.tile(QStringLiteral("Ready to sync"))->subtitle(), "Never synced");
}

// "Sync Now" whose change the server refused says so, on the tile and in the
// message, instead of "Synced".
TEST_F(SettingsScreenTest, SyncNowWithARefusedChangeSaysSo) {
    // The queued change and the server's refusal are matched by the record "p1". The refusal's
    // text has to travel through the run into both the message and the tile.
    test::aQueueRow().table(QStringLiteral("products")).record("p1").insertInto(*db);
    server.rejectIds[QStringLiteral("p1")] = "Duplicate SKU";
    connectivity->setOnline(true);
    SettingsScreen& s = show();
    runTask(s.syncNow());
    // A warning and not a success: the run itself got through, but one change was not accepted.
    EXPECT_TRUE(showsMessage(MessageKind::warning, QStringLiteral("Synced; 1 change refused: Duplicate SKU")));
    ASSERT_TRUE(waitUntil([&] { return s.tile(QStringLiteral("Synced with refusals")) != nullptr; }));
    EXPECT_EQ(s.tile(QStringLiteral("Synced with refusals"))->subtitle(), "Synced; 1 change refused: Duplicate SKU");
    // The plain title must be gone, or the page would show both outcomes side by side.
    EXPECT_EQ(s.tile(QStringLiteral("Synced")), nullptr);
}

TEST_F(SettingsScreenTest, ACurrencyChipSavesTheCurrencyAndSaysSo) {
    SettingsScreen& s = show();
    runTask(s.saveCurrency(QStringLiteral("KES")));
    EXPECT_TRUE(showsMessage(MessageKind::success, "Currency set to KES"));
    // The session in use carries the new currency at once, without a new sign-in.
    EXPECT_EQ(container.read(sessionProvider).value()->currency, "KES");
    EXPECT_FALSE(s.controller().savingCurrency());
    // The first visible chip that is checked decides; with none checked yet the wait goes on.
    // Hidden chips are passed over so that they cannot answer for the ones on view.
    ASSERT_TRUE(waitUntil([&] {
        for (QPushButton* chip : s.findChildren<QPushButton*>(QStringLiteral("currencyChip")))
            if (chip->isVisible() && chip->isChecked()) return chip->property("code").toString() == "KES";
        return false;
    }));
    // One change is queued, so the currency is not just stored on the device but also waits to be
    // sent.
    EXPECT_EQ(runTask(db->select(db->syncQueue())).size(), 1u);
}

TEST_F(SettingsScreenTest, ThePrinterTileShowsTheStoredPrinter) {
    // Stored before the screen is built, so the tile has to read it when it first appears.
    printerSettings->save(PrinterSettings{.paperWidthMm = 80,
                                          .marginMm = 4,
                                          .printerUrl = QStringLiteral("vx-counter"),
                                          .printerName = QStringLiteral("Counter printer"),
                                          .directPrint = true});
    SettingsScreen& s = show();
    SettingsTile* tile = s.tile(QStringLiteral("Counter printer"));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->subtitle(), "80 mm paper · 4 mm margin · direct print");
    // Default settings name no printer, so the title invites the user to configure one. Their
    // subtitle gives the defaults: 58 mm paper, 3 mm margin and the system's print dialog.
    EXPECT_EQ(SettingsController::printerTitle(PrinterSettings{}), "Configure printer");
    EXPECT_EQ(SettingsController::printerSubtitle(PrinterSettings{}), "58 mm paper · 3 mm margin · system dialog");
}

TEST_F(SettingsScreenTest, TheDialogStoresTheChosenPrinterWithDirectPrinting) {
    SettingsScreen& s = show();
    ReceiptPrinterDialog* dialog = printerDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->printerBox()->count(), 3);
    // Printing without a dialog needs a printer to send to, so the box is disabled while "Ask
    // every time" is selected.
    EXPECT_FALSE(dialog->directPrintBox()->isEnabled());
    dialog->paperWidthBox()->setCurrentIndex(1);
    dialog->printerBox()->setCurrentIndex(1);
    // QComboBox emits activated when the user picks an entry, not when code sets the index. The
    // signal is sent by hand here so that the dialog reacts as it would to a real choice.
    emit dialog->printerBox()->activated(1);
    // Ticked after the printer has been chosen, since the choice is what makes direct printing
    // available.
    dialog->directPrintBox()->setChecked(true);
    dialog->accept();
    test::processEvents();

    const PrinterSettings stored = printerSettings->load();
    EXPECT_EQ(stored.paperWidthMm, 80);
    EXPECT_EQ(stored.printerUrl, "vx-counter");
    EXPECT_EQ(stored.printerName, "Counter printer");
    EXPECT_TRUE(stored.directPrint);
    // The screen was not rebuilt, so the open page must have taken up the new settings when the
    // dialog was accepted.
    ASSERT_NE(s.tile(QStringLiteral("Counter printer")), nullptr);
    EXPECT_TRUE(s.tile(QStringLiteral("Counter printer"))->subtitle().endsWith(" · direct print"));

    // "Ask every time" forgets the printer and direct printing.
    dialog = printerDialog();
    ASSERT_NE(dialog, nullptr);
    // The reopened dialog finds the stored printer in the list and starts on it.
    EXPECT_EQ(dialog->printerBox()->currentIndex(), 1);
    dialog->printerBox()->setCurrentIndex(0);
    emit dialog->printerBox()->activated(0);
    dialog->accept();
    test::processEvents();
    // The whole value is compared: the paper stays at the 80 mm chosen earlier, the margin is
    // still the default 3 mm, and printer, name and direct printing are back to their defaults.
    EXPECT_EQ(printerSettings->load(), (PrinterSettings{.paperWidthMm = 80, .marginMm = 3}));
}

TEST_F(SettingsScreenTest, WithoutListedPrintersTheStoredOneIsKeptAndCancelChangesNothing) {
    // Stands for a system that lists no printers. It is cleared before the dialog opens, because
    // that is when the list matters.
    printers.clear();
    const PrinterSettings stored{.printerUrl = QStringLiteral("vx-gone"),
                                 .printerName = QStringLiteral("vx-gone"),
                                 .directPrint = true};
    printerSettings->save(stored);
    show();
    ReceiptPrinterDialog* dialog = printerDialog();
    ASSERT_NE(dialog, nullptr);
    // The note tells the user that no printers were listed, so a short list does not look like a
    // lost setting.
    EXPECT_NE(dialog->findChild<QLabel*>(QStringLiteral("printerDiscoveryNote")), nullptr);
    EXPECT_EQ(dialog->printerBox()->currentIndex(), 0);
    // Direct printing stays ticked although the stored printer is not in the list; unticking it
    // would drop a setup that may still work.
    EXPECT_TRUE(dialog->directPrintBox()->isChecked());
    // A change is made before the dialog is rejected, so that the comparison below would notice if
    // Cancel stored anything.
    dialog->marginBox()->setCurrentIndex(3);
    dialog->reject();
    test::processEvents();
    EXPECT_EQ(printerSettings->load(), stored);

    dialog = printerDialog();
    ASSERT_NE(dialog, nullptr);
    // Reads what the dialog holds with nothing touched. The stored address survives without an
    // entry in the list, so confirming the dialog would not lose the printer.
    const PrinterSettings kept = dialog->settings();
    EXPECT_EQ(kept.printerUrl, "vx-gone");
    EXPECT_FALSE(kept.printerName.has_value());  // stored under its address
    EXPECT_TRUE(kept.directPrint);
    dialog->reject();
}

// The paper width and margin are read from their entries by the shared
// quantity reader: an entry that does not read as whole millimetres in range
// keeps the dialog open with its field's message and stores nothing.
TEST_F(SettingsScreenTest, AMillimetreEntryThatDoesNotReadKeepsTheDialogOpen) {
    show();
    const PrinterSettings before = printerSettings->load();
    ReceiptPrinterDialog* dialog = printerDialog();
    ASSERT_NE(dialog, nullptr);
    // One entry for each way to fail: "abc" is no number, "2.5" is not whole, and "9" is whole but
    // outside the margin's range.
    for (const char* entry : {"abc", "2.5", "9"}) {
        SCOPED_TRACE(entry);
        // The box does not offer such values, so the data behind the current entry is replaced.
        // That is the value the dialog reads on accept, whatever the entry's text says.
        dialog->marginBox()->setItemData(dialog->marginBox()->currentIndex(), QString::fromLatin1(entry));
        dialog->accept();
        test::processEvents();
        EXPECT_TRUE(dialog->isVisible());
        bool shown = false;
        for (FieldError* e : dialog->findChildren<FieldError*>()) shown = shown || e->hasMessage();
        EXPECT_TRUE(shown);
        // Compared after each entry with the settings read before the dialog opened, so even a
        // partly stored change would be noticed.
        EXPECT_EQ(printerSettings->load(), before);
    }
    dialog->reject();
}

// The reset asks first; while it runs (every main row written and queued: at
// 100,000 products, a minute) the dialog says so, its button turns and Cancel
// waits, and a screen reader is told; then the dialog closes and the count
// shows in red, or, refused, the dialog comes back as it was and says why.
TEST_F(SettingsScreenTest, TheResetAsksFirstSaysItIsWorkingThenReportsTheCountInRed) {
    // A quantity other than 0, so that a reset can be told from no reset. The product is given no
    // branch, which puts it in the main stock.
    db::ProductsCompanion o;
    o.quantity = 9;
    runTask(db->insert(db->products(), db::ProductsCompanion::insert("p1", "b1", "Sugar", o)));
    const QString working = QStringLiteral("Resetting main stock… This may take a minute with many products.");
    struct Case {
        const char* name;
        AppSession atConfirm;  // who is signed in when the button is chosen
        bool done;
    };
    // The refused case has to come first: it leaves the quantity at 9, which the second case needs
    // as its start. After the reset it would be 0 and prove nothing.
    const Case cases[] = {
        {"signed in at another branch meanwhile: refused", test::anAdmin().branch(QStringLiteral("br1")), false},
        {"the main stock's administrator", test::anAdmin(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Signs the administrator in again for each case, because the case before may have left
        // another session behind and the tile would then be missing.
        signIn(test::anAdmin());
        SettingsScreen& s = show();
        ASSERT_NE(s.tile(QStringLiteral("Reset Main Stock")), nullptr);
        runTask(s.confirmResetStock());
        // A QPointer, because the dialog can be deleted while the test waits; the pointer then
        // becomes null instead of dangling.
        QPointer<QDialog> dialog = dialogNamed("ResetMainStockDialog");
        ASSERT_NE(dialog, nullptr);
        auto* confirm = dialog->findChild<BusyButton*>(QStringLiteral("confirmDelete"));
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("confirmCancel"));
        auto* words = dialog->findChild<QLabel*>(QStringLiteral("confirmWorking"));
        ASSERT_NE(confirm, nullptr);
        ASSERT_NE(cancel, nullptr);
        ASSERT_NE(words, nullptr);
        EXPECT_FALSE(words->isVisible());
        // Opening the dialog must not write anything yet.
        EXPECT_EQ(runTask(db->getSingle(db->products())).quantity, 9);
        // The session changes while the dialog is open. The right to reset therefore has to be
        // checked when the button is chosen, not just when the dialog was opened.
        signIn(c.atConfirm);

        // Recording starts just before the click, so an alert from opening the dialog is not
        // counted.
        test::AccessibilityEvents told;
        // The checks below do not wait first: they look at the state the click itself leaves
        // behind, before the outcome is shown.
        confirm->click();
        // The write runs on the database's thread: the dialog says so meanwhile.
        EXPECT_TRUE(words->isVisible());
        EXPECT_EQ(words->text(), working);
        // The list must match exactly, so the text is announced once, not repeated.
        EXPECT_EQ(told.alertsOn(words), std::vector<QString>{working});
        EXPECT_EQ(test::accessibleView(dialog).description, working);
        EXPECT_TRUE(confirm->isBusy());
        EXPECT_FALSE(cancel->isEnabled());
        // The button keeps its name while it turns, so a screen reader still says what is running.
        EXPECT_EQ(test::accessibleView(confirm).name, QStringLiteral("Yes, Reset to 0"));
        if (c.done) test::saveScreenshot(*dialog, QStringLiteral("settings-reset-working"));

        if (c.done) {
            // The count is 1 for the single product stored above. The message is of the error
            // kind, which is what gives it its red colour.
            ASSERT_TRUE(waitUntil([&] {
                return showsMessage(MessageKind::error, "1 main stock product quantities have been reset to 0.");
            }));
            // Either outcome is fine here: the dialog may already be deleted, which makes the
            // pointer null, or just be closed.
            EXPECT_TRUE(!dialog || !dialog->isVisible());
            EXPECT_EQ(runTask(db->getSingle(db->products())).quantity, 0);
        } else {
            // The end of the busy state marks the refusal's arrival. The dialog must still be
            // there, with both buttons usable, so that the user can try again or cancel.
            ASSERT_TRUE(waitUntil([&] { return !confirm->isBusy(); }));
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_FALSE(words->isVisible());
            EXPECT_TRUE(confirm->isEnabled());
            EXPECT_TRUE(cancel->isEnabled());
            // The description was set for the time of the work; left in place, a screen reader
            // would go on saying that the reset is running.
            EXPECT_EQ(test::accessibleView(dialog).description, QString());
            EXPECT_EQ(runTask(db->getSingle(db->products())).quantity, 9);
            dialog->reject();
        }
        // Destroys the page together with its dialog, so the next case cannot find this one's
        // dialog by name.
        screen.reset();
    }
}

TEST_F(SettingsScreenTest, SignOutWithoutUnsentChangesGoesStraightToTheSignIn) {
    SettingsScreen& s = show();
    // The queue is empty, so nothing has to be confirmed and the task runs through to the sign-in
    // page.
    runTask(s.signOut());
    EXPECT_EQ(router().location(), "/login");
    EXPECT_FALSE(container.read(sessionProvider).value().has_value());
}

TEST_F(SettingsScreenTest, SignOutWithUnsentChangesSaysTheyWaitForTheNextSignIn) {
    // Two queued records give the "2 changes" in the dialog's text.
    test::aQueueRow().insertInto(*db);
    test::aQueueRow().record("p2").insertInto(*db);
    SettingsScreen& s = show();
    runTask(s.signOut());
    QDialog* dialog = dialogNamed("SignOutDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(labelTexts(dialog).contains(
        "2 changes have not reached the server yet. They will be sent when you sign in to Acme Traders on this "
        "device again."));
    // As long as the dialog is open nothing has been done: the user is still signed in.
    EXPECT_TRUE(container.read(sessionProvider).value().has_value());
    dialog->findChild<QPushButton*>(QStringLiteral("confirmDelete"))->click();
    ASSERT_TRUE(waitUntil([&] { return router().location() == "/login"; }));
    // Both changes outlast the sign-out. This is what keeps the dialog's promise that they are
    // sent at the next sign-in.
    EXPECT_EQ(runTask(db->select(db->syncQueue())).size(), 2u);
}

TEST_F(SettingsScreenTest, AFailedSignOutStaysSignedInAndShowsTheError) {
    // Makes the deletion of a user row fail inside the database, as a way to break the sign-out
    // partway.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("CREATE TRIGGER keep_users BEFORE DELETE ON users "
                                  "BEGIN SELECT RAISE(ABORT, 'users are locked'); END;"));
    }));
    // The trigger fires for a row that is being deleted. With an empty users table it would not
    // run and the sign-out would succeed.
    test::aUser().insertInto(*db);
    SettingsScreen& s = show();
    const QString before = router().location();
    runTask(s.signOut());
    // A failure has to leave the session and the page as they were; a user sent to the sign-in
    // page would take the sign-out as done.
    EXPECT_TRUE(container.read(sessionProvider).value().has_value());
    EXPECT_EQ(router().location(), before);
    auto* bar = s.findChild<MessageBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), MessageKind::error);
    EXPECT_TRUE(bar->text().contains("users are locked")) << bar->text().toStdString();
}

// The currency and the language show to everyone; without "admin.settings"
// they are read-only, and the service refuses a change that gets through.
TEST_F(SettingsScreenTest, WithoutTheSettingsRightCurrencyAndLanguageAreReadOnly) {
    struct Case {
        const char* who;
        AppSession session;
        bool changeable;
    };
    const Case cases[] = {
        {"an administrator", test::anAdmin(), true},
        {"an employee", test::anEmployee().branch(QStringLiteral("br1")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        signIn(c.session);
        SettingsScreen& s = show();
        QList<QPushButton*> chips;
        for (const char* name : {"currencyChip", "languageChip"})
            for (QPushButton* chip : s.findChildren<QPushButton*>(QString::fromLatin1(name)))
                if (chip->isVisibleTo(&s)) chips << chip;
        // Currency and language chips together. The fixed number keeps the loop below from passing
        // because some chips were not found, and it changes when a currency or language is added.
        ASSERT_EQ(chips.size(), 15);
        for (QPushButton* chip : chips) EXPECT_EQ(chip->isEnabled(), c.changeable) << chip->text().toStdString();
        for (const char* note : {"currencyReadOnly", "languageReadOnly"}) {
            // A note can exist and be hidden, so what counts is whether one of that name is
            // visible. It must appear exactly when the chips are disabled.
            bool shown = false;
            for (QLabel* label : s.findChildren<QLabel*>(QString::fromLatin1(note))) shown = shown || label->isVisibleTo(&s);
            EXPECT_EQ(shown, !c.changeable) << note;
        }
    }
    // The screen left by the loop is the employee's. The call goes past the disabled chips, so the
    // refusal here comes from the service and not from the buttons.
    runTask(screen->saveCurrency(QStringLiteral("KES")));
    auto* bar = screen->findChild<MessageBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), MessageKind::error);
    EXPECT_TRUE(bar->text().endsWith(admin::SettingsService::settingsRefused())) << bar->text().toStdString();
    // The currency is unchanged and nothing is queued, so the refused change can neither show on
    // this device nor be sent later.
    EXPECT_EQ(container.read(sessionProvider).value()->currency, "UGX");
    EXPECT_TRUE(runTask(db->select(db->syncQueue())).empty());
}

// A sign-out the service refuses closes its dialog and says why in plain words.
TEST_F(SettingsScreenTest, ARefusedSignOutClosesItsDialogAndSaysWhyPlainly) {
    // The queue holds a registration that has not been sent, which makes the service refuse the
    // sign-out even after the user has confirmed it.
    test::aQueueRow().table(QStringLiteral("registrations")).action(QStringLiteral("register")).record("u1").insertInto(*db);
    SettingsScreen& s = show();
    runTask(s.signOut());
    QPointer<QDialog> dialog = dialogNamed("SignOutDialog");
    ASSERT_FALSE(dialog.isNull());
    dialog->findChild<QPushButton*>(QStringLiteral("confirmDelete"))->click();
    // The dialog may be deleted or just hidden once closed, and both count.
    ASSERT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
    EXPECT_TRUE(showsMessage(MessageKind::error, admin::SettingsService::unregisteredSignOutRefusal()));
    // Checks the wording of each message, so the name of an exception class cannot reach the user.
    for (const auto& m : messages) EXPECT_FALSE(m.text.contains("Exception")) << m.text.toStdString();
    EXPECT_TRUE(container.read(sessionProvider).value().has_value());
    EXPECT_NE(router().location(), "/login");
}

// Once the server has refused the registration, the settings say so and
// offer the business's removal behind a confirmation that counts what goes.
TEST_F(SettingsScreenTest, ARefusedRegistrationIsToldAndTheBusinessCanBeRemoved) {
    // What marks this registration as refused, compared with the merely unsent one above, is the
    // attempt it has behind it and its stored error. The 409 is told to the user as an email
    // address that is already registered.
    test::aQueueRow()
        .table(QStringLiteral("registrations"))
        .action(QStringLiteral("register"))
        .record("u1")
        .retries(1)
        .error(QStringLiteral("The server answered 409 (Conflict)"))
        .insertInto(*db);
    // The two orders and the invoice become "2 sales and 1 invoice" in the confirmation. The
    // registration row is not counted there.
    test::aQueueRow().table(QStringLiteral("orders")).record("o1").insertInto(*db);
    test::aQueueRow().table(QStringLiteral("orders")).record("o2").insertInto(*db);
    test::aQueueRow().table(QStringLiteral("invoices")).record("i1").insertInto(*db);
    // A second business with a change of its own on the same device; the removal must leave both
    // alone.
    test::aBusiness().id("b2").named("Other Shop").insertInto(*db);
    test::aQueueRow().ofBusiness("b2").record("p-b2").insertInto(*db);

    SettingsScreen& s = show();
    ASSERT_TRUE(waitUntil([&] { return s.tile(QStringLiteral("Registration refused")) != nullptr; }));
    EXPECT_EQ(s.tile(QStringLiteral("Registration refused"))->subtitle(),
              "The server refused to register this business: its email address is already registered. Nothing of "
              "it can be sent to the server.");
    SettingsTile* remove = s.tile(QStringLiteral("Remove Business From This Device"));
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(remove->hasAction());

    runTask(s.confirmRemoveBusiness());
    QPointer<QDialog> dialog = dialogNamed("RemoveBusinessDialog");
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(labelTexts(dialog).contains(
        "Acme Traders and everything recorded in it will be removed from this device. None of it has reached the "
        "server, so it cannot be brought back. Lost for good: 2 sales and 1 invoice."))
        << labelTexts(dialog).join(" | ").toStdString();
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("confirmCancel"));
    auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("confirmDelete"));
    ASSERT_NE(cancel, nullptr);
    // Enter must not remove the business. Cancel is the default button, and the other has
    // autoDefault off because Qt would otherwise make it the default as soon as it has the focus.
    EXPECT_TRUE(cancel->isDefault());
    EXPECT_FALSE(confirm->isDefault());
    EXPECT_FALSE(confirm->autoDefault());
    cancel->click();
    test::processEvents();
    // Cancel leaves the whole queue: one registration, two orders, one invoice and the other
    // business's change make 5.
    EXPECT_EQ(runTask(db->select(db->syncQueue())).size(), 5u);
    EXPECT_TRUE(container.read(sessionProvider).value().has_value());

    runTask(s.confirmRemoveBusiness());
    dialog = dialogNamed("RemoveBusinessDialog");
    ASSERT_FALSE(dialog.isNull());
    dialog->findChild<QPushButton*>(QStringLiteral("confirmDelete"))->click();
    ASSERT_TRUE(waitUntil([&] { return router().location() == "/login"; }));
    EXPECT_FALSE(container.read(sessionProvider).value().has_value());
    const auto left = runTask(db->select(db->syncQueue()));
    // Of the 5 rows 4 belonged to the removed business. The one left is the other business's,
    // which can still be sent.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].businessId, "b2");
    const auto businesses = runTask(db->select(db->businesses()));
    ASSERT_EQ(businesses.size(), 1u);
    EXPECT_EQ(businesses[0].id, "b2");
}

TEST_F(SettingsScreenTest, Screenshots) {
    // The wide screen comes last and stays in the fixture, so the check of names below runs on
    // that one.
    for (int width : {400, 1200}) {
        SettingsScreen& s = show(width);
        s.resize(width, 2000);
        test::processEvents();
        EXPECT_TRUE(test::saveScreenshot(s, QStringLiteral("settings_%1").arg(width)));
    }
    // Every control a keyboard reaches has a name.
    for (QWidget* control : screen->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(screen.get()) || control->focusPolicy() == Qt::NoFocus) continue;
        // Scroll areas can take the focus but act as containers for other controls, so they are
        // left out.
        if (control->inherits("QAbstractScrollArea")) continue;
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
    }
}

// The whole window: the header's sync button and the settings page read one
// state of the synchronisation. A session that the server stopped accepting
// and a run that failed show as such on both, with the engine's reason, also
// after a write has recounted the outbox.
class SyncStateOnEveryScreenTest : public test::AppContainerTest {
protected:
    // The window reads from the container, so it goes first.
    void TearDown() override {
        app.reset();
        AppContainerTest::TearDown();
    }
    // Signs in and opens the settings page in the whole application. It is a helper with fatal
    // checks, which end just this function, so the caller has to test whether it succeeded.
    void start() {
        // The test server knows the same user and business as the session saved below, so the
        // synchronisation can succeed until a case breaks it.
        server.addAccount({.userId = "u1", .businessId = "b1", .name = "Ann", .email = "ann@acme.test",
                           .password = "secret-1", .businessName = "Acme"});
        connectivity->setOnline(true);
        app = std::make_unique<VorlitrexApp>(container);
        app->resize(1200, 1600);
        app->show();
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider)
                    .save(AppSession{.userId = "u1", .businessId = "b1", .name = "Ann", .businessName = "Acme",
                                     .email = "ann@acme.test", .role = "admin"}));
        storeTokens();
        container.read(appRouterProvider).go(QStringLiteral("/settings"));
        ASSERT_TRUE(waitUntil([&] { return settings() != nullptr; }));
        // A run still under way could meet the fault a case sets up, or overwrite its result, so
        // the test starts from an idle engine.
        ASSERT_TRUE(waitUntil([&] { return !engine().isBusy(); }));
    }
    SyncNotifier& engine() { return container.read(syncProvider); }
    // Null until the router has built the page, which is why start() polls it.
    SettingsScreen* settings() { return app ? app->findChild<SettingsScreen*>() : nullptr; }
    SyncIconButton* header() { return app->findChild<SyncIconButton*>(); }
    // Every tile of the page as "title | subtitle".
    QStringList tiles() {
        QStringList out;
        SettingsScreen* page = settings();
        for (SettingsTile* t : page->findChildren<SettingsTile*>())
            if (t->isVisibleTo(page)) out << t->title() + QStringLiteral(" | ") + t->subtitle();
        return out;
    }

    std::unique_ptr<VorlitrexApp> app;
};

TEST_F(SyncStateOnEveryScreenTest, TheHeaderAndTheSettingsShowTheSameFailure) {
    // Without this wrapper a fatal failure in start() would return from start() alone, and the
    // test would go on with a page that may be null.
    ASSERT_NO_FATAL_FAILURE(start());
    struct Case {
        const char* name;
        std::function<void()> cause;
        QString headerTip;
        QString settingsTile;  // the title of the tile that says it, beside "Sync failed"
    };
    // The expired session comes last, because nothing here signs in again and a later case could
    // no longer synchronise.
    const std::vector<Case> cases = {
        // A download the server answers with an error; the session stays good.
        {"the last run failed",
         [this] { server.addFault({.path = QStringLiteral("/api/sync/download"), .status = 500}); },
         QStringLiteral("Sync failed \u2014 tap to retry"), QStringLiteral("Sync failed")},
        // The server refuses the refresh: only a new sign-in lets the device sync.
        {"the session expired",
         [this] {
             // Both calls are needed. With just the access token expired, the device would fetch a
             // new one by the refresh token and the run would go on.
             server.expireAccessToken();
             server.revokeRefreshToken();
         },
         QStringLiteral("Session expired \u2014 tap to sign in again"), QStringLiteral("Session expired")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.cause();
        runTask(engine().sync());
        ASSERT_EQ(engine().state().status, SyncStatus::error);
        ASSERT_TRUE(engine().state().error.has_value());
        // Copied now, so that after the recount the page is compared with the reason of the run
        // itself and not with whatever the state holds by then.
        const QString reason = *engine().state().error;
        EXPECT_FALSE(reason.isEmpty());
        // Then a write elsewhere recounts the outbox, as every write does.
        for (const char* moment : {"after the run", "after a recount"}) {
            SCOPED_TRACE(moment);
            test::processEvents();
            EXPECT_EQ(header()->toolTip(), c.headerTip);
            EXPECT_EQ(header()->look().glyph, SyncGlyph::syncProblem);
            const QStringList shown = tiles();
            EXPECT_TRUE(shown.contains(QStringLiteral("Sync failed | ") + reason)) << shown.join(", ").toStdString();
            // For a failed run this is the "Sync failed" tile just checked; for an expired session
            // it is a second tile beside it.
            SettingsTile* says = settings()->tile(c.settingsTile);
            ASSERT_NE(says, nullptr) << shown.join(", ").toStdString();
            // A refused session is mended by signing in again, from here as from the header.
            if (c.settingsTile == QLatin1String("Session expired")) EXPECT_TRUE(says->hasAction());
            // A page that shows the failure and "Connected" together would contradict itself, so
            // that tile has to be absent.
            EXPECT_EQ(settings()->tile(QStringLiteral("Connected")), nullptr) << shown.join(", ").toStdString();
            EXPECT_FALSE(shown.join(QLatin1Char('\n')).contains(QStringLiteral("Unknown error")))
                << shown.join(", ").toStdString();
            runTask(engine().publishPending());
        }
    }
}

}  // namespace
}  // namespace vx
