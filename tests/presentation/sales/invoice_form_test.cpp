// The invoice form: its controller without clicking, then the screen
// offscreen, over a real database file and the real invoice save.
#include "presentation/sales/create_invoice_screen.h"
#include "presentation/sales/invoice_form_controller.h"

#include "core/providers/session_provider.h"
#include "presentation/kit/router/app_pages.h"
#include "core/utils/exceptions.h"
#include "core/providers/app_currency.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/products_table.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/message_bar.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/kit/widgets/suggestion_field.h"
#include "presentation/sales/sales_lines_table.h"

#include "accessibility_support.h"
#include "app_test.h"
#include "manual_clock.h"
#include "pdf_pages.h"
#include "recording_print_target.h"
#include "sales_form_support.h"
#include "sales_lines_support.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QToolButton>

#include <functional>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Tests the invoice form at two levels that share one database fixture. The controller tests set
// customer, lines, discount and payment directly, save, then read invoices and stock back from the
// database rather than from the form. The screen tests, in a class derived from this one, do the
// same through the widgets, with a print target that records jobs. Data has to be stored before a
// form or screen is opened on it, and much of the line editing runs as a task that must finish
// before its result is checked.
class InvoiceFormTest : public test::SalesFormTest {
protected:
    // For tests that pick stored customers or products; those that need only dates or sums
    // construct the controller directly.
    std::unique_ptr<InvoiceFormController> open() { return openForm<InvoiceFormController>(); }
    // Reads the stored row, so it shows what a save wrote and not what the form believes.
    qint64 stockOf(const QString& id) {
        db::Query q;
        q.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), q)).quantity;
    }
    std::vector<db::Invoice> invoices() { return runTask(db->select(db->invoices())); }
};

TEST_F(InvoiceFormTest, DatesKeepTheirTermWhenTheIssueDateMoves) {
    InvoiceFormController form(container);
    // The fixture's clock stands at 10:30 on 10 March 2026, and a new form takes its issue date
    // from it. The due date is 30 days on: 21 days to the end of March and 9 in April.
    EXPECT_EQ(form.issueDate(), QDateTime(QDate(2026, 3, 10), QTime(10, 30)));
    EXPECT_EQ(form.dueDate(), QDateTime(QDate(2026, 4, 9), QTime(10, 30)));
    EXPECT_EQ(form.firstIssueDay(), QDate(2020, 1, 1));
    EXPECT_EQ(form.lastIssueDay(), QDate(2027, 3, 10));
    // 3650 days after 10 March 2026, which falls three days short of ten calendar years because of
    // the leap days in 2028, 2032 and 2036.
    EXPECT_EQ(form.lastDueDay(), QDate(2036, 3, 7));

    // A picked day starts at midnight, dropping the 10:30. The due date keeps its distance of 30
    // days, so 1 May gives 31 May, and the earliest due day becomes the new issue day.
    form.pickIssueDay(QDate(2026, 5, 1));
    EXPECT_EQ(form.issueDate(), QDateTime(QDate(2026, 5, 1), QTime(0, 0)));
    EXPECT_EQ(form.dueDate().date(), QDate(2026, 5, 31));
    EXPECT_EQ(form.firstDueDay(), QDate(2026, 5, 1));

    // The link runs one way: moving the due date leaves the issue date where it was.
    form.pickDueDay(QDate(2026, 6, 15));
    EXPECT_EQ(form.dueDate(), QDateTime(QDate(2026, 6, 15), QTime(0, 0)));
    EXPECT_EQ(form.issueDate().date(), QDate(2026, 5, 1));
}

