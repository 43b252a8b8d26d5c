/*
 * Shows one product's price tiers as cards and lets the user add, edit and delete them. The
 * controller reads the tiers, the model turns each into texts and the delegate paints these as a
 * card. Unlike a view that follows the database, this one must ask for data: the constructor
 * starts the first reload, a saved form starts another, and a removal reloads within the
 * controller. Each changed signal resets the model first and then lets refresh choose the page.
 */
#include "presentation/products/price_tiers_screen.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/confirm_dialog.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/products/tier_form_dialog.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

namespace vx {

namespace {

const QColor kTierAccent(0x1e, 0x63, 0xc9);

// Draws one tier's card: its position in a circle, name and subtitle, price.
class TierCardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only the height counts, since the list stretches its rows to the viewport's width. The 68
    // pixels leave a card of 60 after the margins of 4 above and below.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, 68}; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRectF card = QRectF(option.rect).adjusted(8, 4, -8, -4);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The blue border is the sole sign of the keyboard's position. The standard painting isn't
        // called, so a selected card looks like the others.
        const bool focused = option.state & QStyle::State_HasFocus;
        painter->setPen(QPen(focused ? kTierAccent : QColor(0xdd, 0xdd, 0xdd), 1));
        painter->setBrush(Qt::white);
        painter->drawRoundedRect(card, 8, 8);

        const QRectF circle(card.left() + 12, card.center().y() - 16, 32, 32);
        QColor fill = kTierAccent;
        fill.setAlphaF(0.12);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawEllipse(circle);
        painter->setPen(kTierAccent);
        painter->drawText(circle, Qt::AlignCenter, index.data(ProductTiersModel::PositionRole).toString());

        QFont bold = option.font;
        bold.setBold(true);
        const QFontMetricsF bm(bold);
        const QString price = index.data(ProductTiersModel::PriceTextRole).toString();
        // The price is measured first because it is never cut; name and subtitle share what is
        // left. On a card 400 wide with a price of 60, the price starts at 328, the text at 56,
        // and the text gets 328 - 12 - 56 = 260.
        const qreal priceW = bm.horizontalAdvance(price);
        const QRectF priceBox(card.right() - 12 - priceW, card.top(), priceW, card.height());
        painter->setFont(bold);
        painter->setPen(QColor(0x22, 0x22, 0x22));
        painter->drawText(priceBox, Qt::AlignRight | Qt::AlignVCenter, price);

        const qreal left = circle.right() + 12;
        // On a very narrow card the difference turns negative, and the clamp makes the text vanish
        // instead.
        const qreal textW = std::max<qreal>(0, priceBox.left() - 12 - left);
        // The name relies on the bold font and dark pen still set from the price, so it has to be
        // drawn before the switch to the plain font below.
        painter->drawText(QRectF(left, card.top() + 10, textW, bm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          bm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textW));
        painter->setFont(option.font);
        painter->setPen(QColor(0x66, 0x66, 0x66));
        const QFontMetricsF fm(option.font);
        // Placed by the bold font's height, which leaves 4 pixels between the name and the
        // subtitle at any font size.
        painter->drawText(QRectF(left, card.top() + 14 + bm.height(), textW, fm.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(index.data(ProductTiersModel::SubtitleRole).toString(), Qt::ElideRight, textW));
        painter->restore();
    }
};

}  // namespace

// --- Model -------------------------------------------------------------------------

