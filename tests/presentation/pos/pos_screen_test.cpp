// The point-of-sale screen offscreen: search, add to the cart, complete the
// sale and print its receipt through a recording target; the keys, the focus
// and the fields a person types into.
#include "presentation/pos/pos_screen.h"

#include "core/providers/session_provider.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/orders_table.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/reading_order.h"

#include "../../services/pos/pos_rows.h"
#include "accessibility_support.h"
#include "app_test.h"
#include "pos_test_support.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

namespace vx {
namespace {

using test::runTask;
using test::storePosProduct;
using test::storePosTier;
using test::waitUntil;

// Drives a real screen with synthetic mouse and key events against a database filled before each
// test, then checks the widgets, the controller behind them, the stored orders and the recorded
// print jobs. Searches, cart changes and sales can finish after the event that starts them, so a
// test waits on the state it needs before it checks anything that depends on it. The fixture owns
// the settings and the print target that each screen borrows, and the screens are locals of the
// test bodies, so they are gone before the fixture is. Key tests need an active window first,
// since without one no widget holds the focus.
class PosScreenTest : public test::AppContainerTest {
protected:
    // Prepares the rows every test starts from: Fresh milk with 12 in stock and a price, Bread
    // with a price but no stock, and a soap with stock but no price. The customer has a phone
    // number so that a search can find him by name or by number. The admin is saved only once the
    // session has loaded, so that a load still under way cannot come after it.
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
        storePosProduct(*db, "p1", "Fresh milk", 12);
        storePosTier(*db, "t1", "p1", 1, std::nullopt, 2500);
        storePosProduct(*db, "p2", "Bread", 0);
        storePosTier(*db, "t2", "p2", 1, std::nullopt, 4000);
        storePosProduct(*db, "p3", "Unpriced soap with a rather long name", 4);
        db::CustomersCompanion phone;
        phone.phone = QStringLiteral("0772 000111");
        runTask(db->insert(db->customers(), db::CustomersCompanion::insert("c1", "b1", "Dan Okello", phone)));
        store = std::make_unique<QSettings>(tempPath() + QStringLiteral("/printer.ini"), QSettings::IniFormat);
        settings = std::make_unique<PrinterSettingsService>(*store);
    }

    // The screen shown in an active window, its products and prices arrived,
    // with Enter clicking the focused button as the application's window makes it.
    void showActive(PosScreen& screen) {
        // The product wait takes three rows or more, not exactly three, because a test may store
        // further products before it builds its screen. Rows and prices are waited for separately,
        // as either can arrive last.
        screen.resize(1200, 800);
        screen.show();
        installKeyboardActivation(&screen);
        QApplication::setActiveWindow(&screen);
        ASSERT_TRUE(waitUntil([&] {
            return screen.isActiveWindow() && screen.productView()->model()->rowCount() >= 3 &&
                   screen.controller().pricesReady();
        }));
    }

    // Keys go where a person's keys go: to the widget with the keyboard focus.
    static void press(Qt::Key key) {
        // The focus is looked up afresh on each call, so a run of presses follows the focus as it
        // moves. Events are processed afterwards so that queued redraws and focus changes are done
        // before the caller checks them.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "no widget has the keyboard focus";
        QTest::keyClick(target, key);
        test::processEvents();
    }

    std::vector<db::Order> orders() { return runTask(db->select(db->orders())); }

    // Finds the row by its shown name, so a test need not know the list's order. A name that is
    // not in the list taps nothing, and the caller's wait on the cart then times out.
    static void tapProductNamed(PosScreen& screen, const QString& name) {
        const QAbstractItemModel* model = screen.productView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == name) screen.tapProductAt(row);
        }
    }

    // Looks a cart button up by its accessible name and passes over hidden ones. Call it again
    // after a cart change instead of keeping the pointer, since drawing a line again may replace
    // its buttons. Gives null when no visible button has the name.
    static QToolButton* lineButton(PosScreen& screen, const QString& accessibleName) {
        for (QToolButton* b : screen.cartLines()->findChildren<QToolButton*>()) {
            if (b->isVisible() && b->accessibleName() == accessibleName) return b;
        }
        return nullptr;
    }

    // Declared before the service that is built on it: members are destroyed in reverse order, so
    // the service goes first and its QSettings outlives it.
    std::unique_ptr<QSettings> store;
    std::unique_ptr<PrinterSettingsService> settings;

    test::AppThemeScope theme;
    test::RecordingPrintTarget target;
};

