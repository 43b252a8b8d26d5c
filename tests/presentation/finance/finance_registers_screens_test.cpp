// The finance hub and a register's page over a real database file and the
// loopback server: the registers each session sees, the layouts by window
// width, the save with the synchronisation it waits for and the messages it
// gives, the refused forms, the departments, and the page of a register the
// session may not use.
#include "presentation/finance/finance_hub_controller.h"
#include "presentation/finance/finance_hub_screen.h"
#include "presentation/finance/finance_register_controller.h"
#include "presentation/finance/finance_register_screen.h"

#include "core/providers/session_provider.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/business_roles_table.h"
#include "data/local/tables/departments_table.h"
#include "data/local/tables/finance_fixed_assets_table.h"
#include "data/local/tables/finance_general_ledger_table.h"
#include "data/local/tables/finance_payment_requisitions_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/message_bar.h"

#include "accessibility_support.h"
#include "app_test.h"
#include "session_builder.h"
#include "test_support.h"
#include "widget_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

#include <chrono>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Runs the finance hub and the register pages as real widgets and checks what they show against
// what the database, the sync queue and the test server hold. The fixture signs in an
// administrator and then records the window messages, so a test that needs another session calls
// signIn before it opens its page. openRegister hands back a page once its access and its records
// have settled, fill types the form, and the save is run to its end before anything is compared.
// Online and refused saves go straight through runTask; an offline one needs saveOffline, which
// moves the clock.
struct FinanceMessage {
    MessageKind kind;
    QString text;
    // Compares kind and text together, so one EXPECT_EQ fails when the right words come with the
    // wrong kind.
    bool operator==(const FinanceMessage&) const = default;
};

class FinanceScreensTest : public test::AppContainerTest {
protected:
    // The first session load is awaited before the administrator is saved, so the two do not
    // overlap. The message connection comes last, so nothing shown during the sign-in is recorded.
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        signIn(test::anAdmin().currency(QStringLiteral("KES")));
        // The third argument of the signal is dropped: tests compare the kind and the text alone.
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown,
                         [this](MessageKind kind, const QString& text, int) { messages.push_back({kind, text}); });
    }
    // Runs the save to its end, so a page opened on the next line starts with the new session.
    // Pages already open have to follow the change by themselves, which the hub test relies on.
    void signIn(const AppSession& session) { runTask(container.read(sessionNotifierProvider).save(session)); }
    // Gives one action to user u1 in business b1. The key also serves as the row's first value, so
    // granting the same key again updates the row instead of failing on a duplicate.
    void grant(const char* key) {
        runTask(db->insertOnConflictUpdate(
            db::PermissionGrantsTable(),
            db::PermissionGrantsCompanion::insert(QString::fromLatin1(key), "b1", "user", "u1", key)));
    }
    // Stores a department of business b1. Passing false for active makes one that exists in the
    // table but must not be offered in the form.
    void storeDepartment(const QString& id, const QString& name, bool active = true) {
        db::DepartmentsCompanion o;
        o.isActive = active;
        runTask(db->insert(db::DepartmentsTable(), db::DepartmentsCompanion::insert(id, "b1", name, o)));
    }
    // Waits in two steps, because the departments load apart from the records. It uses EXPECT
    // rather than ASSERT since a function that returns a value cannot hold a fatal assertion;
    // after a timeout the page is still returned and the test goes on with a failure noted.
    std::unique_ptr<FinanceRegisterScreen> openRegister(const QString& id, int width = 1200) {
        auto screen = std::make_unique<FinanceRegisterScreen>(container, id);
        screen->resize(width, 900);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return screen->controller().accessKnown() && !screen->controller().loading(); }));
        // A register without a department field has a null choice here, and then there is nothing
        // more to wait for.
        if (screen->departmentChoice()) {
            EXPECT_TRUE(waitUntil(
                [&] { return screen->controller().departmentChoices() != DepartmentChoices::Loading; }));
        }
        return screen;
    }
    // Sets the editors by position: the third value comes back in the description column and the
    // fourth is read as the amount. Fewer than four values in the braces leave the rest as empty
    // strings, which clears those editors.
    static void fill(FinanceRegisterScreen& screen, const std::array<QString, 4>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) screen.fieldEditors()[i]->setText(values[i]);
    }
    // Saves the page's form while offline: the synchronisation that the save
    // waits for reads the connectivity again a moment later, on the clock.
    void saveOffline(FinanceRegisterScreen& screen) {
        // The task starts running at the call and stops at its first wait, so the save is already
        // under way when the loop below begins.
        QCoro::Task<void> saving = screen.save();
        // Each poll moves the clock on by 800 ms until the controller is no longer saving. Handing
        // the task to runTask first would block here with nobody left to advance the clock.
        EXPECT_TRUE(waitUntil([&] {
            clock->advance(std::chrono::milliseconds(800));
            return !screen.controller().saving();
        }));
        // Collects the finished task, so an exception kept inside it surfaces in the test instead
        // of being lost.
        runTask(std::move(saving));
    }
    static QStringList cardTitles(const FinanceHubScreen& hub) {
        QStringList titles;
        for (AppMenuCard* card : hub.cards()) titles << card->entry().label;
        return titles;
    }

    test::AppThemeScope theme;
    // Kept in order of arrival, so back() is the latest message. Tests check that it is not empty
    // first, since back() on an empty vector is undefined.
    std::vector<FinanceMessage> messages;
};