ProductTiersModel::ProductTiersModel(ProductTiersController& controller, Fmt fmt, QObject* parent)
    : QAbstractListModel(parent), controller_(controller), fmt_(std::move(fmt)) {
    // A full reset also renews the position numbers, which depend on the row and not on the tier.
    connect(&controller_, &ProductTiersController::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int ProductTiersModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(controller_.tiers().size());
}

QString ProductTiersModel::subtitleOf(const db::PriceTier& tier) {
    // A range of 5 to 9 for all branches reads "Qty: 5 – 9  •  All branches". Without a maximum
    // and with a branch it reads "Qty: 5+  •  Branch-specific".
    QString text = tr("Qty: ") + QString::number(tier.minQty);
    text += tier.maxQty ? QStringLiteral(" – ") + QString::number(*tier.maxQty) : QStringLiteral("+");
    text += QStringLiteral("  •  ");
    text += tier.branchId ? tr("Branch-specific") : tr("All branches");
    return text;
}

QVariant ProductTiersModel::data(const QModelIndex& index, int role) const {
    // Protects the unchecked access below from an index kept since before the list shrank.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const db::PriceTier& tier = controller_.tiers()[std::size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole: return tier.name;
        case Qt::AccessibleTextRole:
            // The card is painted from several roles, which a screen reader wouldn't gather by
            // itself, so this joins name, subtitle and price into one sentence.
            return tier.name + QStringLiteral(", ") + subtitleOf(tier) + QStringLiteral(", ") + fmt_.money(tier.price);
        case SubtitleRole: return subtitleOf(tier);
        case PriceTextRole: return shownFigure(fmt_.money(tier.price));
        // Counted from 1 and never stored: once the first tier is removed, the second one shows 1.
        case PositionRole: return QString::number(index.row() + 1);
        default: return {};
    }
}

// --- Screen ------------------------------------------------------------------------

