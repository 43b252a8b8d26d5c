// The operations page offscreen: the orders of its type a page at a time with
// the filters, the empty state, the line's actions, the order dialog's checks
// and its save, and the next activity's failed save.
#include "presentation/manufacturing/operations_page.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/manufacturing_components_table.h"
#include "data/local/tables/manufacturing_orders_table.h"
#include "data/local/tables/products_table.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/message_bar.h"
#include "presentation/manufacturing/operations_controller.h"
#include "presentation/manufacturing/order_dialogs.h"
#include "presentation/manufacturing/order_form_controller.h"

#include "app_test.h"
#include "row_builders.h"
#include "session_builder.h"
#include "widget_support.h"
#include "accessibility_support.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// These tests run the operations page and its dialogs against a container with its own database,
// and judge them by table cells, messages and stored rows. SetUp signs in an administrator and
// seeds one recipe: a Bread takes two Flour, from a stock of 0 Bread and 100 Flour. Stock checks
// follow from that, so one Bread made leaves 98 Flour and two leave 96. A test stores its orders
// first, then opens the page, starts a step and waits for its effect, since the steps run as tasks
// and the page follows later.
class OperationsPageTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        // The administrator is saved only after the wait for the session's own loading. Tests that
        // need fewer rights save another user over this one before they open the page.
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
        // Flour starts at 100 and Bread at 0. The tests compare against these exact figures, so
        // changing them here shifts the expected stock all through the fixture.
        execute(QStringLiteral("INSERT INTO products (id, business_id, name, quantity, description) VALUES "
                               "('bread', 'b1', 'Bread', 0, 'MANUFACTURED_PRODUCT'), "
                               "('flour', 'b1', 'Flour', 100, 'RAW_MATERIAL')"));
        execute(QStringLiteral("INSERT INTO manufacturing_components (id, business_id, finished_product_id, "
                               "component_product_id, quantity, unit) VALUES ('bom1', 'b1', 'bread', 'flour', 2, 'Kg')"));
    }
    // The statement is captured by value, so the task holds its own copy however long it takes to
    // run.
    void execute(const QString& sql) {
        runTask(db->run([sql](db::Executor& ex) { ex.execute(sql); }));
    }
    // `count` draft manufacture orders MO/00001.., the newest last.
    void storeOrders(int count, const QString& type = QStringLiteral("manufacture")) {
        // created_at grows by one second per order, which gives the newest-first sort a definite
        // answer: of 23 orders, o23 with MO/00023 comes first. Ids are not padded but references
        // are, to five digits. Status and component status are left to the table's defaults.
        runTask(db->run([count, type](db::Executor& ex) {
            for (int i = 1; i <= count; ++i)
                ex.execute(QStringLiteral("INSERT INTO manufacturing_orders (id, business_id, reference, product_id, "
                                          "operation_type, quantity, created_at) VALUES (?, 'b1', ?, 'bread', ?, 1, ?)"),
                           {QStringLiteral("o%1").arg(i), QStringLiteral("MO/%1").arg(i, 5, 10, QLatin1Char('0')), type,
                            qint64(1'700'000'000 + i)});
        }));
    }
    // Returns a page that has finished its first load, so a test can read cells at once. The check
    // on the wait is an EXPECT because an ASSERT returns without a value and cannot be used in a
    // function that returns one.
    std::unique_ptr<OperationsPage> open(const QString& type = QStringLiteral("manufacture")) {
        auto page = std::make_unique<OperationsPage>(container, type);
        page->resize(1280, 800);
        page->show();
        EXPECT_TRUE(waitUntil([&] { return !page->controller().loading(); }));
        test::processEvents();
        return page;
    }
    // Reads the model's display text, not what is painted, so it works for rows scrolled out of
    // view as well.
    static QString cell(const OperationsPage& page, int row, int column) {
        return page.table()->model()->index(row, column).data().toString();
    }

    // As a member it exists before SetUp runs and outlives the pages, which are locals of the test
    // bodies.
    test::AppThemeScope theme;
};

// With ten rows a page, 23 orders split into 23 to 14, 13 to 4 and 3 to 1. The checks walk from
// the first page to the last and back, then narrow the list to nothing.
TEST_F(OperationsPageTest, ListsItsTypeNewestFirstAPageAtATime) {
    storeOrders(23);
    auto page = open();
    EXPECT_EQ(page->controller().total(), 23);
    ASSERT_EQ(page->table()->model()->rowCount(), 10);
    EXPECT_EQ(cell(*page, 0, OperationsTableModel::Reference), "MO/00023");
    EXPECT_EQ(cell(*page, 0, OperationsTableModel::Product), "Bread");
    EXPECT_EQ(cell(*page, 0, OperationsTableModel::State), "Not started");
    EXPECT_EQ(page->rangeLabel()->text(), "1–10 of 23");
    test::saveScreenshot(*page, QStringLiteral("manufacturing_operations"));

    // Pages count from zero, so 2 is the third page, holding MO/00003 down to MO/00001.
    page->controller().setPage(2);
    // The wait asks for the page number and the row count together, so the cell read next belongs
    // to the three rows of the last page and not to the ten shown before.
    ASSERT_TRUE(waitUntil([&] { return page->controller().shownPage() == 2 && page->table()->model()->rowCount() == 3; }));
    EXPECT_EQ(cell(*page, 0, OperationsTableModel::Reference), "MO/00003");

    // A filter returns to the first page.
    page->stateChoice()->setCurrentIndex(1);
    // Qt's combo boxes emit activated for a user's choice and not for setCurrentIndex, so the test
    // sends the signal itself to make the page act on the new filter.
    emit page->stateChoice()->activated(1);
    ASSERT_TRUE(waitUntil([&] { return page->controller().shownPage() == 0 && page->table()->model()->rowCount() == 10; }));

    // The workspace's search: only references; none matches a product name.
    page->setSearch(QStringLiteral("Bread"));
    // Every order here is for Bread, so a search that looked at product names would still find all
    // 23. A total of zero shows that only the references, such as MO/00023, are compared.
    ASSERT_TRUE(waitUntil([&] { return page->controller().total() == 0 && !page->controller().loading(); }));
    test::processEvents();
    EXPECT_TRUE(page->emptyTitle()->isVisible());
    EXPECT_EQ(page->emptyTitle()->text(), "No Products to Manufacture yet");
}

// The first half needs a page with no orders of its type. The second half calls static functions
// on an order built in memory, which decide from its fields alone without touching the database.
TEST_F(OperationsPageTest, TheEmptyScrapPageAndTheLineActions) {
    auto scrap = open(QStringLiteral("scrap"));
    EXPECT_EQ(scrap->emptyTitle()->text(), "No Scrap yet");
    EXPECT_EQ(scrap->headerButton()->text(), "Record Scrap");

    db::ManufacturingOrder o;
    o.operationType = QStringLiteral("manufacture");
    o.status = QStringLiteral("draft");
    o.componentStatus = QStringLiteral("pending");
    // A draft with pending components can be approved and can also be completed: completion does
    // not wait for an approval.
    EXPECT_TRUE(OperationsController::canApprove(o));
    EXPECT_EQ(OperationsController::completionLabel(o), "Complete");
    // Once the components are ready there is nothing left to approve, even though the order is
    // still a draft.
    o.componentStatus = QStringLiteral("ready");
    EXPECT_FALSE(OperationsController::canApprove(o));
    // An order whose stock has been applied gets an empty label, which stands for no completion
    // step.
    o.stockApplied = true;
    EXPECT_EQ(OperationsController::completionLabel(o), "");
    // The flag is taken back so that the operation type alone accounts for the new label.
    o.stockApplied = false;
    o.operationType = QStringLiteral("scrap");
    EXPECT_EQ(OperationsController::completionLabel(o), "Apply scrap");
    // A text of spaces only counts as no activity, so the tip invites the user to schedule one.
    o.nextActivity = QStringLiteral("   ");
    EXPECT_EQ(OperationsController::nextActivityTip(o), "No next activity — click to schedule");
}

// The order is completed without being approved first, so completion itself has to take the
// components: one Bread uses two Flour, 100 to 98.
TEST_F(OperationsPageTest, CompletingFromTheLineTellsTheOutcome) {
    storeOrders(1);
    auto page = open();
    page->complete(QStringLiteral("o1"));
    // The bar is looked up on every round and tested for null first, as there may be none until
    // the outcome is told.
    ASSERT_TRUE(waitUntil([&] {
        return MessageBar::find(page.get()) &&
               MessageBar::find(page.get())->text() ==
                   "1 Bread added to products. Approved components were already deducted.";
    }));
    // The message and the table are waited for separately, because the row's new state need not
    // arrive together with the message.
    ASSERT_TRUE(waitUntil([&] { return cell(*page, 0, OperationsTableModel::State) == "Done"; }));
    EXPECT_EQ(test::storedRow(*db, db->products(), QStringLiteral("flour")).quantity, 98);
}

// Approval alone already takes the Flour from stock, 100 to 98, before any Bread is made. The line
// must not stay locked after that step has ended.
TEST_F(OperationsPageTest, ALineOffersItsActionsAgainOnceItsApprovalEnds) {
    storeOrders(1);
    auto page = open();
    page->approve(QStringLiteral("o1"));
    ASSERT_TRUE(waitUntil([&] { return cell(*page, 0, OperationsTableModel::Components) == "Approved"; }));
    // The cell can read Approved while the run is still marked busy, so the end of the run has its
    // own wait before the actions are checked.
    ASSERT_TRUE(waitUntil([&] { return !page->controller().busy(QStringLiteral("o1")); }));
    test::processEvents();
    // The cell's widget is fetched only after the events have been handled, so the check looks at
    // the one the table holds now and not at one it held during the run.
    QWidget* actions = page->table()->indexWidget(page->table()->model()->index(0, OperationsTableModel::Actions));
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->isEnabled());
    EXPECT_EQ(test::storedRow(*db, db->products(), QStringLiteral("flour")).quantity, 98);
}

// A step refused (here: by someone without the right) ends its run all the
// same: the line offers its actions again and nothing changed.
TEST_F(OperationsPageTest, ALineOffersItsActionsAgainAfterARefusedStep) {
    storeOrders(1);
    // This session replaces the administrator's before the page opens. No permission grant is
    // stored for the employee, so both steps are refused.
    runTask(container.read(sessionNotifierProvider).save(test::anEmployee()));
    auto page = open();
    QWidget* actions = page->table()->indexWidget(page->table()->model()->index(0, OperationsTableModel::Actions));
    ASSERT_NE(actions, nullptr);
    // Both steps run on the same page and order, so the second also shows that the first refusal
    // left the line usable.
    for (const bool approving : {true, false}) {
        SCOPED_TRACE(approving ? "approve" : "complete");
        if (approving) {
            page->approve(QStringLiteral("o1"));
        } else {
            page->complete(QStringLiteral("o1"));
        }
        ASSERT_TRUE(waitUntil([&] {
            const MessageBar* bar = MessageBar::find(page.get());
            // The text alone is not enough: the bar object remains after a message is dismissed,
            // so it is also asked whether it is showing one.
            return bar && bar->isShowingMessage() &&
                   bar->text() == "You do not have permission to manage manufacturing.";
        }));
        ASSERT_TRUE(waitUntil([&] { return !page->controller().busy(QStringLiteral("o1")); }));
        test::processEvents();
        // The pointer from the round before may belong to a widget the table has since replaced,
        // so it is read anew.
        actions = page->table()->indexWidget(page->table()->model()->index(0, OperationsTableModel::Actions));
        ASSERT_NE(actions, nullptr);
        EXPECT_TRUE(actions->isEnabled());
        // Both refusals have the same text. Without dismissing the first, the wait in the second
        // round could be met by the old message before the step had answered.
        MessageBar::find(page.get())->dismiss();
        ASSERT_FALSE(MessageBar::find(page.get())->isShowingMessage());
    }
    // Neither step left a trace: the stock is still 100 and the components still wait for
    // approval.
    EXPECT_EQ(test::storedRow(*db, db->products(), QStringLiteral("flour")).quantity, 100);
    EXPECT_EQ(test::storedRow(*db, db->manufacturingOrders(), QStringLiteral("o1")).componentStatus, "pending");
}

// The text is meant to go into an editable field, so 0.126 keeps all three decimals, 1500 has no
// separator and 5 gets no trailing zeros.
TEST(OrderFormNumbers, NumbersAreFilledInFullWithoutGrouping) {
    EXPECT_EQ(OrderFormController::numberText(0.126), "0.126");
    EXPECT_EQ(OrderFormController::numberText(1500), "1500");
    EXPECT_EQ(OrderFormController::numberText(5), "5");
    EXPECT_EQ(OrderFormController::numberText(2.5), "2.5");
}

// The dialog is checked in three stages: the quantity rules alone, a save that is refused, then a
// save as done that must also move the stock. The order matters, as the last stage counts on the
// refused save having stored nothing.
TEST_F(OperationsPageTest, TheOrderDialogChecksItsNumbersAndCompletesAnOrderSavedAsDone) {
    auto page = open();
    QCoro::Task<void> opening = openOrderDialog(container, page.get(), QStringLiteral("manufacture"),
                                                page->controller().finishedProducts());
    // A QCoro task can be moved but not copied, hence the move. The opening hands back no dialog,
    // so it is then looked up among the page's children.
    runTask(std::move(opening));
    OrderDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = page->findChild<OrderDialog*>();
        return dialog != nullptr;
    }));
    // No order has been stored yet, so the proposed reference is the first of the series.
    EXPECT_EQ(dialog->referenceField()->text(), "MO/00001");

    // An empty message means the text is accepted. Only plain digits with an optional point or
    // grouping comma count as numbers, so inf and 1e3 are refused although many parsers read them.
    // The limit is 999,999: 1000000 is just over it, and a twenty-digit text gets the same message
    // instead of being called no number.
    const struct {
        const char* quantity;
        const char* message;
    } cases[] = {{"abc", "Enter a number above zero"},
                 {"0", "Enter a number above zero"},
                 {"-2", "The quantity cannot be negative"},
                 {"inf", "Enter a number above zero"},
                 {"1e3", "Enter a number above zero"},
                 {"1000000", "The quantity cannot be more than 999,999"},
                 {"12345678901234567890", "The quantity cannot be more than 999,999"},
                 {"1,500", ""},
                 {"0.126", ""}};
    for (const auto& c : cases) {
        dialog->quantityField()->setText(QString::fromLatin1(c.quantity));
        // The result holds an entry only for a field with something wrong, so its presence is
        // tested before at, which needs the key to exist.
        EXPECT_EQ(dialog->form().check(dialog->texts()).count(OrderFormController::Field::Quantity) ? 
                      dialog->form().check(dialog->texts()).at(OrderFormController::Field::Quantity) : QString(),
                  QString::fromLatin1(c.message)) << c.quantity;
    }

    dialog->quantityField()->setText(QStringLiteral("abc"));
    // A refused save marks the field and leaves the dialog open, and the order table stays empty.
    runTask(dialog->save());
    EXPECT_EQ(dialog->messageOf(OrderFormController::Field::Quantity), "Enter a number above zero");
    EXPECT_EQ(runTask(db->count(db->manufacturingOrders())), 0);

    dialog->quantityField()->setText(QStringLiteral("2"));
    dialog->statusChoice()->setCurrentIndex(2);
    // The choice is made by code, so the signal a user's choice would send is emitted by hand.
    // Index 2 is the done status, as the stored row confirms below.
    emit dialog->statusChoice()->activated(2);
    // The dialog may be destroyed once it has closed. The QPointer turns null in that case, so the
    // wait accepts either a deleted dialog or a hidden one.
    QPointer<OrderDialog> watched(dialog);
    runTask(dialog->save());
    ASSERT_TRUE(waitUntil([&] { return watched.isNull() || !watched->isVisible(); }));
    // Two Bread are added to none, and they use 2 × 2 Flour, which leaves 96 of 100.
    ASSERT_TRUE(waitUntil([&] { return test::storedRow(*db, db->products(), QStringLiteral("bread")).quantity == 2; }));
    EXPECT_EQ(test::storedRow(*db, db->products(), QStringLiteral("flour")).quantity, 96);
    const auto orders = runTask(db->select(db->manufacturingOrders()));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].status, "done");
    EXPECT_TRUE(orders[0].stockApplied);
}

