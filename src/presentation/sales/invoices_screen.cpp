#include "presentation/sales/invoices_screen.h"

#include "core/utils/detached_task.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/confirm_dialog.h"
#include "services/sync/sync_notifier.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <utility>

namespace vx {

namespace {

const QColor kInvoiceDeleteRed = QColor::fromRgba(0xFFEF4444);

QColor tinted(QColor colour, qreal alpha) {
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

// Draws one invoice's card: the status badge, number and subtitle, the grand
// total above the status chip, and the bin for an administrator.
class InvoiceCardDelegate : public QStyledItemDelegate {
public:
    InvoiceCardDelegate(std::function<void(int)> onDelete, QObject* parent)
        : QStyledItemDelegate(parent), onDelete_(std::move(onDelete)) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {0, 76};  // as wide as the view
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRectF card = QRectF(option.rect).adjusted(12, 4, -12, -4);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool focused = option.state & QStyle::State_HasFocus;
        painter->setPen(QPen(focused ? QColor(0x1e, 0x63, 0xc9) : QColor(0xe2, 0xe8, 0xf0), 1));
        painter->setBrush(Qt::white);
        painter->drawRoundedRect(card, 10, 10);

        const QColor listed = index.data(InvoicesModel::StatusColorRole).value<QColor>();
        // The translucent white of the other statuses would vanish on the
        // white card: its badge and chip are drawn in slate instead.
        const QColor colour = listed.alpha() < 255 ? QColor(0x64, 0x74, 0x8b) : listed;
        // The badge: a receipt on the status colour at 15 %.
        const QRectF badge(card.left() + 12, card.center().y() - 18, 36, 36);
        painter->setPen(Qt::NoPen);
        painter->setBrush(tinted(colour, 0.15));
        painter->drawEllipse(badge);
        appIcon(AppIcon::Receipt, colour, 18).paint(painter, badge.toRect().adjusted(9, 9, -9, -9));

        const bool canDelete = index.data(InvoicesModel::CanDeleteRole).toBool();
        const QRect del = InvoicesScreen::deleteRectIn(option.rect);
        const qreal right = canDelete ? del.left() - 6 : card.right() - 12;

        // The trailing column: total above the chip.
        QFont bold = option.font;
        bold.setBold(true);
        const QFontMetricsF bm(bold);
        QFont small = option.font;
        small.setPixelSize(11);
        const QFontMetricsF sm(small);
        const QString total = index.data(InvoicesModel::TotalTextRole).toString();
        const QString status = index.data(InvoicesModel::StatusRole).toString();
        const qreal chipW = sm.horizontalAdvance(status) + 12;
        const qreal trailW = std::max(bm.horizontalAdvance(total), chipW);
        painter->setFont(bold);
        painter->setPen(QColor(0x1e, 0x29, 0x3b));
        painter->drawText(QRectF(right - trailW, card.top() + 12, trailW, bm.height()), Qt::AlignRight | Qt::AlignVCenter,
                          total);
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

        if (canDelete) {
            const QRectF bin = QRectF(del).adjusted(10, 9, -10, -9);
            painter->setPen(QPen(kInvoiceDeleteRed, 1.6));
            painter->setBrush(Qt::NoBrush);
            const qreal lid = bin.top() + 3;
            painter->drawLine(QPointF(bin.left(), lid), QPointF(bin.right(), lid));
            painter->drawLine(QPointF(bin.center().x() - 3, bin.top()), QPointF(bin.center().x() + 3, bin.top()));
            painter->drawRoundedRect(QRectF(bin.left() + 2, lid + 2, bin.width() - 4, bin.bottom() - lid - 2), 2, 2);
        }
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (index.data(InvoicesModel::CanDeleteRole).toBool() &&
                InvoicesScreen::deleteRectIn(option.rect).contains(mouse->position().toPoint())) {
                // Taken here, so that the tap does not open the invoice too.
                if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
                    onDelete_(index.row());
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip && index.data(InvoicesModel::CanDeleteRole).toBool() &&
            InvoicesScreen::deleteRectIn(option.rect).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), InvoicesScreen::tr("Delete"), view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    std::function<void(int)> onDelete_;
};

// The Delete key asks to delete the current invoice, as its bin does.
class InvoiceDeleteKey : public QObject {
public:
    InvoiceDeleteKey(QListView* view, std::function<void(int)> onDelete)
        : QObject(view), view_(view), onDelete_(std::move(onDelete)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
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

// --- Model -----------------------------------------------------------------------

InvoicesModel::InvoicesModel(InvoicesController& controller, Fmt fmt, QObject* parent)
    : QAbstractListModel(parent), controller_(controller), fmt_(std::move(fmt)) {
    connect(&controller_, &InvoicesController::invoicesChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&controller_, &InvoicesController::permissionsChanged, this, [this] {
        if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {CanDeleteRole});
    });
}

QString InvoicesModel::subtitleOf(const db::Invoice& invoice, const QString& branchText) {
    QString text = branchText + tr("  •  Issued: ") + invoice.issueDate;
    if (invoice.dueDate) text += tr("  •  Due: ") + *invoice.dueDate;
    return text;
}

int InvoicesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(controller_.invoices().size());
}

QVariant InvoicesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const db::Invoice& invoice = controller_.invoices()[std::size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole: return invoice.invoiceNumber;
        case Qt::AccessibleTextRole:
            return invoice.invoiceNumber + QStringLiteral(", ") + invoice.status + QStringLiteral(", ") +
                   fmt_.money(invoice.grandTotal);
        case InvoiceIdRole: return invoice.id;
        case SubtitleRole: return subtitleOf(invoice, controller_.branchTextOf(invoice));
        case TotalTextRole: return fmt_.money(invoice.grandTotal);
        case StatusRole: return invoice.status;
        case StatusColorRole: return sales::invoiceListStatusColor(invoice.status);
        case CanDeleteRole: return controller_.canDelete();
        default: return {};
    }
}

bool InvoicesModel::canFetchMore(const QModelIndex& parent) const {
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
    setAttribute(Qt::WA_StyledBackground);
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

    stack_ = new QStackedWidget(this);
    list_ = new QListView(stack_);
    list_->setAccessibleName(tr("Invoices"));
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setResizeMode(QListView::Adjust);
    list_->setSpacing(0);
    list_->setModel(model_);
    list_->setItemDelegate(new InvoiceCardDelegate(
        [this](int row) {
            // The view reports the same release as a tap on the card.
            binTapped_ = true;
            confirmDelete(row);
        },
        list_));
    list_->installEventFilter(new InvoiceDeleteKey(list_, [this](int row) { confirmDelete(row); }));
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (std::exchange(binTapped_, false)) return;
        openInvoiceAt(i.row());
    });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& i) { openInvoiceAt(i.row()); });
    auto* loading = new QProgressBar(stack_);
    loading->setRange(0, 0);
    loading->setAccessibleName(tr("Loading invoices"));
    message_ = new QLabel(stack_);
    message_->setObjectName(QStringLiteral("invoicesMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    stack_->addWidget(list_);
    stack_->addWidget(loading);
    stack_->addWidget(message_);
    root->addWidget(stack_, 1);

    connect(controller_, &InvoicesController::invoicesChanged, this, &InvoicesScreen::refresh);
    connect(controller_, &InvoicesController::permissionsChanged, this, &InvoicesScreen::refresh);
    refresh();
    // The list shows what the device holds; a synchronisation brings the rest.
    runDetached(container_.read(syncProvider).sync(), QStringLiteral("The synchronisation of the invoice list"));
}

InvoicesScreen::~InvoicesScreen() = default;

QRect InvoicesScreen::deleteRectIn(const QRect& row) {
    return {row.right() - 12 - 8 - 36, row.center().y() - 18, 36, 36};
}

void InvoicesScreen::refresh() {
    newInvoice_->setVisible(controller_->canCreate());
    if (controller_->loading() && controller_->invoices().empty()) {
        stack_->setCurrentIndex(1);
    } else if (!controller_->error().isEmpty()) {
        message_->setText(controller_->error());
        message_->setProperty("textStyle", QString());
        stack_->setCurrentIndex(2);
    } else if (controller_->invoices().empty()) {
        message_->setText(tr("No invoices yet"));
        message_->setProperty("textStyle", QStringLiteral("muted"));
        stack_->setCurrentIndex(2);
    } else {
        stack_->setCurrentIndex(0);
    }
}

void InvoicesScreen::openInvoiceAt(int row) {
    if (row < 0 || row >= int(controller_->invoices().size())) return;
    container_.read(appRouterProvider)
        .go(QStringLiteral("/invoices/") + controller_->invoices()[std::size_t(row)].id);
}

QDialog* InvoicesScreen::confirmDelete(int row) {
    if (row < 0 || row >= int(controller_->invoices().size()) || !controller_->canDelete()) return nullptr;
    const db::Invoice invoice = controller_->invoices()[std::size_t(row)];
    QPointer<InvoicesController> controller(controller_);
    const QString id = invoice.id;
    const ConfirmDialogTexts texts{
        .objectName = QStringLiteral("DeleteInvoiceDialog"),
        .title = tr("Delete Invoice"),
        .text = tr("Delete ") + QStringLiteral("\"") + invoice.invoiceNumber + QStringLiteral("\"") +
                tr("? This cannot be undone."),
        .confirm = tr("Delete")};
    return openConfirmDialog(this, texts, [controller, id]() -> QCoro::Task<void> {
        if (controller) co_await controller->deleteInvoice(id);
    });
}

}  // namespace vx