TEST_F(InvoiceFormTest, TheCustomerIsChosenFromTheListAndTypingAwayClearsIt) {
    // Stored out of name order on purpose for the check below: the list comes sorted by name, with
    // Acme at 0 and Zed at 1, and leaves out the customer stored with the true flag.
    storeCustomer("c2", "Zed Stores");
    storeCustomer("c1", "Acme Ltd");
    storeCustomer("c3", "Gone", true);
    auto form = open();
    ASSERT_EQ(form->customers().size(), 2u);
    EXPECT_EQ(form->customers()[0].name, QStringLiteral("Acme Ltd"));
    // The match ignores case and may fall inside the name. The results are indexes into
    // customers(), the same numbers selectCustomer takes; an empty text matches the whole list.
    EXPECT_EQ(form->matchingCustomers(QStringLiteral("STORE"), 10), std::vector<int>{1});
    EXPECT_EQ(form->matchingCustomers(QString(), 10), (std::vector<int>{0, 1}));

    form->selectCustomer(0);
    EXPECT_EQ(form->customerId(), std::optional<QString>("c1"));
    // Setting the text the selection already shows must not clear it, while one character more
    // does.
    form->setCustomerText(QStringLiteral("Acme Ltd"));
    EXPECT_EQ(form->customerId(), std::optional<QString>("c1"));
    form->setCustomerText(QStringLiteral("Acme Ltdx"));
    EXPECT_FALSE(form->customerId());
    form->setCustomerText(QStringLiteral("Acme Ltd"));  // typing the name back does not select
    EXPECT_FALSE(form->customerId());

    db::Customer created;
    created.id = QStringLiteral("c9");
    created.businessId = QStringLiteral("b1");
    created.name = QStringLiteral("New Buyer");
    // A customer added this way is selected at once and stands at the end of the list, index 2,
    // rather than at its place by name.
    form->addCustomer(created);
    EXPECT_EQ(form->customerId(), std::optional<QString>("c9"));
    EXPECT_EQ(form->matchingCustomers(QStringLiteral("buyer"), 10), std::vector<int>{2});
}

// The discount and the amount paid read an amount as typed, grouped or not;
// anything else marks its field and changes nothing.
TEST_F(InvoiceFormTest, MoneyFieldsAndTotals) {
    struct Case {
        const char* name;
        QString discount;
        QString paid;
        Money discountValue;
        Money paidValue;
        QString discountError;
        QString paidError;
        Money total;
        Money balance;
    };
    // The expected messages come from the same functions the number parsers offer, so a change of
    // wording there does not break these cases.
    const QString notANumber = amountNotANumberMessage();
    const QString tooLarge = amountTooLargeMessage();
    const QString negative = QStringLiteral("The amount cannot be negative");
    // The lines come to 300.
    const std::vector<Case> cases = {
        {"nothing off, nothing paid", "0", "0", Money(), Money(), "", "", Money::fromWhole(300), Money::fromWhole(300)},
        {"blank fields are 0", "", "", Money(), Money(), "", "", Money::fromWhole(300), Money::fromWhole(300)},
        {"grouped amounts", "1,000", "1,000", Money::fromWhole(1000), Money::fromWhole(1000), "", "", Money(),
         Money()},
        {"a discount above the subtotal", "500", "0", Money::fromWhole(500), Money(), "", "", Money(), Money()},
        {"decimals", "100.25", "50.5", Money::fromText(u"100.25"), Money::fromText(u"50.5"), "", "",
         Money::fromText(u"199.75"), Money::fromText(u"149.25")},
        {"a negative payment", "100", "-50", Money::fromWhole(100), Money(), "", negative, Money::fromWhole(200),
         Money::fromWhole(200)},
        {"text that is no amount", "abc", "UGX 120", Money(), Money(), notANumber, notANumber,
         Money::fromWhole(300), Money::fromWhole(300)},
        {"an exponent", "1e15", "0", Money(), Money(), notANumber, "", Money::fromWhole(300), Money::fromWhole(300)},
        {"a payment above the largest amount", "0", "1,000,000,000,000", Money(), Money(), "", tooLarge,
         Money::fromWhole(300), Money::fromWhole(300)},
    };
    // Each case gets a fresh controller, so an amount accepted in one case cannot pass for the
    // result of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceFormController form(container);
        // A typed price is enough for a subtotal, without a product: the first line counts as one
        // piece, so the lines come to 300.
        runTask(form.lines().setPriceText(0, QStringLiteral("300")));
        form.setDiscountText(c.discount);
        form.setAmountPaidText(c.paid);
        EXPECT_EQ(form.discount(), c.discountValue);
        EXPECT_EQ(form.amountPaid(), c.paidValue);
        EXPECT_EQ(form.discountError(), c.discountError);
        EXPECT_EQ(form.amountPaidError(), c.paidError);
        // One marked field is enough to set the flag; the case with two marks and the cases with
        // one must agree.
        EXPECT_EQ(form.hasFieldErrors(), !c.discountError.isEmpty() || !c.paidError.isEmpty());
        EXPECT_EQ(form.subtotal(), Money::fromWhole(300));
        // Total is subtotal less discount, balance is total less payment, and neither drops below
        // zero. With 100.25 off and 50.5 paid, 300 becomes 199.75 and then 149.25; with 1,000 off,
        // both are 0.
        EXPECT_EQ(form.total(), c.total);
        EXPECT_EQ(form.balance(), c.balance);
        // The request handed to the save carries the amounts that were read, so a refused text
        // reaches it as the last good value, here zero.
        EXPECT_EQ(form.request().discount, c.discountValue);
        EXPECT_EQ(form.request().amountPaid, c.paidValue);
    }
    // A refused text keeps the amount read before it; a good one clears the mark.
    InvoiceFormController form(container);
    form.setDiscountText(QStringLiteral("40"));
    // The second character is the letter O, not a zero.
    form.setDiscountText(QStringLiteral("4O"));
    EXPECT_EQ(form.discount(), Money::fromWhole(40));
    EXPECT_EQ(form.discountError(), notANumber);
    form.setDiscountText(QStringLiteral("45"));
    EXPECT_EQ(form.discount(), Money::fromWhole(45));
    EXPECT_TRUE(form.discountError().isEmpty());

    EXPECT_EQ(form.paymentMethod(), QStringLiteral("Cash"));
    form.setPaymentMethod(QStringLiteral("Bank"));
    EXPECT_EQ(form.request().paymentMethod, QStringLiteral("Bank"));
}

