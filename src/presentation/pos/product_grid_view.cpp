/*
 * Lays out equal-sized cells in a wrapping grid using arithmetic alone, so no item positions are
 * stored and the cost of painting depends on what is exposed, not on the model's length. The cell
 * size and viewport width give the column count, from which a row's rectangle is computed, and hit
 * testing runs the same sums backwards. Both scroll bars hold pixel offsets that turn grid
 * coordinates into viewport ones. Whatever changes the cell size, the width or the row count must
 * therefore lead to updateGeometries(), or scrolling keeps the old extent.
 */
#include "presentation/pos/product_grid_view.h"

#include <QCursor>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace vx {

// Pixel scrolling is required, because the offset methods use the scroll bar values directly as
// pixels when placing and finding cells.
ProductGridView::ProductGridView(QWidget* parent) : QListView(parent) {
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(true);
    setMovement(QListView::Static);
}

// Each side is kept at 1 or more, since columns(), indexAt() and rowsMeeting() divide by it. An
// unchanged size returns early and costs neither new scroll ranges nor a repaint.
void ProductGridView::setCell(const QSize& cell) {
    const QSize next(std::max(1, cell.width()), std::max(1, cell.height()));
    if (next == cell_) return;
    cell_ = next;
    updateGeometries();
    viewport()->update();
}

int ProductGridView::count() const { return model() ? model()->rowCount(rootIndex()) : 0; }

// At least one column even when the viewport is narrower than a cell, so that dividing by the
// result is always possible.
int ProductGridView::columns() const { return std::max(1, viewport()->width() / cell_.width()); }

QRect ProductGridView::cellRect(int row) const {
    const int cols = columns();
    return QRect(QPoint((row % cols) * cell_.width(), (row / cols) * cell_.height()), cell_);
}

QRect ProductGridView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.parent() != rootIndex() || index.row() >= count()) return {};
    QRect r = cellRect(index.row()).translated(-horizontalOffset(), -verticalOffset());
    // Right-to-left layouts mirror the finished rectangle within the viewport; indexAt() mirrors
    // the point in the same way, and the two must stay in step.
    if (isRightToLeft()) r.moveLeft(viewport()->width() - r.left() - r.width());
    return r;
}

QModelIndex ProductGridView::indexAt(const QPoint& point) const {
    if (!model()) return {};
    const int x = (isRightToLeft() ? viewport()->width() - 1 - point.x() : point.x()) + horizontalOffset();
    const int y = point.y() + verticalOffset();
    if (x < 0 || y < 0) return {};
    const int col = x / cell_.width();
    // The strip beyond the last column belongs to no card. In a viewport 350 wide with cells of
    // 100, x = 320 gives column 3 of 3, which would otherwise be taken for the first card of the
    // next line.
    if (col >= columns()) return {};
    const qint64 row = qint64(y / cell_.height()) * columns() + col;
    if (row >= count()) return {};
    return model()->index(int(row), modelColumn(), rootIndex());
}

std::pair<int, int> ProductGridView::rowsMeeting(const QRect& rect) const {
    const int total = count();
    if (total == 0 || rect.isEmpty()) return {0, 0};
    const int cols = columns();
    const int top = std::max(0, rect.top() + verticalOffset()) / cell_.height();
    const int bottom = std::max(0, rect.bottom() + verticalOffset()) / cell_.height();
    const qint64 first = qint64(top) * cols;
    const qint64 past = (qint64(bottom) + 1) * cols;
    return {int(std::min<qint64>(first, total)), int(std::min<qint64>(past, total))};
}

void ProductGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.row() >= count()) return;
    const QRect r = cellRect(index.row());
    const int height = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    const int top = bar->value();
    switch (hint) {
    case PositionAtTop: bar->setValue(r.top()); break;
    case PositionAtBottom: bar->setValue(r.bottom() + 1 - height); break;
    case PositionAtCenter: bar->setValue(r.center().y() - height / 2); break;
    case EnsureVisible:
        // Scrolls by the least distance, and not at all for a card fully in view. With a viewport
        // 250 high scrolled to 100, a card spanning 300 to 399 ends past 350, so the bar moves to
        // 150.
        if (r.top() < top) {
            bar->setValue(r.top());
        } else if (r.bottom() + 1 > top + height) {
            bar->setValue(r.bottom() + 1 - height);
        }
        break;
    }
}

void ProductGridView::doItemsLayout() {
    // Nothing to lay out: the scroll bars follow the count, the rest is painted.
    QAbstractItemView::doItemsLayout();
}

QModelIndex ProductGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int total = count();
    if (total == 0) return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return model()->index(0, modelColumn(), rootIndex());
    const int cols = columns();
    const int page = std::max(1, viewport()->height() / cell_.height()) * cols;
    // Left and right follow what is seen, so they swap in right-to-left layouts, while previous
    // and next keep to model order.
    const int forward = isRightToLeft() ? -1 : 1;
    int row = current.row();
    switch (cursorAction) {
    case MoveLeft: row -= forward; break;
    case MoveRight: row += forward; break;
    case MovePrevious: row -= 1; break;
    case MoveNext: row += 1; break;
    case MoveUp: row -= cols; break;
    case MoveDown: row += cols; break;
    case MovePageUp: row -= page; break;
    case MovePageDown: row += page; break;
    case MoveHome: row = 0; break;
    case MoveEnd: row = total - 1; break;
    }
    // A step past either end stays on the card.
    if (row < 0 || row >= total) {
        // Paging past an end keeps the column: up lands on the first line, down on the column's
        // last card. With 10 rows in 3 columns, page down from row 4 adds (9 - 4) / 3 = 1 line and
        // reaches row 7.
        if (cursorAction == MovePageUp) row = current.row() % cols;
        else if (cursorAction == MovePageDown) row = std::min(total - 1, current.row() + ((total - 1 - current.row()) / cols) * cols);
        else row = current.row();
    }
    return model()->index(row, modelColumn(), rootIndex());
}