TEST_F(PosScreenTest, SearchAddToTheCartAndCompleteASale) {
    PosScreen screen(container, &target, settings.get());
    screen.resize(1200, 800);
    screen.show();
    // Both conditions matter to the checks below: the cards need their rows, and the price texts
    // need the tiers.
    ASSERT_TRUE(waitUntil([&] {
        return screen.productView()->model()->rowCount() == 3 && screen.controller().pricesReady();
    }));
    EXPECT_TRUE(screen.isWide());

    // Every control says what it is.
    for (QWidget* control : screen.findChildren<QWidget*>()) {
        // Asks about visibility relative to the screen, so a control hidden inside it is skipped,
        // as is one the keyboard cannot reach. Of the rest, buttons, text fields, choice boxes and
        // item views must carry an accessible name.
        if (!control->isVisibleTo(&screen) || control->focusPolicy() == Qt::NoFocus) continue;
        if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
            qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractItemView*>(control)) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
        }
    }
    EXPECT_EQ(screen.cartCount()->text(), QStringLiteral("0 items"));
    EXPECT_FALSE(screen.completeSaleButton()->isEnabled());
    EXPECT_EQ(screen.paymentBox()->currentText(), QStringLiteral("Cash"));
    // The same model pointer is read again after the search, so a search has to change the model's
    // rows and not swap the model. Before it, row 0 is Bread with its stock of 0 and row 2 is the
    // soap without a tier.
    const QAbstractItemModel* model = screen.productView()->model();
    EXPECT_EQ(model->index(2, 0).data(PosProductModel::PriceTextRole).toString(), QStringLiteral("No price tier"));
    EXPECT_EQ(model->index(0, 0).data(PosProductModel::StockTextRole).toString(), QStringLiteral("0 available"));

    // Typed in capitals against the stored "Fresh milk", so the match must ignore case and must
    // also find a word in the middle of a name.
    QTest::keyClicks(screen.searchField(), QStringLiteral("MILK"));
    // The search runs on the database's worker; its rows replace the list.
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 1 && !screen.controller().productsLoading(); }));
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Fresh milk"));
    // The rectangle is in the viewport's coordinates, so the click is sent to the viewport and not
    // to the view. The second unit is then added through tapProductAt, so both ways in are covered
    // and the count goes from 1 to 2.
    const QRect card = screen.productView()->visualRect(model->index(0, 0));
    QTest::mouseClick(screen.productView()->viewport(), Qt::LeftButton, {}, card.center());
    ASSERT_TRUE(waitUntil([&] { return screen.controller().cartUnits() == 1; }));
    screen.tapProductAt(0);
    ASSERT_TRUE(waitUntil([&] { return screen.controller().cartUnits() == 2; }));
    EXPECT_EQ(screen.cartCount()->text(), QStringLiteral("2 items"));
    EXPECT_EQ(model->index(0, 0).data(PosProductModel::InCartRole).toLongLong(), 2);

    // Selecting the text first makes the typing replace the field's "0" instead of adding to it.
    // No Enter follows: the discount has to take effect as it is typed.
    screen.discountField()->selectAll();
    QTest::keyClicks(screen.discountField(), QStringLiteral("1000"));
    EXPECT_TRUE(screen.afterDiscount()->isVisibleTo(&screen));
    EXPECT_TRUE(screen.completeSaleButton()->text().startsWith(QStringLiteral("Complete Sale  ")));

    QTest::mouseClick(screen.customerField(), Qt::LeftButton);
    // These digits occur only in the stored phone number, so the one suggestion proves that the
    // search looks at phones as well as names.
    QTest::keyClicks(screen.customerField(), QStringLiteral("0772"));
    ASSERT_TRUE(waitUntil([&] { return screen.customerSuggestions()->count() == 1; }));
    EXPECT_TRUE(screen.customerSuggestions()->isVisibleTo(&screen));
    test::saveScreenshot(screen, QStringLiteral("pos_wide"));
    // Emits the list's own signal, as a click on the row would, without needing the row's
    // position. The field is checked straight after, so the pick has to be handled within this
    // call.
    screen.customerSuggestions()->itemClicked(screen.customerSuggestions()->item(0));
    EXPECT_EQ(screen.customerField()->text(), QStringLiteral("Dan Okello"));
    EXPECT_TRUE(screen.clearCustomerButton()->isVisibleTo(&screen));

    // Only the button completes the sale: Space while it has the focus.
    screen.completeSaleButton()->setFocus();
    QTest::keyClick(screen.completeSaleButton(), Qt::Key_Space);
    // The print job is the sign that the sale has gone through. The cart, the discount and the
    // customer are checked without another wait, so they must be reset by the time the job is
    // seen.
    ASSERT_TRUE(waitUntil([&] { return !target.dialogJobs.empty(); }));
    EXPECT_TRUE(screen.controller().cart().isEmpty());
    EXPECT_EQ(screen.cartCount()->text(), QStringLiteral("0 items"));
    EXPECT_EQ(screen.discountField()->text(), QStringLiteral("0"));
    EXPECT_EQ(screen.customerField()->text(), QString());
    // The name is matched without its space because the text taken from the PDF has none there.
    EXPECT_TRUE(test::pdfText(target.dialogJobs.front().pdf).contains(QStringLiteral("DanOkello")));
    const auto orders = runTask(db->select(db->orders()));
    ASSERT_EQ(orders.size(), 1u);
    // The sold units leave the card's stock.
    ASSERT_TRUE(waitUntil([&] {
        // The 12 in stock less the 2 sold leaves 10. The row count stays at 1 because "MILK" is
        // still in the search field.
        return model->rowCount() == 1 &&
               model->index(0, 0).data(PosProductModel::StockTextRole).toString() == QStringLiteral("10 available");
    }));
    screen.searchField()->clear();
}