// A marked field, of the totals or of a line, refuses the save before
// anything is written; the form keeps what was typed.
TEST_F(InvoiceFormTest, AMarkedFieldRefusesTheSave) {
    storeCustomer("c1", "Acme Ltd");
    test::storeLineProduct(*db, {.id = "p1", .name = "Apple", .stock = 10, .basePrice = 100});
    auto form = open();
    form->selectCustomer(0);
    runTask(form->lines().pickProduct(0, 0));

    // Turns a save into a text that can be compared: the message of the refusal, or a marker when
    // the save went through.
    auto refusalOfSave = [&]() -> QString {
        try {
            runTask(form->save());
        } catch (const Exception& e) {
            return e.message();
        }
        return QStringLiteral("(saved)");
    };
    form->setDiscountText(QStringLiteral("1e15"));
    EXPECT_EQ(refusalOfSave(), QStringLiteral("Correct the fields marked in red before saving"));
    // Clearing the discount before marking the payment leaves one marked field at a time, so each
    // refusal is owed to the field just set.
    form->setDiscountText(QStringLiteral("0"));
    form->setAmountPaidText(QStringLiteral("1,000,000,000,000"));
    EXPECT_EQ(refusalOfSave(), QStringLiteral("Correct the fields marked in red before saving"));
    form->setAmountPaidText(QStringLiteral("100"));
    // The mark now sits on a line instead of the totals, and it has to block the save just the
    // same.
    runTask(form->lines().setQuantityText(0, QStringLiteral("two")));
    EXPECT_EQ(refusalOfSave(), QStringLiteral("Correct the fields marked in red before saving"));
    // A refusal must leave nothing behind: the busy flag is off, no invoice is stored and the
    // stock is still 10.
    EXPECT_FALSE(form->saving());
    EXPECT_TRUE(invoices().empty());
    EXPECT_EQ(stockOf("p1"), 10);

    runTask(form->lines().setQuantityText(0, QStringLiteral("2")));
    // A different text does not prove a save, so the stored invoice is counted next.
    EXPECT_NE(refusalOfSave(), QStringLiteral("Correct the fields marked in red before saving"));
    ASSERT_EQ(invoices().size(), 1u);
    // Two apples at 100 with no discount. The 100 paid lowers the balance, not the grand total.
    EXPECT_EQ(invoices()[0].grandTotal, Money::fromWhole(200));
}

