// The sold products ledger offscreen: the default range of this month, a sale
// in range with its figures in the session's currency, a new range, the
// page size and the search.
#include "presentation/products/sold_products_screen.h"

#include "core/providers/session_provider.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/message_bar.h"

#include "../pos/orders_test_support.h"
#include "app_test.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <memory>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Each test writes paid orders straight into the database, opens a real screen over the same
// container, and compares the table's cells and the summary labels with totals worked out by hand.
// The fixture first puts a session in place whose currency is KES, since the money texts depend on
// it. Loading is asynchronous, so tests wait for it, or for the expected row count, before they
// read cells. Sales are normally stored before the screen opens; one is added later to show that
// an open screen follows the database.
class SoldProductsScreenTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        // The clock stands at 5 January 2026, 09:00: the default range is 1 .. 5 January.
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin().currency(QStringLiteral("KES"))));
    }

    // A paid sale of business "b1" at the local time, one item per line.
    void paidSale(const QString& id, const QDateTime& when,
                  const std::vector<std::tuple<QString, QString, qint64, double>>& lines) {
        // The fields set here decide whether the ledger counts the order: the payment status, the
        // status and the creation time that is held against the date range.
        db::OrdersCompanion optional;
        optional.paymentStatus = QStringLiteral("paid");
        optional.status = QStringLiteral("completed");
        optional.createdAt = when;
        runTask(db->insert(db->orders(), db::OrdersCompanion::insert(id, QStringLiteral("b1"),
                                                                     QStringLiteral("POS-") + id, optional)));
        // The counter rises before use, so the lines of order "o1" get the ids "o1-1", "o1-2" and
        // so on, distinct as long as the order ids are.
        int n = 0;
        for (const auto& [product, name, quantity, price] : lines) {
            test::storeOrderLine(*db, QStringLiteral("%1-%2").arg(id).arg(++n), id, product, name, quantity, price);
        }
    }

    // The caller owns the screen, and destroying it closes it. The wait is checked with EXPECT
    // because a fatal ASSERT can't be used in a function that returns a value; a load that never
    // ends is therefore reported and the test goes on.
    std::unique_ptr<SoldProductsScreen> open(int width = 1200) {
        auto screen = std::make_unique<SoldProductsScreen>(container);
        screen->resize(width, 900);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !screen->controller().loading(); }));
        test::processEvents();
        return screen;
    }

    // Reads the model's display text rather than painted pixels, so a check holds at any window
    // width.
    static QString cell(const SoldProductsScreen& screen, int row, int column) {
        return screen.table()->model()->index(row, column).data().toString();
    }

    // As a fixture member it exists before SetUp runs and outlives the screens, which are locals
    // of the test bodies.
    test::AppThemeScope theme;
};

const QDateTime kInRange(QDate(2026, 1, 3), QTime(14, 0));
const QDateTime kLastMonth(QDate(2025, 12, 20), QTime(11, 0));

