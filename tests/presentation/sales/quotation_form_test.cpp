// The quotation form: its controller without clicking, then the screen
// offscreen, over a real database file and the real quotation save.
#include "presentation/sales/create_quotation_screen.h"
#include "presentation/sales/quotation_form_controller.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/providers/app_currency.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/quotation_items_table.h"
#include "data/local/tables/quotations_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/message_bar.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/kit/widgets/suggestion_field.h"
#include "presentation/sales/quotations_controller.h"
#include "presentation/sales/quotations_screen.h"
#include "presentation/sales/sales_lines_table.h"

#include "accessibility_support.h"
#include "app_test.h"
#include "manual_clock.h"
#include "sales_form_support.h"
#include "sales_lines_support.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// The form's starting issue date equals this instant, time of day included, so the fixture's clock
// has to stand here when a form is built.
const QDateTime kQuoteFormNow(QDate(2026, 3, 10), QTime(10, 30));

// The helpers read the tables directly, so the tests compare what was stored with what the form
// reports. The screen tests further down build on this class too.
class QuotationFormTest : public test::SalesFormTest {
protected:
    // Tests read the customers and products straight after this call without waiting, so the form
    // it returns must already have loaded them.
    std::unique_ptr<QuotationFormController> open() { return openForm<QuotationFormController>(); }
    // Each call runs a new select and returns a snapshot, so it has to be called again after a
    // save. The select names no order.
    std::vector<db::Quotation> quotations() { return runTask(db->select(db->quotations())); }
    std::vector<db::QuotationItem> items() { return runTask(db->select(db->quotationItems())); }
    std::vector<db::SyncQueueData> queueRows() { return runTask(db->select(db->syncQueue())); }
    // Matches the kind and the whole text, anywhere among the messages collected so far; other
    // messages do not matter.
    bool shown(MessageKind kind, const QString& text) const {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const auto& m) { return m.first == kind && m.second == text; });
    }
};

// The form is built directly instead of through open(), since the dates need only the clock and no
// stored rows.
TEST_F(QuotationFormTest, TheDatesAndTheirPickerRanges) {
    QuotationFormController form(container);
    EXPECT_EQ(form.issueDate(), kQuoteFormNow);
    EXPECT_FALSE(form.validUntil());
    EXPECT_EQ(form.firstIssueDay(), QDate(2020, 1, 1));
    // The upper limit is one year after today, 2026-03-10 to 2027-03-10, while the lower limit of
    // the issue date is a fixed day.
    EXPECT_EQ(form.lastIssueDay(), QDate(2027, 3, 10));
    EXPECT_EQ(form.firstValidDay(), QDate(2026, 3, 10));
    EXPECT_EQ(form.lastValidDay(), QDate(2027, 3, 10));
    EXPECT_EQ(form.initialValidDay(), QDate(2026, 4, 9));  // 30 days on while none is set
    EXPECT_FALSE(form.request().validUntil);

    // The two dates are not compared: a valid-until day before the issue day stands.
    form.pickIssueDay(QDate(2026, 5, 1));
    form.pickValidUntilDay(QDate(2026, 4, 2));
    // A picked day is kept as its midnight, so the 10:30 of the starting date is gone once a day
    // is picked.
    EXPECT_EQ(form.issueDate(), QDateTime(QDate(2026, 5, 1), QTime(0, 0)));
    EXPECT_EQ(form.validUntil(), std::optional<QDateTime>(QDateTime(QDate(2026, 4, 2), QTime(0, 0))));
    // Once a valid-until day is set, the picker opens on that day and no longer on today plus 30
    // days.
    EXPECT_EQ(form.initialValidDay(), QDate(2026, 4, 2));
    EXPECT_EQ(form.request().issueDate, QDate(2026, 5, 1));
    EXPECT_EQ(form.request().validUntil, std::optional<QDate>(QDate(2026, 4, 2)));
    // The ranges follow the clock, not the picked days.
    clock->setNow(QDateTime(QDate(2026, 6, 1), QTime(8, 0)));
    // The picked 2 April now lies before the first day that can be picked. The range moves with
    // the clock all the same.
    EXPECT_EQ(form.firstValidDay(), QDate(2026, 6, 1));
    EXPECT_EQ(form.lastIssueDay(), QDate(2027, 6, 1));
}

