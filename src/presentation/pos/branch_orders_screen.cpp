/*
 * Builds the branch orders screen: a bar with home button, title and bell above tabs for the
 * orders, the new order form and the returns. The screen owns a BranchOrdersController and redraws
 * everything from it in refresh whenever it emits changed. Each list is a panel that shows one of
 * four pages and paints its orders as cards through a delegate. A chosen card comes back as
 * orderActivated and opens a review sheet, whose orderChanged goes straight to the controller. The
 * forms are rebuilt only when the viewer's role or rights change, so the frequent refreshes leave
 * typed input alone.
 */
#include "presentation/pos/branch_orders_screen.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/pos/branch_order_forms.h"
#include "presentation/pos/branch_order_list_model.h"
#include "presentation/pos/branch_order_review_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace vx {

namespace {

// A row takes 80 + 8 = 88 pixels; the delegate leaves the lower 8 unpainted as the space between
// cards.
constexpr int kBranchCardHeight = 80;
constexpr int kBranchCardGap = 8;
// Applies only while the return form stands above the list; in the other layouts the list fills
// its tab.
constexpr int kReturnsListHeight = 240;

// The status icon of a card's avatar, drawn in the status colour.
void paintStatusGlyph(QPainter& p, const QRectF& box, const QString& status, const QColor& color) {
    // Pen, brush and render hint change below, and the delegate goes on painting with its own
    // afterwards.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 2.0);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The inset keeps the 2 pixel stroke inside the box. The delegate passes a box of 22 pixels,
    // which leaves 16 for the drawing.
    const QRectF r = box.adjusted(3, 3, -3, -3);
    switch (orderStatusTone(status)) {
    case OrderStatusTone::Completed: {
        p.drawEllipse(r);
        QPainterPath tick;
        // The points are fractions of the circle's box. At 16 pixels the tick runs from about
        // (4.5, 8) down to (7.2, 10.9) and up to (11.8, 5.4).
        tick.moveTo(r.left() + r.width() * 0.28, r.center().y());
        tick.lineTo(r.left() + r.width() * 0.45, r.top() + r.height() * 0.68);
        tick.lineTo(r.left() + r.width() * 0.74, r.top() + r.height() * 0.34);
        p.drawPath(tick);
        break;
    }
    case OrderStatusTone::Pending: {
        // An empty hourglass: two triangles meeting at the centre, with caps.
        const qreal x0 = r.left() + r.width() * 0.22, x1 = r.right() - r.width() * 0.22;
        p.drawLine(QPointF(x0, r.top()), QPointF(x1, r.top()));
        p.drawLine(QPointF(x0, r.bottom()), QPointF(x1, r.bottom()));
        QPainterPath glass;
        // Two crossing diagonals form both triangles at once. They start 1 pixel inside the ends
        // of the caps, which close the figure at top and bottom.
        glass.moveTo(x0 + 1, r.top());
        glass.lineTo(x1 - 1, r.bottom());
        glass.moveTo(x1 - 1, r.top());
        glass.lineTo(x0 + 1, r.bottom());
        p.drawPath(glass);
        break;
    }
    case OrderStatusTone::Cancelled: {
        p.drawEllipse(r);
        // Takes 30 percent off each side, so the cross covers the middle 40 percent of the circle:
        // 6.4 of 16 pixels.
        const QRectF c = r.adjusted(r.width() * 0.3, r.height() * 0.3, -r.width() * 0.3, -r.height() * 0.3);
        p.drawLine(c.topLeft(), c.bottomRight());
        p.drawLine(c.topRight(), c.bottomLeft());
        break;
    }
    // A status without a tone of its own gets the bare circle.
    case OrderStatusTone::Other: p.drawEllipse(r); break;
    }
    p.restore();
}

// A small rounded tag; gives its width.
qreal paintBranchTag(QPainter& p, const QPointF& at, const QString& text, const QColor& fg, const QColor& bg,
                     const QColor& outline) {
    // The painter keeps this font, and the pen and brush set below, after the return, so callers
    // set their own before drawing other text.
    QFont f = p.font();
    f.setPointSizeF(7.5);
    f.setBold(true);
    p.setFont(f);
    const QFontMetricsF fm(f);
    // The tag grows with its translated text: 5 pixels of room at either side and 1 above and
    // below.
    const QRectF box(at.x(), at.y(), fm.horizontalAdvance(text) + 10, fm.height() + 2);
    // An invalid colour, as QColor() gives, means a tag without an outline.
    p.setPen(outline.isValid() ? QPen(outline, 1.0) : Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(box, 3, 3);
    p.setPen(fg);
    p.drawText(box, Qt::AlignCenter, text);
    return box.width();
}

// The card of one order: avatar, number with its tags, branch and author
// lines, date, and the status badge at the end.
class BranchOrderCardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The same height for each row is what the view's uniform item sizes rely on; a height that
    // varied with the order would be ignored there.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // The view gives every card its whole width.
        return QSize(1, kBranchCardHeight + kBranchCardGap);
    }