// --- The hub ---------------------------------------------------------------------

TEST(FinanceHubLayout, ColumnsFollowTheWindowWidth) {
    // The widths sit on both sides of each limit: 599 gives 0 and 600 gives 2, 900 still gives 2
    // and 901 gives 3, 1200 gives 3 and 1201 gives 4. Zero stands for the narrow form without a
    // grid, the one in which the hub shows compact cards.
    const struct {
        int width;
        int columns;
    } cases[] = {{599, 0}, {600, 2}, {900, 2}, {901, 3}, {1200, 3}, {1201, 4}};
    for (const auto& c : cases) EXPECT_EQ(financeHubColumns(c.width), c.columns) << c.width;
}

TEST(FinanceHubIcons, EveryRegisterHasAnIconOfItsOwn) {
    // A set drops repeats, so with eleven registers two that shared an icon would leave ten
    // entries and fail the count.
    std::set<int> icons;
    for (const finance::FinanceRegister& reg : finance::financeRegisters()) {
        const std::optional<AppIcon> icon = appIconByName(reg.icon);
        // Fatal, because the next line reads the optional's value: an icon name the kit does not
        // know must stop the test here.
        ASSERT_TRUE(icon.has_value()) << reg.icon.toStdString();
        icons.insert(int(*icon));
    }
    EXPECT_EQ(icons.size(), 11u);
}