// Zed is stored before Acme, so finding Acme first shows that the list is sorted by name and does
// not follow the order of storing. The customer stored with the extra true must not appear, which
// leaves two.
TEST_F(QuotationFormTest, TheCustomerIsChosenFromTheBusinesssLiveCustomers) {
    storeCustomer("c2", "Zed Stores");
    storeCustomer("c1", "Acme Ltd");
    storeCustomer("c3", "Gone", true);
    auto form = open();
    ASSERT_EQ(form->customers().size(), 2u);
    EXPECT_EQ(form->customers()[0].name, QStringLiteral("Acme Ltd"));
    // The result holds positions in customers(), not ids: "STORE" is found inside "Zed Stores",
    // whatever its case, and that customer is at position 1.
    EXPECT_EQ(form->matchingCustomers(QStringLiteral("STORE"), 10), std::vector<int>{1});

    // The spy is attached after loading, so it counts only the signals of the steps below.
    QSignalSpy changed(form.get(), &QuotationFormController::formChanged);
    form->selectCustomer(0);
    // Text equal to the chosen name keeps the choice and sends no signal. A field that echoes the
    // name after a selection therefore does not undo it.
    form->setCustomerText(QStringLiteral("Acme Ltd"));
    EXPECT_EQ(form->customerId(), std::optional<QString>("c1"));
    form->setCustomerText(QStringLiteral("Acme Ltdx"));  // one character more
    EXPECT_FALSE(form->customerId());
    form->setCustomerText(QStringLiteral("Acme Ltd"));  // typing the name back does not select
    EXPECT_FALSE(form->customerId());
    EXPECT_EQ(changed.count(), 2);  // the choice and the clearing
}

// The customer and the product are stored before the session is cleared, so the empty lists come
// from the missing session and not from empty tables. The session must be gone before open(),
// which does the loading.
TEST_F(QuotationFormTest, NothingIsOfferedWithoutASession) {
    storeCustomer("c1", "Acme Ltd");
    test::storeLineProduct(*db, {.id = "p1", .name = "Apple", .basePrice = 100});
    runTask(container.read(sessionNotifierProvider).clear());
    auto form = open();
    EXPECT_TRUE(form->customers().empty());
    EXPECT_TRUE(form->lines().products().empty());
    EXPECT_TRUE(form->matchingCustomers(QString(), 10).empty());
}

// The discount reads an amount as typed; anything else marks the field, keeps
// the discount read before it and refuses the save.
TEST_F(QuotationFormTest, TheDiscountIsReadAsTypedAndTheTotalsFollow) {
    // The cases run in order on one form, so a refused text is expected to leave the value of an
    // earlier case. Reordering them changes the expected values.
    struct Case {
        const char* name;
        QString discount;
        Money value;  // the discount after the text (the one before stays on a refusal)
        QString error;
        // The subtotal less the discount, held at zero: 300 - 50.5 gives 249.5, while 300 - 1000
        // gives 0.
        Money total;
    };
    // The lines come to 300: a priced product and a typed price without a product.
    const std::vector<Case> cases = {
        {"nothing off", "0", Money(), "", Money::fromWhole(300)},
        {"a grouped amount", "1,000", Money::fromWhole(1000), "", Money()},
        {"a discount", "50.5", Money::fromText(u"50.5"), "", Money::fromText(u"249.5")},
        {"text that is no amount", "UGX 50", Money::fromText(u"50.5"), amountNotANumberMessage(),
         Money::fromText(u"249.5")},
        {"an exponent", "1e15", Money::fromText(u"50.5"), amountNotANumberMessage(), Money::fromText(u"249.5")},
        {"larger than the subtotal", "500", Money::fromWhole(500), "", Money()},
        {"a negative discount", "-20", Money::fromWhole(500), QStringLiteral("The amount cannot be negative"),
         Money()},
        {"blank", "", Money(), "", Money::fromWhole(300)},
    };
    test::storeLineProduct(*db, {.id = "p1", .name = "Apple", .stock = 3, .basePrice = 100});
    auto form = open();
    runTask(form->lines().pickProduct(0, 0));
    runTask(form->lines().setQuantityText(0, QStringLiteral("2")));
    form->lines().addLine();
    runTask(form->lines().setPriceText(1, QStringLiteral("100")));
    // The product line gives 2 x 100 = 200. The added line has only a price typed, so its 100
    // counts once, which makes 300.
    EXPECT_EQ(form->subtotal(), Money::fromWhole(300));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->setDiscountText(c.discount);
        // The text stays as typed even when it is refused: after "UGX 50" the field still shows
        // that text while the discount remains 50.5.
        EXPECT_EQ(form->discountText(), c.discount);
        EXPECT_EQ(form->discount(), c.value);
        EXPECT_EQ(form->discountError(), c.error);
        EXPECT_EQ(form->hasFieldErrors(), !c.error.isEmpty());
        EXPECT_EQ(form->total(), c.total);
    }

    storeCustomer("c1", "Acme Ltd");
    // The customer was stored after the form had loaded, so it is loaded again before the
    // selection. With a customer chosen, the refusal below can only be about the marked discount
    // and not about a missing customer.
    runTask(form->load());
    form->selectCustomer(0);
    form->setDiscountText(QStringLiteral("1e15"));
    try {
        runTask(form->save());
        // Reached only when the save did not throw. Without it, a save that wrongly succeeded
        // would skip the catch and its check.
        ADD_FAILURE() << "saved with a marked discount";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Correct the fields marked in red before saving"));
    }
    EXPECT_TRUE(runTask(db->select(db->quotations())).empty());
}

