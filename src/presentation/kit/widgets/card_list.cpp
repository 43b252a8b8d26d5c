/*
 * Shows cards that can be opened or deleted, and swaps the list for a loading or message page in
 * the same stack. setCards ties the parts together: a mouse event goes through the delegate, which
 * tests it against the card's delete mark, and the frame then drops the click that the view
 * reports for the same release. The Delete key takes its own path, through an event filter on the
 * view. The free paint functions leave their pen and brush set on the painter, so a caller that
 * needs the old ones must save them.
 */
#include "presentation/kit/widgets/card_list.h"

#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QToolTip>

#include <utility>

namespace vx {

namespace {

// The Delete key asks to delete the current card, as its delete mark does.
class CardDeleteKey : public QObject {
public:
    // The view is also the parent, so the filter dies with it and needs no other owner.
    CardDeleteKey(QListView* view, std::function<void(int)> onDelete)
        : QObject(view), view_(view), onDelete_(std::move(onDelete)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Without a current card the key passes on to the view as usual.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
            view_->currentIndex().isValid()) {
            onDelete_(view_->currentIndex().row());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListView* view_;
    std::function<void(int)> onDelete_;
};

}  // namespace

// --- Delegate --------------------------------------------------------------------

DeletableCardDelegate::DeletableCardDelegate(int canDeleteRole, DeleteRect deleteRectIn, QObject* parent)
    : QStyledItemDelegate(parent), canDeleteRole_(canDeleteRole), deleteRectIn_(deleteRectIn) {}

// Presses, double clicks and releases on the mark are all consumed, but only a release of the left
// button calls onDelete_. Everywhere else, and on cards that may not be deleted, the base class
// decides.
bool DeletableCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress ||
        event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (canDelete(index) && deleteRectIn(option.rect).contains(mouse->position().toPoint())) {
            // Taken here, so that the tap does not open the card too.
            if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && onDelete_) {
                onDelete_(index.row());
            }
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool DeletableCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip && canDelete(index) && deleteRectIn(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QObject::tr("Delete"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// Focus shows only as a change of border colour, with the same 1 px width, so the card does not
// shift when it gains focus.
void paintCardFrame(QPainter* painter, const QStyleOptionViewItem& option, const QRectF& card, const QColor& border,
                    qreal radius) {
    const bool focused = option.state & QStyle::State_HasFocus;
    painter->setPen(QPen(focused ? QColor(0x1e, 0x63, 0xc9) : border, 1));
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(card, radius, radius);
}

// Measures from the rectangle's edges: for a bin 14 wide and 16 high at (0, 0), the lid lies at y
// = 3, its handle runs from x = 4 to 10, the body fills (2, 5) to (12, 16) and the slat runs from
// y = 8 to 13.
void paintDeleteBin(QPainter* painter, const QRectF& bin, const QColor& colour, bool withSlat) {
    painter->setPen(QPen(colour, 1.6));
    painter->setBrush(Qt::NoBrush);
    const qreal lid = bin.top() + 3;
    painter->drawLine(QPointF(bin.left(), lid), QPointF(bin.right(), lid));
    painter->drawLine(QPointF(bin.center().x() - 3, bin.top()), QPointF(bin.center().x() + 3, bin.top()));
    painter->drawRoundedRect(QRectF(bin.left() + 2, lid + 2, bin.width() - 4, bin.bottom() - lid - 2), 2, 2);
    if (withSlat) painter->drawLine(QPointF(bin.center().x(), lid + 5), QPointF(bin.center().x(), bin.bottom() - 3));
}

// --- Frame -----------------------------------------------------------------------

CardListFrame::CardListFrame(const QString& listName, const QString& loadingName, QWidget* parent)
    : QStackedWidget(parent) {
    list_ = new QListView(this);
    list_->setAccessibleName(listName);
    // Lets the view measure one card and use that size for the rest, so the delegate must give
    // every card the same size.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setResizeMode(QListView::Adjust);
    auto* loading = new QProgressBar(this);
    // An empty range makes the bar a busy indicator without a percentage.
    loading->setRange(0, 0);
    loading->setAccessibleName(loadingName);
    loading_ = loading;
    message_ = new QLabel(this);
    message_->setTextFormat(Qt::PlainText);  // a screen that composes rich text says so
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    // The first page added becomes the current one, so the list shows until another page is
    // chosen.
    addWidget(list_);
    addWidget(loading_);
    addWidget(message_);
}

// Meant to be called once per frame, since each call adds another key filter and more connections.
// The view takes ownership of neither model nor delegate, so the caller must keep both alive.
void CardListFrame::setCards(QAbstractItemModel* model, DeletableCardDelegate* delegate,
                             std::function<void(int)> onOpen, std::function<void(int)> onDelete) {
    list_->setModel(model);
    delegate->setOnDelete([this, onDelete](int row) {
        // The view reports the same release as a tap on the card.
        binTapped_ = true;
        onDelete(row);
    });
    list_->setItemDelegate(delegate);
    // Gets the plain onDelete, not the wrapper above: no click follows a key press, so a flag set
    // here would swallow the next real tap.
    list_->installEventFilter(new CardDeleteKey(list_, onDelete));
    connect(list_, &QListView::clicked, this, [this, onOpen](const QModelIndex& i) {
        // Reads and clears the flag in one step, so only the click that belongs to the bin is
        // dropped.
        if (std::exchange(binTapped_, false)) return;
        onOpen(i.row());
    });
    // Opens the current card from the keyboard, for example with Enter.
    connect(list_, &QListView::activated, this, [onOpen](const QModelIndex& i) { onOpen(i.row()); });
}

void CardListFrame::showList() { setCurrentWidget(list_); }

void CardListFrame::showLoading() { setCurrentWidget(loading_); }

void CardListFrame::showMessage(const QString& text) {
    message_->setText(text);
    setCurrentWidget(message_);
}

}  // namespace vx
