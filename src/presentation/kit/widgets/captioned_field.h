#pragma once

class QString;
class QWidget;

namespace vx {

// `field` under its caption (style "bodySmall", the field its buddy), in a
// box of its own with no margins, 4 px between the two.
QWidget* captionedField(const QString& caption, QWidget* field, QWidget* parent);

}  // namespace vx
