#pragma once

class QPushButton;

namespace vx {

// A button that stands for one of a few choices shown side by side (the
// dashboard's periods, the stock report's Day, Month and Year): a grey
// rounded chip, and the chosen one, its checked state, filled in indigo with
// white bold text, so the choice shows plainly whether or not it has the
// focus. The focused chip has a ring of its own. The button becomes
// checkable; which one is checked is its screen's business.
void makeChoiceChip(QPushButton* button);

}  // namespace vx