    // Works from both ends inwards: the avatar and the badge are placed first, and the texts get
    // the width left between them. In a right-to-left layout the two ends change places, which is
    // why the boxes are chosen by rtl.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QString status = index.data(BranchOrderListModel::StatusRole).toString();
        const QColor color = orderStatusColor(status);
        const bool pending = status == QLatin1String("pending");
        const bool rtl = option.direction == Qt::RightToLeft;
        // The 0.75 is half of the widest border, 1.5, so the stroke stays inside the row. Of 88
        // pixels in height, 0.75 go at the top and 8.75 at the bottom, leaving a card of 78.5.
        QRectF card = QRectF(option.rect).adjusted(0.75, 0.75, -0.75, -kBranchCardGap - 0.75);

        QColor border = pending ? QColor(0xef, 0x6c, 0x00) : QColor(0, 0, 0, 30);
        // Only the pending border is softened here; the other colour already carries its
        // transparency.
        if (pending) border.setAlphaF(0.5);
        p->setPen(QPen(border, pending ? 1.5 : 1.0));
        p->setBrush(option.state & QStyle::State_MouseOver ? QColor(0xfa, 0xfa, 0xfa) : QColor(Qt::white));
        p->drawRoundedRect(card, 10, 10);

        const QRectF inner = card.adjusted(12, 10, -12, -10);
        const qreal avatar = 40;
        const QRectF avatarBox(rtl ? inner.right() - avatar : inner.left(), inner.center().y() - avatar / 2, avatar,
                               avatar);
        // A 15 percent tint of the status colour, used again for the badge so that the two match.
        QColor soft = color;
        soft.setAlphaF(0.15);
        p->setPen(Qt::NoPen);
        p->setBrush(soft);
        p->drawEllipse(avatarBox);
        paintStatusGlyph(*p, avatarBox.adjusted(9, 9, -9, -9), status, color);

        // The status badge at the end.
        QFont badgeFont = option.font;
        badgeFont.setPointSizeF(7.5);
        badgeFont.setBold(true);
        const QString badgeText = status.toUpper();
        const QFontMetricsF bfm(badgeFont);
        // The width follows the status text, so it must be known before the space for the other
        // texts can be worked out.
        const qreal badgeW = bfm.horizontalAdvance(badgeText) + 12;
        const QRectF badge(rtl ? inner.left() : inner.right() - badgeW, inner.center().y() - (bfm.height() + 4) / 2,
                           badgeW, bfm.height() + 4);
        // The pen is still NoPen from the avatar, as the glyph restores the painter, so the badge
        // is filled without an outline.
        p->setBrush(soft);
        p->drawRoundedRect(badge, 4, 4);
        p->setFont(badgeFont);
        p->setPen(color);
        p->drawText(badge, Qt::AlignCenter, badgeText);

