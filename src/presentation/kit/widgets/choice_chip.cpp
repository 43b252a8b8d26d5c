#include "presentation/kit/widgets/choice_chip.h"

#include <QPushButton>

namespace vx {

void makeChoiceChip(QPushButton* button) {
    button->setCheckable(true);
    button->setProperty("choiceChip", true);
    // The button's own sheet: it holds against the theme's filled buttons and
    // whatever sheet the page around it sets. A focus ring of 2 pixels takes
    // 2 pixels of padding, so that the chip keeps its size; one weight of
    // the font whether chosen or not, or a chosen chip's text would not fit
    // the width the button took.
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: #F1F5F9; color: #64748B; border: none; border-radius: 14px; padding: 5px 12px; "
        "font-weight: 600; }"
        "QPushButton:checked { background: #6366F1; color: white; }"
        "QPushButton:focus { border: 2px solid #6366F1; padding: 3px 10px; }"
        "QPushButton:checked:focus { border: 2px solid #0F172A; }"));
}

}  // namespace vx
