#pragma once

#include <Qt>

class QLabel;

namespace vx {

// A plain-text label aligns by the direction of its own text, so an English
// text on a right-to-left page would keep to the left and an Arabic name on
// a left-to-right page to the right. This keeps the label's horizontal
// alignment (leading, trailing or centred, as `alignment` says) on the sides
// of the label's layout direction, now and at every change of it.
void alignWithLayoutDirection(QLabel* label, Qt::Alignment alignment = Qt::AlignLeading | Qt::AlignVCenter);

}  // namespace vx