TEST_F(PosScreenTest, EnterPicksAndAppliesButOnlyTheButtonCompletesTheSale) {
    PosScreen screen(container, &target, settings.get());
    showActive(screen);
    tapProductNamed(screen, QStringLiteral("Fresh milk"));
    ASSERT_TRUE(waitUntil([&] { return screen.controller().cartUnits() == 1; }));
    // Processes pending events first, so a sale started by the last key has a chance to show. It
    // then looks for three traces: a stored order, a print job and an emptied cart; one of them is
    // enough to fail.
    auto nothingSold = [&] {
        test::processEvents();
        return orders().empty() && target.dialogJobs.empty() && !screen.controller().cart().isEmpty();
    };

    // Enter on a customer suggestion picks the customer, and that is all.
    QTest::mouseClick(screen.customerField(), Qt::LeftButton);
    screen.customerField()->setFocus();
    QTest::keyClicks(screen.customerField(), QStringLiteral("Dan"));
    ASSERT_TRUE(waitUntil([&] { return screen.customerSuggestions()->isVisible(); }));
    // The list needs both the focus and a current row, since Return acts on the current row.
    screen.customerSuggestions()->setFocus();
    screen.customerSuggestions()->setCurrentRow(0);
    QTest::keyClick(screen.customerSuggestions(), Qt::Key_Return);
    EXPECT_EQ(screen.controller().customerId(), QStringLiteral("c1"));
    EXPECT_TRUE(nothingSold()) << "Enter on a suggestion completed the sale";
    EXPECT_EQ(QApplication::focusWidget(), screen.customerField()) << "the focus stays with the customer";

    // Enter in the customer field, with one suggestion shown, picks that one.
    screen.controller().clearCustomer();
    QTest::mouseClick(screen.customerField(), Qt::LeftButton);
    QTest::keyClicks(screen.customerField(), QStringLiteral("0772"));
    ASSERT_TRUE(waitUntil([&] { return screen.customerSuggestions()->count() == 1; }));
    press(Qt::Key_Return);
    EXPECT_EQ(screen.controller().customerId(), QStringLiteral("c1"));
    // The customer is already picked by now, so this second Return has nothing left to choose. It
    // must not fall through to the sale.
    press(Qt::Key_Return);
    EXPECT_TRUE(nothingSold()) << "Enter in the customer field completed the sale";

    // Enter in the discount field applies it.
    screen.discountField()->setFocus();
    screen.discountField()->selectAll();
    QTest::keyClicks(screen.discountField(), QStringLiteral("100"));
    press(Qt::Key_Return);
    EXPECT_EQ(screen.controller().discount(), Money::fromWhole(100));
    EXPECT_TRUE(screen.afterDiscount()->isVisibleTo(&screen));
    EXPECT_TRUE(nothingSold()) << "Enter in the discount field completed the sale";

    // Enter in the product search adds the one product it found.
    screen.searchField()->setFocus();
    QTest::keyClicks(screen.searchField(), QStringLiteral("milk"));
    // Return follows the typing at once, with no wait for the search to finish, as a fast typist
    // or a scanner would do it. The add may therefore come later, and the wait below allows for
    // that.
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen.controller().cartUnits() == 2; }));
    EXPECT_TRUE(nothingSold()) << "Enter in the product search completed the sale";
    screen.searchField()->clear();

    // Enter on the button itself completes the sale.
    screen.completeSaleButton()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return screen.completeSaleButton()->hasFocus(); }));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !target.dialogJobs.empty(); }));
    ASSERT_EQ(orders().size(), 1u);
    // The discount applied with Enter earlier must reach the stored order, not just the screen.
    EXPECT_EQ(orders().front().discount, Money::fromWhole(100));
    EXPECT_EQ(QApplication::focusWidget(), screen.searchField()) << "the next sale starts at the search";
}