        // The texts between avatar and badge.
        QRectF text = inner.adjusted(rtl ? badgeW + 8 : avatar + 12, 0, rtl ? -(avatar + 12) : -(badgeW + 8), 0);
        QFont titleFont = option.font;
        titleFont.setBold(true);
        const QFontMetricsF tfm(titleFont);
        QStringList tags;
        const bool showsNew = index.data(BranchOrderListModel::ShowsNewRole).toBool();
        const bool showsReturn = index.data(BranchOrderListModel::ShowsReturnRole).toBool();
        // Fixed widths reserved for the tags, with the space around them. With both shown, 102
        // pixels are kept free: a text area of 200 leaves 98 for the order number, which is
        // shortened to fit. The number gets at least 20, however narrow the card.
        const qreal tagsW = (showsNew ? 40 : 0) + (showsReturn ? 62 : 0);
        const QString number = tfm.elidedText(index.data(BranchOrderListModel::OrderNumberRole).toString(),
                                              Qt::ElideRight, std::max<qreal>(text.width() - tagsW, 20));
        p->setFont(titleFont);
        p->setPen(QColor(0x21, 0x21, 0x21));
        const QRectF titleBox(text.left(), text.top(), text.width(), tfm.height());
        p->drawText(titleBox, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, number);
        qreal x = text.left() + tfm.horizontalAdvance(number) + 6;
        if (showsNew) {
            // The returned width plus a gap of 4 moves x on, so that a second tag stands beside
            // this one and not over it.
            x += paintBranchTag(*p, QPointF(x, text.top() + 1), tr("NEW"), Qt::white, QColor(0xef, 0x6c, 0x00),
                                QColor()) +
                 4;
        }
        if (showsReturn) {
            paintBranchTag(*p, QPointF(x, text.top() + 1), tr("RETURN"), QColor(0xc6, 0x28, 0x28),
                           QColor(0xff, 0xeb, 0xee), QColor(0xc6, 0x28, 0x28));
        }

        QFont small = option.font;
        // A font sized in pixels reports a point size of -1; the fixed size of 8 serves then.
        small.setPointSizeF(option.font.pointSizeF() > 0 ? option.font.pointSizeF() - 1 : 8);
        p->setFont(small);
        const QFontMetricsF sfm(small);
        p->setPen(QColor(0x61, 0x61, 0x61));
        qreal y = titleBox.bottom() + 2;
        const QColor lineColor(0x61, 0x61, 0x61);
        // Draws one line and moves y below it, so the order of the calls is the order on the card.
        // An empty value draws nothing and takes no height: the lines after it move up.
        auto line = [&](const QString& value, std::optional<AppIcon> icon) {
            if (value.isEmpty()) return;
            QRectF box(text.left(), y, text.width(), sfm.height());
            if (icon) {
                const qreal side = sfm.height() - 2;
                const QRectF iconBox(rtl ? box.right() - side : box.left(), box.top() + 1, side, side);
                paintAppIcon(*p, *icon, iconBox, lineColor);
                // Done after the icon is placed and before the text is shortened, so that the
                // shortening counts with the width that remains beside the icon.
                box.adjust(rtl ? 0 : side + 4, 0, rtl ? -(side + 4) : 0, 0);
            }
            p->drawText(box, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                        sfm.elidedText(value, Qt::ElideRight, box.width()));
            y += sfm.height();
        };
        line(index.data(BranchOrderListModel::BranchLabelRole).toString(), AppIcon::Store);
        line(index.data(BranchOrderListModel::OrderedByRole).toString(), AppIcon::Person);
        line(index.data(BranchOrderListModel::CreatedAtRole).toString(), std::nullopt);
        p->restore();
    }

    // The class has no Q_OBJECT, so without this the inherited tr would look the tags up under the
    // base class's translation context.
    Q_DECLARE_TR_FUNCTIONS(BranchOrdersScreen)
};

QLabel* centredText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// --- The list ------------------------------------------------------------------