TEST_F(InvoiceFormTest, SavingStoresTheInvoiceAndHandsItOver) {
    storeCustomer("c1", "Acme Ltd");
    test::storeLineProduct(*db, {.id = "p1", .name = "Apple", .stock = 10, .basePrice = 100});
    auto form = open();
    QStringList handedOver;
    // The handler captures a local list by reference; the context object ties the connection to
    // its own lifetime.
    QObject::connect(form.get(), &InvoiceFormController::invoiceSaved, &context,
                     [&](const sales::SavedInvoice& invoice) { handedOver << invoice.invoiceNumber; });
    // Has to watch from before the first, refused save, since both attempts are counted below.
    QSignalSpy saving(form.get(), &InvoiceFormController::savingChanged);

    // Refusals keep the form and clear the busy flag.
    EXPECT_THROW(runTask(form->save()), Exception);
    EXPECT_FALSE(form->saving());
    form->selectCustomer(0);
    runTask(form->lines().pickProduct(0, 0));
    runTask(form->lines().setQuantityText(0, QStringLiteral("4")));
    form->lines().addLine();  // an empty line is dropped by the save
    form->setDiscountText(QStringLiteral("50"));
    form->setAmountPaidText(QStringLiteral("100"));
    form->setPaymentMethod(QStringLiteral("Mobile Money"));
    // Half an hour after the form was opened, so the invoice number checked below shows that it
    // takes the time of the save and not that of the opening.
    clock->setNow(QDateTime(QDate(2026, 3, 10), QTime(11, 0)));

    const sales::SavedInvoice invoice = runTask(form->save());
    EXPECT_FALSE(form->saving());
    EXPECT_EQ(saving.count(), 4);  // on and off for the refusal, then for the save
    EXPECT_EQ(handedOver, QStringList{invoice.invoiceNumber});
    EXPECT_EQ(invoice.invoiceNumber,
              QStringLiteral("INV-%1").arg(QDateTime(QDate(2026, 3, 10), QTime(11, 0)).toMSecsSinceEpoch()));
    // Four apples at 100 make 400, less the discount of 50.
    EXPECT_EQ(invoice.grandTotal, Money::fromWhole(350));
    EXPECT_EQ(invoice.paid, Money::fromWhole(100));
    // 100 paid of 350 leaves a balance, so the invoice is not yet "paid".
    EXPECT_EQ(invoice.status, QStringLiteral("sent"));
    ASSERT_EQ(invoices().size(), 1u);
    EXPECT_EQ(invoices()[0].paymentMethod, std::optional<QString>("Mobile Money"));
    // Only the day is stored, without the time the form holds; it is the 30-day term counted from
    // 10 March.
    EXPECT_EQ(invoices()[0].dueDate, std::optional<QString>("2026-04-09"));
    // 10 in stock less the 4 sold.
    EXPECT_EQ(stockOf("p1"), 6);
    // The form still holds what it showed.
    EXPECT_EQ(form->lines().line(0).quantity, 4);
}

TEST_F(InvoiceFormTest, AStockRefusalKeepsTheFormAndWritesNothing) {
    storeCustomer("c1", "Acme Ltd");
    test::storeLineProduct(*db, {.id = "p1", .name = "Apple", .stock = 6, .basePrice = 100});
    auto form = open();
    form->selectCustomer(0);
    runTask(form->lines().pickProduct(0, 0));
    // Two lines hold the same product, 3 and 4 pieces. Each fits the stock of 6 alone, but
    // together they ask for 7, so the check has to add up lines of one product.
    runTask(form->lines().setQuantityText(0, QStringLiteral("3")));
    form->lines().addLine();
    runTask(form->lines().pickProduct(1, 0));
    runTask(form->lines().setQuantityText(1, QStringLiteral("4")));
    try {
        runTask(form->save());
        // Without this the test would pass when the save throws nothing.
        ADD_FAILURE() << "saved beyond the stock";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Apple has only 6 in stock. You cannot invoice 7."));
    }
    EXPECT_FALSE(form->saving());
    EXPECT_TRUE(invoices().empty());
    // Both lines are kept, so the user can lower a quantity and try again.
    EXPECT_EQ(form->lines().count(), 2);
}

// Sees where the application stands when the print dialog opens, and fails
// like a missing printer when told to.
class WatchedPrintTarget : public test::RecordingPrintTarget {
public:
    // Runs first, before a failure or a recording, so a test sees the state at the moment the
    // dialog would open.
    std::function<void()> onDialog;
    bool fails = false;