int ProductGridView::horizontalOffset() const { return horizontalScrollBar()->value(); }

int ProductGridView::verticalOffset() const { return verticalScrollBar()->value(); }

bool ProductGridView::isIndexHidden(const QModelIndex&) const { return false; }

void ProductGridView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (!selectionModel() || !model()) return;
    const QRect area = rect.normalized();
    QItemSelection selection;
    const auto [first, past] = rowsMeeting(area);
    int runStart = -1;
    // The loop goes one step beyond the range, where meets is false, to close a run that reaches
    // the last row. Adjacent hits are joined into one range, which keeps the selection small.
    for (int row = first; row <= past; ++row) {
        const bool meets =
            row < past && visualRect(model()->index(row, modelColumn(), rootIndex())).intersects(area.adjusted(0, 0, 1, 1));
        if (meets && runStart < 0) runStart = row;
        if (!meets && runStart >= 0) {
            selection.select(model()->index(runStart, modelColumn(), rootIndex()),
                             model()->index(row - 1, modelColumn(), rootIndex()));
            runStart = -1;
        }
    }
    selectionModel()->select(selection, command);
}

QRegion ProductGridView::visualRegionForSelection(const QItemSelection& selection) const {
    // The cards on screen alone: a selection's others are not painted.
    const auto [first, past] = rowsMeeting(viewport()->rect());
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex()) continue;
        // Range bottoms are inclusive and past is exclusive, hence the - 1. Clamping to the
        // visible rows keeps a selection of thousands as cheap as one screenful.
        for (int row = std::max(range.top(), first); row <= std::min(range.bottom(), past - 1); ++row) {
            region += visualRect(model()->index(row, modelColumn(), rootIndex()));
        }
    }
    return region;
}

void ProductGridView::updateGeometries() {
    const int total = count();
    const int cols = columns();
    // Rounds up so that a partly filled last line counts: 10 rows in 3 columns make 4 lines. Cells
    // 100 high in a viewport of 250 then give a range of 0 to 150.
    const qint64 lines = (qint64(total) + cols - 1) / cols;
    const qint64 height = lines * cell_.height();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setSingleStep(std::max(1, cell_.height() / 4));
    vertical->setPageStep(viewport()->height());
    vertical->setRange(0, int(std::clamp<qint64>(height - viewport()->height(), 0, std::numeric_limits<int>::max())));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setSingleStep(std::max(1, cell_.width() / 4));
    horizontal->setPageStep(viewport()->width());
    // Only a single cell wider than the viewport needs sideways scrolling, as otherwise the
    // columns always fit the width.
    horizontal->setRange(0, std::max(0, cell_.width() - viewport()->width()));
    // Calls the grandparent directly, because QListView's version would set the scroll bars from
    // its own item layout, which this view doesn't build.
    QAbstractItemView::updateGeometries();
}

void ProductGridView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const auto [first, past] = rowsMeeting(event->rect());
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus();
    // A paint event carries no mouse position, so the hovered card is looked up once from the
    // cursor before the loop.
    const QModelIndex hovered =
        viewport()->underMouse() ? indexAt(viewport()->mapFromGlobal(QCursor::pos())) : QModelIndex();
    for (int row = first; row < past; ++row) {
        const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        // rowsMeeting() yields whole lines, so cards beside a narrow exposed area are dropped here
        // before the delegate is called.
        if (!option.rect.intersects(event->rect())) continue;
        if (selectionModel() && selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
        if (focused && index == current) option.state |= QStyle::State_HasFocus;
        if (index == hovered) option.state |= QStyle::State_MouseOver;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void ProductGridView::resizeEvent(QResizeEvent* event) {
    // The cards flow again into the new width: their places are worked out
    // as they are painted.
    QAbstractItemView::resizeEvent(event);
    viewport()->update();
}

// The horizontal bar counts from the right edge in right-to-left layouts, so the pixels move the
// opposite way.
void ProductGridView::scrollContentsBy(int dx, int dy) { viewport()->scroll(isRightToLeft() ? -dx : dx, dy); }

QSize ProductGridView::viewportSizeHint() const {
    const int cols = columns();
    return QSize(cols * cell_.width(), int(std::min<qint64>((qint64(count()) + cols - 1) / cols * cell_.height(),
                                                           std::numeric_limits<int>::max())));
}

void ProductGridView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    // Must come before the test below, since a changed range can alter the scroll offset that
    // rowsMeeting() reads. The count already includes the new rows here.
    updateGeometries();
    // Rows counted below the cards on screen change the scroll bar alone.
    if (start < rowsMeeting(viewport()->rect()).second) viewport()->update();
}

void ProductGridView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // The rows are still in the model at this point, so the scroll range is worked out later, by
    // the delayed doItemsLayout(), once the count has dropped.
    scheduleDelayedItemsLayout();
}

}  // namespace vx
