// The suppliers hub and the purchase entry: the form's controller without
// clicking, then the screens offscreen, over a real database file and the
// real purchase save.
#include "presentation/purchasing/new_purchase_screen.h"
#include "presentation/purchasing/purchase_form_controller.h"
#include "presentation/purchasing/purchase_line_row.h"
#include "presentation/purchasing/suppliers_screen.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/providers/app_currency.h"
#include "core/utils/names.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/supplier_invoice_items_table.h"
#include "data/local/tables/supplier_invoices_table.h"
#include "data/local/tables/suppliers_table.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/message_bar.h"
#include "presentation/kit/widgets/suggestion_field.h"

#include "app_test.h"
#include "manual_clock.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Drives the purchase form twice over one database: first its controller alone, then the widgets
// that sit on it. The fixture signs in an admin, fixes the clock at 10 March 2026 and collects
// window messages; its helpers seed products and read the stored rows back, so a test judges a
// save by what reached the tables. Text goes in through the setters or as key events, is read into
// a value or a refusal message, and a save then either writes invoice, items and stock together or
// leaves no invoice. The screen fixture derives from the controller fixture and shares that state.
// Form edits and saves that return tasks have to be run to their end before their results are
// checked.
class PurchaseFormTest : public test::AppContainerTest {
protected:
    // The base fixture comes first because the container, the clock and the database used here
    // belong to it. The clock is set before a form is built, since a new form takes its invoice
    // day from it. The message connection hangs on `context`, so it ends with this fixture.
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        clock->setNow(QDateTime(QDate(2026, 3, 10), QTime(10, 30)));
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown, &context,
                         [this](MessageKind kind, const QString& text, int) { messages.push_back({kind, text}); });
    }

    // The cost goes through fromReal so that a test can seed a fraction such as 2.5, which the
    // whole-number display must not lose.
    void storeStock(const QString& id, const QString& name, qint64 stock, double cost) {
        db::ProductsCompanion o;
        o.quantity = stock;
        o.costPrice = Money::fromReal(cost);
        o.basePrice = Money::fromWhole(900);
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, QStringLiteral("b1"), name, o)));
    }
    // Reads the row again at each call, so a check after a save sees the stored stock and cost and
    // not the seeded ones.
    db::Product product(const QString& id) {
        db::Query q;
        q.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), q));
    }
    // Unfiltered, so an empty result means that no invoice at all was written.
    std::vector<db::SupplierInvoice> invoices() { return runTask(db->select(db->supplierInvoices())); }
    std::vector<db::SupplierInvoiceItem> items() { return runTask(db->select(db->supplierInvoiceItems())); }
    // Runs the save to its end and turns its outcome into text. A save that goes through gives
    // "(saved)", which matches no expected reason, so a refusal that fails to happen shows up as a
    // plain mismatch. Another kind of exception is not caught here and fails the test.
    std::string saveFailure(PurchaseFormController& form) {
        try {
            runTask(form.save());
        } catch (const Exception& e) {
            return e.message().toStdString();
        }
        return "(saved)";
    }

    QObject context;
    // Filled by the connection made in SetUp, in the order the messages were shown.
    std::vector<std::pair<MessageKind, QString>> messages;
};