TEST_F(QuotationFormTest, SavingStoresTheQuotationAndHandsItOver) {
    storeCustomer("c1", "Acme Ltd");
    // Stock is information only: 5 are quoted where 3 are in stock.
    test::storeLineProduct(*db, {.id = "p1", .name = "Apple", .stock = 3, .basePrice = 100});
    auto form = open();
    QStringList handedOver;
    QObject::connect(form.get(), &QuotationFormController::quotationSaved, &context,
                     [&](const sales::SavedQuotation& q) { handedOver << q.quotationNumber; });
    // Attached before the first attempt, so that the count at the end covers both the refused save
    // and the one that goes through.
    QSignalSpy saving(form.get(), &QuotationFormController::savingChanged);

    // A refusal keeps the form and clears the busy flag.
    try {
        // The form has neither a customer nor a product here, and the missing customer is the one
        // reported first.
        runTask(form->save());
        ADD_FAILURE() << "saved without a customer";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Select a customer"));
    }
    EXPECT_FALSE(form->saving());
    form->selectCustomer(0);
    // The quantity is typed before the product is picked, to show that picking a product fills the
    // line without resetting the quantity to 1.
    runTask(form->lines().setQuantityText(0, QStringLiteral("5")));
    runTask(form->lines().pickProduct(0, 0));
    EXPECT_EQ(form->lines().line(0).quantity, 5);
    form->lines().addLine();  // a typed price without a product: not stored, but in the total
    runTask(form->lines().setPriceText(1, QStringLiteral("40")));
    form->setDiscountText(QStringLiteral("90"));
    form->pickValidUntilDay(QDate(2026, 4, 30));
    const QDateTime savedAt(QDate(2026, 3, 10), QTime(11, 0));
    // The clock moves on half an hour after the form was opened, so the quotation number shows
    // which moment it is built from: the time of the save, in milliseconds.
    clock->setNow(savedAt);

    const sales::SavedQuotation saved = runTask(form->save());
    EXPECT_FALSE(form->saving());
    EXPECT_EQ(saving.count(), 4);  // on and off for the refusal, then for the save
    // Comparing whole lists proves that the signal was sent exactly once, and for the same
    // quotation that save() returned.
    EXPECT_EQ(handedOver, QStringList{saved.quotationNumber});
    EXPECT_EQ(saved.quotationNumber, QStringLiteral("QUO-%1").arg(savedAt.toMSecsSinceEpoch()));
    ASSERT_EQ(quotations().size(), 1u);
    const db::Quotation stored = quotations()[0];
    EXPECT_EQ(stored.customerId, std::optional<QString>("c1"));
    EXPECT_EQ(stored.issueDate, QStringLiteral("2026-03-10"));
    EXPECT_EQ(stored.validUntil, std::optional<QString>("2026-04-30"));
    EXPECT_EQ(stored.status, QStringLiteral("draft"));
    // The form's running total counts the line without a product (450); the
    // stored total is the kept lines less the discount.
    EXPECT_EQ(form->total(), Money::fromWhole(450));
    // The form shows 5 x 100 + 40 - 90 = 450. The line without a product is dropped on saving, so
    // the stored total is 500 - 90 = 410.
    EXPECT_EQ(stored.totalAmount, Money::fromWhole(410));
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0].quantity, 5);
    // One row for the quotation and one for its single item; the dropped line queues nothing.
    EXPECT_EQ(queueRows().size(), 2u);
    // The form still holds what it showed.
    EXPECT_EQ(form->lines().count(), 2);
}

