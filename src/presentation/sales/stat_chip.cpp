/*
 * Draws one labelled figure on a tinted box; the constructor sets the label and colours, and
 * setValue() fills in the figure and extends the accessible name with it.
 */
#include "presentation/sales/stat_chip.h"

#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/reading_order.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vx {

StatChip::StatChip(const QString& label, const QColor& color, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("StatChip"));
    QColor tint = color;
    // 24 of 255, about 9 percent opacity.
    tint.setAlpha(24);
    // The #StatChip selector keeps the box style off the labels inside.
    setStyleSheet(QStringLiteral("#StatChip { background: %1; border-radius: 8px; }").arg(cssColor(tint)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(2);
    value_ = new QLabel(this);
    QFont bold = value_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    value_->setFont(bold);
    value_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(color)));
    label_ = themedLabel(label, "bodySmall", this);
    label_->setStyleSheet(QStringLiteral("color: #757575;"));
    column->addWidget(value_);
    column->addWidget(label_);
    // Until the first setValue() the name is the label alone.
    setAccessibleName(label);
}

void StatChip::setValue(const QString& value) {
    value_->setText(value);
    // A value shown for a right-to-left page (shownFigure()) is read plain.
    value_->setToolTip(withoutIsolates(value));
    // Built again from the label each time, so values don't pile up.
    setAccessibleName(label_->text() + QStringLiteral(": ") + withoutIsolates(value));
}

QString StatChip::value() const { return value_->text(); }

QString StatChip::label() const { return label_->text(); }

}  // namespace vx
