/*
 * Shows the quotations as a scrolling list of cards, with a button for a new one and a confirmed
 * delete. The controller owns the data; the model reads rows straight from it and adds the display
 * texts, and the delegate paints those texts by role. A change in the controller resets the model
 * and then runs refresh, which picks between the loading, message and list views. Scrolling asks
 * the model for more rows, which passes the request to the controller. Opening a card goes through
 * the router, and deleting goes through a dialog back to the controller.
 */
#include "presentation/sales/quotations_screen.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/card_list.h"
#include "presentation/kit/widgets/confirm_dialog.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/sales/quotation_status.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace vx {

namespace {

const QColor kQuotationDeleteRed(0xef, 0x44, 0x44);
const QColor kQuotationOrange(0xf9, 0x73, 0x16);

// Draws one quotation's card: number and dates at the left, the total above
// the status chip at the right, and the delete mark for an administrator.
class QuotationCardDelegate : public DeletableCardDelegate {
public:
    // The base class gets the same rectangle function that paint uses, so the bin's place is
    // defined once, in deleteRectIn.
    explicit QuotationCardDelegate(QObject* parent)
        : DeletableCardDelegate(QuotationsModel::CanDeleteRole, &QuotationsScreen::deleteRectIn, parent) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Of the 72 pixels, paint leaves 4 free above and below, so the card itself is 64 high.
        return {0, 72};  // as wide as the view
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRectF card = QRectF(option.rect).adjusted(12, 4, -12, -4);
        // The view uses one painter for its rows, so fonts, pens and brushes set here must be
        // undone by the restore at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        paintCardFrame(painter, option, card, QColor(0xe2, 0xe8, 0xf0), 10);

        const bool deletable = canDelete(index);
        const QRect del = deleteRectIn(option.rect);
        // Right edge of the total and the chip. In a row 400 wide starting at 0, the bin begins at
        // 347 and the edge is 343; without a bin the card ends at 388 and the edge is 376.
        const qreal right = deletable ? del.left() - 4 : card.right() - 12;

        // The total above the status chip.
        QFont bold = option.font;
        bold.setBold(true);
        const QFontMetricsF bm(bold);
        QFont small = option.font;
        // A 10 point font gives 8, and an 8 point font would give 6.4 but is held at 7. A font
        // sized in pixels reports -1 and also ends at 7.
        small.setPointSizeF(std::max(7.0, option.font.pointSizeF() * 0.8));
        const QFontMetricsF sm(small);
        const QString total = index.data(QuotationsModel::TotalTextRole).toString();
        const QString status = index.data(QuotationsModel::StatusRole).toString();
        const QColor colour = quotationStatusColor(status);
        const qreal chipW = sm.horizontalAdvance(status) + 12;
        // The wider of the two texts sets the column, so the number and dates at the left keep
        // clear of both.
        const qreal columnW = std::max(chipW, bm.horizontalAdvance(total));
        painter->setFont(bold);
        painter->setPen(QColor(0x1e, 0x29, 0x3b));
        painter->drawText(QRectF(right - columnW, card.top() + 10, columnW, bm.height()),
                          Qt::AlignRight | Qt::AlignVCenter, total);
        // The offset of 14 is the 10 above the total plus a gap of 4 below it; the dates use the
        // same offset and height, so they line up with the chip.
        const QRectF chip(right - chipW, card.top() + 14 + bm.height(), chipW, sm.height() + 4);
        QColor fill = colour;
        // A faint fill of the status colour keeps the status text, drawn in the full colour,
        // readable on it.
        fill.setAlphaF(0.15);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(chip, 4, 4);
        painter->setFont(small);
        painter->setPen(colour);
        painter->drawText(chip, Qt::AlignCenter, status);