// With 999,999 Bread in stock, one more would make 1,000,000 and break the limit. Saving and
// completing are separate steps, so the order is kept while its completion is turned down.
TEST_F(OperationsPageTest, AnOrderSavedAsDoneWhoseCompletionFailsStaysInProgress) {
    execute(QStringLiteral("UPDATE products SET quantity = 999999 WHERE id = 'bread'"));
    // The product is read after the update, so the form is given the row with the full stock.
    std::vector<db::Product> finished{test::storedRow(*db, db->products(), QStringLiteral("bread"))};
    OrderFormController form(container, QStringLiteral("manufacture"), finished);
    runTask(form.load());
    form.status = QStringLiteral("done");
    // The form's own starting texts are saved, without a dialog. Their quantity is 1, which is
    // where the 1,000,000 in the message comes from.
    const OrderFormSaved saved = runTask(form.save(form.initialTexts()));
    // A completion result is present because the status asked for one. Its applied flag, not its
    // presence, tells whether the stock moved.
    ASSERT_TRUE(saved.completion.has_value());
    EXPECT_FALSE(saved.completion->applied);
    EXPECT_EQ(saved.completion->message,
              "Bread would have 1,000,000 in stock, more than the 999,999 a product can hold.");
    const auto order = test::storedRow(*db, db->manufacturingOrders(), saved.orderId);
    // The order does not keep the status done that was asked for, since its stock was never
    // applied. It can therefore still be completed later from the line, and the Flour stays at
    // 100.
    EXPECT_EQ(order.status, "in_progress");
    EXPECT_FALSE(order.stockApplied);
    EXPECT_EQ(OperationsController::completionLabel(order), "Complete");
    EXPECT_EQ(test::storedRow(*db, db->products(), QStringLiteral("flour")).quantity, 100);
}