TEST_F(FinanceScreensTest, TheHubOffersPettyCashOnlyToThoseWhoMayUseItButShowsTheWholeFlow) {
    FinanceHubScreen admin(container);
    admin.resize(1280, 900);
    admin.show();
    test::processEvents();
    ASSERT_EQ(admin.cards().size(), 11);
    EXPECT_EQ(cardTitles(admin).at(2), "Petty Cash");
    // 1280 lies above the last limit of 1200, hence four columns.
    EXPECT_EQ(admin.columns(), 4);
    test::saveScreenshot(admin, QStringLiteral("finance_hub-1280"));

    signIn(test::anEmployee());
    FinanceHubScreen employee(container);
    employee.resize(480, 900);
    employee.show();
    test::processEvents();
    // The cards depend on what the session may use, which is worked out after the page is shown,
    // so the count is awaited rather than read once.
    ASSERT_TRUE(waitUntil([&] { return employee.cards().size() == 10; }));
    EXPECT_FALSE(cardTitles(employee).contains("Petty Cash"));
    EXPECT_EQ(employee.columns(), 0);
    EXPECT_TRUE(employee.cards().front()->isCompact());
    // The flow keeps all eleven steps although only ten cards are offered. Petty cash therefore
    // still holds number 3, and the steps after it are not renumbered.
    ASSERT_EQ(employee.flowChips().size(), 11);
    EXPECT_EQ(employee.flowChips().at(0)->accessibleName(), "1 Payment Requisition");
    EXPECT_EQ(employee.flowChips().at(2)->accessibleName(), "3 Petty Cash");
    test::saveScreenshot(employee, QStringLiteral("finance_hub-480"));

    // A business role of the business named "Accountant" opens petty cash.
    runTask(db->insert(db::BusinessRolesTable(), db::BusinessRolesCompanion::insert("r-acc", "b1", "Accountant")));
    // The session carries only the role's id, r-acc; the name that opens petty cash stands in the
    // stored role. The hub already on screen must gain the eleventh card without being built
    // again.
    signIn(test::anEmployee().role("r-acc"));
    ASSERT_TRUE(waitUntil([&] { return employee.cards().size() == 11; }));

    // Signing out empties the cards of the open hub but leaves the flow, which does not depend on
    // the session.
    runTask(container.read(sessionNotifierProvider).clear());
    ASSERT_TRUE(waitUntil([&] { return employee.cards().isEmpty(); }));
    EXPECT_EQ(employee.flowChips().size(), 11);
}

TEST_F(FinanceScreensTest, ACardReplacesThePageWithItsRegister) {
    FinanceHubScreen hub(container);
    hub.resize(1000, 900);
    hub.show();
    test::processEvents();
    // 1000 falls in the range from 901 to 1200, which has three columns.
    EXPECT_EQ(hub.columns(), 3);
    // Card 8 is the ninth in the administrator's list. The click is judged by the router's
    // location, since the hub itself does not open the register's page.
    hub.cards().at(8)->click();
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/finance/tax-management"));
}

// --- A register's page -------------------------------------------------------------

TEST_F(FinanceScreensTest, PettyCashRefusesASessionWithoutAFinanceRole) {
    signIn(test::anEmployee());
    // openRegister returns here too: a refused access counts as known, and the loading flag must
    // not stay set for a session that is turned away.
    auto screen = openRegister("petty-cash");
    EXPECT_EQ(screen->currentPage(), screen->refusalLabel());
    EXPECT_EQ(screen->refusalLabel()->text(), "You do not have access to this finance section.");
    // Hiding the list is not enough: the controller itself must hold no records for a refused
    // session.
    EXPECT_TRUE(screen->controller().records().empty());
}

TEST_F(FinanceScreensTest, AnEmptyRegisterShowsItsFiguresInTheSessionsCurrency) {
    auto screen = openRegister("payment-requisitions");
    EXPECT_EQ(screen->currentPage(), screen->content());
    // A newly opened page of this register starts at "Pending Approval". After a save the same
    // field shows "Draft", as the offline test checks.
    EXPECT_EQ(screen->statusChoice()->currentText(), "Pending Approval");
    EXPECT_EQ(screen->metricValues()[0]->text(), "0");
    EXPECT_EQ(screen->metricValues()[1]->text(), "0");
    // Only the prefix is compared, so the check rests on the KES currency of the session set in
    // SetUp and not on how a zero amount is formatted.
    EXPECT_TRUE(screen->metricValues()[2]->text().startsWith("KSh")) << screen->metricValues()[2]->text().toStdString();
    EXPECT_EQ(screen->metricValues()[3]->text(), "Active");
    EXPECT_EQ(screen->listStack()->currentWidget(), screen->emptyMessage());
    EXPECT_EQ(screen->emptyMessage()->text(), "No records yet. Create the first one using the form above.");
    // The button is not created at all for this register, so callers must test the pointer before
    // using it.
    EXPECT_EQ(screen->reportsButton(), nullptr);
}

