/*
 * Draws the till: a product grid beside or above a cart panel that holds the lines, the discount,
 * the sale day, the payment method, the customer and the button that completes the sale. The
 * widgets hold no sale state: input goes to the PosController, whose signals run the refresh
 * methods that copy its state back into the widgets. The list model likewise reads its rows
 * through the controller, and a delegate paints them as cards. Requests that are coroutines go
 * through runScreenTask, with the controller held by a QPointer because it may be gone when they
 * run.
 */
#include "presentation/pos/pos_screen.h"

#include "presentation/pos/product_grid_view.h"

#include "core/utils/formatters.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/print/system_print_target.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/elided_label.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/add_customer_dialog.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/kit/widgets/sync_button.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace vx {

namespace {

// The object names of a cart line's buttons, by which the focus finds its
// way back to the same button after the lines are drawn again.
const char* const kLineFewer = "posLineFewer";
const char* const kLineQuantity = "posLineQuantity";
const char* const kLineMore = "posLineMore";
const char* const kLineRemove = "posLineRemove";

// Whether the key is Enter or Return, repeated or not: a field that owns
// Enter swallows every one of them, so none reaches a form around it.
bool isEnterKey(const QKeyEvent* event) {
    // The keypad's Enter has a key code of its own in Qt, so both codes are compared.
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

const QColor kPosGreen(0x2e, 0x7d, 0x32);
const QColor kPosAmber(0xf5, 0x9e, 0x0b);
const QColor kPosRed(0xc6, 0x28, 0x28);
const QColor kPosAccent(0x1e, 0x63, 0xc9);

// Draws one product card: icon and cart badge, name, price, stock, add mark.
class PosCardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The card's size with its gap, as the view lays cards out.
    QSize cell;

    // Every card has the same size. applyWidth() sets the cell and hands the same value to the
    // grid, so the size hint and the grid's layout agree.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return cell; }

    // Paints from top to bottom with y as the running edge. The name starts 36 pixels below the
    // inner top, which clears the 28-pixel icon and the 20-pixel badge, and each block then moves
    // y on by its height and a gap. What differs between cards comes from the model's roles, so a
    // new figure on the card needs a role there first.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The cell includes the gap: 6 pixels are taken off each side, so neighbouring cards stand
        // 12 pixels apart. A cell of 12 pixels or less leaves no card, and nothing is drawn.
        const QRectF card = QRectF(option.rect).adjusted(6, 6, -6, -6);
        if (card.width() <= 0 || card.height() <= 0) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qint64 inCart = index.data(PosProductModel::InCartRole).toLongLong();
        const bool focused = option.state & QStyle::State_HasFocus;
        // Colour and width say different things: a product in the cart has a 2-pixel accent
        // border, while a card that merely has the focus has the accent colour at 1 pixel.
        painter->setPen(QPen(inCart > 0 || focused ? kPosAccent : QColor(0xdd, 0xdd, 0xdd), inCart > 0 ? 2 : 1));
        painter->setBrush(Qt::white);
        painter->drawRoundedRect(card, 10, 10);

        const QRectF inner = card.adjusted(10, 10, -10, -10);
        paintAppIcon(*painter, AppIcon::InventoryBox, QRectF(inner.topLeft(), QSizeF(28, 28)), kPosAccent);
        if (inCart > 0) {
            const QString badge = QString::number(inCart) + QObject::tr(" in cart");
            QFont f = option.font;
            f.setPointSizeF(f.pointSizeF() * 0.85);
            painter->setFont(f);
            // The badge is as wide as its text plus 6 pixels on either side and is anchored at the
            // right edge, so a longer number grows it to the left, towards the icon.
            const qreal w = QFontMetricsF(f).horizontalAdvance(badge) + 12;
            const QRectF b(inner.right() - w, inner.top(), w, 20);
            painter->setPen(Qt::NoPen);
            painter->setBrush(kPosAccent);
            painter->drawRoundedRect(b, 10, 10);
            painter->setPen(Qt::white);
            painter->drawText(b, Qt::AlignCenter, badge);
        }

        qreal y = inner.top() + 36;
        QFont nameFont = option.font;
        nameFont.setBold(true);
        painter->setFont(nameFont);
        painter->setPen(QColor(0x22, 0x22, 0x22));
        const QFontMetricsF nm(nameFont);
        // The name gets two lines. Its text is shortened to about twice the box's width, less 8
        // pixels because wrapping at words leaves some of the first line unused. With a 210-pixel
        // card the inner width is 190, so the text is cut at 372 pixels.
        const QRectF nameBox(inner.left(), y, inner.width(), nm.lineSpacing() * 2);
        QString name = index.data(Qt::DisplayRole).toString();
        painter->drawText(nameBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                          nm.elidedText(name, Qt::ElideRight, inner.width() * 2 - 8));
        y += nameBox.height() + 4;

        const bool hasPrice = index.data(PosProductModel::HasPriceRole).toBool();
        painter->setFont(option.font);
        painter->setPen(hasPrice ? kPosAccent : kPosRed);
        painter->drawText(QRectF(inner.left(), y, inner.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(PosProductModel::PriceTextRole).toString());
        y += 22;

        // The model decides what counts as healthy; here it just picks a green or an amber dot
        // beside the stock text.
        const bool healthy = index.data(PosProductModel::StockHealthyRole).toBool();
        painter->setPen(Qt::NoPen);
        painter->setBrush(healthy ? kPosGreen : kPosAmber);
        painter->drawEllipse(QPointF(inner.left() + 4, y + 10), 4, 4);
        painter->setPen(QColor(0x66, 0x66, 0x66));
        painter->drawText(QRectF(inner.left() + 14, y, inner.width() - 40, 20), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(PosProductModel::StockTextRole).toString());
        // The round mark repeats the price's state: a plus on the accent colour when there is a
        // price, a single slash on red when there is none. It is paint, not a button, and a click
        // on it is a click on the card.
        const QRectF mark(inner.right() - 22, y - 1, 22, 22);
        painter->setBrush(hasPrice ? kPosAccent : kPosRed);
        painter->drawEllipse(mark);
        painter->setPen(QPen(Qt::white, 2));
        if (hasPrice) {
            painter->drawLine(QPointF(mark.center().x() - 5, mark.center().y()),
                              QPointF(mark.center().x() + 5, mark.center().y()));
            painter->drawLine(QPointF(mark.center().x(), mark.center().y() - 5),
                              QPointF(mark.center().x(), mark.center().y() + 5));
        } else {
            painter->drawLine(mark.center() + QPointF(-5, 5), mark.center() + QPointF(5, -5));
        }
        // Matches the save() above, so the pen, brush, font and antialiasing of this card do not
        // carry over to whatever the view paints next.
        painter->restore();
    }
};

}  // namespace