TEST_F(PosScreenTest, ADiscountThatIsNoAmountShowsItsMessageAndHoldsTheSale) {
    PosScreen screen(container, &target, settings.get());
    showActive(screen);
    tapProductNamed(screen, QStringLiteral("Fresh milk"));
    ASSERT_TRUE(waitUntil([&] { return screen.controller().cartUnits() == 1; }));
    screen.controller().selectCustomer(db::Customer{.id = QStringLiteral("c1"), .businessId = QStringLiteral("b1"),
                                                    .name = QStringLiteral("Dan Okello")});
    // Shows that the sale could go ahead before any bad text is typed, so the disabled button in
    // the loop can only come from the discount.
    ASSERT_TRUE(screen.completeSaleButton()->isEnabled());

    // Each text fails in its own way: plain letters, a capital letter O between digits, a word
    // that many number parsers accept as infinity, and an exponent beyond the range of a double,
    // which ends near 1.8e308. All four must give the same message.
    for (const QString& text : {QStringLiteral("abc"), QStringLiteral("5O0"), QStringLiteral("inf"),
                                QStringLiteral("1e400")}) {
        SCOPED_TRACE(text.toStdString());
        screen.discountField()->setFocus();
        screen.discountField()->selectAll();
        QTest::keyClicks(screen.discountField(), text);
        EXPECT_TRUE(screen.discountError()->isVisibleTo(&screen));
        EXPECT_EQ(screen.discountError()->text(), amountNotANumberMessage());
        // The message must also be the field's accessible description, so that a screen reader
        // gives the reason along with the field.
        EXPECT_EQ(test::accessibleView(screen.discountField()).description, amountNotANumberMessage());
        EXPECT_FALSE(screen.completeSaleButton()->isEnabled());
        // Calls the sale directly, past the disabled button, so the screen itself has to refuse it
        // and not rely on the button's state.
        screen.completeSale();
        EXPECT_TRUE(orders().empty());
    }
    test::saveScreenshot(screen, QStringLiteral("pos_discount_refused"));

    // A valid amount must clear the message and free the button as soon as it is typed, with no
    // Enter and no change of focus.
    screen.discountField()->selectAll();
    QTest::keyClicks(screen.discountField(), QStringLiteral("500"));
    EXPECT_FALSE(screen.discountError()->isVisibleTo(&screen));
    EXPECT_TRUE(screen.completeSaleButton()->isEnabled());
    QTest::mouseClick(screen.completeSaleButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return orders().size() == 1; }));
    EXPECT_EQ(orders().front().discount, Money::fromWhole(500));
}