TEST_F(FinanceScreensTest, AnOfflineSaveStoresListsClearsAndSaysTheSynchronisationFailed) {
    storeDepartment("d1", "Operations");
    storeDepartment("d2", "Admin");
    storeDepartment("d3", "Closed", false);
    auto screen = openRegister("payment-requisitions");
    ChoiceBox* department = screen->departmentChoice();
    ASSERT_NE(department, nullptr);
    // Three entries come from three stored departments: the inactive "Closed" is left out and "No
    // department" is put first. The others are sorted by name, so "Admin" precedes "Operations"
    // although it was stored later.
    ASSERT_EQ(department->count(), 3);
    EXPECT_EQ(department->itemText(0), "No department");
    EXPECT_EQ(department->itemText(1), "Admin");
    // Index 2 is "Operations", after "No department" and "Admin".
    department->setCurrentIndex(2);
    // The second value may stay empty here because the department list takes that field's place.
    // The grouping commas in the amount are accepted, so it is stored as 1250000.5.
    fill(*screen, {" Ann ", "", "Acme Ltd", "1,250,000.50"});
    saveOffline(*screen);
    // The table refreshes apart from the save, so the row is awaited. Reading the model at once
    // could find it still empty.
    ASSERT_TRUE(waitUntil([&] { return screen->table()->model()->rowCount() == 1; }));
    const QAbstractItemModel* model = screen->table()->model();
    // With a department chosen the owner column shows its name, not the "Ann" typed in the first
    // field.
    EXPECT_EQ(model->index(0, FinanceRecordsModel::OwnerColumn).data().toString(), "Operations");
    EXPECT_EQ(model->index(0, FinanceRecordsModel::DescriptionColumn).data().toString(), "Acme Ltd");
    EXPECT_EQ(model->index(0, FinanceRecordsModel::StatusColumn).data().toString(), "Pending Approval");
    EXPECT_EQ(model->index(0, FinanceRecordsModel::ValueColumn).data().toString(),
              screen->controller().fmt().money(Money::fromText(u"1250000.5")));
    EXPECT_EQ(screen->metricValues()[1]->text(), "1");
    for (QLineEdit* editor : screen->fieldEditors()) EXPECT_TRUE(editor->text().isEmpty());
    EXPECT_EQ(department->currentIndex(), 0);
    EXPECT_EQ(screen->statusChoice()->currentText(), "Draft");
    ASSERT_FALSE(messages.empty());
    // A failed synchronisation does not undo the save: the record stays listed and stored, and the
    // message is of the info kind, not an error.
    EXPECT_EQ(messages.back(),
              (FinanceMessage{MessageKind::info, QStringLiteral("Saved locally. Sync failed: No internet connection")}));
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    const auto rows = runTask(db->select(db::FinancePaymentRequisitionsTable()));
    ASSERT_EQ(rows.size(), 1u);
    // The record keeps the department's name, not its id d1.
    EXPECT_EQ(rows[0].department, QStringLiteral("Operations"));
    EXPECT_EQ(rows[0].amount, Money::fromText(u"1250000.5"));
}

TEST_F(FinanceScreensTest, WithoutDepartmentsARecordIsSavedWithNone) {
    auto screen = openRegister("budgeting-forecasting");
    ChoiceBox* department = screen->departmentChoice();
    ASSERT_NE(department, nullptr);
    // An empty department list must not block the form: the choice stays enabled with its single
    // entry and the placeholder explains why there is nothing else.
    EXPECT_TRUE(department->isEnabled());
    EXPECT_EQ(department->count(), 1);
    EXPECT_EQ(department->placeholderText(), "No departments created yet");
    fill(*screen, {"Q3 budget", "", "2026 Q3", "900"});
    saveOffline(*screen);
    ASSERT_TRUE(waitUntil([&] { return screen->table()->model()->rowCount() == 1; }));
    // Without a department the owner column falls back to the first field of the form.
    EXPECT_EQ(screen->table()->model()->index(0, FinanceRecordsModel::OwnerColumn).data().toString(), "Q3 budget");
}

