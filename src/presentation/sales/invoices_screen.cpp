/*
 * Shows the invoice list as painted cards, with opening, creating and deleting. The controller
 * holds the invoices; the model exposes them as roles without a copy of its own, and the delegate
 * paints each card from those roles. Controller signals reset or update the model and also run
 * refresh(), which chooses between the loading state, a message and the list. Clicks come back as
 * row numbers, which are checked against the current list before use. The bin's rectangle comes
 * from one function, used both for painting and by the delegate's base class.
 */
#include "presentation/sales/invoices_screen.h"

#include "core/utils/detached_task.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/card_list.h"
#include "presentation/kit/widgets/confirm_dialog.h"
#include "presentation/kit/widgets/reading_order.h"
#include "services/sync/sync_notifier.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace vx {

namespace {

// The value is read as alpha, red, green, blue, so the leading FF makes it opaque.
const QColor kInvoiceDeleteRed = QColor::fromRgba(0xFFEF4444);

// Multiplies the alpha the colour already has, so an opaque colour at 0.15 ends at 15 %. The
// argument is a copy and the caller's colour stays as it was.
QColor tinted(QColor colour, qreal alpha) {
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

// Draws one invoice's card: the status badge, number and subtitle, the grand
// total above the status chip, and the bin for an administrator.
class InvoiceCardDelegate : public DeletableCardDelegate {
public:
    // The base class gets the same role and rectangle function that paint() relies on, which keeps
    // the bin's active area where it is drawn.
    explicit InvoiceCardDelegate(QObject* parent)
        : DeletableCardDelegate(InvoicesModel::CanDeleteRole, &InvoicesScreen::deleteRectIn, parent) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {0, 76};  // as wide as the view
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // A row of 76 leaves a card 68 high; the 4 pixels above and below make a gap of 8 between
        // neighbouring cards, as the list's own spacing is 0.
        const QRectF card = QRectF(option.rect).adjusted(12, 4, -12, -4);
        // The view uses one painter for its rows, so pen, brush, font and hints are put back at
        // the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        paintCardFrame(painter, option, card, QColor(0xe2, 0xe8, 0xf0), 10);

        const QColor listed = index.data(InvoicesModel::StatusColorRole).value<QColor>();
        // The translucent white of the other statuses would vanish on the
        // white card: its badge and chip are drawn in slate instead.
        const QColor colour = listed.alpha() < 255 ? QColor(0x64, 0x74, 0x8b) : listed;
        // The badge: a receipt on the status colour at 15 %.
        const QRectF badge(card.left() + 12, card.center().y() - 18, 36, 36);
        painter->setPen(Qt::NoPen);
        painter->setBrush(tinted(colour, 0.15));
        painter->drawEllipse(badge);
        // An inset of 9 on each side of the 36-pixel badge leaves 18, the size the icon is made
        // for.
        appIcon(AppIcon::Receipt, colour, 18).paint(painter, badge.toRect().adjusted(9, 9, -9, -9));

        const bool deletable = canDelete(index);
        const QRect del = deleteRectIn(option.rect);
        // The trailing column moves left only when there is a bin. In a row 360 wide starting at
        // 0, it ends at 303 - 6 = 297 with a bin and at 348 - 12 = 336 without one.
        const qreal right = deletable ? del.left() - 6 : card.right() - 12;

        // The trailing column: total above the chip.
        QFont bold = option.font;
        bold.setBold(true);
        const QFontMetricsF bm(bold);
        QFont small = option.font;
        small.setPixelSize(11);
        const QFontMetricsF sm(small);
        const QString total = index.data(InvoicesModel::TotalTextRole).toString();
        const QString status = index.data(InvoicesModel::StatusRole).toString();
        // Leaves 6 pixels on each side of the status text.
        const qreal chipW = sm.horizontalAdvance(status) + 12;
        // The wider of the total and the chip sets the column's width, and both align to its right
        // edge. A total of 80 over a chip of 50 reserves 80.
        const qreal trailW = std::max(bm.horizontalAdvance(total), chipW);
        painter->setFont(bold);
        painter->setPen(QColor(0x1e, 0x29, 0x3b));
        painter->drawText(QRectF(right - trailW, card.top() + 12, trailW, bm.height()), Qt::AlignRight | Qt::AlignVCenter,
                          total);
        // Sits 4 pixels below the total's line; the subtitle on the left uses the same offset, so
        // the two second lines start level.
        const QRectF chip(right - chipW, card.top() + 16 + bm.height(), chipW, sm.height() + 4);
        painter->setPen(Qt::NoPen);
        painter->setBrush(tinted(colour, 0.15));
        painter->drawRoundedRect(chip, 4, 4);
        painter->setFont(small);
        // White at 80 % reads on the card only against a darker chip edge.
        painter->setPen(colour);
        painter->drawText(chip, Qt::AlignCenter, status);

        // Number and subtitle.
        const qreal left = badge.right() + 12;
        // The number and subtitle take what is left after a gap of 12. In the row 360 wide without
        // a bin, text starting at 72 beside a column of 80 gets 336 - 80 - 12 - 72 = 172. A narrow
        // row would make this negative, so it stops at 0.
        const qreal textW = std::max<qreal>(0, right - trailW - 12 - left);
        painter->setFont(bold);
        painter->setPen(QColor(0x1e, 0x29, 0x3b));
        painter->drawText(QRectF(left, card.top() + 12, textW, bm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          bm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textW));
        QFont sub = option.font;
        sub.setPixelSize(12);
        const QFontMetricsF fm(sub);
        painter->setFont(sub);
        painter->setPen(QColor(0x64, 0x74, 0x8b));
        painter->drawText(QRectF(left, card.top() + 16 + bm.height(), textW, fm.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(index.data(InvoicesModel::SubtitleRole).toString(), Qt::ElideRight, textW));

        // The drawn bin is 16 by 18, smaller than the 36 by 36 rectangle it is centred in, which
        // leaves room around it for a finger or pointer.
        if (deletable) paintDeleteBin(painter, QRectF(del).adjusted(10, 9, -10, -9), kInvoiceDeleteRed, false);
        painter->restore();
    }
};

}  // namespace

// --- Model -----------------------------------------------------------------------

InvoicesModel::InvoicesModel(InvoicesController& controller, Fmt fmt, QObject* parent)
    : QAbstractListModel(parent), controller_(controller), fmt_(std::move(fmt)) {
    // A new page can change any row, so the model is reset as a whole. Persistent indexes do not
    // survive this.
    connect(&controller_, &InvoicesController::invoicesChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&controller_, &InvoicesController::permissionsChanged, this, [this] {
        // Only the bin depends on permissions here, so one role is announced and the rows stay. An
        // empty list is skipped because it has no first or last index to name.
        if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {CanDeleteRole});
    });
}

