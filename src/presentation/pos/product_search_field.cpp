/*
 * Lets the user find one product by typing and reports which row was picked. The base field is
 * given callbacks: one turns the typed text into matches, one answers what an entry shows for a
 * role, and a delegate paints the option from those answers. Entries are positions in products_,
 * so the callbacks and the chosen signal all rest on that one vector, and a number from before
 * setProducts() may name another product afterwards.
 */
#include "presentation/pos/product_search_field.h"

#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/app_icons.h"
#include "services/pos/branch_order_products.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

namespace vx {

namespace {

const QColor kPickerGreen(0x2e, 0x7d, 0x32);
const QColor kPickerRed(0xc6, 0x28, 0x28);

// One option: the name on one line, the SKU in grey under it, the stock
// badge at the trailing side; a thin divider under each.
class ProductOptionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Two lines of text and 14 pixels, of which paint() spends 12 on its margins above and below:
    // a line spacing of 16 gives a row of 46.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const QFontMetrics fm(option.font);
        return QSize(200, fm.lineSpacing() * 2 + 14);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        const bool current = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        painter->fillRect(r, current ? QColor(0xe8, 0xf0, 0xfe) : QColor(Qt::white));
        painter->setPen(QColor(0xe0, 0xe0, 0xe0));
        painter->drawLine(r.bottomLeft(), r.bottomRight());

        const QRect inner = r.adjusted(10, 6, -10, -6);
        const QString badge = index.data(ProductSearchField::BadgeRole).toString();
        QFont badgeFont = option.font;
        badgeFont.setPointSizeF(badgeFont.pointSizeF() * 0.85);
        badgeFont.setBold(true);
        // The badge has to be measured in its own smaller bold font before its box is placed. The
        // 14 extra pixels leave 7 on either side of the text.
        const qreal badgeWidth = QFontMetricsF(badgeFont).horizontalAdvance(badge) + 14;
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRectF badgeBox(rtl ? inner.left() : inner.right() - badgeWidth, inner.center().y() - 10, badgeWidth,
                              20);
        const QColor tone = index.data(ProductSearchField::LowStockRole).toBool() ? kPickerRed : kPickerGreen;
        QColor fill = tone;
        fill.setAlpha(30);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(badgeBox, 10, 10);
        painter->setPen(tone);
        painter->setFont(badgeFont);
        painter->drawText(badgeBox, Qt::AlignCenter, badge);

        // The words get what the badge leaves, less a gap of 8 pixels, and both lines are elided
        // to that width so that a long name cannot run under the badge.
        QRect text = inner;
        if (rtl) {
            text.setLeft(int(badgeBox.right()) + 8);
        } else {
            text.setRight(int(badgeBox.left()) - 8);
        }
        const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        const QString sku = index.data(ProductSearchField::SkuRole).toString();
        QFont nameFont = option.font;
        nameFont.setBold(true);
        const QFontMetrics nm(nameFont);
        painter->setFont(nameFont);
        painter->setPen(QColor(0x22, 0x22, 0x22));
        const QString name = nm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width());
        if (sku.isEmpty()) {
            painter->drawText(text, align, name);
        } else {
            // The lower line takes the odd pixel: a height of 33 splits into 16 and 17.
            const int half = text.height() / 2;
            painter->drawText(QRect(text.left(), text.top(), text.width(), half), align, name);
            painter->setFont(option.font);
            painter->setPen(QColor(0x75, 0x75, 0x75));
            const QFontMetrics sm(option.font);
            painter->drawText(QRect(text.left(), text.top() + half, text.width(), text.height() - half), align,
                              sm.elidedText(sku, Qt::ElideRight, text.width()));
        }
        painter->restore();
    }
};

}  // namespace

ProductSearchField::ProductSearchField(const QString& label, const QString& stockLabel, QWidget* parent)
    : SuggestionField(parent), stockLabel_(stockLabel) {
    setObjectName(QStringLiteral("productSearchField"));
    setLabel(label);
    setPlaceholderText(tr("Type product name or SKU"));
    addFieldIcon(lineEdit(), appIcon(AppIcon::Search, QColor(0x75, 0x75, 0x75), 18), tr("Search"));
    setMaxOptions(kMaxProductOptions);
    setPopupMaximumSize(QSize(360, 280));
    setFilter([this](const QString& text, int limit) { return matchOrderProducts(products_, text, limit); });
    setDescribe([this](int entry, int role) { return describe(entry, role); });
    delegate_ = new ProductOptionDelegate(this);
    setItemDelegate(delegate_);
    connect(this, &SuggestionField::chosen, this, [this](int entry) {
        // A negative entry must be refused before the cast, which would turn it into a huge index.
        if (entry >= 0 && entry < int(products_.size())) emit productChosen(products_[size_t(entry)]);
    });
}

void ProductSearchField::setProducts(std::vector<db::Product> products) {
    products_ = std::move(products);
    // The rows are replaced first, so that the callbacks already read the new ones while the field
    // refreshes.
    refresh();
}

QVariant ProductSearchField::describe(int entry, int role) const {
    // The invalid value returned here reads as empty text and as false in paint().
    if (entry < 0 || entry >= int(products_.size())) return {};
    const db::Product& p = products_[size_t(entry)];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return p.name;
        case SkuRole:
            return p.sku ? p.sku->trimmed() : QString();
        case BadgeRole:
            return stockLabel_ + QStringLiteral(": ") + QString::number(p.quantity);
        case LowStockRole:
            // Stock equal to the minimum counts as low: with a minimum of 5, a quantity of 5 is
            // red and 6 is green. No stock with a minimum of 0 is low too.
            return p.quantity <= p.minStock;
        // The badge text comes from this same method, so what is spoken matches what is painted. A
        // blank SKU drops out along with its comma: "Tea, Stock: 5" under the label "Stock".
        case Qt::AccessibleTextRole: {
            const QString sku = p.sku ? p.sku->trimmed() : QString();
            return p.name + (sku.isEmpty() ? QString() : QStringLiteral(", ") + sku) + QStringLiteral(", ") +
                   describe(entry, BadgeRole).toString();
        }
        default:
            return {};
    }
}

}  // namespace vx