// Feeds the same text to the quantity and to the unit cost, because the two readers disagree on
// purpose: "2.5" is a good cost and a refused quantity, and "0" is a free item but not a quantity.
TEST_F(PurchaseFormTest, QuantityAndUnitCostAreReadByTheSharedReadersNeverGuessed) {
    const QString notWhole = QStringLiteral("Enter a whole number, such as 12");
    // An expected value and an expected message exclude each other: an accepted text has an empty
    // message, a refused one has no value.
    struct Case {
        const char* text;
        std::optional<qint64> quantity;
        QString quantityMessage;
        std::optional<Money> unitCost;
        QString unitCostMessage;
    };
    const std::vector<Case> cases = {
        {"3", 3, {}, Money::fromWhole(3), {}},
        {"1,000", 1000, {}, Money::fromWhole(1000), {}},
        {"2.5", std::nullopt, notWhole, Money::fromText(u"2.5"), {}},
        {"0", std::nullopt, QStringLiteral("The quantity must be at least 1"), Money(), {}},
        {"1e309", std::nullopt, notWhole, std::nullopt, amountNotANumberMessage()},
        {"UGX 300", std::nullopt, notWhole, std::nullopt, amountNotANumberMessage()},
        {"-20", std::nullopt, QStringLiteral("The quantity must be at least 1"), std::nullopt,
         QStringLiteral("The amount cannot be negative")},
        // A barcode scanned into the fields: refused, never taken as a number.
        {"4006381333931", std::nullopt, quantityTooLargeMessage(), std::nullopt, amountTooLargeMessage()},
    };
    PurchaseFormController form(container);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        form.setQuantityText(0, QString::fromUtf8(c.text));
        form.setUnitCostText(0, QString::fromUtf8(c.text));
        EXPECT_EQ(form.line(0).quantity.value, c.quantity);
        // Checked before the quantity is overwritten below; the order matters because the next
        // call replaces this message.
        EXPECT_EQ(form.line(0).quantity.message, c.quantityMessage);
        // The cost is read whatever the quantity says.
        form.setQuantityText(0, QStringLiteral("1"));
        // With a quantity of 1 the line amount equals the cost, so a refusal here is about the
        // cost text itself and not about the product of the two.
        EXPECT_EQ(form.line(0).unitCost.value, c.unitCost);
        EXPECT_EQ(form.line(0).unitCost.message, c.unitCostMessage);
        // The typed text is kept as it was even when refused, so the user can correct it in place.
        EXPECT_EQ(form.line(0).unitCostText, QString::fromUtf8(c.text));
    }
    // A line amount past what a person may enter refuses the cost; the form shows no amount.
    form.setQuantityText(0, QStringLiteral("999999"));
    // Multiplied by the quantity of 999,999 this comes close to 10^18. The refusal lands on the
    // cost although it is the product that is too large.
    form.setUnitCostText(0, QStringLiteral("999,999,999,999"));
    EXPECT_EQ(form.line(0).unitCost.message, amountTooLargeMessage());
    EXPECT_EQ(form.line(0).amount(), std::nullopt);
    // A dash stands for an amount that cannot be worked out, which keeps it apart from a real
    // zero.
    EXPECT_EQ(PurchaseFormController::amountText(form.line(0)), QStringLiteral("-"));
    EXPECT_FALSE(form.fieldsRead());
    // The pair is line index, then field: 0 for the quantity, 1 for the unit cost. The quantity of
    // 999999 is accepted by itself, so the cost is the first refused field.
    EXPECT_EQ(form.firstRefusedField(), std::make_optional(std::make_pair(0, 1)));

    // Correcting both texts is enough to lift the refusal; nothing has to be reset. 3 times 2.5
    // gives the total of 7.5.
    form.setQuantityText(0, QStringLiteral("3"));
    form.setUnitCostText(0, QStringLiteral("2.5"));
    EXPECT_TRUE(form.fieldsRead());
    EXPECT_EQ(form.request().lines.at(0).unitCost, Money::fromText(u"2.5"));
    EXPECT_EQ(form.total(), Money::fromReal(7.5));
}

TEST_F(PurchaseFormTest, AFormWithARefusedFieldIsNotSaved) {
    PurchaseFormController form(container);
    form.setSupplierName(QStringLiteral("Acme"));
    form.setInvoiceNumber(QStringLiteral("SI-1"));
    // Setting a name also looks up suggestions in the database, hence a task that is run to its
    // end.
    runTask(form.setName(0, QStringLiteral("Soap")));
    form.setQuantityText(0, QStringLiteral("0"));
    // Supplier, number and name are all present, so the quantity of 0 is the one thing that can
    // stop this save.
    EXPECT_EQ(saveFailure(form), PurchaseFormController::refusedMessage().toStdString());
    EXPECT_FALSE(form.saving());
    EXPECT_TRUE(invoices().empty());
    // Soap is not in stock, and a save creates products it does not know. An empty table therefore
    // shows that the refusal came before the first write.
    EXPECT_TRUE(runTask(db->select(db->products())).empty());
}

