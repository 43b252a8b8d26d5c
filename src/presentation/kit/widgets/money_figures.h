#pragma once

// How a page shows money figures computed over stored rows (kit::MoneyFigure):
// a figure beyond range shows as "—" where its amount would be, the rest of
// the page as usual, and the page says once, in the window's message bar,
// that some figures are too large to show.

#include "core/utils/formatters.h"
#include "services/kit/money_figure.h"

#include <QString>

#include <functional>

class QWidget;

namespace vx {

// "—"
QString beyondRangeText();
// "Some figures are too large to show."
QString figuresTooLargeMessage();

// The figure as `format` writes its amount, or "—" beyond range.
QString figureText(const kit::MoneyFigure& figure, const std::function<QString(Money)>& format);
// The figure as fmt.money() writes it, or "—" beyond range.
QString figureMoney(const Fmt& fmt, const kit::MoneyFigure& figure);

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
