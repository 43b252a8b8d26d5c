/*
 * Stacks a caption over an input so that a form can place the two as one widget.
 */
#include "presentation/kit/widgets/captioned_field.h"

#include "presentation/kit/theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace vx {

QWidget* captionedField(const QString& caption, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* label = themedLabel(caption, "bodySmall", box);
    label->setBuddy(field);
    column->addWidget(label);
    // The layout reparents the field to the box, which then deletes it.
    column->addWidget(field);
    return box;
}

}  // namespace vx