TEST_F(SoldProductsScreenTest, ATotalBeyondRangeShowsADashBesideTheOtherRows) {
    // 999,999 times 900e12 is about 9e20, more than a signed 64-bit integer can hold, while the
    // second line is an ordinary 12,000.
    paidSale(QStringLiteral("o1"), kInRange,
             {{QStringLiteral("p1"), QStringLiteral("Gold"), 999'999, 900e12},
              {QStringLiteral("p2"), QStringLiteral("Rice"), 1, 12000}});
    auto screen = open();

    ASSERT_EQ(screen->table()->model()->rowCount(), 2);
    EXPECT_EQ(cell(*screen, 0, SoldProductsModel::PriceColumn), QStringLiteral("\u2014"));
    EXPECT_EQ(cell(*screen, 1, SoldProductsModel::PriceColumn), QStringLiteral("12,000 KES"));
    // The sum of revenue includes the Gold line, so it has no figure either. The quantities still
    // add up: 999,999 + 1 = 1,000,000.
    EXPECT_EQ(screen->revenueValue()->text(), QStringLiteral("\u2014"));
    EXPECT_EQ(screen->quantityValue()->text(), QStringLiteral("1000000 Units"));
    // Fatal on null, because the next line dereferences the result.
    ASSERT_NE(MessageBar::find(screen.get()), nullptr);
    EXPECT_EQ(MessageBar::find(screen.get())->text(), QStringLiteral("Some figures are too large to show."));
}

TEST_F(SoldProductsScreenTest, ASaleInRangeShowsWithItsFiguresAndANewRangeUpdatesTheList) {
    paidSale(QStringLiteral("o1"), kInRange,
             {{QStringLiteral("p1"), QStringLiteral("Sugar 1kg"), 3, 4500.5},
              {QStringLiteral("p2"), QStringLiteral("Rice"), 1, 12000}});
    paidSale(QStringLiteral("o2"), kLastMonth, {{QStringLiteral("p3"), QStringLiteral("Salt"), 10, 100}});
    auto screen = open();

    ASSERT_EQ(screen->table()->model()->rowCount(), 2);
    EXPECT_EQ(cell(*screen, 0, SoldProductsModel::NameColumn), QStringLiteral("SUGAR 1KG"));
    // The price column holds the line's total, not its unit price: 3 x 4,500.50 = 13,501.50. With
    // Rice at 12,000 the revenue is 25,501.50.
    EXPECT_EQ(cell(*screen, 0, SoldProductsModel::PriceColumn), QStringLiteral("13,501.50 KES"));
    EXPECT_EQ(cell(*screen, 0, SoldProductsModel::QuantityColumn), QStringLiteral("3 Units"));
    EXPECT_EQ(cell(*screen, 1, SoldProductsModel::PriceColumn), QStringLiteral("12,000 KES"));
    EXPECT_TRUE(screen->summary()->isVisible());
    EXPECT_EQ(screen->revenueValue()->text(), QStringLiteral("25,501.50 KES"));
    EXPECT_EQ(screen->quantityValue()->text(), QStringLiteral("4 Units"));
    EXPECT_EQ(screen->productsValue()->text(), QStringLiteral("2"));
    EXPECT_EQ(screen->fromButton()->text(), QStringLiteral("01/01/2026"));
    EXPECT_EQ(screen->toButton()->text(), QStringLiteral("01/05/2026"));
    test::saveScreenshot(*screen, QStringLiteral("sold_products_wide"));

    // From the first of December, last month's salt is the most sold.
    screen->controller().setFrom(QDate(2025, 12, 1));
    // The range is now 1 December to 5 January, so both orders count. Rows run from the largest
    // quantity down: Salt 10, Sugar 3, Rice 1.
    ASSERT_TRUE(waitUntil([&] { return screen->table()->model()->rowCount() == 3; }));
    EXPECT_EQ(cell(*screen, 0, SoldProductsModel::NameColumn), QStringLiteral("SALT"));
    EXPECT_EQ(screen->productsValue()->text(), QStringLiteral("3"));
    EXPECT_EQ(screen->fromButton()->text(), QStringLiteral("12/01/2025"));

    // A range of December only leaves January's sale out.
    screen->controller().setTo(QDate(2025, 12, 31));
    ASSERT_TRUE(waitUntil([&] { return screen->table()->model()->rowCount() == 1; }));
    // Only Salt is left: 10 x 100 = 1,000.
    EXPECT_EQ(screen->revenueValue()->text(), QStringLiteral("1,000 KES"));

    // A new paid sale in range shows while the screen is open.
    paidSale(QStringLiteral("o3"), QDateTime(QDate(2025, 12, 31), QTime(23, 30)),
             {{QStringLiteral("p4"), QStringLiteral("Tea"), 20, 50}});
    // Tea was sold at 23:30 on the range's last day, so the end date must cover that whole day.
    // Its 20 units put it above Salt's 10.
    ASSERT_TRUE(waitUntil([&] { return screen->table()->model()->rowCount() == 2; }));
    EXPECT_EQ(cell(*screen, 0, SoldProductsModel::NameColumn), QStringLiteral("TEA"));
}

TEST_F(SoldProductsScreenTest, WithSalesOnlyInEarlierMonthsTheDefaultRangeIsEmptyWithZeroFigures) {
    paidSale(QStringLiteral("o1"), kLastMonth, {{QStringLiteral("p1"), QStringLiteral("Salt"), 10, 100}});
    auto screen = open(400);
    EXPECT_EQ(screen->table()->model()->rowCount(), 0);
    EXPECT_TRUE(screen->message()->isVisible());
    EXPECT_EQ(screen->message()->text(), QStringLiteral("No sold products in this period"));
    EXPECT_EQ(screen->revenueValue()->text(), QStringLiteral("0 KES"));
    EXPECT_EQ(screen->quantityValue()->text(), QStringLiteral("0 Units"));
    EXPECT_EQ(screen->productsValue()->text(), QStringLiteral("0"));
}

TEST_F(SoldProductsScreenTest, ThePageSizeLimitsTheTableNotTheFiguresAndTheFilterOutlivesTheScreen) {
    std::vector<std::tuple<QString, QString, qint64, double>> lines;
    // Item i sells i units at 10 each, so quantities differ and the order is certain: Item 14
    // comes first. Revenue is 10 x (1 + ... + 14) = 10 x 105 = 1,050.
    for (int i = 1; i <= 14; ++i) lines.emplace_back(QStringLiteral("p%1").arg(i), QStringLiteral("Item %1").arg(i), i, 10);
    paidSale(QStringLiteral("o1"), kInRange, lines);
    auto screen = open(400);

    EXPECT_EQ(screen->table()->model()->rowCount(), 10);
    EXPECT_EQ(cell(*screen, 0, SoldProductsModel::NameColumn), QStringLiteral("ITEM 14"));
    // The summary counts all 14 products although the table stops at 10 rows.
    EXPECT_EQ(screen->productsValue()->text(), QStringLiteral("14"));
    EXPECT_EQ(screen->revenueValue()->text(), QStringLiteral("1,050 KES"));
    test::saveScreenshot(*screen, QStringLiteral("sold_products_narrow"));

    screen->perPageBox()->setCurrentIndex(1);
    // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so the
    // test sends the signal itself.
    emit screen->perPageBox()->activated(1);
    EXPECT_EQ(screen->table()->model()->rowCount(), 14);

    screen->searchField()->setText(QStringLiteral("item 1"));  // 1 and 10 .. 14
    EXPECT_EQ(screen->table()->model()->rowCount(), 6);
    // Unlike the page size, the search narrows the summary too.
    EXPECT_EQ(screen->productsValue()->text(), QStringLiteral("6"));

    // Opened again, the ledger keeps its range, page size and search.
    screen.reset();
    // The first screen is already destroyed here, so the kept filter must live outside it; both
    // screens share the fixture's container.
    auto again = open();
    EXPECT_EQ(again->perPageBox()->currentText(), QStringLiteral("25 per page"));
    EXPECT_EQ(again->searchField()->text(), QStringLiteral("item 1"));
    EXPECT_EQ(again->table()->model()->rowCount(), 6);

    // Every control that takes the focus has a name.
    for (QWidget* control : again->findChildren<QWidget*>()) {
        // isVisibleTo leaves out controls hidden within the screen, and those that refuse focus
        // need no name.
        if (!control->isVisibleTo(again.get()) || control->focusPolicy() == Qt::NoFocus) continue;
        if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractItemView*>(control) ||
            qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control)) {
            // The class name in the failure text tells which kind of control lacks a name.
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
        }
    }
}

}  // namespace
}  // namespace vx
