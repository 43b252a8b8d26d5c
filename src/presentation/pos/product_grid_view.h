#pragma once

// The point of sale's grid of product cards: every card of one size, laid
// out row by row from the leading side, so that a card's place is worked out
// from its row in the model and nothing is laid out beforehand. Painting,
// hit tests, the keyboard and scrolling look at the cards on screen alone,
// whatever the number of products (a list view lays out every item when the
// model changes, which at a million products holds the window for seconds).
// It is a list view still, for what reads it (the selection, the current
// card, what a screen reader is told).

#include <QListView>

namespace vx {

class ProductGridView : public QListView {
    Q_OBJECT
public:
    explicit ProductGridView(QWidget* parent = nullptr);

    // The size of a card with its gap.
    void setCell(const QSize& cell);
    QSize cell() const { return cell_; }
    // The cards one row holds: as many as fit in the width, one at least.
    int columns() const;

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    QSize viewportSizeHint() const override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    int count() const;
    // The card's rectangle in the grid, before scrolling.
    QRect cellRect(int row) const;
    // The first and past-the-last rows of the cards that meet the rectangle
    // of the viewport.
    std::pair<int, int> rowsMeeting(const QRect& rect) const;

    QSize cell_{200, 200};
};

}  // namespace vx
