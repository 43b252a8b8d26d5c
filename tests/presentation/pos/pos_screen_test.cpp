// The point-of-sale screen offscreen: search, add to the cart, complete the
// sale and print its receipt through a recording target.
#include "presentation/pos/pos_screen.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/orders_table.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/choice_box.h"

#include "../../services/pos/pos_rows.h"
#include "app_test.h"
#include "pos_test_support.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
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

class PosScreenTest : public test::AppContainerTest {
protected:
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

    std::unique_ptr<QSettings> store;
    std::unique_ptr<PrinterSettingsService> settings;

    test::AppThemeScope theme;
    test::RecordingPrintTarget target;
};

TEST_F(PosScreenTest, SearchAddToTheCartAndCompleteASale) {
    PosScreen screen(container, &target, settings.get());
    screen.resize(1200, 800);
    screen.show();
    ASSERT_TRUE(waitUntil([&] {
        return screen.productView()->model()->rowCount() == 3 && screen.controller().pricesReady();
    }));
    EXPECT_TRUE(screen.isWide());

    // Every control says what it is.
    for (QWidget* control : screen.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&screen) || control->focusPolicy() == Qt::NoFocus) continue;
        if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
            qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractItemView*>(control)) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
        }
    }
    EXPECT_EQ(screen.cartCount()->text(), QStringLiteral("0 items"));
    EXPECT_FALSE(screen.completeSaleButton()->isEnabled());
    EXPECT_EQ(screen.paymentBox()->currentText(), QStringLiteral("Cash"));
    const QAbstractItemModel* model = screen.productView()->model();
    EXPECT_EQ(model->index(2, 0).data(PosProductModel::PriceTextRole).toString(), QStringLiteral("No price tier"));
    EXPECT_EQ(model->index(0, 0).data(PosProductModel::StockTextRole).toString(), QStringLiteral("0 available"));

    QTest::keyClicks(screen.searchField(), QStringLiteral("MILK"));
    // The search runs on the database's worker; its rows replace the list.
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 1 && !screen.controller().productsLoading(); }));
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Fresh milk"));
    const QRect card = screen.productView()->visualRect(model->index(0, 0));
    QTest::mouseClick(screen.productView()->viewport(), Qt::LeftButton, {}, card.center());
    ASSERT_TRUE(waitUntil([&] { return screen.controller().cartUnits() == 1; }));
    screen.tapProductAt(0);
    ASSERT_TRUE(waitUntil([&] { return screen.controller().cartUnits() == 2; }));
    EXPECT_EQ(screen.cartCount()->text(), QStringLiteral("2 items"));
    EXPECT_EQ(model->index(0, 0).data(PosProductModel::InCartRole).toLongLong(), 2);

    screen.discountField()->selectAll();
    QTest::keyClicks(screen.discountField(), QStringLiteral("1000"));
    EXPECT_TRUE(screen.afterDiscount()->isVisibleTo(&screen));
    EXPECT_TRUE(screen.completeSaleButton()->text().startsWith(QStringLiteral("Complete Sale  ")));

    QTest::mouseClick(screen.customerField(), Qt::LeftButton);
    QTest::keyClicks(screen.customerField(), QStringLiteral("0772"));
    ASSERT_TRUE(waitUntil([&] { return screen.customerSuggestions()->count() == 1; }));
    EXPECT_TRUE(screen.customerSuggestions()->isVisibleTo(&screen));
    test::saveScreenshot(screen, QStringLiteral("pos_wide"));
    screen.customerSuggestions()->itemClicked(screen.customerSuggestions()->item(0));
    EXPECT_EQ(screen.customerField()->text(), QStringLiteral("Dan Okello"));
    EXPECT_TRUE(screen.clearCustomerButton()->isVisibleTo(&screen));

    // Enter in the sale's form completes it.
    screen.discountField()->setFocus();
    QTest::keyClick(screen.discountField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !target.dialogJobs.empty(); }));
    EXPECT_TRUE(screen.controller().cart().isEmpty());
    EXPECT_EQ(screen.cartCount()->text(), QStringLiteral("0 items"));
    EXPECT_EQ(screen.discountField()->text(), QStringLiteral("0"));
    EXPECT_EQ(screen.customerField()->text(), QString());
    EXPECT_TRUE(test::pdfText(target.dialogJobs.front().pdf).contains(QStringLiteral("DanOkello")));
    const auto orders = runTask(db->select(db->orders()));
    ASSERT_EQ(orders.size(), 1u);
    // The sold units leave the card's stock.
    ASSERT_TRUE(waitUntil([&] {
        return model->rowCount() == 1 &&
               model->index(0, 0).data(PosProductModel::StockTextRole).toString() == QStringLiteral("10 available");
    }));
    screen.searchField()->clear();
}

TEST_F(PosScreenTest, ANarrowWindowStacksTheCartBelowTheProducts) {
    PosScreen screen(container, &target, settings.get());
    screen.resize(700, 900);
    screen.show();
    ASSERT_TRUE(waitUntil([&] {
        return screen.productView()->model()->rowCount() == 3 && screen.controller().pricesReady();
    }));
    EXPECT_FALSE(screen.isWide());
    screen.tapProductAt(1);
    ASSERT_TRUE(waitUntil([&] { return screen.controller().cartUnits() == 1; }));
    test::processEvents();
    EXPECT_GT(screen.completeSaleButton()->mapTo(&screen, QPoint()).y(),
              screen.productView()->mapTo(&screen, QPoint()).y());
    test::saveScreenshot(screen, QStringLiteral("pos_narrow"));
    screen.resize(1000, 900);
    EXPECT_TRUE(screen.isWide());
    screen.controller().clearCart();
}

TEST_F(PosScreenTest, ThePosRouteBuildsThisScreen) {
    const RouteMatch match = appPages().match(QStringLiteral("/pos"));
    const PageDefinition* page = appPages().find(QStringLiteral("/pos"));
    ASSERT_NE(page, nullptr);
    std::unique_ptr<QWidget> screen(page->build(PageContext{container, match, *page}));
    EXPECT_NE(qobject_cast<PosScreen*>(screen.get()), nullptr);
}

}  // namespace
}  // namespace vx
