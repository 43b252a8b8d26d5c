#pragma once

#include <QRect>

namespace vx {

// The two halves of a table cell holding two actions side by side; the right
// half takes the odd pixel.
inline QRect leftHalfOf(const QRect& cell) {
    const int half = cell.width() / 2;
    return {cell.left(), cell.top(), half, cell.height()};
}

inline QRect rightHalfOf(const QRect& cell) {
    const int half = cell.width() / 2;
    return {cell.left() + half, cell.top(), cell.width() - half, cell.height()};
}

}  // namespace vx