    // A failing print throws before the base class is reached, so it leaves no entry in
    // dialogJobs.
    bool printWithDialog(const DialogPrintJob& job) override {
        if (onDialog) onDialog();
        if (fails) throw PrintError(QStringLiteral("No printer is installed."));
        return RecordingPrintTarget::printWithDialog(job);
    }
};

// Adds the real screen to the form fixture. The screen is given a pointer to the fixture's
// printer, so each test holds its screen in a local variable that ends before the fixture does.
class InvoiceScreenTest : public InvoiceFormTest {
protected:
    std::unique_ptr<CreateInvoiceScreen> show(int width) {
        auto screen = std::make_unique<CreateInvoiceScreen>(container, &printer);
        screen->resize(width, 900);
        screen->show();
        // An EXPECT, because the ASSERT macros return without a value and cannot stand in a
        // function that returns one. A timeout is reported, yet the screen is still handed back.
        EXPECT_TRUE(waitUntil([&] { return screen->loaded(); }));
        return screen;
    }
    // A form for Acme Ltd with one Apple at 1,500, nothing paid.
    std::unique_ptr<CreateInvoiceScreen> filledForm() {
        // Customer and product are stored before the screen opens, since the fields offer what it
        // loaded; index 0 is then the only entry of each.
        storeCustomer("c1", "Acme Ltd");
        test::storeLineProduct(*db, {.id = "p1", .name = "Apple", .stock = 10, .basePrice = 1500});
        auto screen = show(1000);
        screen->customerField()->choose(0);
        // Picking a product fills the price through a task, so the helper waits for it. A test
        // that saved or typed earlier could race with the price.
        screen->linesTable()->row(0)->productField()->choose(0);
        EXPECT_TRUE(
            waitUntil([&] { return screen->controller().lines().line(0).priceText == QStringLiteral("1500"); }));
        return screen;
    }

    WatchedPrintTarget printer;
};

TEST_F(InvoiceScreenTest, TheScreenEditsAndSavesThroughItsControls) {
    storeCustomer("c1", "Acme Ltd");
    test::storeLineProduct(*db, {.id = "p1", .name = "Apple", .stock = 10, .basePrice = 1500});
    // Set before the screen is built, so its labels show KES from the start.
    container.read(appCurrencyProvider).set(AppCurrency::of(QStringLiteral("KES")));
    auto screen = show(1200);

    // The buttons write the month first: 10 March, and 9 April for the due date. The printed
    // invoice writes the day first.
    EXPECT_EQ(screen->issueDateButton()->text(), QStringLiteral("03/10/2026"));
    EXPECT_EQ(screen->dueDateButton()->text(), QStringLiteral("04/09/2026"));
    // Icon buttons and bare fields have no text a screen reader could fall back on, so each
    // control must carry a name; the object name tells which one failed.
    for (QWidget* control : std::initializer_list<QWidget*>{
             screen->issueDateButton(), screen->dueDateButton(), screen->customerField()->lineEdit(),
             screen->createCustomerButton(), screen->discountField(), screen->amountPaidField(),
             screen->paymentMethodBox(), screen->saveButton(), screen->linesTable()->addButton(),
             screen->linesTable()->recalculateButton(), screen->linesTable()->row(0)->quantityField(),
             screen->linesTable()->row(0)->priceField(), screen->linesTable()->row(0)->modeBadge()}) {
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
    // The only line cannot be removed, so it has no button for it; the button appears on the first
    // row once a second line exists.
    EXPECT_EQ(screen->linesTable()->row(0)->removeButton(), nullptr);

    screen->customerField()->choose(0);
    EXPECT_EQ(screen->controller().customerId(), std::optional<QString>("c1"));
    screen->linesTable()->row(0)->productField()->choose(0);
    ASSERT_TRUE(waitUntil([&] { return screen->controller().lines().line(0).priceText == QStringLiteral("1500"); }));
    EXPECT_EQ(screen->linesTable()->row(0)->priceField()->text(), QStringLiteral("1500"));
    EXPECT_EQ(screen->subtotalLabel()->text(), QStringLiteral("KES 1,500"));
    screen->linesTable()->addButton()->click();
    ASSERT_EQ(screen->linesTable()->rowCount(), 2);
    EXPECT_NE(screen->linesTable()->row(0)->removeButton(), nullptr);
    screen->amountPaidField()->setText(QStringLiteral("2,000"));
    // QLineEdit sends textEdited for typing but not for setText, so the signal is sent by hand to
    // reach the code that listens for edits.
    emit screen->amountPaidField()->textEdited(QStringLiteral("2,000"));
    // 2,000 paid against 1,500 gives a balance of 0, not minus 500.
    EXPECT_EQ(screen->balanceLabel()->text(), QStringLiteral("KES 0"));
    QCoreApplication::processEvents();
    test::saveScreenshot(*screen, QStringLiteral("create_invoice_wide"));
    screen->resize(400, 900);
    // Lets the resize and the new layout take effect before the picture is taken.
    QCoreApplication::processEvents();
    test::saveScreenshot(*screen, QStringLiteral("create_invoice_narrow"));

    runTask(screen->save());
    ASSERT_EQ(invoices().size(), 1u);
    // The payment covers the total, unlike the part payment in the controller test, which leaves
    // the invoice "sent".
    EXPECT_EQ(invoices()[0].status, QStringLiteral("paid"));
    const QString created = QStringLiteral("Invoice %1 created").arg(invoices()[0].invoiceNumber);
    // Searches all messages, because the save may report more than this one.
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const auto& m) {
        return m.first == MessageKind::success && m.second == created;
    }));
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/invoices/list"));
}