// The model keeps no rows of its own. It turns the controller's signals into the model signals a
// view expects, and data() reads the controller again each time. The controller is held by
// reference and must outlive the model's use of it.
PosProductModel::PosProductModel(PosController& controller, QObject* parent)
    : QAbstractListModel(parent), controller_(controller), fmt_(Fmt::of(controller.container())) {
    connect(&controller_, &PosController::productsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    // A window of rows read after the view asked for it.
    connect(&controller_.offers(), &RowWindowSignals::rowsArrived, this, [this](int first, int last) {
        // A range that reaches past the present count is dropped, since index(last) would be
        // invalid for it.
        if (last < rowCount()) emit dataChanged(index(first), index(last));
    });
    // Rows counted after the first come at the end: the grid keeps its place.
    connect(&controller_.offers(), &RowWindowSignals::aboutToGrow, this,
            [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    // Closes the insertion begun by aboutToGrow. rowCount() reads the controller's count directly,
    // so Qt's rule that the rows appear between the begin and the end call holds only while the
    // count grows between these two signals.
    connect(&controller_.offers(), &RowWindowSignals::grown, this, [this] { endInsertRows(); });
    auto refreshAll = [this] {
        // Prices and cart units can change for any card, so the whole range is announced. An empty
        // list is skipped because it has no index(0).
        if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
    };
    connect(&controller_, &PosController::pricesChanged, this, refreshAll);
    connect(&controller_, &PosController::cartChanged, this, refreshAll);
}

int PosProductModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: rows exist under the invalid root index, and a row itself has no children.
    return parent.isValid() ? 0 : controller_.productCount();
}

QVariant PosProductModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const PosOffer* offer = controller_.offers().at(index.row());
    // A row whose window is being read is drawn empty until it arrives.
    if (!offer) return {};
    const db::Product& p = offer->product;
    // The offer carries a price structure in any case, but it counts as a price only when it names
    // a tier. Otherwise the text role says that there is no tier and HasPriceRole is false, which
    // turns the card's price and mark red.
    const std::optional<ResolvedPrice> price =
        offer->price.priceTierId ? std::optional<ResolvedPrice>(offer->price) : std::nullopt;
    switch (role) {
        case Qt::DisplayRole:
            return p.name;
        case Qt::AccessibleTextRole: {
            // Built from the other two roles, so a screen reader hears the same price and stock
            // that the card shows, including the words for a missing tier.
            return p.name + QStringLiteral(", ") + data(index, PriceTextRole).toString() + QStringLiteral(", ") +
                   data(index, StockTextRole).toString();
        }
        case Qt::ToolTipRole:
            return p.name;
        case ProductIdRole:
            return p.id;
        case PriceTextRole:
            return price ? shownFigure(fmt_.money(price->price)) : tr("No price tier");
        case HasPriceRole:
            return price.has_value();
        case StockTextRole:
            return shownFigure(QString::number(p.quantity)) + tr(" available");
        case StockHealthyRole:
            // Stock equal to the minimum is already low: with a minimum of 5, a quantity of 6 is
            // healthy and a quantity of 5 is not.
            return p.minStock < p.quantity;
        case InCartRole:
            // Read from the controller on each call, which is why a cart change needs no more than
            // the dataChanged sent by the constructor.
            return controller_.unitsInCart(p.id);
        default:
            return {};
    }
}

// Builds the widgets in the order in which they depend on each other: first the controller, then
// the model that connects to it, then the two sides, then the signal connections, and at the end
// one run of the layout and refresh methods to fill everything in. A caller may pass its own print
// target and printer settings; for a null one the screen makes and owns its own.
PosScreen::PosScreen(ProviderContainer& container, PrintTarget* target, PrinterSettingsService* settings,
                     QWidget* parent)
    : QWidget(parent), container_(container), fmt_(Fmt::of(container)) {
    setObjectName(QStringLiteral("PosScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    if (!target) {
        // The controller stores plain references to the target and the settings, so objects made
        // here are kept in members instead of ending with this constructor.
        ownTarget_ = std::make_unique<SystemPrintTarget>(this);
        target = ownTarget_.get();
    }
    if (!settings) {
        ownSettings_ = std::make_unique<PrinterSettingsService>();
        settings = ownSettings_.get();
    }
    controller_ = new PosController(container, *target, *settings, this);
    model_ = new PosProductModel(*controller_, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The bar: title, subtitle and the synchronisation button.
    auto* bar = new QWidget(this);
    bar->setProperty("vxRole", QStringLiteral("headerGradient"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 10, 16, 10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(themedLabel(tr("Point of Sale"), "heading", bar));
    titles->addWidget(themedLabel(tr("Create a new customer order"), "muted", bar));
    barRow->addLayout(titles, 1);
    barRow->addWidget(new SyncIconButton(container, bar));
    root->addWidget(bar);

    // The two sides are not added yet. applyWidth() fills this layout and turns it between a row
    // and a column.
    body_ = new QBoxLayout(QBoxLayout::LeftToRight);
    body_->setSpacing(0);
    root->addLayout(body_, 1);

    // --- Products ------------------------------------------------------------
    productSide_ = new QWidget(this);
    auto* productColumn = new QVBoxLayout(productSide_);
    productColumn->setContentsMargins(12, 12, 12, 12);
    search_ = new QLineEdit(productSide_);
    search_->setPlaceholderText(tr("Search products by name"));
    search_->setAccessibleName(tr("Search products by name"));
    search_->setClearButtonEnabled(true);
    // The search text lives in the container and may come from an earlier visit to the page. It is
    // put in before textChanged is connected, so restoring it is not reported back as a new
    // search.
    search_->setText(controller_->searchText());
    connect(search_, &QLineEdit::textChanged, controller_, &PosController::setSearchText);
    // Enter picks what the search found; it never reaches the sale.
    search_->installEventFilter(this);
    productColumn->addWidget(search_);

    productStack_ = new QStackedWidget(productSide_);
    // Cards of one size in rows: only those on screen are ever laid out or painted.
    grid_ = new ProductGridView(productStack_);
    // The same widget under two members: grid_ for setCell(), products_ for the plain list view
    // calls.
    products_ = grid_;
    products_->setAccessibleName(tr("Products"));
    products_->setSelectionMode(QAbstractItemView::SingleSelection);
    products_->setFrameShape(QFrame::NoFrame);
    products_->setModel(model_);
    // The delegate's class is local to this file, so the member has another type and each use of
    // the cell casts it back.
    cards_ = new PosCardDelegate(products_);
    products_->setItemDelegate(static_cast<PosCardDelegate*>(cards_));
    connect(products_, &QListView::clicked, this, [this](const QModelIndex& i) { tapProductAt(i.row()); });
    connect(products_, &QListView::activated, this, [this](const QModelIndex& i) { tapProductAt(i.row()); });
    auto* loading = new QProgressBar(productStack_);
    // A range from 0 to 0 makes Qt show a moving bar without a percentage, as the length of the
    // read is not known.
    loading->setRange(0, 0);
    loading->setAccessibleName(tr("Loading products"));
    productsMessage_ = new QLabel(productStack_);
    productsMessage_->setAlignment(Qt::AlignCenter);
    productsMessage_->setWordWrap(true);
    // The order of these three calls fixes the page numbers that refreshProducts() uses: 0 for the
    // grid, 1 for loading, 2 for the error text.
    productStack_->addWidget(products_);
    productStack_->addWidget(loading);
    productStack_->addWidget(productsMessage_);
    productColumn->addWidget(productStack_, 1);

    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::VLine);
    divider_->setStyleSheet(QStringLiteral("color: #dddddd;"));

    // --- Cart panel ----------------------------------------------------------
    cartPanel_ = new QFrame(this);
    cartPanel_->setObjectName(QStringLiteral("posCartPanel"));
    cartPanel_->setAttribute(Qt::WA_StyledBackground);
    auto* cart = new QVBoxLayout(cartPanel_);
    cart->setContentsMargins(16, 12, 16, 12);
    cart->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->addWidget(themedLabel(tr("Current order"), "titleMedium", cartPanel_));
    cartCount_ = themedLabel(QString(), "muted", cartPanel_);
    head->addWidget(cartCount_);
    head->addStretch(1);
    clearCart_ = new QPushButton(tr("Clear cart"), cartPanel_);
    clearCart_->setProperty("variant", QStringLiteral("text"));
    clearCart_->setAccessibleName(tr("Clear cart"));
    connect(clearCart_, &QPushButton::clicked, controller_, &PosController::clearCart);
    head->addWidget(clearCart_);
    cart->addLayout(head);

    auto* scroll = new QScrollArea(cartPanel_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Keeps the scroll area itself out of the Tab order, so Tab goes from "Clear cart" straight to
    // the first line's buttons.
    scroll->setFocusPolicy(Qt::NoFocus);
    lines_ = new QWidget(scroll);
    lines_->setAccessibleName(tr("Cart lines"));
    linesLayout_ = new QVBoxLayout(lines_);
    linesLayout_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(lines_);
    cart->addWidget(scroll, 1);

    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(themedLabel(tr("Order total"), "body", cartPanel_));
    totalRow->addStretch(1);
    orderTotal_ = themedLabel(QString(), "titleMedium", cartPanel_);
    totalRow->addWidget(orderTotal_);
    cart->addLayout(totalRow);

    auto* discountRow = new QHBoxLayout;
    auto* discountCaption = themedLabel(shownCaption(tr("Discount:")), "body", cartPanel_);
    discountRow->addWidget(discountCaption);
    discount_ = new QLineEdit(controller_->discountText(), cartPanel_);
    discount_->setPlaceholderText(QStringLiteral("0"));
    discount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    discount_->setAccessibleName(tr("Discount"));
    // textEdited reports typing but not setText(). refreshSale() can therefore write the
    // controller's text into the field without the change coming back here as user input.
    connect(discount_, &QLineEdit::textEdited, controller_, &PosController::setDiscountText);
    // Enter applies the discount; it never completes the sale.
    discount_->installEventFilter(this);
    discountRow->addWidget(discount_, 1);
    cart->addLayout(discountRow);
    // Filled by refreshSale() from the controller's message, and used by completeSale() to lead
    // the user to the field.
    discountError_ = new FieldError(discount_, cartPanel_);
    cart->addWidget(discountError_);

    auto* afterRow = new QHBoxLayout;
    afterDiscountCaption_ = themedLabel(shownCaption(tr("After Discount:")), "body", cartPanel_);
    afterRow->addWidget(afterDiscountCaption_);
    afterRow->addStretch(1);
    afterDiscount_ = themedLabel(QString(), "success", cartPanel_);
    afterRow->addWidget(afterDiscount_);
    cart->addLayout(afterRow);

    auto* dateRow = new QHBoxLayout;
    saleDate_ = new QPushButton(cartPanel_);
    saleDate_->setProperty("variant", QStringLiteral("outlined"));
    connect(saleDate_, &QPushButton::clicked, this, &PosScreen::openDatePicker);
    dateRow->addWidget(saleDate_, 1);
    today_ = new QPushButton(tr("Today"), cartPanel_);
    today_->setProperty("variant", QStringLiteral("text"));
    today_->setAccessibleName(tr("Today"));
    connect(today_, &QPushButton::clicked, controller_, &PosController::setSaleDateToNow);
    dateRow->addWidget(today_);
    cart->addLayout(dateRow);

    auto* paymentCaption = new QLabel(tr("Payment Method"), cartPanel_);
    paymentCaption->setProperty("vxRole", QStringLiteral("fieldLabel"));
    cart->addWidget(paymentCaption);
    payment_ = new ChoiceBox(cartPanel_);
    payment_->addItems(PosController::paymentMethods());
    payment_->setCurrentText(controller_->paymentMethod());
    nameByCaption(payment_, paymentCaption);
    // Connected after the items and the current method are set. Filling an empty combo box selects
    // its first item and reports it, which would otherwise overwrite the controller's method.
    connect(payment_, &QComboBox::currentTextChanged, controller_, &PosController::setPaymentMethod);
    cart->addWidget(payment_);

    auto* customerCaption = new QLabel(tr("Customer"), cartPanel_);
    customerCaption->setProperty("vxRole", QStringLiteral("fieldLabel"));
    cart->addWidget(customerCaption);
    auto* customerRow = new QHBoxLayout;
    customer_ = new QLineEdit(cartPanel_);
    customer_->setPlaceholderText(tr("Search by name or phone…"));
    nameByCaption(customer_, customerCaption);
    customer_->installEventFilter(this);
    // As with the discount, textEdited leaves out the names that refreshCustomers() writes into
    // the field, so a chosen customer's name does not start a new search.
    connect(customer_, &QLineEdit::textEdited, controller_, &PosController::setCustomerText);
    customerRow->addWidget(customer_, 1);
    clearCustomer_ = new QToolButton(cartPanel_);
    clearCustomer_->setIcon(appIcon(AppIcon::Close, QColor(0x66, 0x66, 0x66), 16));
    clearCustomer_->setAccessibleName(tr("Clear customer"));
    clearCustomer_->setToolTip(tr("Clear customer"));
    connect(clearCustomer_, &QToolButton::clicked, controller_, &PosController::clearCustomer);
    customerRow->addWidget(clearCustomer_);
    addCustomer_ = new QToolButton(cartPanel_);
    addCustomer_->setIcon(appIcon(AppIcon::GroupAdd, kPosAccent, 20));
    addCustomer_->setToolTip(tr("Add new customer"));
    addCustomer_->setAccessibleName(tr("Add new customer"));
    connect(addCustomer_, &QToolButton::clicked, this, [this] {
        // The callback belongs to the dialog, so it holds a guarded pointer and does nothing if
        // the controller has gone. open() returns at once and the dialog deletes itself when
        // closed, so nothing after it may count on a result.
        QPointer<PosController> controller(controller_);
        auto* dialog = new AddCustomerDialog(
            container_, [controller](const db::Customer& c) {
                if (controller) controller->addCustomer(c);
            },
            this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    customerRow->addWidget(addCustomer_);
    cart->addLayout(customerRow);
    suggestions_ = new QListWidget(cartPanel_);
    suggestions_->setMaximumHeight(160);
    suggestions_->setAccessibleName(tr("Customers"));
    // A list item is turned into its row number, and that number indexes the controller's matching
    // customers. This works because refreshCustomers() adds the items in that same order; sorting
    // or filtering the list widget alone would pick the wrong customer.
    auto pick = [this](QListWidgetItem* item) { pickSuggestion(suggestions_->row(item)); };
    connect(suggestions_, &QListWidget::itemClicked, this, pick);
    connect(suggestions_, &QListWidget::itemActivated, this, pick);
    // Enter on a suggestion picks it and goes no further.
    suggestions_->installEventFilter(this);
    cart->addWidget(suggestions_);
    noCustomers_ = themedLabel(tr("No customers found"), "muted", cartPanel_);
    cart->addWidget(noCustomers_);

    // The one way to complete a sale: this button, clicked, or Space or Enter
    // while it has the focus. The cart panel is no form that Enter submits.
    complete_ = new BusyButton(tr("Complete Sale"), cartPanel_);
    // A fixed name by which the button can be found, apart from its text, which changes with the
    // total.
    complete_->setObjectName(QStringLiteral("posCompleteSale"));
    complete_->setIcon(appIcon(AppIcon::ClipboardCheck, Qt::white, 20));
    connect(complete_, &QPushButton::clicked, this, &PosScreen::completeSale);
    cart->addWidget(complete_);

    connect(controller_, &PosController::productsChanged, this, &PosScreen::refreshProducts);
    // The count signal also reports a change of productsLoading(), so it has to reach the page
    // switch and the waiting Enter as well.
    connect(controller_, &PosController::productCountChanged, this, &PosScreen::refreshProducts);
    connect(controller_, &PosController::cartChanged, this, &PosScreen::refreshCart);
    connect(controller_, &PosController::saleChanged, this, &PosScreen::refreshSale);
    connect(controller_, &PosController::customersChanged, this, &PosScreen::refreshCustomers);

    // body_ is still empty here, so this call lays the two sides out whatever the width is. The
    // refresh calls then fill them; refreshCart() ends with refreshSale(), which is why that one
    // is not called separately.
    applyWidth();
    refreshProducts();
    refreshCart();
    refreshCustomers();
    takeInitialFocus(this, search_);
}

// Defined here, where the types of the owned print target and settings are complete.
PosScreen::~PosScreen() = default;

QPushButton* PosScreen::completeSaleButton() const { return complete_; }

// Runs each time the page is shown, not just once after construction.
void PosScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A sale starts with the product search.
    takeInitialFocus(this, search_);
}

// Chooses between the two layouts. It runs on every resize but does its work only on the first
// call or when the width crosses kWideFrom. The first call is told by the empty layout, because
// wide_ may already hold the right value before anything has been laid out.
void PosScreen::applyWidth() {
    const bool wide = width() >= kWideFrom;
    const bool first = body_->count() == 0;
    if (!first && wide == wide_) return;
    wide_ = wide;
    while (body_->count() > 0) delete body_->takeAt(0);  // the layout items; the widgets stay
    if (wide_) {
        body_->setDirection(QBoxLayout::LeftToRight);
        body_->addWidget(productSide_, 1);
        body_->addWidget(divider_);
        body_->addWidget(cartPanel_);
        divider_->show();
        // setFixedWidth() sets both the minimum and the maximum width. The other branch has to
        // undo both, or the panel would keep its side-by-side width after the screen gets narrow.
        cartPanel_->setFixedWidth(kCartPanelWidth);
        cartPanel_->setMaximumHeight(QWIDGETSIZE_MAX);
        cartPanel_->setStyleSheet(QStringLiteral("#posCartPanel { background: white; }"));
    } else {
        body_->setDirection(QBoxLayout::TopToBottom);
        // Stacked, the height is shared 5 to 7 between the products and the cart, instead of the
        // products taking what the cart's fixed width leaves.
        body_->addWidget(productSide_, 5);
        body_->addWidget(cartPanel_, 7);
        // The divider is not part of the stacked layout. Without hiding it, it would stay visible
        // at its last position, as taking it out of the layout leaves the widget in place.
        divider_->hide();
        cartPanel_->setMinimumWidth(0);
        cartPanel_->setMaximumWidth(QWIDGETSIZE_MAX);
        cartPanel_->setStyleSheet(QStringLiteral(
            "#posCartPanel { background: white; border-top-left-radius: 20px; border-top-right-radius: 20px; }"));
    }
    // The height follows from the width and the ratio, and the 12 pixels are the gap that paint()
    // takes off again. Wide: 210 / 0.95 gives 221, so the cell is 222 by 233. Narrow: 175 / 0.82
    // gives 213, so the cell is 187 by 225.
    const int cardWidth = wide_ ? 210 : 175;
    const double ratio = wide_ ? 0.95 : 0.82;
    static_cast<PosCardDelegate*>(cards_)->cell = QSize(cardWidth + 12, int(cardWidth / ratio) + 12);
    grid_->setCell(static_cast<PosCardDelegate*>(cards_)->cell);
}

void PosScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

// Serves the four widgets it is installed on: the search, the discount, the customer field and the
// suggestions. Returning true ends the key there; anything not handled goes on to the base class
// and so to the widget itself.
bool PosScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == customer_ && event->type() == QEvent::MouseButtonPress) {
        // There is no return here: the press goes on to the field, which still has to take the
        // focus and place its cursor.
        runAction([](PosController& c) { return c.openCustomerField(); });
    }
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Two questions are kept apart: isEnterKey() decides whether the key is swallowed, and this
    // flag whether it also does something.
    const bool press = isEnterPress(key);
    if (watched == discount_ && isEnterKey(key)) {
        // Typing has already sent each change; Enter sends the present text once more, so it can
        // be applied without an edit.
        if (press) controller_->setDiscountText(discount_->text());
        return true;
    }
    if (watched == search_ && isEnterKey(key)) {
        if (press) pickSearchResult();
        return true;
    }
    // The list counts only while it can be seen, so Enter does not pick from suggestions that are
    // filled in but hidden.
    const bool offered = suggestions_->isVisible() && suggestions_->count() > 0;
    if (watched == customer_) {
        if (isEnterKey(key)) {
            // One suggestion is picked at once; among several, Enter goes to the list to choose.
            if (press && offered && suggestions_->count() == 1) {
                pickSuggestion(0);
            } else if (press && offered) {
                suggestions_->setFocus(Qt::OtherFocusReason);
                if (suggestions_->currentRow() < 0) suggestions_->setCurrentRow(0);
            }
            // Swallowed even when nothing was offered or picked, so Enter in this field does not
            // travel on.
            return true;
        }
        // Down enters the list when there is one to enter. Otherwise the key falls through to the
        // field's own handling.
        if (key->key() == Qt::Key_Down && offered) {
            suggestions_->setFocus(Qt::OtherFocusReason);
            // A row that is already current is kept; the first one is chosen only when there is
            // none.
            if (suggestions_->currentRow() < 0) suggestions_->setCurrentRow(0);
            return true;
        }
    }
    if (watched == suggestions_ && isEnterKey(key)) {
        if (press && suggestions_->currentRow() >= 0) pickSuggestion(suggestions_->currentRow());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PosScreen::pickSuggestion(int row) {
    const auto& matching = controller_->matchingCustomers();
    // The row comes from the list widget and the customers from the controller, so it is checked
    // against the vector it is about to index.
    if (row < 0 || size_t(row) >= matching.size()) return;
    // Read before the selection, because choosing a customer can hide the list, and Qt moves the
    // focus away from a widget that is hidden.
    const bool fromKeyboard = suggestions_->hasFocus() || customer_->hasFocus();
    controller_->selectCustomer(matching[size_t(row)]);
    // The list closes; the focus stays with the customer rather than jumping on.
    if (fromKeyboard) customer_->setFocus(Qt::OtherFocusReason);
}

// What Enter in the search does, by the number of rows: with one match it is tapped as if clicked;
// with several the focus moves to the grid, where the user chooses; with none nothing happens and
// the focus stays in the field.
void PosScreen::pickSearchResult() {
    if (controller_->productsLoading()) {
        // The rows of the new search are not there yet, so the text is remembered and
        // refreshProducts() repeats the pick once the read has ended.
        pickWhenRead_ = search_->text();
        return;
    }
    QAbstractItemModel* model = products_->model();
    const int rows = model ? model->rowCount() : 0;
    if (rows == 1) {
        tapProductAt(0);
    } else if (rows > 1) {
        products_->setFocus(Qt::OtherFocusReason);
        // A card that is already current keeps its place; otherwise the arrow keys start from the
        // first one.
        if (!products_->currentIndex().isValid()) products_->setCurrentIndex(model->index(0, 0));
    }
}

void PosScreen::refreshProducts() {
    // Carries out an Enter that came while products were loading, provided the search still holds
    // the same text. If Enter was pressed on "tea" and the field says "teapot" when the read ends,
    // the request is dropped. It is cleared before the pick, so one Enter leads to one pick.
    if (pickWhenRead_ && !controller_->productsLoading()) {
        const bool sameSearch = *pickWhenRead_ == search_->text();
        pickWhenRead_.reset();
        if (sameSearch) pickSearchResult();
    }
    // Loading goes before an error, and an error before the grid. An empty result shows the empty
    // grid.
    if (controller_->productsLoading()) {
        productStack_->setCurrentIndex(1);
    } else if (!controller_->productsError().isEmpty()) {
        productsMessage_->setText(controller_->productsError());
        productStack_->setCurrentIndex(2);
    } else {
        productStack_->setCurrentIndex(0);
    }
}

void PosScreen::refreshCart() {
    // The lines are drawn anew; the focus, when it was on a line's button,
    // comes back to the same button of the same product, or of the line now
    // in that place, or to the lines themselves: it stays in the cart.
    QWidget* focused = window()->focusWidget();
    // All of this is noted before the old buttons go, since their names and properties are what
    // the focus is restored by.
    const bool focusInLines = focused && lines_->isAncestorOf(focused);
    const QString focusedKind = focusInLines ? focused->objectName() : QString();
    const QString focusedProduct = focusInLines ? focused->property("productId").toString() : QString();
    const int focusedLine = focusInLines ? focused->property("lineIndex").toInt() : 0;
    // takeAt() returns null once the layout is empty, which ends the loop. Items without a widget,
    // such as the stretch at the end, are deleted like the others, as a taken item belongs to the
    // caller.
    while (QLayoutItem* item = linesLayout_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // The click that led here may come from one of these very buttons, so they are deleted
            // later, once control is back in the event loop. Hiding them first keeps the old rows
            // from showing beside the new ones until then.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const auto lines = controller_->cart().lines();
    cartCount_->setText(QString::number(controller_->cartUnits()) + tr(" items"));
    clearCart_->setVisible(!lines->empty());
    if (lines->empty()) {
        auto* empty = new QWidget(lines_);
        auto* column = new QVBoxLayout(empty);
        auto* first = themedLabel(tr("Your cart is empty"), "titleSmall", empty);
        auto* second = themedLabel(tr("Tap a product above to add it"), "bodySmall", empty);
        first->setAlignment(Qt::AlignCenter);
        second->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(first);
        column->addWidget(second);
        column->addStretch(1);
        linesLayout_->addWidget(empty, 1);
    }
    // The lines' buttons come right after "Clear cart" in the Tab order,
    // before the discount and the other fields of the sale.
    QWidget* previous = clearCart_;
    std::vector<QWidget*> sameKind;  // the buttons of the kind that had the focus, line by line
    QWidget* sameButton = nullptr;   // that button of the same product
    int index = 0;
    for (const CartLine& line : *lines) {
        auto* row = new QFrame(lines_);
        row->setProperty("vxRole", QStringLiteral("card"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 6, 8, 6);
        auto* texts = new QVBoxLayout;
        auto* name = new ElidedLabel(row);
        name->setFullText(line.product.name);
        texts->addWidget(name);
        QString price = shownFigure(fmt_.money(line.price.price));
        if (line.price.priceTierName) price += QStringLiteral(" • ") + *line.price.priceTierName;
        texts->addWidget(themedLabel(price, "bodySmall", row));
        layout->addLayout(texts, 1);
        // The id and the name are copied, since the click handlers run long after the loop's
        // reference to the line has ended.
        const QString id = line.product.id;
        const QString who = line.product.name;
        const int lineIndex = index++;
        // Makes one button of the line and gives it what the next refresh needs to find it again:
        // its kind as object name, the product id and the line number. It captures the row and its
        // layout by reference, so it may be called only within this pass of the loop.
        auto button = [&](const QString& text, const QString& accessible, const char* kind) {
            auto* b = new QToolButton(row);
            b->setObjectName(QString::fromLatin1(kind));
            b->setProperty("productId", id);
            b->setProperty("lineIndex", lineIndex);
            b->setText(text);
            b->setAccessibleName(accessible);
            b->setToolTip(accessible);
            b->setAutoRaise(true);
            layout->addWidget(b);
            setTabOrder(previous, b);
            previous = b;
            // While drawing, it gathers the candidates for the focus: all buttons of the kind that
            // had it, in line order, and among them the one of the same product.
            if (focusInLines && b->objectName() == focusedKind) {
                sameKind.push_back(b);
                if (id == focusedProduct) sameButton = b;
            }
            return b;
        };
        QPointer<PosController> controller(controller_);
        auto* minus = button(QStringLiteral("−"), tr("Fewer of %1").arg(who), kLineFewer);
        connect(minus, &QToolButton::clicked, this,
                [this, id] { runAction([id](PosController& c) { return c.decrement(id); }); });
        auto* qty = button(QString::number(line.quantity), tr("Quantity of %1").arg(who), kLineQuantity);
        connect(qty, &QToolButton::clicked, this, [this, id] { openQuantityDialog(id); });
        auto* plus = button(QStringLiteral("+"), tr("More of %1").arg(who), kLineMore);
        connect(plus, &QToolButton::clicked, this,
                [this, id] { runAction([id](PosController& c) { return c.increment(id); }); });
        auto* remove = button(QString(), tr("Remove %1").arg(who), kLineRemove);
        remove->setIcon(appIcon(AppIcon::Close, kPosRed, 16));
        connect(remove, &QToolButton::clicked, controller_, [controller, id] {
            if (controller) controller->removeLine(id);
        });
        linesLayout_->addWidget(row);
    }
    // The stretch takes the spare height, so a few lines stay together at the top instead of
    // spreading over the panel.
    if (!lines->empty()) linesLayout_->addStretch(1);
    if (focusInLines) {
        // The same button of the same product; else that of the line now in
        // its place (or of the last line); else the lines themselves.
        QWidget* refocus = sameButton;
        if (!refocus && !sameKind.empty()) {
            refocus = sameKind[size_t(std::min<int>(focusedLine, int(sameKind.size()) - 1))];
        }
        if (refocus) {
            refocus->setFocus(Qt::OtherFocusReason);
        } else {
            // No line is left: the cart keeps the focus, and Tab goes on to the sale's fields.
            lines_->setFocus(Qt::OtherFocusReason);
        }
    }
    // The totals and the state of the button depend on the lines, so a change of the cart
    // refreshes the sale part too.
    refreshSale();
}

// Copies the sale's figures into the panel. It can run at any time, also from the user's own
// typing, so the inputs are written to only where they differ from the controller.
void PosScreen::refreshSale() {
    const Money subtotal = controller_->subtotal();
    orderTotal_->setText(shownFigure(fmt_.money(subtotal)));
    // setText() moves the cursor to the end. Without the comparison, typing in the middle of the
    // amount would lose its place after each key.
    if (discount_->text() != controller_->discountText()) discount_->setText(controller_->discountText());
    const QString& discountMessage = controller_->discountMessage();
    discountError_->setMessage(discountMessage.isEmpty() ? std::nullopt : std::optional<QString>(discountMessage));
    // The line for the reduced total appears only for a discount above zero. A blank or refused
    // text counts as 0 and hides it as well.
    const bool discounted = controller_->discount() > Money();
    afterDiscountCaption_->setVisible(discounted);
    afterDiscount_->setVisible(discounted);
    afterDiscount_->setText(shownFigure(fmt_.money(controller_->total())));
    const QDate day = controller_->saleDate().date();
    // Day and month are written without leading zeros: the fifth day of the third month reads 5/3
    // followed by the year.
    const QString saleDay = QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
    saleDate_->setText(shownFigure(saleDay));
    // The spoken name uses the plain day, not the form that shownFigure() made for display.
    saleDate_->setAccessibleName(tr("Sale date") + QStringLiteral(" ") + saleDay);
    today_->setVisible(!controller_->saleDateIsToday());
    if (payment_->currentText() != controller_->paymentMethod()) payment_->setCurrentText(controller_->paymentMethod());
    // A busy button shows its spinner; it is set again when the checkout ends.
    if (complete_->isBusy()) return;
    // The button shows the total after the discount, which equals the subtotal when there is none.
    complete_->setText(tr("Complete Sale  ") + shownFigure(fmt_.money(controller_->total())));
    complete_->setAccessibleName(tr("Complete Sale  ") + fmt_.money(controller_->total()));
    // Off while the cart is empty, a checkout is running or the discount text is refused.
    complete_->setEnabled(controller_->canCompleteSale());
}

// Brings the customer field and its list in line with the controller. The list is rebuilt from
// scratch, which also drops its current row.
void PosScreen::refreshCustomers() {
    // Compared first for the same reason as the discount: writing an equal text would move the
    // cursor while the user types.
    if (customer_->text() != controller_->customerText()) customer_->setText(controller_->customerText());
    // The clear button follows the chosen customer, not the text, so a half-typed search does not
    // show it.
    clearCustomer_->setVisible(controller_->customerId().has_value());
    suggestions_->clear();
    const bool shown = controller_->suggestionsShown();
    const auto& matching = controller_->matchingCustomers();
    for (const db::Customer& c : matching) {
        QString text = c.name;
        // A known phone number goes on a second line of the item, which helps to tell customers of
        // the same name apart.
        if (c.phone && !c.phone->isEmpty()) text += QStringLiteral("\n") + *c.phone;
        suggestions_->addItem(text);
    }
    // When suggestions are wanted, either the list or the "No customers found" label shows,
    // depending on whether there are matches. When they are not, both are hidden.
    suggestions_->setVisible(shown && !matching.empty());
    noCustomers_->setVisible(shown && matching.empty());
}

void PosScreen::tapProductAt(int row) {
    const db::Product* shown = controller_->productAt(row);
    // A row whose window has not been read has no product yet; tapping such an empty card does
    // nothing.
    if (!shown) return;
    // The product is copied and travels with the request, because the rows behind the pointer may
    // be replaced while the request is still running.
    db::Product product = *shown;
    runAction([product](PosController& c) { return c.tapProduct(product); });
}

// Lets the user type a quantity for one line. The dialog stays open until the text is accepted or
// the user cancels, and the new quantity is set through the controller, whose signals then redraw
// the cart.
void PosScreen::openQuantityDialog(const QString& productId) {
    QString name;
    qint64 quantity = 0;
    // Looks up the line's name for the title and its present quantity for the field. For a product
    // without a line both keep their starting values, an empty title and 0.
    for (const CartLine& line : *controller_->cart().lines()) {
        if (line.product.id == productId) {
            name = line.product.name;
            quantity = line.quantity;
        }
    }
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("posQuantityDialog"));
    dialog->setWindowTitle(name);
    auto* column = new QVBoxLayout(dialog);
    auto* caption = new QLabel(tr("Quantity"), dialog);
    caption->setProperty("vxRole", QStringLiteral("fieldLabel"));
    auto* field = new QLineEdit(QString::number(quantity), dialog);
    field->setObjectName(QStringLiteral("posQuantityField"));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    nameByCaption(field, caption);
    // The old number is selected, so typing replaces it.
    field->selectAll();
    auto* error = new FieldError(field, dialog);
    column->addWidget(caption);
    column->addWidget(field);
    column->addWidget(error);
    auto* buttons = new QDialogButtonBox(dialog);
    auto* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    auto* set = buttons->addButton(tr("Set"), QDialogButtonBox::AcceptRole);
    set->setObjectName(QStringLiteral("posQuantitySet"));
    cancel->setAccessibleName(tr("Cancel"));
    set->setAccessibleName(tr("Set"));
    // Enter is the form's own (submitOnEnter), never a default button's.
    cancel->setAutoDefault(false);
    set->setAutoDefault(false);
    column->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<PosController> c(controller_);
    // The text is read as the quantity field reads it, the line's stock
    // included; a refused text stays in the dialog with its message.
    auto apply = [this, c, dialog, field, error, productId] {
        // The dialog can still be open when the controller has gone, in which case "Set" does
        // nothing.
        if (!c) return;
        // setQuantity() does not check its value, so this reading is the guard before it. For a
        // line whose row holds 8 units, 8 is accepted, while 0 or 9 comes back with a message and
        // the cart is left alone.
        const FieldReading<qint64> reading = c->readLineQuantity(productId, field->text());
        if (!reading) {
            error->setMessage(reading.message);
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
        error->setMessage(std::nullopt);
        // The value is taken out before the dialog closes, and the request runs as a task of the
        // screen rather than of the dialog, which deletes itself on closing.
        const qint64 value = *reading.value;
        dialog->accept();
        runAction([productId, value](PosController& controller) { return controller.setQuantity(productId, value); });
    };
    connect(set, &QPushButton::clicked, dialog, apply);
    // Enter runs the same function as the button, so both ways go through the same check.
    submitOnEnter(dialog, apply);
    dialog->open();
    field->setFocus(Qt::OtherFocusReason);
}

void PosScreen::openDatePicker() {
    // The shared picker, with its named arrows and Tab order, under the till's own title.
    auto* dialog = new DatePickerDialog(controller_->saleDate().date(), controller_->firstPickableDay(),
                                        controller_->lastPickableTime().date(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("posDatePicker"));
    dialog->setTitle(tr("Sale date"));
    QPointer<PosController> c(controller_);
    // The chosen day is read while the accepted signal is being handled, when the dialog still
    // exists. Cancelling sends no such signal and leaves the sale day as it was.
    connect(dialog, &QDialog::accepted, this, [c, dialog] {
        if (c) c->pickSaleDay(dialog->selectedDate());
    });
    dialog->open();
}

// Starts the checkout and holds the button busy until it ends. The conditions are checked in
// order: a checkout under way, then a refused discount, then the controller's own test, so that a
// wrong discount leads to its field.
void PosScreen::completeSale() {
    if (complete_->isBusy()) return;
    if (!controller_->discountMessage().isEmpty()) {
        FieldError::focusFirst({discountError_});
        return;
    }
    if (!controller_->canCompleteSale()) return;
    // Set before the task starts, so a second click is turned away at the top. While it is set,
    // refreshSale() leaves the button's text and state alone, even if the cart changes during the
    // checkout.
    complete_->setBusy(true);
    QPointer<PosController> c(controller_);
    QPointer<PosScreen> self(this);
    // Whatever the checkout's end, the button comes back; after a sale the
    // next one starts at the product search.
    auto done = [self] {
        // The screen can be closed during the checkout, so its pointer is tested before it is
        // used.
        if (!self) return;
        // The order matters: refreshSale() stops short of the button while it is busy, so the flag
        // has to be cleared first for the new total and state to appear.
        self->complete_->setBusy(false);
        self->refreshSale();
        // An empty cart is taken as the sign of a finished sale. A refused checkout keeps the
        // lines, and the focus is then not moved.
        if (self->controller_->cart().isEmpty()) self->search_->setFocus(Qt::OtherFocusReason);
    };
    runScreenTask(this, [c, done](ScreenScope& scope) -> QCoro::Task<void> {
        if (!c) co_return;
        // The same function is handed to attempt() and called again below, so it has to bear being
        // called from either place.
        co_await scope.attempt(c->checkout(), done);
        scope.ensureShown();
        done();
    });
}

// The common way for the screen to run a controller coroutine from a click or a key. The action is
// moved into the task because the caller's function ends before the work does; for the same
// reason, actions must capture their values by copy.
void PosScreen::runAction(std::function<QCoro::Task<void>(PosController&)> action) {
    QPointer<PosController> c(controller_);
    runScreenTask(this, [c, action = std::move(action)](ScreenScope&) -> QCoro::Task<void> {
        // Tested when the task runs, not when it is created; with the controller gone it ends
        // without doing anything.
        if (c) co_await action(*c);
    });
}

}  // namespace vx
