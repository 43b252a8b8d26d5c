#pragma once

#include <QStackedWidget>
#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemModel;
class QLabel;
class QListView;
class QPainter;

namespace vx {

// A delegate of a card list whose cards may carry a delete mark. The mark of
// a card whose `canDeleteRole` is true takes the presses on it (so that they
// do not open the card), asks to delete the row on a left release, and reads
// "Delete" as its tooltip. Subclasses paint the cards.
class DeletableCardDelegate : public QStyledItemDelegate {
public:
    using DeleteRect = QRect (*)(const QRect& row);

    DeletableCardDelegate(int canDeleteRole, DeleteRect deleteRectIn, QObject* parent);

    void setOnDelete(std::function<void(int)> onDelete) { onDelete_ = std::move(onDelete); }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    bool canDelete(const QModelIndex& index) const { return index.data(canDeleteRole_).toBool(); }
    QRect deleteRectIn(const QRect& row) const { return deleteRectIn_(row); }

private:
    int canDeleteRole_;
    DeleteRect deleteRectIn_;
    std::function<void(int)> onDelete_;
};

// The white rounded card of a row, its border in `focusBorder` while the row
// has the focus and in `border` otherwise.
void paintCardFrame(QPainter* painter, const QStyleOptionViewItem& option, const QRectF& card, const QColor& border,
                    qreal radius);

// The outlined bin of a delete mark, drawn in `bin`; `withSlat` adds the line
// down its middle.
void paintDeleteBin(QPainter* painter, const QRectF& bin, const QColor& colour, bool withSlat);

// The body of a list screen: the card list, a busy bar while the first page
// loads, and a message for an empty list or a failure, one shown at a time.
// A tap or an activation of a card opens it; its delete mark and the Delete
// key ask to delete it.
class CardListFrame : public QStackedWidget {
public:
    CardListFrame(const QString& listName, const QString& loadingName, QWidget* parent);

    QListView* list() const { return list_; }
    QLabel* message() const { return message_; }

    void setCards(QAbstractItemModel* model, DeletableCardDelegate* delegate, std::function<void(int)> onOpen,
                  std::function<void(int)> onDelete);

    void showList();
    void showLoading();
    void showMessage(const QString& text);

private:
    QListView* list_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* loading_ = nullptr;
    bool binTapped_ = false;
};

}  // namespace vx