// In Arabic the page runs right to left, its captions on the right of their
// figures: each caption's colon stands at its left end, beside its figure,
// as an Arabic caption's does, and a screen reader reads the caption as it
// is written. Left to right each ends in its colon, as before.
TEST_F(InvoiceScreenTest, EachCaptionsColonStandsBesideItsFigureInBothDirections) {
    installAccessibility();  // as the window does
    container.read(appCurrencyProvider).set(AppCurrency::of(QStringLiteral("KES")));
    // The full set of captions ending in a colon; a new one on the screen has to be added here or
    // the comparison of the sets fails.
    const QStringList expected{"To:", "Subtotal:", "Discount (KES):", "Total:", "Amount Paid (KES):",
                               "Payment Method:", "Balance:"};
    const auto check = [&](CreateInvoiceScreen& screen, bool rightToLeft) {
        QStringList captions;
        for (QLabel* label : screen.findChildren<QLabel*>()) {
            // Strips the invisible direction marks around the text, which would otherwise hide the
            // final colon from the test and upset the comparisons.
            const QString written = withoutIsolates(label->text());
            if (!written.endsWith(QLatin1Char(':'))) continue;
            SCOPED_TRACE(written.toStdString());
            captions << written;
            const QString drawn = test::drawnLeftToRight(*label);
            // Drawn from left to right, "Total:" must appear as ":Total" on a right-to-left page:
            // the colon is moved to the front and cut from the end.
            EXPECT_EQ(drawn, rightToLeft ? QLatin1Char(':') + written.chopped(1) : written);
            EXPECT_EQ(test::accessibleView(label).name, written);
        }
        // Compared as sets, so the order in which findChildren meets the labels does not matter.
        EXPECT_EQ(QSet<QString>(captions.begin(), captions.end()), QSet<QString>(expected.begin(), expected.end()));
        // The figure stands on the colon's side of its caption.
        for (QLabel* label : screen.findChildren<QLabel*>()) {
            if (withoutIsolates(label->text()) != QStringLiteral("Subtotal:")) continue;
            // Both centres are mapped to the screen's coordinates, since the labels may sit in
            // different parent widgets.
            const int caption = label->mapTo(&screen, label->rect().center()).x();
            const int figure = screen.subtotalLabel()->mapTo(&screen, screen.subtotalLabel()->rect().center()).x();
            EXPECT_EQ(figure < caption, rightToLeft);
        }
    };
    {
        // The inner block ends this screen before the direction changes, so no left-to-right
        // widget is alive when it does.
        auto screen = show(1280);
        check(*screen, false);
    }
    // Holds to the end of the test. The second screen is declared after it and so is destroyed
    // first, while the direction is still right to left.
    const test::RightToLeftScope rightToLeft;
    storeCustomer("c1", "Acme Ltd");
    test::storeLineProduct(*db, {.id = "p1", .name = "Apple", .stock = 10, .basePrice = 1500});
    auto screen = show(1280);
    screen->customerField()->choose(0);
    screen->linesTable()->row(0)->productField()->choose(0);
    ASSERT_TRUE(waitUntil([&] { return screen->controller().lines().line(0).priceText == QStringLiteral("1500"); }));
    check(*screen, true);
    QCoreApplication::processEvents();
    test::saveScreenshot(*screen, QStringLiteral("create_invoice_arabic_1280"));
    screen->resize(480, 900);
    QCoreApplication::processEvents();
    test::saveScreenshot(*screen, QStringLiteral("create_invoice_arabic_480"));
}