TEST_F(QuotationFormTest, AFailedWriteClearsTheBusyFlagAndStoresNothing) {
    storeCustomer("c1", "Acme Ltd");
    test::storeLineProduct(*db, {.id = "p1", .name = "Apple", .basePrice = 100});
    auto form = open();
    form->selectCustomer(0);
    runTask(form->lines().pickProduct(0, 0));
    // The trigger refuses only item rows, so nothing stops the quotation row itself. The empty
    // tables checked below therefore show that the save is kept or undone as a whole, queue rows
    // included.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("CREATE TRIGGER refuse_quote_items BEFORE INSERT ON quotation_items "
                                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    }));
    try {
        runTask(form->save());
        ADD_FAILURE() << "saved past a failing write";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("disk full"))) << e.message().toStdString();
    }
    EXPECT_FALSE(form->saving());
    EXPECT_TRUE(quotations().empty());
    EXPECT_TRUE(queueRows().empty());
    // The choice survives the failure, so the save can be tried again without filling in the form
    // anew.
    EXPECT_EQ(form->customerId(), std::optional<QString>("c1"));
}

class QuotationScreenTest : public QuotationFormTest {
protected:
    // The screen loads its data after it is shown, so this waits until loaded() holds; the tests
    // use the controls at once. The width is a parameter because the layout is also captured at
    // narrow sizes.
    std::unique_ptr<CreateQuotationScreen> show(int width) {
        auto screen = std::make_unique<CreateQuotationScreen>(container);
        screen->resize(width, 900);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return screen->loaded(); }));
        return screen;
    }
};

// In Arabic the quotation's captions, as the invoice's, draw their colon at
// their left end, beside their figures, and are read as written.
TEST_F(QuotationScreenTest, InArabicEachCaptionsColonStandsBesideItsFigure) {
    installAccessibility();  // as the window does
    // Declared before the screen, so it outlives it: locals are destroyed in reverse order, and
    // the screen never sees the direction change back.
    const test::RightToLeftScope rightToLeft;
    auto screen = show(1280);
    QStringList captions;
    // Goes through all the screen's labels and keeps those whose text ends in a colon, so a new
    // caption is tested without being named here.
    for (QLabel* label : screen->findChildren<QLabel*>()) {
        const QString written = withoutIsolates(label->text()).trimmed();
        if (!written.endsWith(QLatin1Char(':'))) continue;
        SCOPED_TRACE(written.toStdString());
        captions << written;
        // For "Total:" the expected drawing, read from left to right, is ":Total".
        EXPECT_EQ(test::drawnLeftToRight(*label), QLatin1Char(':') + written.chopped(1));
        EXPECT_EQ(test::accessibleView(label).name, written);
        // In the mirrored layout the figure stands to the left of its caption. Both positions are
        // mapped to the screen, since the two labels may have different parents.
        if (written == QStringLiteral("Total:"))
            EXPECT_LT(screen->totalLabel()->mapTo(screen.get(), QPoint()).x(), label->mapTo(screen.get(), QPoint()).x());
    }
    captions.sort();
    // Guards the loop above, which would pass without checking anything if no label matched. The
    // list is sorted first so that the order of the widgets does not matter.
    EXPECT_EQ(captions, (QStringList{"Discount:", "Subtotal:", "To:", "Total:", "Valid until:"}));
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    test::saveScreenshot(*screen, QStringLiteral("create_quotation_arabic_1280"));
    screen->resize(480, 900);
    QCoreApplication::processEvents();
    test::saveScreenshot(*screen, QStringLiteral("create_quotation_arabic_480"));
}