BranchOrderListPanel::BranchOrderListPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The order in which pages are added is fixed: 0 loading, 1 error, 2 empty, 3 the cards.
    // display selects them by these numbers and page() reports them.
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);

    auto* loading = new QWidget(stack_);
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* bar = new QProgressBar(loading);
    // An empty range turns the bar into a moving busy indicator, as the length of a query is
    // unknown.
    bar->setRange(0, 0);
    bar->setMaximumWidth(160);
    bar->setTextVisible(false);
    bar->setAccessibleName(tr("Loading"));
    loadingLayout->addStretch();
    loadingLayout->addWidget(bar, 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    stack_->addWidget(loading);

    error_ = centredText(QString(), stack_);
    error_->setObjectName(QStringLiteral("branchOrdersError"));
    stack_->addWidget(error_);

    auto* empty = new QWidget(stack_);
    auto* emptyLayout = new QVBoxLayout(empty);
    auto* icon = new QLabel(empty);
    icon->setPixmap(appIcon(AppIcon::Cart, QColor(0x9e, 0x9e, 0x9e), 48).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    emptyTitle_ = centredText(QString(), empty);
    QFont heading = emptyTitle_->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() + 2);
    emptyTitle_->setFont(heading);
    emptySubtitle_ = centredText(QString(), empty);
    emptySubtitle_->setStyleSheet(QStringLiteral("color: #757575;"));
    emptyLayout->addStretch();
    emptyLayout->addWidget(icon);
    emptyLayout->addWidget(emptyTitle_);
    emptyLayout->addWidget(emptySubtitle_);
    emptyLayout->addStretch();
    stack_->addWidget(empty);

    // The cards keep a margin of 12 from the list's edges.
    auto* framed = new QWidget(stack_);
    auto* framedLayout = new QVBoxLayout(framed);
    // The bottom margin is 4 because the last card already leaves its gap of 8 below itself, which
    // together makes 12.
    framedLayout->setContentsMargins(12, 12, 12, 4);
    view_ = new QListView(framed);
    framedLayout->addWidget(view_);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setAccessibleName(tr("Branch orders"));
    view_->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row and reuse the size for a long list, which holds as long as
    // sizeHint is constant.
    view_->setUniformItemSizes(true);
    view_->setMouseTracking(true);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // The model and the delegate are children of the view and go with it; setModel and
    // setItemDelegate do not take ownership themselves.
    model_ = new BranchOrderListModel(view_);
    view_->setModel(model_);
    view_->setItemDelegate(new BranchOrderCardDelegate(view_));
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit orderActivated(model_->orderAt(index.row()));
    });
    connect(view_, &QListView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit orderActivated(model_->orderAt(index.row()));
    });
    stack_->addWidget(framed);
}

void BranchOrderListPanel::display(const BranchOrderListState& state, bool isMain, const BranchLookup& lookup,
                                const EmptyListTexts& empty) {
    // Loading is tested before the error and the error before the rows, since in both of these
    // states the order list is empty and would otherwise pass for "no orders". The model keeps its
    // former rows meanwhile, hidden behind the other page.
    if (state.loading) {
        stack_->setCurrentIndex(0);
        return;
    }
    if (!state.error.isEmpty()) {
        error_->setText(state.error);
        stack_->setCurrentIndex(1);
        return;
    }
    // Set for an empty list as well, so that no earlier rows remain in the model.
    model_->setOrders(state.orders, isMain, lookup);
    if (state.orders.empty()) {
        emptyTitle_->setText(empty.title);
        emptySubtitle_->setText(empty.subtitle);
        stack_->setCurrentIndex(2);
    } else {
        stack_->setCurrentIndex(3);
    }
}

int BranchOrderListPanel::page() const { return stack_->currentIndex(); }
QString BranchOrderListPanel::emptyTitle() const { return emptyTitle_->text(); }
QString BranchOrderListPanel::emptySubtitle() const { return emptySubtitle_->text(); }
QString BranchOrderListPanel::errorText() const { return error_->text(); }

// --- The screen ----------------------------------------------------------------