// Enter in a field of the form saves nothing and prints nothing; the save
// button or Ctrl+S does.
TEST_F(InvoiceScreenTest, EnterInAFieldSavesNothingAndCtrlSSaves) {
    auto screen = filledForm();
    // The screen is filled in and could be saved, so an Enter that triggered the save would really
    // store an invoice and show up in the checks.
    const std::pair<const char*, QWidget*> fields[] = {
        {"discount", screen->discountField()},
        {"amount paid", screen->amountPaidField()},
        {"payment method", screen->paymentMethodBox()},
        {"line quantity", screen->linesTable()->row(0)->quantityField()},
        {"line price", screen->linesTable()->row(0)->priceField()},
    };
    for (const auto& [name, field] : fields) {
        SCOPED_TRACE(name);
        pressEnterIn(field);
        EXPECT_FALSE(screen->controller().saving());
        EXPECT_TRUE(invoices().empty());
        EXPECT_TRUE(printer.dialogJobs.empty());
    }
    // The same form saves by the shortcut, which proves that nothing else had held the save back.
    // The save runs on after the key press, and printing follows storing, hence the two waits.
    pressSaveKeysIn(screen->amountPaidField());
    ASSERT_TRUE(waitUntil([&] { return invoices().size() == 1u; }));
    ASSERT_TRUE(waitUntil([&] { return printer.dialogJobs.size() == 1u; }));
}

TEST_F(InvoiceScreenTest, AFailedSaveShowsItsMessageAndKeepsTheForm) {
    auto screen = show(800);
    // Nothing is chosen on this form. The controller's save throws its refusal, but the screen's
    // save catches it and shows it in the message bar, so runTask returns normally.
    runTask(screen->save());
    MessageBar* bar = MessageBar::find(screen.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Select a customer"));
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    EXPECT_TRUE(invoices().empty());
}

// A refused text shows its message under its field; the save is refused and
// the focus goes to the first marked field, the lines' before the totals'.
TEST_F(InvoiceScreenTest, ARefusedAmountMarksItsFieldAndBlocksTheSave) {
    auto screen = filledForm();
    // Sets the text and then sends the signal a real keystroke would, as setText alone does not
    // count as an edit.
    auto type = [](QLineEdit* field, const QString& text) {
        field->setText(text);
        emit field->textEdited(text);
    };
    type(screen->discountField(), QStringLiteral("1e15"));
    type(screen->amountPaidField(), QStringLiteral("1,000,000,000,000"));
    SalesLineRow* line = screen->linesTable()->row(0);
    type(line->quantityField(), QStringLiteral("0"));
    // The line checks its quantity in a task, so its mark arrives later, while the marks of the
    // two totals fields can be read straight away.
    ASSERT_TRUE(waitUntil([&] { return line->quantityError()->hasMessage(); }));
    EXPECT_EQ(screen->discountError()->text(), amountNotANumberMessage());
    EXPECT_EQ(screen->amountPaidError()->text(), amountTooLargeMessage());
    EXPECT_EQ(line->quantityError()->text(), QStringLiteral("The quantity must be at least 1"));
    // The message is also the field's accessible description, so a screen reader gets it along
    // with the field.
    EXPECT_EQ(screen->discountField()->accessibleDescription(), amountNotANumberMessage());
    QCoreApplication::processEvents();
    test::saveScreenshot(*screen, QStringLiteral("create_invoice_marked_fields"));

    runTask(screen->save());
    EXPECT_TRUE(invoices().empty());
    // Three fields are marked, and the focus goes to the one in the lines although the discount
    // and the payment were typed first.
    EXPECT_EQ(screen->focusWidget(), line->quantityField());
    MessageBar* bar = MessageBar::find(screen.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Correct the fields marked in red before saving"));
    EXPECT_TRUE(screen->saveButton()->isEnabled());

    // With the line corrected, the next refused save must move the focus on to the discount, the
    // first of the two marks left.
    type(line->quantityField(), QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] { return !line->quantityError()->hasMessage(); }));
    runTask(screen->save());
    EXPECT_EQ(screen->focusWidget(), screen->discountField());
    type(screen->discountField(), QStringLiteral("0"));
    // Exactly the total of one apple, so the last save goes through and the invoice counts as
    // paid.
    type(screen->amountPaidField(), QStringLiteral("1,500"));
    EXPECT_FALSE(screen->discountError()->hasMessage());
    EXPECT_FALSE(screen->amountPaidError()->hasMessage());
    runTask(screen->save());
    ASSERT_EQ(invoices().size(), 1u);
    EXPECT_EQ(invoices()[0].status, QStringLiteral("paid"));
}