TEST_F(FinanceScreensTest, ASavedAndSyncedRecordSaysSo) {
    // Set before the page opens, so the save finds a connection at once and runTask can finish it
    // without the clock being moved.
    connectivity->setOnline(true);
    auto screen = openRegister("fixed-assets");
    fill(*screen, {"Delivery van", "Ann", "5 years", "45000"});
    runTask(screen->save());
    ASSERT_TRUE(waitUntil([&] { return screen->table()->model()->rowCount() == 1; }));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), (FinanceMessage{MessageKind::info, QStringLiteral("Fixed Assets record created and synced")}));
    EXPECT_EQ(runTask(db->select(db::FinanceFixedAssetsTable())).size(), 1u);
    // The server received the record once, as a creation with every column but the device's sync flag.
    std::vector<nlohmann::json> sent;
    // Other tables may have sent changes as well, so only those of this register are counted.
    for (const auto& change : server.appliedChanges)
        if (change.value("table_name", "") == "finance_fixed_assets") sent.push_back(change);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["action_type"], "create");
    std::set<std::string> keys;
    for (const auto& item : sent[0]["payload"].items()) keys.insert(item.key());
    // Comparing whole sets catches both a missing column and one that should have stayed on the
    // device.
    EXPECT_EQ(keys, (std::set<std::string>{"id", "business_id", "branch_id", "department", "primary_name",
                                           "secondary_ref", "description", "amount", "status", "record_date",
                                           "is_deleted", "created_at", "updated_at"}));
    EXPECT_EQ(sent[0]["payload"]["primary_name"], "Delivery van");
    // Compared as a number: an amount sent as the text "45000" would not be equal.
    EXPECT_EQ(sent[0]["payload"]["amount"], 45000);
}

TEST_F(FinanceScreensTest, AnIncompleteFormOrARefusedAmountStoresNothing) {
    auto screen = openRegister("financial-reporting");
    // The third value holds only spaces and must count as empty, so the form is incomplete even
    // though each editor has text.
    fill(*screen, {"May P&L", "May", "  ", "10"});
    runTask(screen->save());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), (FinanceMessage{MessageKind::info, QStringLiteral("Please complete all fields")}));
    EXPECT_EQ(screen->fieldEditors()[0]->text(), "May P&L");

    // The fourth field is read as the amount, whatever its label: nothing is guessed.
    for (const char* text : {"RPT-001", "1.250.000", "1e5", "-300"}) {
        // The other three fields are filled properly in each round, so the amount is the only
        // reason left for a refusal. "1e5", for instance, must not pass as 100000.
        fill(*screen, {"May P&L", "May", "Ann", QString::fromLatin1(text)});
        runTask(screen->save());
        EXPECT_TRUE(screen->amountError()->isVisibleTo(screen.get())) << text;
        EXPECT_EQ(screen->amountError()->text(), FinanceRegisterController::readAmount(text).message) << text;
        // The refused text stays as typed, so the user can correct it instead of starting again.
        EXPECT_EQ(screen->fieldEditors()[3]->text(), QString::fromLatin1(text));
    }
    EXPECT_TRUE(runTask(db->select(db::FinanceFixedAssetsTable())).empty());
    // An empty queue shows that none of the five refused saves left a change waiting to be sent.
    EXPECT_TRUE(runTask(db->select(db->syncQueue())).empty());
    EXPECT_TRUE(screen->saveButton()->isEnabled());
}

