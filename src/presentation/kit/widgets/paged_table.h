#pragma once

// A table shown one page at a time: a QTableView over a page of any source
// model, with a choice of lines per page and the controls to move between
// pages under it. The source model holds every row (a model over a large
// table need not load them all: the view asks only for the page's rows).
//
// Pages: with n rows and s rows per page there are n / s pages rounded up,
// at least 1 and at most kMaxPages; a page index past the last page moves to
// the last page (also when rows go away); a new page size returns to the
// first page.

#include <QAbstractProxyModel>
#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QTableView;
class QToolButton;

namespace vx {

// One page of the source model's rows, all its columns.
class PageProxyModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    static constexpr int kMaxPages = 9999;

    explicit PageProxyModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;

    int pageSize() const { return pageSize_; }
    void setPageSize(int size);  // at least 1; returns to the first page
    int page() const { return page_; }
    void setPage(int page);  // clamped to 0 .. pageCount() - 1
    int pageCount() const;
    // The rows of the source model, every page together.
    int totalRows() const;
    // The source row of the page's first row.
    int firstRow() const { return page_ * pageSize_; }

    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The source's data; a displayed text holding figures reads as in English
    // right to left (shownCell(), reading_order.h).
    QVariant data(const QModelIndex& proxyIndex, int role = Qt::DisplayRole) const override;

signals:
    // After the page, the page size or the source's rows changed.
    void pagingChanged();

private:
    void sourceChanged();

    int pageSize_ = 10;
    int page_ = 0;
    QList<QMetaObject::Connection> connections_;
};

class PagedTable : public QWidget {
    Q_OBJECT
public:
    // `pageSizes` are offered in the lines-per-page choice; the first is the start.
    explicit PagedTable(QList<int> pageSizes, QWidget* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source);
    QTableView* view() const { return view_; }
    PageProxyModel* pages() const { return pages_; }

    void setPageSize(int size);  // one of the offered sizes
    int pageSize() const { return pages_->pageSize(); }
    void setPage(int page) { pages_->setPage(page); }
    int page() const { return pages_->page(); }

    // The controls, for tests.
    QComboBox* pageSizeBox() const { return sizes_; }
    QLabel* rangeLabel() const { return range_; }
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }

signals:
    void pageSizeChosen(int size);

private:
    void showPaging();

    QList<int> pageSizes_;
    PageProxyModel* pages_ = nullptr;
    QTableView* view_ = nullptr;
    QComboBox* sizes_ = nullptr;
    QLabel* range_ = nullptr;
    QToolButton* first_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* last_ = nullptr;
};

}  // namespace vx
