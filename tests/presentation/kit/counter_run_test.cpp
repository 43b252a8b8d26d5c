// The whole application at the counter, driven through its widgets as a
// shop's staff would drive it: a barcode scanned into a purchase's quantity
// and cost, a mistyped discount, Enter on a customer suggestion. The window
// stays up, every field keeps what was typed, and nothing is bought or sold.
#include "presentation/kit/app/vorlitrex_app.h"

#include "core/providers/session_provider.h"
#include "core/router/app_router.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/price_tiers_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/supplier_invoices_table.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/tour/tour_controller.h"

#include "app_test.h"
#include "session_builder.h"
#include "test_support.h"
#include "widget_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Runs the real application window on the container that the base fixture provides. `SetUp` fills
// the database with one product, its price and one customer before the window exists, then signs
// in an administrator and waits for the dashboard. The test moves between pages through the
// router, finds controls by their accessible names or placeholders, and reads the database at the
// end of each part to prove that no record was written.
class CounterRunTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        applyAppTheme(*qApp);
        // Turned off before the window is created, so that no tour starts by itself while the test
        // is typing.
        tour->setAutoStartEnabled(false);
        storeTokens();
        waitForSessionLoaded();

        db::ProductsCompanion stock;
        stock.quantity = 12;
        runTask(db->insert(db->products(), db::ProductsCompanion::insert("p1", "b1", "Fresh milk", stock)));
        db::PriceTiersCompanion price;
        // One active tier from quantity 1 at 2500 prices a single milk, which is why the sale
        // button is later expected to show "2,500".
        price.minQty = 1;
        price.price = Money::fromWhole(2500);
        price.isActive = true;
        runTask(db->insert(db->priceTiers(), db::PriceTiersCompanion::insert("t1", "b1", "p1", "Retail", price)));
        db::CustomersCompanion phone;
        phone.phone = QStringLiteral("0772 000111");
        runTask(db->insert(db->customers(), db::CustomersCompanion::insert("c1", "b1", "Dan Okello", phone)));

        app = std::make_unique<VorlitrexApp>(container);
        app->resize(1280, 800);
        app->show();
        // The session is saved only once the services run; the move to the dashboard then shows
        // that the sign-in took effect.
        ASSERT_TRUE(waitUntil([&] { return app->servicesStarted(); }));
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
        ASSERT_TRUE(waitUntil([&] { return location() == QLatin1String("/dashboard"); }));
    }
    void TearDown() override {
        // The window was built on the container, so it goes before the base class tears down. The
        // style sheet belongs to the process-wide application object and would otherwise carry
        // over into later tests.
        app.reset();
        qApp->setStyleSheet(QString());
        AppContainerTest::TearDown();
    }

    QString location() { return container.read(appRouterProvider).location(); }
    void open(const char* path) {
        container.read(appRouterProvider).go(QString::fromLatin1(path));
        // The route can change before its page is there, so both are awaited. A failed ASSERT
        // leaves only this helper, not the test that called it.
        ASSERT_TRUE(waitUntil([&] { return location() == QLatin1String(path) && app->currentPage(); }));
        QApplication::setActiveWindow(app.get());
        test::processEvents();
    }
    // The visible control of the page that a screen reader names so.
    template <class T>
    T* control(const QString& accessibleName) {
        // Returns the first visible match, or null when there is none; hidden widgets with the
        // same name are passed over. The pointer belongs to the current page, so look controls up
        // again after `open`.
        for (T* w : app->currentPage()->findChildren<T*>()) {
            if (w->isVisible() && w->accessibleName() == accessibleName) return w;
        }
        return nullptr;
    }
    QLineEdit* fieldWithPlaceholder(const QString& placeholder) {
        for (auto* w : app->currentPage()->findChildren<QLineEdit*>()) {
            if (w->isVisible() && w->placeholderText() == placeholder) return w;
        }
        return nullptr;
    }
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        // Selecting first makes the typed text replace the old value. Key clicks, unlike
        // `setText`, pass through the field's validator and input handling, so a refused character
        // would show up as a difference in the text.
        field->selectAll();
        QTest::keyClicks(field, text);
        test::processEvents();
    }
    // A field's refusal is read from its accessible description, so an empty string means that no
    // reason is given.
    static QString messageOf(QWidget* field) { return field->accessibleDescription(); }

    std::unique_ptr<VorlitrexApp> app;
};