TEST_F(OperationsPageTest, AFailedNextActivitySaveSaysWhyAndGivesTheButtonBack) {
    auto page = open();
    auto* dialog = new NextActivityDialog(
        QStringLiteral("MO/00001"), QString(),
        [](QString) -> QCoro::Task<void> {
            // The co_return below is never reached, but it makes the lambda a coroutine. The
            // exception is then carried by the task and appears where the dialog awaits it, not at
            // the call itself.
            throw Exception(QStringLiteral("disk full"));
            co_return;
        },
        page.get());
    dialog->show();
    dialog->textField()->setPlainText(QStringLiteral("Check quality"));
    // The save ends normally although the callback threw: the dialog catches the failure and turns
    // it into the message, its button is ready for another try and the typed text is not lost by
    // closing.
    runTask(dialog->save());
    ASSERT_TRUE(waitUntil([&] { return MessageBar::find(dialog) && MessageBar::find(dialog)->text() == "Failed to save: disk full"; }));
    EXPECT_EQ(dialog->saveButton()->text(), "Save activity");
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    EXPECT_TRUE(dialog->isVisible());
    delete dialog;
}

TEST_F(OperationsPageTest, TheBagDialogIsFilledInFullAndRecalculatesAnAppliedOrder) {
    storeOrders(1);
    // The update needs no condition, as only one order is stored.
    execute(QStringLiteral("UPDATE manufacturing_orders SET quantity = 1500"));
    auto page = open();
    // The dialog works from this copy of the row, so it is read after the update for the field to
    // start at 1500.
    db::ManufacturingOrder order = test::storedRow(*db, db->manufacturingOrders(), QStringLiteral("o1"));
    auto* dialog = new BagQuantityDialog(container, order, page.get());
    dialog->show();
    EXPECT_EQ(dialog->bagsField()->text(), "1500");

    const struct {
        const char* bags;
        const char* message;
    } refused[] = {{"abc", "Enter a number above zero"},
                   {"-3", "The quantity cannot be negative"},
                   {"2000000", "The quantity cannot be more than 999,999"},
                   {"922337203685478", "The quantity cannot be more than 999,999"}};
    // All the refusals go through one dialog, which has to stay open and usable after each. The
    // stored quantity is compared only afterwards, so it covers all four.
    for (const auto& c : refused) {
        dialog->bagsField()->setText(QString::fromLatin1(c.bags));
        runTask(dialog->recalculate());
        EXPECT_EQ(dialog->message(), c.message) << c.bags;
    }
    EXPECT_EQ(test::storedRow(*db, db->manufacturingOrders(), QStringLiteral("o1")).quantity, 1500.0);

    // A fraction of a bag is accepted and stored unrounded.
    dialog->bagsField()->setText(QStringLiteral("2.5"));
    QPointer<BagQuantityDialog> watched(dialog);
    runTask(dialog->recalculate());
    ASSERT_TRUE(waitUntil([&] { return watched.isNull() || !watched->isVisible(); }));
    order = test::storedRow(*db, db->manufacturingOrders(), QStringLiteral("o1"));
    EXPECT_EQ(order.quantity, 2.5);
    EXPECT_EQ(order.componentStatus, "pending");
    // A dialog that was only hidden is deleted here. If it is already gone the pointer is null,
    // and deleting null does nothing.
    delete watched.data();
}