TEST_F(PurchaseFormTest, LinesKeepTheirOwnValuesAndTheTotalCountsUnnamedLines) {
    container.read(appCurrencyProvider).set(AppCurrency::of(QStringLiteral("KES")));
    PurchaseFormController form(container);
    // A form keeps at least one line: removing the last one is ignored and does not fail.
    EXPECT_FALSE(form.canRemove());
    form.removeLine(0);
    EXPECT_EQ(form.count(), 1);
    form.addLine();
    form.addLine();
    // Gives the lines the quantities 1, 2 and 3, so that they can be told apart once one of them
    // is gone.
    for (int i = 0; i < 3; ++i) form.setQuantityText(i, QString::number(i + 1));
    form.setUnitCostText(2, QStringLiteral("1,000.75"));
    // The key is taken before the removal because indexes shift and keys do not: the line at index
    // 2 is found at index 1 afterwards.
    const int third = form.line(2).key;
    form.removeLine(0);
    ASSERT_EQ(form.count(), 2);
    EXPECT_EQ(form.line(0).quantity.value, 2);
    EXPECT_EQ(form.indexOfKey(third), 1);
    // 3 times 1,000.75 is 3,002.25. The line with quantity 2 has no cost typed and adds nothing,
    // and neither line needs a name to be counted.
    EXPECT_EQ(form.total(), Money::fromReal(3002.25));
    EXPECT_EQ(form.totalText(), QStringLiteral("KES 3,002 total"));  // whole, not rounded
}

TEST_F(PurchaseFormTest, TheNameOffersProductsAndAPickTakesTheirCost) {
    storeStock(QStringLiteral("p-rice"), QStringLiteral("Rice"), 4, 2.5);
    // Differs from the first product only in the case of its name, with another stock and cost, so
    // the test can see which of the two is offered.
    storeStock(QStringLiteral("p-rice2"), QStringLiteral("rice"), 9, 7);
    PurchaseFormController form(container);
    form.setDescription(0, QStringLiteral("Long grain"));
    form.setQuantityText(0, QStringLiteral("2"));
    runTask(form.setName(0, QStringLiteral("ric")));
    // "ric" matches both products, yet names equal but for their case are offered once.
    ASSERT_EQ(form.line(0).suggestions.size(), 1u);
    EXPECT_EQ(form.line(0).suggestions[0].id, QStringLiteral("p-rice"));

    // The arguments are the line and the position in its suggestions.
    form.pickSuggestion(0, 0);
    EXPECT_EQ(form.line(0).name, QStringLiteral("Rice"));
    EXPECT_EQ(form.line(0).unitCostText, QStringLiteral("3"));  // shown whole
    EXPECT_EQ(form.line(0).unitCost.value, Money::fromReal(2.5));  // kept exact
    // 2 times 2.5 is 5. Had the form read the shown "3" back as the cost, this would be 6.
    EXPECT_EQ(form.line(0).amount(), Money::fromWhole(5));
    EXPECT_TRUE(form.line(0).suggestions.empty());
    // A pick replaces name and cost only; what the user had already entered for description and
    // quantity stays.
    EXPECT_EQ(form.line(0).description, QStringLiteral("Long grain"));
    EXPECT_EQ(form.line(0).quantity.value, 2);

    runTask(form.setName(0, QStringLiteral("zzz")));
    EXPECT_TRUE(form.line(0).suggestions.empty());
    // A name of spaces counts as no name, so it must not match the whole stock.
    runTask(form.setName(0, QStringLiteral("   ")));
    EXPECT_TRUE(form.line(0).suggestions.empty());
}

