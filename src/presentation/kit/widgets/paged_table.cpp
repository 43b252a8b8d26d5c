/*
 * Splits a flat source model into pages and shows one of them in a table with paging controls. The
 * proxy stores a page index and a page size, and derives its row mapping, row count and page count
 * from these and the source's current row count. The buttons and the size box act on the proxy,
 * which resets itself and emits pagingChanged; showPaging() then redraws the footer from the
 * proxy's state. Changes to the source's rows take the same path.
 */
#include "presentation/kit/widgets/paged_table.h"
#include "presentation/kit/widgets/reading_order.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vx {

PageProxyModel::PageProxyModel(QObject* parent) : QAbstractProxyModel(parent) {}

void PageProxyModel::setSourceModel(QAbstractItemModel* source) {
    beginResetModel();
    // Without this, a model no longer shown would go on resetting the page.
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        // Any change of the source's rows may move every row of the page:
        // the page is shown afresh.
        const auto again = [this] { sourceChanged(); };
        connections_ << connect(source, &QAbstractItemModel::modelReset, this, again)
                     << connect(source, &QAbstractItemModel::rowsInserted, this, again)
                     << connect(source, &QAbstractItemModel::rowsRemoved, this, again)
                     << connect(source, &QAbstractItemModel::rowsMoved, this, again)
                     << connect(source, &QAbstractItemModel::layoutChanged, this, again)
                     << connect(source, &QAbstractItemModel::columnsInserted, this, again)
                     << connect(source, &QAbstractItemModel::columnsRemoved, this, again)
                     << connect(source, &QAbstractItemModel::dataChanged, this,
                                [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                                    // Clips the change to the page and renumbers it. With source
                                    // rows 20 to 29 on the page, a change of rows 15 to 23 becomes
                                    // page rows 0 to 3; a change of rows 5 to 8 gives top 0 and
                                    // bottom -12, so nothing is emitted.
                                    const int top = std::max(from.row(), firstRow()) - firstRow();
                                    const int bottom = std::min(to.row() - firstRow(), rowCount() - 1);
                                    if (top > bottom) return;
                                    emit dataChanged(index(top, from.column()), index(bottom, to.column()), roles);
                                })
                     << connect(source, &QAbstractItemModel::headerDataChanged, this,
                                &QAbstractItemModel::headerDataChanged);
    }
    // Has to follow the base class call, since pageCount() reads the new source. The page index is
    // kept when the new source reaches that far.
    page_ = std::min(page_, pageCount() - 1);
    endResetModel();
    emit pagingChanged();
}

void PageProxyModel::sourceChanged() {
    beginResetModel();
    // Steps back when the page has gone: at 10 rows per page, going from 21 rows to 20 moves page
    // index 2 to 1.
    page_ = std::min(page_, pageCount() - 1);
    endResetModel();
    emit pagingChanged();
}

void PageProxyModel::setPageSize(int size) {
    // pageCount() divides by the size, so it must not be zero.
    size = std::max(size, 1);
    beginResetModel();
    pageSize_ = size;
    page_ = 0;
    endResetModel();
    emit pagingChanged();
}

void PageProxyModel::setPage(int page) {
    // Clamping lets callers pass page() - 1 or page() + 1 without checking the ends. An unchanged
    // page returns early, as a model reset would clear the view's selection.
    page = std::clamp(page, 0, pageCount() - 1);
    if (page == page_) return;
    beginResetModel();
    page_ = page;
    endResetModel();
    emit pagingChanged();
}

int PageProxyModel::totalRows() const { return sourceModel() ? sourceModel()->rowCount() : 0; }

int PageProxyModel::pageCount() const {
    const qint64 rows = totalRows();
    // Rounds up: 25 rows at 10 per page give 34 / 10 = 3. No rows give 0, raised to 1 so that page
    // index 0 stays valid. The 64-bit sum cannot overflow for a row count near the int limit.
    const qint64 pages = (rows + pageSize_ - 1) / pageSize_;
    return int(std::clamp<qint64>(pages, 1, kMaxPages));
}

QModelIndex PageProxyModel::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid() || !sourceModel()) return {};
    return sourceModel()->index(firstRow() + proxyIndex.row(), proxyIndex.column());
}

QModelIndex PageProxyModel::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid()) return {};
    const int row = sourceIndex.row() - firstRow();
    // Source rows on other pages have no counterpart here and map to an invalid index.
    if (row < 0 || row >= rowCount()) return {};
    return index(row, sourceIndex.column());
}

QModelIndex PageProxyModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return {};
    // Row and column are enough to identify a cell; mapToSource() adds the page's offset later.
    return createIndex(row, column);
}

QModelIndex PageProxyModel::parent(const QModelIndex&) const { return {}; }

int PageProxyModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // The last page may be partly filled: 25 rows with a first row of 20 leave 5. The lower bound
    // keeps the count from going negative.
    return std::clamp(totalRows() - firstRow(), 0, pageSize_);
}

int PageProxyModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !sourceModel()) return 0;
    return sourceModel()->columnCount();
}