// The bags changed from the order's own dialog, not from the page's line:
// once that run ends, the line offers its actions again without the page
// being opened anew.
TEST_F(OperationsPageTest, ALineOffersItsActionsAgainOnceItsBagsChangedElsewhere) {
    storeOrders(1);
    auto page = open();
    db::ManufacturingOrder order = test::storedRow(*db, db->manufacturingOrders(), QStringLiteral("o1"));
    // The dialog is built straight from the container and the row, so the page did not start this
    // run and has to notice its result and its end by itself.
    auto* dialog = new BagQuantityDialog(container, order, page.get());
    QPointer<BagQuantityDialog> watched(dialog);
    dialog->show();
    dialog->bagsField()->setText(QStringLiteral("4"));
    runTask(dialog->recalculate());
    ASSERT_TRUE(waitUntil([&] { return watched.isNull() || !watched->isVisible(); }));
    // First the new quantity must reach the page's own line, then the run must end. Only after
    // both is the state of the actions meaningful.
    ASSERT_TRUE(waitUntil([&] {
        return page->controller().lines().size() == 1 && page->controller().lines()[0].order.quantity == 4.0;
    }));
    ASSERT_TRUE(waitUntil([&] { return !page->controller().busy(QStringLiteral("o1")); }));
    test::processEvents();
    QWidget* actions = page->table()->indexWidget(page->table()->model()->index(0, OperationsTableModel::Actions));
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->isEnabled());
    EXPECT_EQ(test::storedRow(*db, db->manufacturingOrders(), QStringLiteral("o1")).quantity, 4.0);
    delete watched.data();
}