TEST_F(InvoiceScreenTest, TheSavedInvoiceIsPrintedBeforeTheFormMovesToTheList) {
    auto screen = filledForm();
    AppRouter& router = container.read(appRouterProvider);
    std::vector<QString> locationsAtPrint;
    // Notes where the router stands each time the dialog opens; the number of entries also shows
    // that it opened once.
    printer.onDialog = [&] { locationsAtPrint.push_back(router.location()); };

    runTask(screen->save());

    ASSERT_EQ(invoices().size(), 1u);
    const QString number = invoices()[0].invoiceNumber;
    ASSERT_EQ(printer.dialogJobs.size(), 1u);
    const auto& job = printer.dialogJobs[0];
    EXPECT_EQ(job.jobName, QStringLiteral("Invoice ") + number);
    // A4 in millimetres, rounded to whole numbers before comparing.
    EXPECT_EQ(job.proposedPageSizeMm.toSize(), QSize(210, 297));
    test::PdfPages pdf(job.pdf);
    ASSERT_TRUE(pdf.loaded());
    // The page text comes back without its spaces, which is why the expected words below are run
    // together.
    const QString text = pdf.squeezedText(0);
    for (const QString& expected : {QStringLiteral("INVOICE"), number, QStringLiteral("BillTo:"),
                                    QStringLiteral("AcmeLtd"), QStringLiteral("Apple"), QStringLiteral("1,500"),
                                    QStringLiteral("BalanceDue"), QStringLiteral("Date:10/03/2026")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " in " << text.toStdString();
    // Nothing was paid on this form, so the invoice leaves out the row for the amount paid.
    EXPECT_FALSE(text.contains(QStringLiteral("AmountPaid")));

    // The dialog opened on the form; the list came after it closed.
    ASSERT_EQ(locationsAtPrint.size(), 1u);
    EXPECT_NE(locationsAtPrint[0], QStringLiteral("/invoices/list"));
    EXPECT_EQ(router.location(), QStringLiteral("/invoices/list"));
}

TEST_F(InvoiceScreenTest, AFailedPrintIsShownAndTheInvoiceStaysSaved) {
    auto screen = filledForm();
    // The screen holds a pointer to this printer, so the switch works even though the screen is
    // already open.
    printer.fails = true;

    // The print error must not escape from the save; it is turned into a message instead.
    runTask(screen->save());

    ASSERT_EQ(invoices().size(), 1u);
    // One apple of 10 is gone: a failed print does not undo the stored sale.
    EXPECT_EQ(stockOf("p1"), 9);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().first, MessageKind::error);
    EXPECT_TRUE(messages.back().second.contains(QStringLiteral("No printer is installed.")))
        << messages.back().second.toStdString();
    // The message has to say both things, why the print failed and that the invoice is saved, or
    // the user might enter it again.
    EXPECT_TRUE(messages.back().second.contains(QStringLiteral("saved"))) << messages.back().second.toStdString();
    // Nothing waits on the form: it moves on, so the invoice cannot be stored twice.
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/invoices/list"));
    EXPECT_FALSE(screen->controller().saving());
}

}  // namespace
}  // namespace vx