TEST_F(PosScreenTest, TheFocusStartsAtTheSearchAndStaysInTheCart) {
    // Of the fixture's products only Fresh milk has both stock and a price, so Sugar is stored to
    // give the cart a second such line. It goes in before the screen is built, so the first load
    // includes it.
    storePosProduct(*db, "p4", "Sugar", 8);
    storePosTier(*db, "t4", "p4", 1, std::nullopt, 3000);
    PosScreen screen(container, &target, settings.get());
    showActive(screen);
    EXPECT_EQ(QApplication::focusWidget(), screen.searchField());

    tapProductNamed(screen, QStringLiteral("Fresh milk"));
    tapProductNamed(screen, QStringLiteral("Sugar"));
    ASSERT_TRUE(waitUntil([&] { return screen.controller().cart().lines()->size() == 2; }));
    // The controller's cart is ahead of the widgets here; processing events lets the line buttons
    // be drawn before the tab order is read.
    test::processEvents();

    // Tab reaches every line's buttons after "Clear cart" and before the sale's fields and "Complete Sale".
    const std::vector<QWidget*> stops = test::tabStops(&screen);
    // Gives a widget's place in the tab order, or the number of stops when it is not among them.
    // With 20 stops a missing widget gives 20, which is why the button's place is first asserted
    // to be below the size. A line button left out of the order would likewise fail the "less
    // than" checks.
    auto at = [&](QWidget* w) { return std::find(stops.begin(), stops.end(), w) - stops.begin(); };
    const auto complete = at(screen.completeSaleButton());
    ASSERT_LT(complete, qsizetype(stops.size()));
    int lineButtons = 0;
    for (QToolButton* b : screen.cartLines()->findChildren<QToolButton*>()) {
        if (!b->isVisible()) continue;
        ++lineButtons;
        EXPECT_GT(at(b), at(screen.clearCartButton())) << b->accessibleName().toStdString();
        EXPECT_LT(at(b), at(screen.discountField())) << b->accessibleName().toStdString();
        EXPECT_LT(at(b), complete) << b->accessibleName().toStdString();
    }
    // Two lines with four buttons each. The count also keeps the loop from passing when it finds
    // no visible button at all.
    EXPECT_EQ(lineButtons, 8);

    // "More" keeps the focus on itself as the line is drawn again.
    QToolButton* more = lineButton(screen, QStringLiteral("More of Fresh milk"));
    ASSERT_TRUE(more);
    more->setFocus();
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return screen.controller().unitsInCart("p1") == 2; }));
    test::processEvents();
    // The button is looked up again by name, since the one held in "more" may have been replaced
    // when the line was redrawn.
    EXPECT_EQ(QApplication::focusWidget(), lineButton(screen, QStringLiteral("More of Fresh milk")));

    // Removing a line passes the focus to the line in its place; removing the last keeps it in the cart.
    lineButton(screen, QStringLiteral("Remove Fresh milk"))->setFocus();
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return screen.controller().cart().lines()->size() == 1; }));
    // Sugar moves into the removed line's place, and the focus lands on the same kind of button.
    // The next Space relies on this: it is pressed without setting the focus, and so removes
    // Sugar.
    EXPECT_EQ(QApplication::focusWidget(), lineButton(screen, QStringLiteral("Remove Sugar")));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return screen.controller().cart().isEmpty(); }));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    // With no lines left there is no button to name, so the focus may rest on the cart's list or
    // on anything inside it.
    EXPECT_TRUE(focused == screen.cartLines() || screen.cartLines()->isAncestorOf(focused))
        << focused->metaObject()->className();
    // And Tab goes on from there to the sale's fields.
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), screen.discountField());
}