BranchOrdersScreen::BranchOrdersScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), controller_(new BranchOrdersController(container, this)) {
    setObjectName(QStringLiteral("BranchOrdersScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("branchOrdersBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 8, 12, 8);
    home_ = new QToolButton(bar);
    home_->setIcon(appIcon(AppIcon::Home, QColor(0x42, 0x42, 0x42), 22));
    home_->setToolTip(tr("Home"));
    home_->setAccessibleName(tr("Home"));
    home_->setAutoRaise(true);
    connect(home_, &QToolButton::clicked, controller_, &BranchOrdersController::goHome);
    title_ = new QLabel(bar);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() + 3);
    title_->setFont(titleFont);
    bell_ = new QToolButton(bar);
    bell_->setIcon(appIcon(AppIcon::Bell, QColor(0x42, 0x42, 0x42), 22));
    bell_->setAutoRaise(true);
    bell_->setAccessibleName(tr("Pending branch orders"));
    bell_->setFixedSize(36, 36);
    // A child of the bell outside any layout, laid over its corner by hand. At its smallest it is
    // 16 wide and covers x from 18 to 34 of the button's 36.
    badge_ = new QLabel(bell_);
    badge_->setAlignment(Qt::AlignCenter);
    // The radius of 8 is half of the smallest size, so a single digit sits in a full circle.
    badge_->setStyleSheet(QStringLiteral("background: #d32f2f; color: white; border-radius: 8px; font-size: 9px;"
                                         "font-weight: bold; padding: 0 3px;"));
    badge_->setMinimumSize(16, 16);
    badge_->move(18, 0);
    barLayout->addWidget(home_);
    // The stretch gives the title the free width and keeps the bell at the end of the bar.
    barLayout->addWidget(title_, 1);
    barLayout->addWidget(bell_);
    layout->addWidget(bar);

    tabs_ = new QTabWidget(this);
    tabs_->setAccessibleName(tr("Branch orders tabs"));
    tabs_->setDocumentMode(true);
    requests_ = new BranchOrderListPanel(tabs_);
    tabs_->addTab(requests_, tr("Orders"));
    // This tab and the returns tab start with empty layouts; rebuildForms fills them once the
    // viewer's role is known.
    newOrderTab_ = new QWidget(tabs_);
    newOrderLayout_ = new QVBoxLayout(newOrderTab_);
    newOrderLayout_->setContentsMargins(0, 0, 0, 0);
    tabs_->addTab(newOrderTab_, tr("New Order"));
    returnsTab_ = new QWidget(tabs_);
    returnsLayout_ = new QVBoxLayout(returnsTab_);
    returnsLayout_->setContentsMargins(0, 0, 0, 0);
    // Made once and kept for the life of the screen. rebuildForms takes it out of the layout and
    // puts it back, but must not delete it, because refresh goes on using it.
    returns_ = new BranchOrderListPanel(returnsTab_);
    tabs_->addTab(returnsTab_, tr("Returns"));
    layout->addWidget(tabs_, 1);

    connect(requests_, &BranchOrderListPanel::orderActivated, this,
            [this](const db::Order& order) { openReview(order); });
    connect(returns_, &BranchOrderListPanel::orderActivated, this,
            [this](const db::Order& order) { openReview(order); });
    connect(controller_, &BranchOrdersController::changed, this, &BranchOrdersScreen::refresh);
    // The controller already emitted changed in its own constructor, before the connection above
    // existed, so the first drawing is started by hand.
    refresh();
}

void BranchOrdersScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget is shown again after each hiding, for instance on return from another page; the
    // flag limits the automatic synchronisation to the first time.
    if (synced_) return;
    synced_ = true;
    controller_->startSync();
}

// Asks whether the badge would show if its bell did, so the answer is right even before the screen
// itself is on display.
QString BranchOrdersScreen::badgeText() const { return badge_->isVisibleTo(bell_) ? badge_->text() : QString(); }

void BranchOrdersScreen::refresh() {
    const bool main = controller_->isMain();
    title_->setText(controller_->title());
    home_->setVisible(!main);
    bell_->setVisible(main);
    const std::optional<qint64> count = controller_->badgeCount();
    badge_->setVisible(count.has_value());
    badge_->setText(count ? QString::number(*count) : QString());
    // No layout manages the badge, so it has to be fitted to its new text here.
    badge_->adjustSize();
    // The count is passed as a number so that the translation can choose its plural form.
    bell_->setToolTip(count ? tr("%n pending order(s)", nullptr, int(*count)) : QString());
    rebuildForms();
    // Both lists are displayed anew on any change, since the role and the names affect their rows
    // as much as the orders do.
    requests_->display(controller_->requests(), main, controller_->lookup(), controller_->requestsEmptyTexts());
    returns_->display(controller_->returns(), main, controller_->lookup(), controller_->returnsEmptyTexts());
}