TEST_F(FinanceScreensTest, ARightWithdrawnMeanwhileFailsTheSaveAndClearsTheBusyState) {
    grant("finance.view");
    signIn(test::anEmployee());
    auto screen = openRegister("general-ledger");
    // The right is removed from the table while the page is open and its form still usable. The
    // save must therefore check the right again instead of trusting what the page learned when it
    // opened.
    runTask(db->deleteWhere(db::PermissionGrantsTable(), db::PermissionGrantsTable().actionKey().equals("finance.view")));
    fill(*screen, {"JV-1", "Cash", "Opening balance", "10"});
    // runTask returns normally here: the save catches the failure and shows it in the page's own
    // message bar, so no exception reaches the test.
    runTask(screen->save());
    MessageBar* bar = MessageBar::find(screen.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), MessageKind::error);
    EXPECT_EQ(bar->text(), "Failed to save: You do not have access to this finance section");
    EXPECT_FALSE(screen->controller().saving());
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    // The entry is kept after the failure, unlike after a successful save, which clears the
    // fields.
    EXPECT_EQ(screen->fieldEditors()[0]->text(), "JV-1");
    EXPECT_TRUE(runTask(db->select(db::FinanceGeneralLedgerTable())).empty());
}

TEST_F(FinanceScreensTest, ARowWhoseAmountCannotBeHeldShowsADashAndTheRestOfTheList) {
    // Writes the row with plain SQL, because an amount of 1e20 does not fit the Money type that a
    // typed insert would take. The amount is placed in the statement as a number literal, while
    // the id and the time are bound.
    auto store = [&](const char* id, const char* amount, int minute) {
        runTask(db->run([=](db::Executor& ex) {
            ex.execute(QStringLiteral("INSERT INTO finance_general_ledger (id, business_id, primary_name, record_date, "
                                      "amount, created_at, updated_at) VALUES (?1, 'b1', ?1, '2026-05-03', %1, ?2, ?2)")
                           .arg(QLatin1String(amount)),
                       {QString::fromLatin1(id), QDateTime(QDate(2026, 5, 1), QTime(8, minute)).toSecsSinceEpoch()});
        }));
    };
    store("JV-1", "40", 1);
    store("JV-2", "1e20", 2);  // as the server may send it
    auto screen = openRegister("general-ledger");
    ASSERT_EQ(screen->listStack()->currentWidget(), screen->table());
    const QAbstractItemModel* model = screen->table()->model();
    ASSERT_EQ(model->rowCount(), 2);
    // Both rows have the same record date, so the later creation time puts JV-2 first. Its amount
    // shows as a dash and does not keep JV-1 from being listed below it.
    EXPECT_EQ(model->index(0, FinanceRecordsModel::ValueColumn).data().toString(), "\u2014");
    EXPECT_EQ(model->index(1, FinanceRecordsModel::ValueColumn).data().toString(),
              screen->controller().fmt().money(Money::fromWhole(40)));
    // The row with the unreadable amount still counts as a record.
    EXPECT_EQ(screen->metricValues()[0]->text(), "2");
}