TEST_F(CounterRunTest, AScannedCodeAMistypedDiscountAndEnterOnASuggestionNeitherCloseNorSell) {
    // Thirteen digits, about 4 × 10^12, which is far beyond the 2,147,483,647 that a 32-bit
    // integer holds.
    const QString scanned = QStringLiteral("4006381333931");

    // A purchase: the scanner fires its code into the quantity and the cost.
    open("/suppliers/purchase");
    QLineEdit* supplier = control<QLineEdit>(QStringLiteral("Supplier name"));
    QLineEdit* product = control<QLineEdit>(QStringLiteral("Product name, line 1"));
    QLineEdit* quantity = control<QLineEdit>(QStringLiteral("Quantity, line 1"));
    QLineEdit* cost = control<QLineEdit>(QStringLiteral("Unit price, line 1"));
    ASSERT_TRUE(supplier && product && quantity && cost);
    type(supplier, QStringLiteral("Acme Wholesale"));
    type(product, QStringLiteral("Sugar"));
    type(quantity, scanned);
    // Enter follows the code, as many scanners send it, and must neither close the window nor
    // save.
    QTest::keyClick(quantity, Qt::Key_Return);
    type(cost, scanned);
    QTest::keyClick(cost, Qt::Key_Return);
    auto* save = app->currentPage()->findChild<QPushButton*>(QStringLiteral("purchaseSave"));
    ASSERT_NE(save, nullptr);
    // `click()` does nothing on a disabled button, so the checks below hold whether the page
    // disables saving or refuses the purchase.
    save->click();
    test::processEvents();
    test::saveScreenshot(*app, QStringLiteral("counter_run_purchase"));

    EXPECT_TRUE(app->isVisible());
    EXPECT_EQ(quantity->text(), scanned);
    EXPECT_EQ(cost->text(), scanned);
    EXPECT_EQ(supplier->text(), QStringLiteral("Acme Wholesale"));
    EXPECT_FALSE(messageOf(quantity).isEmpty()) << "the quantity says why it is refused";
    EXPECT_TRUE(runTask(db->select(db->supplierInvoices())).empty()) << "nothing was bought";

    // The counter: a product in the cart, a discount that is no amount.
    open("/pos");
    QLineEdit* search = control<QLineEdit>(QStringLiteral("Search products by name"));
    ASSERT_NE(search, nullptr);
    type(search, QStringLiteral("milk"));
    QTest::keyClick(search, Qt::Key_Return);
    QAbstractButton* complete = nullptr;
    // The buttons are searched again on each poll, since the label changes once the milk is in the
    // cart. `complete` keeps the match for the check after the discount.
    ASSERT_TRUE(waitUntil([&] {
        for (auto* b : app->currentPage()->findChildren<QAbstractButton*>()) {
            if (b->isVisible() && b->accessibleName().startsWith(QStringLiteral("Complete Sale"))) complete = b;
        }
        return complete && complete->text().contains(QStringLiteral("2,500"));
    })) << "the scanned product reached the cart";

    QLineEdit* discount = control<QLineEdit>(QStringLiteral("Discount"));
    ASSERT_NE(discount, nullptr);
    type(discount, QStringLiteral("abc"));
    QTest::keyClick(discount, Qt::Key_Return);
    // The bad text has to stay in the field for correction, not be cleared or turned into 0.
    EXPECT_EQ(discount->text(), QStringLiteral("abc"));
    EXPECT_FALSE(messageOf(discount).isEmpty()) << "the discount says why it is refused";
    EXPECT_FALSE(complete->isEnabled());

    // Enter on a customer's suggestion picks the customer and sells nothing.
    QLineEdit* customer = fieldWithPlaceholder(QStringLiteral("Search by name or phone…"));
    ASSERT_NE(customer, nullptr);
    QTest::mouseClick(customer, Qt::LeftButton);
    type(customer, QStringLiteral("Dan"));
    auto* suggestions = control<QListWidget>(QStringLiteral("Customers"));
    // The list fills some time after the typing, so it is looked up afresh on each poll until it
    // has a row.
    ASSERT_TRUE(waitUntil([&] {
        suggestions = control<QListWidget>(QStringLiteral("Customers"));
        return suggestions && suggestions->count() > 0;
    }));
    suggestions->setFocus();
    // Dan Okello is the only customer inserted, so row 0 is his.
    suggestions->setCurrentRow(0);
    QTest::keyClick(suggestions, Qt::Key_Return);
    test::processEvents();
    // The second Enter goes to whatever holds the focus after the pick, to show that a repeated
    // key press does not complete the sale either.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    test::processEvents();
    test::saveScreenshot(*app, QStringLiteral("counter_run_pos"));

    EXPECT_TRUE(app->isVisible());
    EXPECT_EQ(customer->text(), QStringLiteral("Dan Okello"));
    // Picking a customer must not disturb the refused discount typed earlier.
    EXPECT_EQ(discount->text(), QStringLiteral("abc"));
    EXPECT_TRUE(runTask(db->select(db->orders())).empty()) << "nothing was sold";
}

}  // namespace
}  // namespace vx
