/*
 * Shows a field's text length against its maximum, for the eye and for screen readers, and
 * refreshes both at each text change.
 */
#include "presentation/kit/widgets/length_counter.h"

#include <QLineEdit>

namespace vx {

LengthCounter::LengthCounter(QLineEdit* field, int maxLength, QWidget* parent)
    : QLabel(parent), maxLength_(maxLength) {
    field->setMaxLength(maxLength);
    setAccessibleDescription(tr("At most %1 characters").arg(maxLength));
    connect(field, &QLineEdit::textChanged, this, &LengthCounter::update);
    // Fills the first count by hand, as textChanged reports only later changes.
    update(field->text());
}

void LengthCounter::update(const QString& text) {
    setText(QStringLiteral("%1/%2").arg(text.size()).arg(maxLength_));
    setAccessibleName(tr("%1 of %2 characters").arg(text.size()).arg(maxLength_));
}

}  // namespace vx