        // Number and dates.
        const qreal left = card.left() + 12;
        // Leaves a gap of 12 before the right column; the floor of 0 keeps the width from going
        // negative in a very narrow view, and longer texts are elided to fit.
        const qreal textW = std::max<qreal>(0, right - columnW - 12 - left);
        painter->setFont(bold);
        painter->setPen(QColor(0x1e, 0x29, 0x3b));
        painter->drawText(QRectF(left, card.top() + 10, textW, bm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          bm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textW));
        painter->setFont(small);
        painter->setPen(QColor(0x64, 0x74, 0x8b));
        painter->drawText(QRectF(left, card.top() + 14 + bm.height(), textW, sm.height() + 4),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          sm.elidedText(index.data(QuotationsModel::DatesTextRole).toString(), Qt::ElideRight, textW));

        // An outlined red bin.
        if (deletable) paintDeleteBin(painter, QRectF(del).adjusted(10, 9, -10, -9), kQuotationDeleteRed, true);
        painter->restore();
    }
};

}  // namespace

// --- Model -----------------------------------------------------------------------

QuotationsModel::QuotationsModel(QuotationsController& controller, QObject* parent)
    : QAbstractListModel(parent), controller_(controller), fmt_(controller.moneyFormat()) {
    connect(&controller_, &QuotationsController::quotationsChanged, this, [this] {
        beginResetModel();
        // Read again inside the reset, because a new session may bring another currency and the
        // totals are formatted from this copy.
        fmt_ = controller_.moneyFormat();
        endResetModel();
    });
    connect(&controller_, &QuotationsController::permissionsChanged, this, [this] {
        // A change of rights leaves the rows as they are, so a repaint of the delete mark is
        // enough. An empty list has no valid first or last index to report.
        if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {CanDeleteRole});
    });
}

int QuotationsModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a row has no children.
    return parent.isValid() ? 0 : int(controller_.quotations().size());
}

QVariant QuotationsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const db::Quotation& q = controller_.quotations()[std::size_t(index.row())];
    // The card's texts read their dates and amounts in English order right
    // to left; a screen reader takes them plain.
    const auto dates = [&q](const auto& shown) {
        // Both uses share this text, and `shown` decides how each date is written.
        // QuotationsScreen::tr looks the words up in the screen's translation context.
        QString text = QuotationsScreen::tr("Issued: ") + shown(q.issueDate);
        if (q.validUntil) text += QStringLiteral("  •  ") + QuotationsScreen::tr("Valid until: ") + shown(*q.validUntil);
        return text;
    };
    const auto plain = [](const QString& text) { return text; };
    const auto shown = [](const QString& text) { return shownFigure(text); };
    switch (role) {
        case Qt::DisplayRole: return q.quotationNumber;
        case Qt::AccessibleTextRole:
            return q.quotationNumber + QStringLiteral(", ") + q.status + QStringLiteral(", ") +
                   fmt_.money(q.totalAmount) + QStringLiteral(", ") + dates(plain);
        case QuotationIdRole: return q.id;
        case DatesTextRole: return dates(shown);
        case TotalTextRole: return shownFigure(fmt_.money(q.totalAmount));
        case StatusRole: return q.status;
        // The answer is the same for each row, since the right to delete depends on the session
        // and not on the quotation.
        case CanDeleteRole: return controller_.canDelete();
        default: return {};
    }
}

bool QuotationsModel::canFetchMore(const QModelIndex& parent) const {
    // Refusing while a read is running keeps the view from growing the range again before the rows
    // already asked for arrive.
    return !parent.isValid() && controller_.hasMore() && !controller_.loading();
}

void QuotationsModel::fetchMore(const QModelIndex& parent) {
    // No rows are inserted here; the larger page arrives later through quotationsChanged and
    // resets the model.
    if (!parent.isValid()) controller_.fetchMore();
}

// --- Screen ----------------------------------------------------------------------