TEST_F(QuotationScreenTest, SavesThroughItsControlsAndTheListShowsTheQuotation) {
    storeCustomer("c1", "Acme Ltd");
    test::storeLineProduct(*db, {.id = "p1", .name = "Apple", .stock = 10, .basePrice = 1500});
    // Set before the screen is built, so its first figures already carry KES.
    container.read(appCurrencyProvider).set(AppCurrency::of(QStringLiteral("KES")));
    auto screen = show(1200);

    EXPECT_EQ(screen->issueDateButton()->text(), QStringLiteral("03/10/2026"));
    EXPECT_EQ(screen->validUntilButton()->text(), QStringLiteral("Set date"));
    EXPECT_NE(screen->userCard(), nullptr);
    // The explicit list type brings the different widget classes to one pointer type, which a
    // plain braced list could not deduce. On a failure the object name tells which control has no
    // accessible name.
    for (QWidget* control : std::initializer_list<QWidget*>{
             screen->issueDateButton(), screen->validUntilButton(), screen->customerField()->lineEdit(),
             screen->discountField(), screen->saveButton(), screen->linesTable()->addButton(),
             screen->linesTable()->recalculateButton(), screen->linesTable()->row(0)->quantityField(),
             screen->linesTable()->row(0)->priceField(), screen->linesTable()->row(0)->modeBadge()}) {
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
    EXPECT_EQ(screen->linesTable()->row(0)->priceField()->text(), QStringLiteral("0"));
    EXPECT_EQ(screen->totalLabel()->text(), QStringLiteral("KES 0"));

    screen->customerField()->choose(0);
    EXPECT_EQ(screen->controller().customerId(), std::optional<QString>("c1"));
    screen->linesTable()->row(0)->productField()->choose(0);
    // The price arrives some time after the product is chosen, so the test waits for it. It stops
    // here on failure, because the later amounts rest on this price.
    ASSERT_TRUE(waitUntil([&] { return screen->controller().lines().line(0).priceText == QStringLiteral("1500"); }));
    screen->linesTable()->row(0)->quantityField()->setText(QStringLiteral("2"));
    // In Qt, setText() does not send textEdited, which stands for typing by the user, so the test
    // sends it by hand. Without it the form would not take the value as typed.
    emit screen->linesTable()->row(0)->quantityField()->textEdited(QStringLiteral("2"));
    // 2 x 1,500 gives 3,000, shown with the currency and a grouping comma.
    ASSERT_TRUE(waitUntil([&] { return screen->subtotalLabel()->text() == QStringLiteral("KES 3,000"); }));
    screen->discountField()->setText(QStringLiteral("500"));
    emit screen->discountField()->textEdited(QStringLiteral("500"));
    // The discount is applied at once, so there is no wait here as there was for the product and
    // the quantity: 3,000 - 500 = 2,500.
    EXPECT_EQ(screen->totalLabel()->text(), QStringLiteral("KES 2,500"));
    // The day is set on the controller, without opening a picker; the button's text has to follow
    // the controller's change.
    screen->controller().pickValidUntilDay(QDate(2026, 4, 9));
    EXPECT_EQ(screen->validUntilButton()->text(), QStringLiteral("04/09/2026"));
    // This second line stays empty. It does not stop the save, and only one item is stored
    // afterwards.
    screen->linesTable()->addButton()->click();
    ASSERT_EQ(screen->linesTable()->rowCount(), 2);
    QCoreApplication::processEvents();
    test::saveScreenshot(*screen, QStringLiteral("create_quotation_wide"));
    screen->resize(400, 900);
    QCoreApplication::processEvents();
    test::saveScreenshot(*screen, QStringLiteral("create_quotation_narrow"));

    // Nothing to go back to: the save lands on the quotation list.
    runTask(screen->save());
    ASSERT_EQ(quotations().size(), 1u);
    const db::Quotation stored = quotations()[0];
    EXPECT_EQ(stored.totalAmount, Money::fromWhole(2500));
    EXPECT_EQ(stored.validUntil, std::optional<QString>("2026-04-09"));
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0].quotationId, stored.id);
    EXPECT_EQ(items()[0].unitPrice, Money::fromWhole(1500));
    const std::vector<db::SyncQueueData> queued = queueRows();
    ASSERT_EQ(queued.size(), 2u);
    // The quotation is queued before its item, which refers to it through quotationId.
    EXPECT_EQ(queued[0].recordId, stored.id);
    EXPECT_EQ(queued[1].recordId, items()[0].id);
    EXPECT_TRUE(shown(MessageKind::success, QStringLiteral("Quotation %1 created").arg(stored.quotationNumber)));
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/quotations/list"));

    // A separate list screen on the same container, so the quotation has to reach it from what was
    // saved and not from the form.
    QuotationsScreen list(container);
    ASSERT_TRUE(waitUntil([&] { return list.controller().quotations().size() == 1u; }));
    EXPECT_EQ(list.controller().quotations()[0].quotationNumber, stored.quotationNumber);
}