TEST_F(OperationsPageTest, EnterInTheBagFieldRecalculatesAsTheButtonDoes) {
    storeOrders(1);
    auto page = open();
    db::ManufacturingOrder order = test::storedRow(*db, db->manufacturingOrders(), QStringLiteral("o1"));
    auto* dialog = new BagQuantityDialog(container, order, page.get());
    QPointer<BagQuantityDialog> watched(dialog);
    dialog->show();
    // Qt gives keyboard focus only inside the active window, so the dialog is made active before
    // keys are sent.
    QApplication::setActiveWindow(dialog);

    // A refused number is marked, as by the button.
    dialog->bagsField()->setText(QStringLiteral("abc"));
    // A key press returns no task to run to its end, so the outcome is awaited by watching the
    // dialog.
    QTest::keyClick(dialog->bagsField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return watched && watched->message() == "Enter a number above zero"; }));
    EXPECT_TRUE(dialog->isVisible());

    dialog->bagsField()->setText(QStringLiteral("4"));
    QTest::keyClick(dialog->bagsField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return watched.isNull() || !watched->isVisible(); }));
    EXPECT_EQ(test::storedRow(*db, db->manufacturingOrders(), QStringLiteral("o1")).quantity, 4.0);
    delete watched.data();
}

// Each field of each kind of order dialog is known to a screen reader by its
// caption, "Next activity" and "Notes" among them.
TEST_F(OperationsPageTest, EveryFieldOfTheOrderDialogsIsNamedByItsCaption) {
    // The names stand in tab order, so the comparison also catches a field that is missing, added
    // or moved. An unbuild order has two fields more than a manufacture order, both right after
    // the product.
    const struct {
        const char* type;
        QStringList names;
    } cases[] = {
        {"manufacture",
         {"Reference *", "Product *", "Source location", "Destination location", "Quantity *", "Duration", "Unit",
          "Next activity", "Source *", "Component status", "Status", "Assign task to", "Notes"}},
        {"unbuild",
         {"Reference *", "Product *", "Manufacturing order *", "Lot / serial number", "Source location",
          "Destination location", "Quantity *", "Duration", "Unit", "Next activity", "Source *", "Component status",
          "Status", "Assign task to", "Notes"}},
    };
    auto page = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        QCoro::Task<void> opening = openOrderDialog(container, page.get(), QString::fromLatin1(c.type),
                                                    page->controller().finishedProducts());
        runTask(std::move(opening));
        OrderDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            dialog = page->findChild<OrderDialog*>();
            return dialog != nullptr;
        }));
        QStringList names;
        for (QWidget* stop : test::tabStops(dialog)) {
            // Buttons are stops too, but they are named by their own text and not by a caption.
            if (qobject_cast<QPushButton*>(stop)) continue;
            names << test::accessibleView(stop).name;
        }
        EXPECT_EQ(names, c.names);
        const QPlainTextEdit* notes = dialog->findChild<QPlainTextEdit*>(QStringLiteral("orderNotes"));
        ASSERT_NE(notes, nullptr);
        EXPECT_EQ(test::accessibleView(const_cast<QPlainTextEdit*>(notes)).role, QAccessible::EditableText);
        // The dialog is deleted before the next kind is opened, or the search among the page's
        // children could find this one again.
        delete dialog;
    }
}

}  // namespace
}  // namespace vx