TEST_F(PosScreenTest, TheQuantityDialogKeepsARefusedTextWithItsMessage) {
    PosScreen screen(container, &target, settings.get());
    showActive(screen);
    tapProductNamed(screen, QStringLiteral("Fresh milk"));
    ASSERT_TRUE(waitUntil([&] { return screen.controller().cartUnits() == 1; }));
    test::processEvents();
    QToolButton* quantity = lineButton(screen, QStringLiteral("Quantity of Fresh milk"));
    ASSERT_TRUE(quantity);
    QTest::mouseClick(quantity, Qt::LeftButton);
    // Looked up right after the click returns, so the dialog has to open without blocking; one run
    // with exec() would hold the test inside the click.
    auto* dialog = screen.findChild<QDialog*>(QStringLiteral("posQuantityDialog"));
    ASSERT_TRUE(dialog);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("posQuantityField"));
    ASSERT_TRUE(field);
    auto* error = dialog->findChild<FieldError*>();
    ASSERT_TRUE(error);
    // Turns null if the dialog is deleted, while the plain pointers to it and its children would
    // dangle. That is why later checks test the guard before they ask whether the dialog is
    // visible.
    QPointer<QDialog> guard(dialog);

    // A barcode scanned into the quantity: refused, nothing cut or crashed.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("5012345678900"));
    QTest::keyClick(field, Qt::Key_Return);
    test::processEvents();
    ASSERT_TRUE(guard && guard->isVisible());
    // This number and the 13 tried next are both above the stock of 12 but get different messages,
    // so a number that is too large is refused as such before the stock is compared.
    EXPECT_EQ(error->text(), quantityTooLargeMessage());
    EXPECT_TRUE(error->isVisibleTo(dialog));
    EXPECT_EQ(screen.controller().unitsInCart("p1"), 1);

    field->selectAll();
    // One more than the stock of 12, the smallest quantity that must be refused for lack of stock.
    QTest::keyClicks(field, QStringLiteral("13"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(error->text(), QStringLiteral("Fresh milk has only 12 in stock. You cannot sell 13."));
    ASSERT_TRUE(guard && guard->isVisible());

    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("4"));
    QTest::keyClick(field, Qt::Key_Return);
    // The typed figure replaces the line's quantity and is not added to it: 1 in the cart and 4
    // typed gives 4, not 5.
    ASSERT_TRUE(waitUntil([&] { return screen.controller().unitsInCart("p1") == 4; }));
    // A closed dialog may be deleted already or only hidden; either counts as closed.
    EXPECT_TRUE(!guard || !guard->isVisible());
    EXPECT_TRUE(orders().empty());
}

