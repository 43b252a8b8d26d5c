/*
 * Builds labels and a captioned input whose look is set by style sheets made from the caller's
 * colours. The avatar gets its letter from nameInitial, which callers can also use alone to change
 * an avatar later. New widgets are tied to the parent passed in, while the name field takes over a
 * caption and an input that already exist.
 */
#include "presentation/admin/admin_widgets.h"

#include "core/utils/names.h"
#include "presentation/kit/widgets/length_counter.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vx {

QString nameInitial(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("?");
    return name.left(1).toUpper();
}

QLabel* initialAvatar(const QString& name, int side, const QColor& background, const QColor& text, QWidget* parent) {
    auto* avatar = new QLabel(nameInitial(name), parent);
    avatar->setFixedSize(side, side);
    avatar->setAlignment(Qt::AlignCenter);
    // Half the side as radius makes the square a circle: 40 pixels give 20. The background is
    // written with its alpha, the text colour without.
    avatar->setStyleSheet(QStringLiteral("QLabel { border-radius: %1px; background: %2; color: %3; font-weight: 700; }")
                              .arg(side / 2)
                              .arg(background.name(QColor::HexArgb), text.name()));
    return avatar;
}

QLabel* textBadge(const QString& text, const QColor& background, const QColor& textColour, QWidget* parent) {
    auto* badge = new QLabel(text, parent);
    badge->setStyleSheet(QStringLiteral("QLabel { border-radius: 8px; padding: 2px 8px; background: %1; color: %2; "
                                        "font-size: 9pt; font-weight: 700; }")
                             .arg(background.name(QColor::HexArgb), textColour.name()));
    // Maximum keeps the badge from growing wider than its text and padding need.
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return badge;
}

QWidget* captionedNameField(QLabel* caption, QLineEdit* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* captionRow = new QHBoxLayout();
    // Caption and field may come with another parent; from here the box owns both.
    caption->setParent(box);
    caption->setBuddy(field);
    captionRow->addWidget(caption, 1);
    auto* counter = new LengthCounter(field, kMaxNameLength, box);
    counter->setObjectName(QStringLiteral("nameLengthCounter"));
    counter->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 9pt;"));
    captionRow->addWidget(counter);
    column->addLayout(captionRow);
    field->setParent(box);
    column->addWidget(field);
    return box;
}

}  // namespace vx