// The other way a save can leave the form: with a page beneath it the save returns there, where
// the test above, with none, lands on the quotation list.
TEST_F(QuotationScreenTest, ASaveOpenedOnTopOfAnotherPageGoesBackToIt) {
    storeCustomer("c1", "Acme Ltd");
    test::storeLineProduct(*db, {.id = "p1", .name = "Apple", .basePrice = 100});
    AppRouter& router = container.read(appRouterProvider);
    router.go(QStringLiteral("/financials"));
    // push() puts the form on top of /financials, whereas go() would replace that page and leave
    // nothing to return to.
    router.push(QStringLiteral("/quotations/new"));
    auto screen = show(800);
    screen->customerField()->choose(0);
    screen->linesTable()->row(0)->productField()->choose(0);
    runTask(screen->save());
    EXPECT_EQ(quotations().size(), 1u);
    EXPECT_EQ(router.location(), QStringLiteral("/financials"));
}

// Enter in a field of the form saves nothing; the save button or Ctrl+S does.
TEST_F(QuotationScreenTest, EnterInAFieldSavesNothingAndCtrlSSaves) {
    storeCustomer("c1", "Acme Ltd");
    test::storeLineProduct(*db, {.id = "p1", .name = "Apple", .basePrice = 100});
    auto screen = show(800);
    screen->customerField()->choose(0);
    screen->linesTable()->row(0)->productField()->choose(0);
    // With the price filled in, the form is complete and could be saved. Otherwise the checks
    // below might hold merely because the save was refused.
    ASSERT_TRUE(waitUntil([&] { return screen->controller().lines().line(0).priceText == QStringLiteral("100"); }));
    const std::pair<const char*, QWidget*> fields[] = {
        {"discount", screen->discountField()},
        {"line quantity", screen->linesTable()->row(0)->quantityField()},
        {"line price", screen->linesTable()->row(0)->priceField()},
    };
    for (const auto& [name, field] : fields) {
        SCOPED_TRACE(name);
        pressEnterIn(field);
        // The empty table alone would not be enough, since a save that has started but not
        // finished has stored nothing yet.
        EXPECT_FALSE(screen->controller().saving());
        EXPECT_TRUE(quotations().empty());
    }
    // The same discount field in which Enter did nothing, so the difference lies in the keys and
    // not in the field.
    pressSaveKeysIn(screen->discountField());
    // The key press gives no task to run to its end, so the test waits until the row appears.
    ASSERT_TRUE(waitUntil([&] { return quotations().size() == 1u; }));
}

TEST_F(QuotationScreenTest, ARefusedSaveShowsItsMessageAndKeepsTheForm) {
    storeCustomer("c1", "Acme Ltd");
    auto screen = show(800);
    screen->customerField()->choose(0);
    // The controller's save() throws on a refusal, but the screen's save() ends normally and puts
    // the message in its bar. An exception here would fail the test.
    runTask(screen->save());
    MessageBar* bar = MessageBar::find(screen.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Add at least one product"));
    // The button is usable again and has its usual text, so the save can be repeated once a
    // product is added.
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    EXPECT_EQ(screen->saveButton()->text(), QStringLiteral("Save Quotation"));
    EXPECT_EQ(screen->controller().customerId(), std::optional<QString>("c1"));
    EXPECT_TRUE(quotations().empty());
}

TEST_F(QuotationScreenTest, WithoutASessionThereIsNoUserCardAndNothingToChoose) {
    storeCustomer("c1", "Acme Ltd");
    // Cleared before the screen is built, as the screen reads the session while it sets itself up.
    // The stored customer shows that the empty list is not due to an empty table.
    runTask(container.read(sessionNotifierProvider).clear());
    auto screen = show(800);
    // Without a session the card is not created at all, so callers of userCard() have to expect a
    // null pointer.
    EXPECT_EQ(screen->userCard(), nullptr);
    EXPECT_TRUE(screen->controller().customers().empty());
    EXPECT_TRUE(screen->controller().lines().products().empty());
}

}  // namespace
}  // namespace vx