QuotationsScreen::QuotationsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("QuotationsScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    // A QWidget subclass needs this attribute for a style sheet to paint its background.
    setAttribute(Qt::WA_StyledBackground);
    controller_ = new QuotationsController(container, this);
    // Created before the screen connects its own slots, so on each controller signal the model is
    // updated first and refresh runs after it.
    model_ = new QuotationsModel(*controller_, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    auto* bar = new QHBoxLayout;
    bar->addWidget(themedLabel(tr("Quotations"), "heading", this), 1);
    new_ = new QPushButton(appIcon(AppIcon::Add, Qt::white, 18), tr("New Quotation"), this);
    new_->setObjectName(QStringLiteral("newQuotation"));
    new_->setAccessibleName(tr("New Quotation"));
    new_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }").arg(kQuotationOrange.name()));
    connect(new_, &QPushButton::clicked, this,
            [this] { container_.read(appRouterProvider).go(QStringLiteral("/quotations/new")); });
    bar->addWidget(new_);
    root->addLayout(bar);

    frame_ = new CardListFrame(tr("Quotations"), tr("Loading quotations"), this);
    list_ = frame_->list();
    message_ = frame_->message();
    // The empty-list message is HTML, so plain text shown through this label has to be escaped
    // first.
    message_->setTextFormat(Qt::RichText);
    frame_->setCards(
        model_, new QuotationCardDelegate(list_), [this](int row) { openQuotationAt(row); },
        [this](int row) { confirmDelete(row); });
    root->addWidget(frame_, 1);

    connect(controller_, &QuotationsController::quotationsChanged, this, &QuotationsScreen::refresh);
    connect(controller_, &QuotationsController::permissionsChanged, this, &QuotationsScreen::refresh);
    // Sets the first view and the button's visibility without waiting for a signal.
    refresh();
}

QuotationsScreen::~QuotationsScreen() = default;

QRect QuotationsScreen::deleteRectIn(const QRect& row) {
    // The 12 is the card's side margin and the 4 a gap inside it. A row at 0,0 of 400 by 72 has
    // its right() at 399 and its centre at 35, which puts the 36 by 36 square at 347,17.
    return {row.right() - 12 - 4 - 36, row.center().y() - 18, 36, 36};
}

void QuotationsScreen::refresh() {
    new_->setVisible(controller_->canCreate());
    // Loading hides the list only while there are no rows, so fetching a further page leaves the
    // cards in place. An error is tested before the rows and therefore replaces cards that were
    // already shown.
    if (controller_->loading() && controller_->quotations().empty()) {
        frame_->showLoading();
    } else if (!controller_->error().isEmpty()) {
        frame_->showMessage(controller_->error().toHtmlEscaped());
    } else if (controller_->quotations().empty()) {
        // The hint quotes the button's own translated label, so the two stay the same in every
        // language.
        const QString hint = tr("Tap ") + QStringLiteral("\"") + tr("New Quotation") + QStringLiteral("\"") +
                             tr(" to create one");
        frame_->showMessage(QStringLiteral("<p style='font-size:16pt; color:#1e293b'>") +
                            tr("No quotations yet").toHtmlEscaped() + QStringLiteral("</p><p style='color:#64748b'>") +
                            hint.toHtmlEscaped() + QStringLiteral("</p>"));
    } else {
        frame_->showList();
    }
}

void QuotationsScreen::openQuotationAt(int row) {
    if (row < 0 || row >= int(controller_->quotations().size())) return;
    container_.read(appRouterProvider)
        .go(QStringLiteral("/quotations/") + controller_->quotations()[std::size_t(row)].id);
}

QDialog* QuotationsScreen::confirmDelete(int row) {
    // The right to delete is asked again here, as it may have changed since the card was painted.
    // A caller must expect null when no dialog opens.
    if (row < 0 || row >= int(controller_->quotations().size()) || !controller_->canDelete()) return nullptr;
    // The number and id are copied, because the list may change while the dialog is open and `row`
    // could then mean another quotation.
    const db::Quotation quotation = controller_->quotations()[std::size_t(row)];
    QPointer<QuotationsController> controller(controller_);
    const QString id = quotation.id;
    const ConfirmDialogTexts texts{.objectName = QStringLiteral("DeleteQuotationDialog"),
                                   .title = tr("Delete Quotation"),
                                   .text = tr("Delete ") + QStringLiteral("\"") + quotation.quotationNumber +
                                           QStringLiteral("\"?"),
                                   .confirm = tr("Delete")};
    return openConfirmDialog(this, texts, [controller, id]() -> QCoro::Task<void> {
        // With the controller gone there is nothing to run, and the task ends without deleting.
        if (controller) co_await controller->deleteQuotation(id);
    });
}

}  // namespace vx
