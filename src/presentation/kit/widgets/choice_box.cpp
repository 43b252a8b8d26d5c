#include "presentation/kit/widgets/choice_box.h"

#include "presentation/kit/theme/app_theme.h"

namespace vx {

ChoiceBox::ChoiceBox(QWidget* parent) : QComboBox(parent) {
    // The style sheet gives the prompt the placeholder colour by this property.
    connect(this, &QComboBox::currentIndexChanged, this, &ChoiceBox::updatePrompting);
    updatePrompting();
}

// Set whenever nothing is chosen: the prompt may arrive after the last change of the index.
void ChoiceBox::updatePrompting() { setStyleProperty(this, "prompting", currentIndex() < 0); }

void ChoiceBox::showPopup() {
    setMaxVisibleItems(std::max(maxVisibleItems(), count()));
    QComboBox::showPopup();
}

}  // namespace vx