TEST_F(FinanceScreensTest, AFailedReadEndsTheLoadingAndSaysWhy) {
    // A row no listing can read: its creation time is no time.
    runTask(db->run([](db::Executor& ex) {
        // SQLite accepts the text 'noon' in a column meant for a number, so the insert succeeds
        // and the failure comes only when the row is read.
        ex.execute(QStringLiteral("INSERT INTO finance_general_ledger (id, business_id, primary_name, record_date, "
                                  "created_at, updated_at) VALUES ('JV-1', 'b1', 'JV-1', '2026-05-03', 'noon', 0)"));
    }));
    auto screen = openRegister("general-ledger");
    EXPECT_FALSE(screen->controller().loading());
    // A failed read replaces the list only: the page keeps its content, with the error where the
    // table would be.
    EXPECT_EQ(screen->currentPage(), screen->content());
    EXPECT_EQ(screen->controller().loadError(), "A value in the stored data cannot be read.");
    EXPECT_EQ(screen->listStack()->currentWidget(), screen->listErrorMessage());
    EXPECT_EQ(screen->listErrorMessage()->text(),
              "The records could not be read. A value in the stored data cannot be read.");
    MessageBar* bar = MessageBar::find(screen.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(waitUntil([&] { return bar->isShowingMessage(); }));
    EXPECT_EQ(bar->kind(), MessageKind::error);
    EXPECT_TRUE(bar->text().contains("A value in the stored data cannot be read.")) << bar->text().toStdString();
}

TEST_F(FinanceScreensTest, OnlyFinancialReportingOffersTheProfitAndLossReport) {
    auto screen = openRegister("financial-reporting");
    ASSERT_NE(screen->reportsButton(), nullptr);
    // It reads "Profit & Loss" and takes no Alt shortcut of the space after a single "&".
    EXPECT_TRUE(QKeySequence::mnemonic(screen->reportsButton()->text()).isEmpty());
    // The screen reader's name must show a single "&", although the button's text has to escape
    // it.
    EXPECT_EQ(test::accessibleView(screen->reportsButton()).name, QStringLiteral("Profit & Loss"));
    screen->reportsButton()->click();
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/analytics/pnl"));
    // An id that matches no register falls back to the payment requisitions rather than leaving
    // the page without a register.
    EXPECT_EQ(openRegister("unknown-register")->controller().financeRegister().id, "payment-requisitions");
}

// A screen reader meets no button without a name on a register's page: each
// field's mark is a picture named by its field, with nothing to press and no
// stop of Tab.
TEST_F(FinanceScreensTest, EveryButtonAScreenReaderMeetsOnARegisterHasAName) {
    // The department's field shows as a list: its mark is not shown.
    const std::pair<const char*, int> registers[] = {{"financial-reporting", 4}, {"payment-requisitions", 3}};
    for (const auto& [id, shownMarks] : registers) {
        SCOPED_TRACE(id);
        auto screen = openRegister(id);
        test::processEvents();
        for (const test::AccessibleNode& unnamed : test::unnamedButtons(screen.get()))
            ADD_FAILURE() << "a button without a name: "
                          << (unnamed.object ? unnamed.object->metaObject()->className() : "(no object)");
        int marks = 0;
        for (const test::AccessibleNode& node : test::accessibleTree(screen.get())) {
            // Keeps only pictures whose parent is a line edit, so other graphics on the page do
            // not enter the count.
            if (node.role != QAccessible::Graphic || !node.object) continue;
            auto* mark = qobject_cast<QWidget*>(node.object);
            if (!mark || !qobject_cast<QLineEdit*>(mark->parentWidget())) continue;
            ++marks;
            EXPECT_EQ(node.name, mark->parentWidget()->accessibleName());
            EXPECT_EQ(mark->focusPolicy(), Qt::NoFocus);
            // The press must be refused, which shows that the mark offers nothing to activate.
            EXPECT_FALSE(test::doAccessibleAction(mark, QAccessibleActionInterface::pressAction()));
        }
        // Checked last so that a page without marks cannot pass: the loop above would then have
        // compared nothing.
        EXPECT_EQ(marks, shownMarks);
    }
}

TEST_F(FinanceScreensTest, TheLayoutFollowsTheWindowWidth) {
    auto screen = openRegister("general-ledger");
    // Two limits are tested one pixel apart: a second column of figures comes at 561 and the
    // side-by-side layout at 700. The two are independent, as 700 still has two columns; 901 has
    // four.
    const struct {
        int width;
        int metricColumns;
        bool sideBySide;
    } cases[] = {{560, 1, false}, {561, 2, false}, {699, 2, false}, {700, 2, true}, {901, 4, true}};
    for (const auto& c : cases) {
        screen->resize(c.width, 900);
        QApplication::processEvents();
        EXPECT_EQ(screen->metricColumns(), c.metricColumns) << c.width;
        EXPECT_EQ(screen->isSideBySide(), c.sideBySide) << c.width;
    }
    // Opens a new page for each width, so the pictures do not carry over anything from the
    // resizing above. These rounds compare nothing beyond the waits in openRegister.
    for (int width : {480, 1280}) {
        auto fresh = openRegister("payment-requisitions", width);
        test::processEvents();
        test::saveScreenshot(*fresh, QStringLiteral("finance_register-") + QString::number(width));
    }
}

}  // namespace
}  // namespace vx