// Leaves out one required entry per case, twice as spaces and once as a single space, to show that
// blank text counts as missing.
TEST_F(PurchaseFormTest, ARefusedSaveShowsItsReasonAndKeepsTheForm) {
    struct Case {
        const char* supplier;
        const char* number;
        const char* line;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"  ", "SI-1", "Soap", "Enter supplier name"},
        {"Acme", " ", "Soap", "Enter invoice number"},
        {"Acme", "SI-1", "  ", "Add at least one product"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A new form per case, so that nothing entered for one reason hides the next.
        PurchaseFormController form(container);
        form.setSupplierName(QString::fromUtf8(c.supplier));
        form.setInvoiceNumber(QString::fromUtf8(c.number));
        runTask(form.setName(0, QString::fromUtf8(c.line)));
        EXPECT_EQ(saveFailure(form), c.message);
        EXPECT_FALSE(form.saving());
        // The name comes back exactly as typed, spaces included: the check for blanks does not
        // alter the form.
        EXPECT_EQ(form.supplierName(), QString::fromUtf8(c.supplier));
    }
    EXPECT_TRUE(invoices().empty());
}

TEST_F(PurchaseFormTest, TheSaveStoresTheFormAsItWasWhenItStarted) {
    storeStock(QStringLiteral("p-rice"), QStringLiteral("Rice"), 4, 2);
    PurchaseFormController form(container);
    form.setSupplierName(QStringLiteral(" Acme "));
    form.setInvoiceNumber(QStringLiteral("SI-7"));
    // Differs from the clock's day, so the stored date must come from the pick and not from the
    // default.
    form.pickInvoiceDay(QDate(2026, 3, 1));
    // Typed in another case and not picked from the suggestions; the save still has to find the
    // stored "Rice" by its name.
    runTask(form.setName(0, QStringLiteral("rice")));
    form.setQuantityText(0, QStringLiteral("3"));
    form.setUnitCostText(0, QStringLiteral("2.5"));
    form.addLine();
    runTask(form.setName(1, QStringLiteral("Soap")));
    // The spaces around the batch are dropped on the way to the database, as the check on the item
    // shows.
    form.setBatch(1, QStringLiteral(" B-1 "));
    form.setExpiryDay(1, QDate(2027, 1, 31));
    form.setUnitCostText(1, QStringLiteral("1,500"));
    form.addLine();
    form.setQuantityText(2, QStringLiteral("3"));  // unnamed: in the total only
    form.setUnitCostText(2, QStringLiteral("100"));

    std::vector<bool> busy;
    QObject::connect(&form, &PurchaseFormController::savingChanged, &context, [&](bool b) { busy.push_back(b); });
    // A QCoro task starts running when it is called and returns at its first suspension, so the
    // form can still be edited while the save is under way.
    QCoro::Task<purchasing::SavedPurchase> running = form.save();
    form.setUnitCostText(0, QStringLiteral("999"));  // after the start: not stored
    const purchasing::SavedPurchase saved = runTask(std::move(running));
    // Busy goes on once and off once, with no flicker in between.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));

    ASSERT_EQ(invoices().size(), 1u);
    const db::SupplierInvoice invoice = invoices()[0];
    EXPECT_EQ(invoice.invoiceNumber, QStringLiteral("SI-7"));
    EXPECT_EQ(invoice.invoiceDate, QStringLiteral("2026-03-01"));
    // 3 times 2.5 is 7.5, Soap at its default quantity of 1 adds 1,500, and the unnamed line adds
    // 3 times 100: 1,807.5 in all, although only the two named lines become items.
    EXPECT_EQ(invoice.totalAmount, Money::fromReal(7.5 + 1500 + 300));
    ASSERT_EQ(items().size(), 2u);
    // The stock of 4 grows by the 3 bought, and the product takes the new cost of 2.5 in place of
    // 2.
    EXPECT_EQ(product(QStringLiteral("p-rice")).quantity, 7);
    EXPECT_EQ(product(QStringLiteral("p-rice")).costPrice, Money::fromReal(2.5));
    ASSERT_EQ(saved.lines.size(), 2u);
    // Soap was unknown, so the save created it.
    EXPECT_TRUE(saved.lines[1].productCreated);
    // The select gives no order, so the two items are told apart by their product.
    for (const db::SupplierInvoiceItem& item : items()) {
        if (item.productId != QStringLiteral("p-rice")) {
            EXPECT_EQ(item.batchNumber, std::optional<QString>(QStringLiteral("B-1")));
            EXPECT_EQ(item.expiryDate, std::optional<QString>(QStringLiteral("2027-01-31")));
        } else {
            // The cost at the start of the save, not the 999 typed while it ran.
            EXPECT_EQ(item.unitCost, Money::fromReal(2.5));
        }
    }
}

