#pragma once

// How a page shows money figures computed over stored rows (kit::MoneyFigure):
// a figure beyond range shows as "—" where its amount would be (the texts of
// services/kit/money_figure.h), the rest of the page as usual, and the page
// says once, in the window's message bar, that some figures are too large to
// show.

#include "services/kit/money_figure.h"

#include <QString>

class QWidget;

namespace vx {

using kit::beyondRangeText;
using kit::figureMoney;
using kit::figureText;

// "Some figures are too large to show."
QString figuresTooLargeMessage();

// The page's one message about figures beyond range. A screen calls follow()
// each time it shows its figures, with whether any of them is beyond range:
// the message shows as a warning when that becomes true, not again while it
// stays true (a search typed, the same figures shown again), and anew after
// the page has shown only figures in range.
class FiguresNotice {
public:
    void follow(QWidget* page, bool anyBeyondRange);

private:
    bool told_ = false;
};

}  // namespace vx