QString InvoicesModel::subtitleOf(const db::Invoice& invoice, const QString& branchText) {
    // Painted on the card: the dates read in their English order right to left.
    QString text = branchText + tr("  •  Issued: ") + shownFigure(invoice.issueDate);
    // An invoice without a due date simply ends after the issue date.
    if (invoice.dueDate) text += tr("  •  Due: ") + shownFigure(*invoice.dueDate);
    return text;
}

int InvoicesModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children, so a valid parent answers 0.
    return parent.isValid() ? 0 : int(controller_.invoices().size());
}

QVariant InvoicesModel::data(const QModelIndex& index, int role) const {
    // Rows are looked up in the controller's current list, so an index past its end gets an empty
    // value instead of reading outside the vector.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const db::Invoice& invoice = controller_.invoices()[std::size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole: return invoice.invoiceNumber;
        // Spoken form of the card: number, status and total joined by commas. The total is left
        // without shownFigure(), which the painted texts use.
        case Qt::AccessibleTextRole:
            return invoice.invoiceNumber + QStringLiteral(", ") + invoice.status + QStringLiteral(", ") +
                   kit::figureMoney(fmt_, controller_.totalOf(invoice));
        case InvoiceIdRole: return invoice.id;
        case SubtitleRole: return subtitleOf(invoice, controller_.branchTextOf(invoice));
        case TotalTextRole: return shownFigure(kit::figureMoney(fmt_, controller_.totalOf(invoice)));
        case StatusRole: return invoice.status;
        case StatusColorRole: return sales::invoiceListStatusColor(invoice.status);
        case CanDeleteRole: return controller_.canDelete();
        default: return {};
    }
}

bool InvoicesModel::canFetchMore(const QModelIndex& parent) const {
    // Answering no during a read keeps a scrolling view from asking for further pages before the
    // current one has arrived.
    return !parent.isValid() && controller_.hasMore() && !controller_.loading();
}

void InvoicesModel::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid()) controller_.fetchMore();
}

// --- Screen ----------------------------------------------------------------------