PriceTiersScreen::PriceTiersScreen(ProviderContainer& container, QString productId, QWidget* parent)
    : QWidget(parent),
      container_(container),
      controller_(new ProductTiersController(container, std::move(productId), this)) {
    setObjectName(QStringLiteral("PriceTiersScreen"));
    // The formatter is taken once here and kept by the model for the screen's lifetime.
    model_ = new ProductTiersModel(*controller_, Fmt::of(container), this);

    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(tr("Price Tiers"), this);
    title->setProperty("textStyle", QStringLiteral("heading"));
    bar->addWidget(title, 1);
    add_ = new QPushButton(appIcon(AppIcon::Add, Qt::white, 18), tr("Add Tier"), this);
    add_->setAccessibleName(tr("Add Tier"));
    // The lambda keeps the button's checked flag away from showForm, where it would count as row 0
    // and edit the first tier.
    connect(add_, &QPushButton::clicked, this, [this] { showForm(); });
    bar->addWidget(add_);
    root->addLayout(bar);

    stack_ = new QStackedWidget(this);

    auto* listPage = new QWidget(stack_);
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    auto* banner = new QLabel(
        tr("Tiers apply automatically at POS by quantity. Branch-specific tiers take priority."), listPage);
    banner->setWordWrap(true);
    banner->setObjectName(QStringLiteral("tiersBanner"));
    banner->setStyleSheet(QStringLiteral("QLabel { background: #e8f0fd; color: #1e63c9; padding: 10px; "
                                         "border-radius: 8px; }"));
    listColumn->addWidget(banner);
    list_ = new QListView(listPage);
    list_->setAccessibleName(tr("Price tiers"));
    // Lets the list measure one card and reuse its size, which holds because sizeHint is constant.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setResizeMode(QListView::Adjust);
    list_->setModel(model_);
    list_->setItemDelegate(new TierCardDelegate(list_));
    // Both the mouse and the keyboard lead to the same menu, as the cards carry no buttons of
    // their own.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { showRowMenu(i.row()); });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& i) { showRowMenu(i.row()); });
    listColumn->addWidget(list_, 1);

    auto* loading = new QProgressBar(stack_);
    loading->setRange(0, 0);
    loading->setAccessibleName(tr("Loading price tiers"));

    auto* empty = new QWidget(stack_);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* icon = new QLabel(empty);
    icon->setPixmap(appIcon(AppIcon::Money, QColor(0x9e, 0x9e, 0x9e), 64).pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(icon);
    auto* none = new QLabel(tr("No price tiers yet"), empty);
    none->setProperty("textStyle", QStringLiteral("titleMedium"));
    none->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(none);
    auto* hint = new QLabel(tr("Add tiers to give different prices") + QLatin1Char('\n') + tr("based on quantity."),
                            empty);
    hint->setProperty("textStyle", QStringLiteral("muted"));
    hint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(hint);
    auto* first = new QPushButton(appIcon(AppIcon::Add, Qt::white, 18), tr("Add First Tier"), empty);
    first->setAccessibleName(tr("Add First Tier"));
    first->setObjectName(QStringLiteral("addFirstTier"));
    connect(first, &QPushButton::clicked, this, [this] { showForm(); });
    emptyColumn->addWidget(first, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);

    message_ = new QLabel(stack_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);

    // Fixes the page numbers that refresh uses: 0 list, 1 loading, 2 empty, 3 message.
    stack_->addWidget(listPage);
    stack_->addWidget(loading);
    stack_->addWidget(empty);
    stack_->addWidget(message_);
    root->addWidget(stack_, 1);

    // Connected before the reload starts, so its result can't be missed. The call to refresh then
    // shows the busy page, since the controller begins as loading with no tiers.
    connect(controller_, &ProductTiersController::changed, this, &PriceTiersScreen::refresh);
    refresh();
    QPointer<ProductTiersController> tiers(controller_);
    runScreenTask(this, [tiers](ScreenScope&) -> QCoro::Task<void> {
        // The pointer is tested when the task runs, which may be after the controller has been
        // destroyed.
        if (tiers) co_await tiers->reload();
    });
}

void PriceTiersScreen::refresh() {
    // Loading takes the page only while no tiers are held, so a reload with tiers still present
    // leaves the list in view. An error is tested before the tiers and therefore hides them.
    if (controller_->loading() && controller_->tiers().empty()) {
        stack_->setCurrentIndex(1);
    } else if (!controller_->error().isEmpty()) {
        message_->setText(controller_->error());
        stack_->setCurrentIndex(3);
    } else if (controller_->tiers().empty()) {
        stack_->setCurrentIndex(2);
    } else {
        stack_->setCurrentIndex(0);
    }
}

TierFormDialog* PriceTiersScreen::showForm(int row) {
    std::optional<db::PriceTier> tier;
    // The tier is copied into the form, so a reload behind it doesn't touch what is being edited.
    // A row of -1 or past the end gives a blank form.
    if (row >= 0 && row < int(controller_->tiers().size())) tier = controller_->tiers()[std::size_t(row)];
    QPointer<ProductTiersController> tiers(controller_);
    QPointer<PriceTiersScreen> self(this);
    auto* form = new TierFormDialog(container_, TierFormKind::ProductForm, controller_->productId(), std::move(tier),
                                    [self, tiers] {
                                        // The form calls this later, when the screen may already
                                        // be closing. Both pointers are needed: the screen to run
                                        // the task on, the controller to reload.
                                        if (!self || !tiers) return;
                                        runScreenTask(self, [tiers](ScreenScope&) -> QCoro::Task<void> {
                                            if (tiers) co_await tiers->reload();
                                        });
                                    },
                                    this);
    form->open();
    return form;
}

void PriceTiersScreen::showRowMenu(int row) {
    if (row < 0 || row >= int(controller_->tiers().size())) return;
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu can't live on the stack; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(tr("Tier actions"));
    // The actions keep the row number, and showForm and confirmDelete each test its range again
    // when chosen.
    menu->addAction(tr("Edit"), this, [this, row] { showForm(row); });
    menu->addAction(tr("Delete"), this, [this, row] { confirmDelete(row); });
    // visualRect answers in viewport coordinates, so the viewport does the mapping to the screen.
    // The menu opens 120 pixels left of the card's right edge at half its height: an edge at 400
    // gives x = 280.
    const QRect rect = list_->visualRect(model_->index(row));
    menu->popup(list_->viewport()->mapToGlobal(QPoint(rect.right() - 120, rect.center().y())));
}

QDialog* PriceTiersScreen::confirmDelete(int row) {
    if (row < 0 || row >= int(controller_->tiers().size())) return nullptr;
    // Copied before the dialog opens, because a reload may replace the tiers while it waits. The
    // removal then goes by id, not by row.
    const db::PriceTier tier = controller_->tiers()[std::size_t(row)];

    QPointer<ProductTiersController> tiers(controller_);
    const QString id = tier.id;
    const ConfirmDialogTexts texts{.objectName = QStringLiteral("DeleteTierDialog"),
                                   .title = tr("Delete Tier"),
                                   .text = tr("Delete ") + QStringLiteral("\"") + tier.name + QStringLiteral("\"?"),
                                   .confirm = tr("Delete"),
                                   .destructive = false};
    return openConfirmDialog(this, texts, [tiers, id]() -> QCoro::Task<void> {
        // Nothing follows the removal here, since the controller reloads the tiers itself and its
        // signal updates the list.
        if (tiers) co_await tiers->remove(id);
    });
}

}  // namespace vx
