// The point of sale's grid of cards offscreen, over a model of a million
// rows that counts what the view asks of it: only the cards on screen are
// looked at, however many rows there are, and the cards' places, the hit
// tests, the keyboard and the scrolling follow the rows in the grid (mirrored
// right to left).
#include "presentation/pos/product_grid_view.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QAbstractListModel>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>

#include <set>

namespace vx {
namespace {

// A million rows, each its number; what the view asks for is counted.
class CountingModel : public QAbstractListModel {
public:
    explicit CountingModel(int rows) : rows_(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        ++indexes;
        return QAbstractListModel::index(row, column, parent);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole) asked.insert(index.row());
        return role == Qt::DisplayRole ? QVariant(index.row()) : QVariant();
    }
    void grow(int more) {
        beginInsertRows({}, rows_, rows_ + more - 1);
        rows_ += more;
        endInsertRows();
    }

    mutable qint64 indexes = 0;
    mutable std::set<int> asked;

private:
    int rows_;
};

class ProductGridViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.setModel(&model);
        view.setItemDelegate(new QStyledItemDelegate(&view));
        view.setFrameShape(QFrame::NoFrame);
        view.setCell(QSize(100, 120));
        view.resize(430, 400);  // four cards a row, three rows and a part
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        test::processEvents();
    }
    QModelIndex at(int row) const { return model.index(row, 0); }

    CountingModel model{1'000'000};
    ProductGridView view;
};

TEST_F(ProductGridViewTest, OnlyTheCardsOnScreenAreLookedAtHoweverManyRowsThereAre) {
    const int columns = view.columns();
    ASSERT_EQ(columns, 4);
    // Painted: the cards of the rows on screen, a few hundred model indexes
    // at most (not one per row of the model).
    ASSERT_FALSE(model.asked.empty());
    EXPECT_EQ(*model.asked.begin(), 0);
    EXPECT_LT(*model.asked.rbegin(), 4 * columns);
    EXPECT_LT(model.indexes, 2000);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 1'000'000 / columns * 120 - view.viewport()->height());

    // Scrolled to the middle: the cards there alone.
    model.asked.clear();
    model.indexes = 0;
    view.verticalScrollBar()->setValue(125'000 * 120);
    test::processEvents();
    ASSERT_FALSE(model.asked.empty());
    EXPECT_GE(*model.asked.begin(), 500'000);
    EXPECT_LT(*model.asked.rbegin(), 500'000 + 5 * columns);
    EXPECT_LT(model.indexes, 2000);

    // Rows counted later come at the end: nothing is laid out again, and the
    // cards on screen, the same, are not painted again.
    model.indexes = 0;
    model.asked.clear();
    model.grow(500'000);
    test::processEvents();
    EXPECT_LT(model.indexes, 2000);
    EXPECT_TRUE(model.asked.empty());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 1'500'000 / columns * 120 - view.viewport()->height());
    EXPECT_EQ(view.verticalScrollBar()->value(), 125'000 * 120);
}

TEST_F(ProductGridViewTest, CardsStandInRowsFromTheLeadingSideAndAnswerHitsAndKeys) {
    EXPECT_EQ(view.visualRect(at(0)), QRect(0, 0, 100, 120));
    EXPECT_EQ(view.visualRect(at(5)), QRect(100, 120, 100, 120));
    EXPECT_EQ(view.indexAt(QPoint(150, 130)), at(5));
    EXPECT_FALSE(view.indexAt(QPoint(420, 10)).isValid());  // right of the fourth card

    // Arrows move along the row and between rows; Home and End to the ends.
    view.setFocus();
    view.setCurrentIndex(at(5));
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.currentIndex(), at(9));
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.currentIndex(), at(10));
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(view.currentIndex(), at(6));
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.currentIndex(), at(999'999));
    // The current card is scrolled into view.
    EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(at(999'999))));
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(view.currentIndex(), at(0));
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);

    // A click selects the card under it.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(250, 50));
    EXPECT_EQ(view.selectionModel()->selectedIndexes(), QModelIndexList{at(2)});

    // Right to left, the first card stands at the right edge and Right goes back.
    view.setLayoutDirection(Qt::RightToLeft);
    test::processEvents();
    EXPECT_EQ(view.visualRect(at(0)), QRect(view.viewport()->width() - 100, 0, 100, 120));
    EXPECT_EQ(view.indexAt(QPoint(view.viewport()->width() - 150, 10)), at(1));
    view.setCurrentIndex(at(5));
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.currentIndex(), at(4));

    // A narrower window holds fewer cards a row.
    view.setLayoutDirection(Qt::LeftToRight);
    view.resize(250, 400);
    test::processEvents();
    EXPECT_EQ(view.columns(), 2);
    EXPECT_EQ(view.visualRect(at(5)).topLeft(), QPoint(100, 240) - QPoint(0, view.verticalScrollBar()->value()));
}

}  // namespace
}  // namespace vx
