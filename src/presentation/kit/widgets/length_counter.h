#pragma once

#include <QLabel>

class QLineEdit;

namespace vx {

// The "12/100" beside a field that takes at most `maxLength` characters:
// it puts that maximum on the field and follows the field's text, so the
// limit is in view before it is reached.
class LengthCounter : public QLabel {
    Q_OBJECT
public:
    LengthCounter(QLineEdit* field, int maxLength, QWidget* parent = nullptr);

    int maxLength() const { return maxLength_; }

private:
    void update(const QString& text);

    int maxLength_;
};

}  // namespace vx