TEST_F(PurchaseFormTest, AFailedSaveClearsTheBusyStateAndKeepsEverything) {
    // With the items table gone the form passes its own checks and the save then breaks inside the
    // database.
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("DROP TABLE supplier_invoice_items")); }));
    PurchaseFormController form(container);
    form.setSupplierName(QStringLiteral("Acme"));
    form.setInvoiceNumber(QStringLiteral("SI-1"));
    runTask(form.setName(0, QStringLiteral("Soap")));
    form.setUnitCostText(0, QStringLiteral("2.5"));
    // rfind from position 0 tests for a prefix. The rest is the database's own text, so only the
    // start is fixed; refusals for missing fields come without this prefix.
    EXPECT_EQ(saveFailure(form).rfind("Error saving invoice: ", 0), 0u);
    EXPECT_FALSE(form.saving());
    EXPECT_EQ(form.line(0).name, QStringLiteral("Soap"));
    EXPECT_EQ(form.line(0).unitCostText, QStringLiteral("2.5"));
    EXPECT_TRUE(invoices().empty());  // one transaction: nothing stays
}

// --- The screens -------------------------------------------------------------------

class PurchaseScreenTest : public PurchaseFormTest {
protected:
    // Pending events are processed before returning, so that layout and visibility are settled
    // when a test looks at the widgets. The caller owns the screen and must drop it before the
    // fixture, whose container it uses, goes away.
    std::unique_ptr<NewPurchaseScreen> show(int width) {
        auto screen = std::make_unique<NewPurchaseScreen>(container);
        screen->resize(width, 900);
        screen->show();
        QCoreApplication::processEvents();
        return screen;
    }
    // Types over what the field holds.
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        // The first key replaces the selection, so the field ends up holding the typed text alone.
        field->selectAll();
        // Key events take the path of a real user: QLineEdit emits textEdited for them, which
        // setText does not.
        QTest::keyClicks(field, text);
    }
};

TEST_F(PurchaseScreenTest, TheHubPushesTheEntryAndTheInvoiceList) {
    AppRouter& router = container.read(appRouterProvider);
    // Sets the hub as the bottom page, so the cards have something to push onto.
    router.go(QStringLiteral("/suppliers"));
    SuppliersScreen hub(container);
    hub.resize(1200, 700);
    hub.show();
    QCoreApplication::processEvents();
    QList<AppMenuCard*> cards = hub.cards()->cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->entry().label, QStringLiteral("Add Stock"));
    EXPECT_EQ(cards[1]->entry().label, QStringLiteral("Supplier Invoices"));
    test::saveScreenshot(hub, QStringLiteral("suppliers_hub_wide"));
    hub.resize(400, 700);
    QCoreApplication::processEvents();
    test::saveScreenshot(hub, QStringLiteral("suppliers_hub_narrow"));
    cards = hub.cards()->cards();  // a narrow window lays out cards of its own
    ASSERT_EQ(cards.size(), 2);

    cards[0]->click();
    EXPECT_EQ(router.location(), QStringLiteral("/suppliers/purchase"));
    // Back to the hub first; otherwise the second card would push onto the purchase entry and the
    // page count below would be 3.
    router.pop();
    cards[1]->click();
    EXPECT_EQ(router.location(), QStringLiteral("/suppliers/invoices"));
    // The hub and the invoice list: the card pushed a page and did not replace the hub.
    EXPECT_EQ(router.pages().size(), 2u);
}