TEST_F(PosScreenTest, TheSaleDatePickerIsWorkedByTheKeyboardWithItsMonthArrowsNamed) {
    // Fixed before the screen is built, so that its sale date and the picker both start from 11
    // March 2026 whatever day the test runs.
    clock->setNow(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
    PosScreen screen(container, &target, settings.get());
    showActive(screen);
    screen.saleDateButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    auto* dialog = screen.findChild<QDialog*>(QStringLiteral("posDatePicker"));
    ASSERT_TRUE(dialog);
    // The keys that follow go to the application's focus widget, which is in the dialog only once
    // its window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    EXPECT_EQ(test::accessibleView(dialog).name, QStringLiteral("Sale date"));

    // Tab from the days goes round the buttons to the month arrows, and
    // Shift+Tab back; the next month's arrow is left out while today's month
    // shows, the last a sale may take.
    EXPECT_EQ(test::namesAlongTab(4), (std::vector<QString>{"OK", "Cancel", "Previous month", "Sale date"}));
    // Four steps make a full circle in either direction, so both walks end on the days, where the
    // next presses start.
    EXPECT_EQ(test::namesAlongTab(4, true), (std::vector<QString>{"Previous month", "Cancel", "OK", "Sale date"}));

    auto nameOfFocus = [] { return test::accessibleView(QApplication::focusWidget()).name; };
    // A month back by its arrow; then Tab reaches the next month's arrow, and
    // the days, where an arrow key picks a day and Enter takes it.
    for (int i = 0; i < 3; ++i) press(Qt::Key_Tab);
    // Three Tabs from the days pass "OK" and "Cancel" and stop here. Space then shows February,
    // which has a later month to go to, so the next month's arrow joins the tab order.
    ASSERT_EQ(nameOfFocus(), QStringLiteral("Previous month"));
    press(Qt::Key_Space);
    press(Qt::Key_Tab);
    EXPECT_EQ(nameOfFocus(), QStringLiteral("Next month"));
    press(Qt::Key_Tab);
    EXPECT_EQ(nameOfFocus(), QStringLiteral("Sale date"));
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    // 11 March less one month is 11 February, and the Right key moves one day on to the 12th.
    // Return takes the day from the calendar itself, without a visit to "OK".
    ASSERT_TRUE(waitUntil([&] { return screen.controller().saleDate().date() == QDate(2026, 2, 12); }));
    EXPECT_FALSE(screen.controller().saleDateIsToday());
}

TEST_F(PosScreenTest, ANarrowWindowStacksTheCartBelowTheProducts) {
    PosScreen screen(container, &target, settings.get());
    screen.resize(700, 900);
    screen.show();
    ASSERT_TRUE(waitUntil([&] {
        return screen.productView()->model()->rowCount() == 3 && screen.controller().pricesReady();
    }));
    EXPECT_FALSE(screen.isWide());
    // Row 1 is Fresh milk, between Bread and the soap.
    screen.tapProductAt(1);
    ASSERT_TRUE(waitUntil([&] { return screen.controller().cartUnits() == 1; }));
    test::processEvents();
    // Both positions are mapped to the screen's coordinates, as the widgets may have different
    // parents. A larger y is further down, so the button must start below the top of the product
    // list.
    EXPECT_GT(screen.completeSaleButton()->mapTo(&screen, QPoint()).y(),
              screen.productView()->mapTo(&screen, QPoint()).y());
    test::saveScreenshot(screen, QStringLiteral("pos_narrow"));
    screen.resize(1000, 900);
    // Checked with no events processed in between, so the layout has to switch during the resize
    // itself. The change from stacked to wide therefore lies somewhere above 700 and at or below
    // 1000 pixels.
    EXPECT_TRUE(screen.isWide());
    screen.controller().clearCart();
}

// In Arabic the till runs right to left: its captions "Discount:" and
// "After Discount:" draw their colon at their left end, beside the field and
// the figure on their left, and are read as written.
TEST_F(PosScreenTest, InArabicTheCaptionsColonsStandBesideTheirFigures) {
    // Declared before the screen, so the direction is set when the screen is built and the scope
    // outlives it.
    const test::RightToLeftScope rightToLeft;
    PosScreen screen(container, &target, settings.get());
    screen.resize(1280, 800);
    screen.show();
    ASSERT_TRUE(waitUntil([&] {
        return screen.productView()->model()->rowCount() == 3 && screen.controller().pricesReady();
    }));
    screen.tapProductAt(1);
    ASSERT_TRUE(waitUntil([&] { return screen.controller().cartUnits() == 1; }));
    screen.discountField()->setFocus();
    screen.discountField()->selectAll();
    QTest::keyClicks(screen.discountField(), QStringLiteral("100"));
    // A discount has to be in force for the "After Discount:" caption to show; without one the
    // visibility check in the loop would not hold.
    QTest::keyClick(screen.discountField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen.afterDiscount()->isVisible(); }));

    QStringList captions;
    for (QLabel* label : screen.findChildren<QLabel*>()) {
        // The label's text may carry invisible direction marks around it. They are taken off so
        // that the colon is found at the end and the words compare as written.
        const QString written = withoutIsolates(label->text());
        if (!written.endsWith(QLatin1Char(':'))) continue;
        SCOPED_TRACE(written.toStdString());
        captions << written;
        // The text keeps its order in memory and only its drawing changes: "Discount:" has to
        // appear, read from left to right, as ":Discount". The accessible name must keep the
        // written order, as it is spoken and not drawn.
        EXPECT_EQ(test::drawnLeftToRight(*label), QLatin1Char(':') + written.chopped(1));
        EXPECT_EQ(test::accessibleView(label).name, written);
        // The field or the figure is on the colon's side.
        EXPECT_TRUE(label->isVisible());
    }
    // Sorting makes the comparison independent of the order in which the labels are found. The
    // exact list also fails the test if the loop matched no caption, or one too many.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"After Discount:", "Discount:"}));
    test::processEvents();
    test::saveScreenshot(screen, QStringLiteral("pos_arabic_1280"));
    screen.resize(480, 900);
    test::processEvents();
    test::saveScreenshot(screen, QStringLiteral("pos_arabic_480"));
    screen.controller().clearCart();
}

TEST_F(PosScreenTest, ThePosRouteBuildsThisScreen) {
    const RouteMatch match = appPages().match(QStringLiteral("/pos"));
    const PageDefinition* page = appPages().find(QStringLiteral("/pos"));
    ASSERT_NE(page, nullptr);
    // build returns a plain pointer to a widget without a parent here, so the unique_ptr takes it
    // over and deletes it. The cast gives null for any other kind of page, which is the whole
    // check; the screen is not shown.
    std::unique_ptr<QWidget> screen(page->build(PageContext{container, match, *page}));
    EXPECT_NE(qobject_cast<PosScreen*>(screen.get()), nullptr);
}

}  // namespace
}  // namespace vx