InvoicesScreen::InvoicesScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("InvoicesScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    // A plain QWidget subclass needs this attribute for a style sheet background to be painted.
    setAttribute(Qt::WA_StyledBackground);
    // The controller comes first because the model keeps a reference to it and connects to its
    // signals.
    controller_ = new InvoicesController(container, this);
    model_ = new InvoicesModel(*controller_, Fmt::of(container), this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 8, 0, 8);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 0, 12, 0);
    bar->addWidget(themedLabel(tr("Invoices"), "heading", this), 1);
    newInvoice_ = new QPushButton(appIcon(AppIcon::Add, Qt::white, 18), tr("New Invoice"), this);
    newInvoice_->setObjectName(QStringLiteral("newInvoice"));
    newInvoice_->setAccessibleName(tr("New Invoice"));
    newInvoice_->setStyleSheet(QStringLiteral("QPushButton { background: #3B82F6; color: white; border-radius: 16px; "
                                              "padding: 6px 14px; font-weight: bold; }"));
    connect(newInvoice_, &QPushButton::clicked, this,
            [this] { container_.read(appRouterProvider).go(QStringLiteral("/invoices/new")); });
    bar->addWidget(newInvoice_);
    root->addLayout(bar);

    frame_ = new CardListFrame(tr("Invoices"), tr("Loading invoices"), this);
    // The list and the message label belong to the frame; the screen only keeps pointers to them.
    list_ = frame_->list();
    message_ = frame_->message();
    list_->setSpacing(0);
    message_->setObjectName(QStringLiteral("invoicesMessage"));
    frame_->setCards(
        model_, new InvoiceCardDelegate(list_), [this](int row) { openInvoiceAt(row); },
        [this](int row) { confirmDelete(row); });
    root->addWidget(frame_, 1);

    connect(controller_, &InvoicesController::invoicesChanged, this, &InvoicesScreen::refresh);
    connect(controller_, &InvoicesController::permissionsChanged, this, &InvoicesScreen::refresh);
    // The controller opened its watch in its own constructor, before these connections existed, so
    // the first state is fetched by hand.
    refresh();
    // The list shows what the device holds; a synchronisation brings the rest.
    runDetached(container_.read(syncProvider).sync(), QStringLiteral("The synchronisation of the invoice list"));
}

InvoicesScreen::~InvoicesScreen() = default;

// Counted from the row's right edge: the card's margin of 12, a gap of 8 and the bin's 36. A row
// covering 0 to 359 puts the left edge at 359 - 56 = 303. Changing the card's margin in paint()
// means changing the 12 here.
QRect InvoicesScreen::deleteRectIn(const QRect& row) {
    return {row.right() - 12 - 8 - 36, row.center().y() - 18, 36, 36};
}

// The order of the cases matters. Loading is shown only while nothing is listed, so a repeated
// read keeps the cards on screen. A failure comes before the list and replaces it even when
// earlier invoices are still held.
void InvoicesScreen::refresh() {
    newInvoice_->setVisible(controller_->canCreate());
    if (controller_->loading() && controller_->invoices().empty()) {
        frame_->showLoading();
    } else if (!controller_->error().isEmpty()) {
        // Clears the muted style that an earlier "No invoices yet" may have left on the same
        // label.
        message_->setProperty("textStyle", QString());
        frame_->showMessage(controller_->error());
    } else if (controller_->invoices().empty()) {
        message_->setProperty("textStyle", QStringLiteral("muted"));
        frame_->showMessage(tr("No invoices yet"));
    } else {
        frame_->showList();
    }
}

void InvoicesScreen::openInvoiceAt(int row) {
    if (row < 0 || row >= int(controller_->invoices().size())) return;
    container_.read(appRouterProvider)
        .go(QStringLiteral("/invoices/") + controller_->invoices()[std::size_t(row)].id);
}

QDialog* InvoicesScreen::confirmDelete(int row) {
    // The permission is asked again here, since it may have changed after the bin was painted. A
    // null result means no dialog was opened.
    if (row < 0 || row >= int(controller_->invoices().size()) || !controller_->canDelete()) return nullptr;
    // Copied because the list can be replaced while the dialog is open. For the same reason the
    // deletion goes by id, not by row.
    const db::Invoice invoice = controller_->invoices()[std::size_t(row)];
    QPointer<InvoicesController> controller(controller_);
    const QString id = invoice.id;
    const ConfirmDialogTexts texts{
        .objectName = QStringLiteral("DeleteInvoiceDialog"),
        .title = tr("Delete Invoice"),
        .text = tr("Delete ") + QStringLiteral("\"") + invoice.invoiceNumber + QStringLiteral("\"") +
                tr("? This cannot be undone."),
        .confirm = tr("Delete")};
    // The captures live in the lambda object, not in the coroutine's frame, so they are read only
    // before the wait begins. If the controller is gone by the time of confirming, nothing is
    // deleted.
    return openConfirmDialog(this, texts, [controller, id]() -> QCoro::Task<void> {
        if (controller) co_await controller->deleteInvoice(id);
    });
}

}  // namespace vx