TEST_F(PurchaseScreenTest, TheFormIsFilledByKeyboardSavedAndLeft) {
    storeStock(QStringLiteral("p-rice"), QStringLiteral("Rice"), 4, 2.5);
    container.read(appCurrencyProvider).set(AppCurrency::of(QStringLiteral("KES")));
    AppRouter& router = container.read(appRouterProvider);
    router.go(QStringLiteral("/suppliers"));
    // Puts the entry on top of the hub, so that leaving the form after the save has a page to
    // return to.
    router.push(QStringLiteral("/suppliers/purchase"));
    auto screen = show(1200);

    // The day of the fixture's clock, shown month first.
    EXPECT_EQ(screen->invoiceDateButton()->text(), QStringLiteral("03/10/2026"));
    ASSERT_EQ(screen->rows().size(), 1u);
    // The single line cannot be removed, so its button is hidden; it appears once a second line
    // exists.
    EXPECT_FALSE(screen->rows()[0]->removeButton()->isVisible());
    type(screen->supplierNameField(), QStringLiteral("Acme"));
    type(screen->invoiceNumberField(), QStringLiteral("SI-9"));
    PurchaseLineRow* first = screen->rows()[0];
    type(first->nameField()->lineEdit(), QStringLiteral("ri"));
    // The suggestions come from a database lookup, so the popup opens some time after the keys.
    ASSERT_TRUE(waitUntil([&] { return first->nameField()->popupShown(); }));
    // Down moves onto the first suggestion, and Return then picks it.
    QTest::keyClick(first->nameField()->lineEdit(), Qt::Key_Down);
    QTest::keyClick(first->nameField()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(first->nameField()->text(), QStringLiteral("Rice"));
    EXPECT_EQ(first->unitCostField()->text(), QStringLiteral("3"));
    type(first->quantityField(), QStringLiteral("4"));
    // 4 times the exact 2.5 is 10; the shown cost of 3 would have given 12.
    EXPECT_EQ(first->amountLabel()->text(), QStringLiteral("10"));

    screen->addLineButton()->click();
    ASSERT_EQ(screen->rows().size(), 2u);
    EXPECT_TRUE(screen->rows()[0]->removeButton()->isVisible());
    PurchaseLineRow* second = screen->rows()[1];
    type(second->nameField()->lineEdit(), QStringLiteral("Soap"));
    type(second->unitCostField(), QStringLiteral("1,500"));
    // Rice brings 10 and Soap, at its default quantity of 1, brings 1,500.
    EXPECT_EQ(screen->totalLabel()->text(), QStringLiteral("KES 1,510 total"));
    for (QWidget* control : std::initializer_list<QWidget*>{
             screen->supplierNameField(), screen->invoiceNumberField(), screen->invoiceDateButton(),
             screen->addressField(), screen->emailField(), screen->phoneField(), screen->addLineButton(),
             screen->saveButton(), second->nameField()->lineEdit(), second->descriptionField(),
             second->batchField(), second->expiryButton(), second->quantityField(), second->unitCostField(),
             second->removeButton()}) {
        // The object name is printed on failure, because an unnamed control could not be found by
        // its accessible name.
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
    test::saveScreenshot(*screen, QStringLiteral("new_purchase_wide"));
    screen->resize(400, 900);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    test::saveScreenshot(*screen, QStringLiteral("new_purchase_narrow"));

    // Enter in a field saves nothing; Ctrl+S saves.
    QApplication::setActiveWindow(screen.get());
    for (QWidget* field : std::initializer_list<QWidget*>{screen->supplierNameField(), screen->invoiceNumberField(),
                                                          second->quantityField(), second->unitCostField()}) {
        SCOPED_TRACE(field->accessibleName().toStdString());
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(invoices().empty());
        // An empty table alone would not tell a save that had started but not written yet, so the
        // button is checked as well.
        EXPECT_TRUE(screen->saveButton()->isEnabled());
    }
    screen->invoiceNumberField()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(screen->invoiceNumberField(), Qt::Key_S, Qt::ControlModifier);
    // The save runs asynchronously and the form leaves by itself afterwards; the location is the
    // sign that it is done.
    ASSERT_TRUE(waitUntil([&] { return router.location() == QStringLiteral("/suppliers"); }));
    ASSERT_EQ(invoices().size(), 1u);
    EXPECT_EQ(invoices()[0].totalAmount, Money::fromWhole(1510));
    EXPECT_EQ(items().size(), 2u);
    // 4 in stock and 4 bought.
    EXPECT_EQ(product(QStringLiteral("p-rice")).quantity, 8);
    // Looks for the message anywhere in the list, so other messages shown along the way do not
    // matter.
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const auto& m) {
        return m.first == MessageKind::success && m.second == QStringLiteral("Invoice saved");
    }));
}

