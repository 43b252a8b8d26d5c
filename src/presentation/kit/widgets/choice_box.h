#pragma once

#include <QComboBox>

namespace vx {

// A drop-down of a short list of choices. While nothing is chosen it shows
// its prompt (the placeholder text) in the placeholder colour, so a prompt
// never reads as a chosen value; its list opens with every entry in view.
class ChoiceBox : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceBox(QWidget* parent = nullptr);

    // Nothing is chosen and the prompt is shown.
    bool isPrompting() const { return currentIndex() < 0 && !placeholderText().isEmpty(); }

    void showPopup() override;

private:
    void updatePrompting();
};

}  // namespace vx