QVariant PageProxyModel::data(const QModelIndex& proxyIndex, int role) const {
    QVariant value = QAbstractProxyModel::data(proxyIndex, role);
    // Only strings for display are rewritten; numbers and all other roles pass through as the
    // source gives them.
    if (role == Qt::DisplayRole && value.typeId() == QMetaType::QString) return shownCell(value.toString());
    return value;
}

QVariant PageProxyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!sourceModel()) return {};
    if (orientation == Qt::Horizontal) return sourceModel()->headerData(section, orientation, role);
    // Row headers keep the source's numbering: section 0 on a page starting at row 20 asks for
    // section 20.
    return sourceModel()->headerData(firstRow() + section, orientation, role);
}

// --- The widget ----------------------------------------------------------------

namespace {

QToolButton* pagingButton(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(name);
    // The button's text is a mere arrow sign, so the name is given to screen readers and as the
    // tool tip.
    button->setAccessibleName(name);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

PagedTable::PagedTable(QList<int> pageSizes, QWidget* parent)
    : QWidget(parent), pageSizes_(pageSizes.isEmpty() ? QList<int>{10} : std::move(pageSizes)) {
    pages_ = new PageProxyModel(this);
    pages_->setPageSize(pageSizes_.first());

    view_ = new QTableView(this);
    view_->setModel(pages_);
    view_->setAccessibleName(tr("Table"));
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setWordWrap(false);

    auto* sizesCaption = new QLabel(tr("Rows per page:"), this);
    sizes_ = new QComboBox(this);
    for (int size : pageSizes_) sizes_->addItem(QString::number(size), size);
    sizes_->setAccessibleName(tr("Rows per page"));
    sizesCaption->setBuddy(sizes_);
    range_ = new QLabel(this);
    range_->setAccessibleName(tr("Rows shown"));
    // Wide enough for large tables, so that moving between pages does not move the buttons.
    range_->setMinimumWidth(range_->fontMetrics().horizontalAdvance(tr("%1–%2 of %3").arg(999999).arg(999999).arg(999999)));
    range_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    first_ = pagingButton(tr("First page"), QStringLiteral("\u00AB"), this);
    previous_ = pagingButton(tr("Previous page"), QStringLiteral("\u2039"), this);
    next_ = pagingButton(tr("Next page"), QStringLiteral("\u203A"), this);
    last_ = pagingButton(tr("Last page"), QStringLiteral("\u00BB"), this);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(8, 4, 8, 4);
    footer->addStretch(1);
    footer->addWidget(sizesCaption);
    footer->addWidget(sizes_);
    footer->addSpacing(16);
    footer->addWidget(range_);
    footer->addSpacing(8);
    footer->addWidget(first_);
    footer->addWidget(previous_);
    footer->addWidget(next_);
    footer->addWidget(last_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addLayout(footer);

    // activated fires only for a person's choice, not for setCurrentIndex(). Thus pageSizeChosen
    // is not emitted when code changes the size, and showPaging() can correct the box without
    // setting off another change.
    connect(sizes_, &QComboBox::activated, this, [this](int i) {
        const int size = sizes_->itemData(i).toInt();
        pages_->setPageSize(size);
        emit pageSizeChosen(size);
    });
    connect(first_, &QToolButton::clicked, this, [this] { pages_->setPage(0); });
    connect(previous_, &QToolButton::clicked, this, [this] { pages_->setPage(pages_->page() - 1); });
    connect(next_, &QToolButton::clicked, this, [this] { pages_->setPage(pages_->page() + 1); });
    connect(last_, &QToolButton::clicked, this, [this] { pages_->setPage(pages_->pageCount() - 1); });
    connect(pages_, &PageProxyModel::pagingChanged, this, &PagedTable::showPaging);
    // The page size was set before pagingChanged was connected, so the footer needs this first
    // fill.
    showPaging();
}

void PagedTable::setSourceModel(QAbstractItemModel* source) { pages_->setSourceModel(source); }

// A size that is not offered is ignored. An offered one returns to the first page even when it is
// already in use.
void PagedTable::setPageSize(int size) {
    const int i = sizes_->findData(size);
    if (i < 0) return;
    sizes_->setCurrentIndex(i);
    pages_->setPageSize(size);
}

void PagedTable::showPaging() {
    const int total = pages_->totalRows();
    const int shown = pages_->rowCount();
    // Rows are counted from 1 for the reader: 25 rows, 10 per page, page index 2 read as 21–25 of
    // 25. An empty table reads 0–0 of 0.
    const int from = shown == 0 ? 0 : pages_->firstRow() + 1;
    const int to = pages_->firstRow() + shown;
    range_->setText(tr("%1–%2 of %3").arg(from).arg(to).arg(total));
    const bool atStart = pages_->page() == 0;
    const bool atEnd = pages_->page() >= pages_->pageCount() - 1;
    first_->setEnabled(!atStart);
    previous_->setEnabled(!atStart);
    next_->setEnabled(!atEnd);
    last_->setEnabled(!atEnd);
    // Brings the box in line when the size was set directly on the proxy. A size not on offer
    // leaves the box as it was.
    const int i = sizes_->findData(pages_->pageSize());
    if (i >= 0 && i != sizes_->currentIndex()) sizes_->setCurrentIndex(i);
}

}  // namespace vx