TEST_F(PurchaseScreenTest, AFailedSaveShowsTheReasonAndUnlocksTheForm) {
    auto screen = show(800);
    type(screen->supplierNameField(), QStringLiteral("Acme"));
    // Unlike the controller's save, the screen's does not throw on a refusal: it ends normally and
    // puts the reason in the bar.
    runTask(screen->save());
    MessageBar* bar = MessageBar::find(screen.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Enter invoice number"));
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    EXPECT_TRUE(screen->supplierNameField()->isEnabled());
    EXPECT_EQ(screen->supplierNameField()->text(), QStringLiteral("Acme"));
}

TEST_F(PurchaseScreenTest, ARefusedQuantityOrCostIsMarkedOnItsLineAndHoldsTheSave) {
    auto screen = show(1200);
    type(screen->supplierNameField(), QStringLiteral("Acme"));
    type(screen->invoiceNumberField(), QStringLiteral("SI-1"));
    PurchaseLineRow* row = screen->rows()[0];
    type(row->nameField()->lineEdit(), QStringLiteral("Soap"));
    // A barcode scanned into the cost, a quantity of 0: marked, never taken.
    type(row->unitCostField(), QStringLiteral("4006381333931"));
    type(row->quantityField(), QStringLiteral("0"));
    EXPECT_TRUE(row->quantityError()->isVisibleTo(screen.get()));
    EXPECT_EQ(row->quantityError()->text(), QStringLiteral("The quantity must be at least 1"));
    EXPECT_TRUE(row->unitCostError()->isVisibleTo(screen.get()));
    EXPECT_EQ(row->unitCostError()->text(), amountTooLargeMessage());
    // The error is also set as the field's description, so that a screen reader announces it with
    // the field.
    EXPECT_EQ(row->unitCostField()->accessibleDescription(), amountTooLargeMessage());
    EXPECT_EQ(row->amountLabel()->text(), QStringLiteral("-"));

    runTask(screen->save());
    MessageBar* bar = MessageBar::find(screen.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), PurchaseFormController::refusedMessage());
    // Both fields are refused, and the focus goes to the first of them in the line. focusWidget is
    // asked on the screen because it also answers when the window is not the active one.
    EXPECT_EQ(screen->focusWidget(), row->quantityField());
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    EXPECT_TRUE(invoices().empty());

    type(row->quantityField(), QStringLiteral("2"));
    type(row->unitCostField(), QStringLiteral("1,500"));
    // Typing an accepted value takes the mark away at once, before another save is tried.
    EXPECT_FALSE(row->quantityError()->isVisibleTo(screen.get()));
    EXPECT_FALSE(row->unitCostError()->isVisibleTo(screen.get()));
    EXPECT_EQ(row->amountLabel()->text(), QStringLiteral("3,000"));
    // The same screen saves after the correction: 2 times 1,500 is 3,000.
    runTask(screen->save());
    ASSERT_EQ(invoices().size(), 1u);
    EXPECT_EQ(invoices()[0].totalAmount, Money::fromWhole(3000));
}

TEST_F(PurchaseScreenTest, TheSupplierNameTakesTheSharedNameLengthWithItsCounter) {
    auto screen = show(1200);
    EXPECT_EQ(screen->supplierNameField()->maxLength(), kMaxNameLength);
    EXPECT_EQ(screen->rows()[0]->nameField()->lineEdit()->maxLength(), kMaxNameLength);
    type(screen->supplierNameField(), QStringLiteral("Acme"));
    bool counted = false;
    // The counter is one of many labels, so it is found by its text: 4 characters typed out of
    // 100.
    for (QLabel* label : screen->findChildren<QLabel*>()) counted = counted || label->text() == QStringLiteral("4/100");
    EXPECT_TRUE(counted);
}

}  // namespace
}  // namespace vx