void BranchOrdersScreen::rebuildForms() {
    // The form tabs depend on who the viewer is; rebuilt only when that changes.
    // 1: the main branch; 2: without "sales.create"; 0: a branch user with both
    // forms; 3: a user without a branch, who may request but has no stock to return.
    int layoutFor = 0;
    // The order of the tests matters: the main branch gets layout 1 whatever its rights are, and a
    // missing permission wins over a missing branch. A user with neither gets layout 2, not 3.
    if (controller_->isMain()) {
        layoutFor = 1;
    } else if (!controller_->canCreate()) {
        layoutFor = 2;
    } else if (!controller_->canReturn()) {
        layoutFor = 3;
    }
    // refresh comes here after each delivery of a query. Without this return, a half-filled form
    // would be thrown away whenever an order changed.
    if (layoutFor == formsFor_) return;
    formsFor_ = layoutFor;
    // takeAt hands over the layout item only; the widget remains a child of the tab and needs its
    // own deletion. That waits for the event loop, so the widget is hidden first and does not show
    // through the new content.
    while (QLayoutItem* item = newOrderLayout_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    while (QLayoutItem* item = returnsLayout_->takeAt(0)) {
        // The returns list is spared: only its layout item is deleted, and each branch below adds
        // it again.
        if (item->widget() && item->widget() != returns_) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    // Takes back the fixed height that the layout with both forms sets. Otherwise the list would
    // stay 240 pixels high after a change to a layout where it should fill the tab.
    returns_->setMinimumHeight(0);
    returns_->setMaximumHeight(QWIDGETSIZE_MAX);

    if (layoutFor == 1) {
        newOrderLayout_->addWidget(centredText(tr("Orders are created by branch users."), newOrderTab_));
        returnsLayout_->addWidget(returns_, 1);
        return;
    }
    if (layoutFor == 2) {
        // Without "sales.create" a branch user sees the lists only.
        newOrderLayout_->addWidget(centredText(tr("You do not have permission to place branch orders."), newOrderTab_));
        returnsLayout_->addWidget(returns_, 1);
        return;
    }
    // Reached by layouts 0 and 3 only, as the other two have returned: here the viewer may place
    // requests.
    auto* requestForm = new NewBranchOrderForm(container_, newOrderTab_);
    requestForm->setObjectName(QStringLiteral("newBranchOrderForm"));
    connect(requestForm, &BranchOrderFormBase::submitted, this, &BranchOrdersScreen::onRequestSubmitted);
    newOrderLayout_->addWidget(requestForm, 1);

    if (layoutFor == 3) {
        // No branch, no branch stock: the return form is not offered.
        returnsLayout_->addWidget(centredText(branchReturnNeedsBranchMessage(), returnsTab_));
        returnsLayout_->addWidget(returns_, 1);
        return;
    }

    auto* returnForm = new BranchReturnForm(container_, returnsTab_);
    returnForm->setObjectName(QStringLiteral("branchReturnForm"));
    connect(returnForm, &BranchOrderFormBase::submitted, this, &BranchOrdersScreen::onReturnSubmitted);
    returnsLayout_->addWidget(returnForm, 1);
    auto* divider = new QFrame(returnsTab_);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    returnsLayout_->addWidget(divider);
    // With the list held at this height, the form above takes the remaining space through its
    // stretch of 1.
    returns_->setFixedHeight(kReturnsListHeight);
    returnsLayout_->addWidget(returns_);
}

void BranchOrdersScreen::onRequestSubmitted() {
    controller_->requestSubmitted();
    // Index 0 is the orders tab, where the new request will appear.
    tabs_->setCurrentIndex(0);
}

// The tab stays as it is, because the list of returns stands right below the form.
void BranchOrdersScreen::onReturnSubmitted() { controller_->returnSubmitted(); }

void BranchOrdersScreen::openReview(const db::Order& order) {
    // The role, the session and the right to create are handed over as they are at this moment.
    auto* sheet = new BranchOrderReviewSheet(container_, order, controller_->isMain(), controller_->session(),
                                             controller_->canCreate(), this);
    // The sheet deletes itself on closing; otherwise each review would leave one more hidden child
    // on this screen.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &BranchOrderReviewSheet::orderChanged, controller_, &BranchOrdersController::orderReviewed);
    // Returns at once while the sheet remains open, which is why it lives on the heap and reports
    // back by a signal, not by a result.
    sheet->open();
}

}  // namespace vx
