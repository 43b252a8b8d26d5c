/*
 * Ties an error line to one field: setMessage changes the line and the field's accessible
 * description together, and focusFirst reads the same state to place the focus.
 */
#include "presentation/kit/widgets/field_error.h"

namespace vx {

FieldError::FieldError(QWidget* field, QWidget* parent) : QLabel(parent), field_(field) {
    setProperty("vxRole", "fieldError");
    // Read only here: a description given to the field later is lost at the next setMessage.
    if (field_) fieldDescription_ = field_->accessibleDescription();
    hide();
}

void FieldError::setMessage(const std::optional<QString>& message) {
    hasMessage_ = message.has_value();
    setText(message.value_or(QString()));
    setVisible(hasMessage_);
    if (field_) field_->setAccessibleDescription(hasMessage_ ? *message : fieldDescription_);
}

bool FieldError::focusFirst(std::initializer_list<const FieldError*> errors) {
    for (const FieldError* error : errors) {
        if (!error || !error->hasMessage() || !error->field()) continue;
        error->field()->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

}  // namespace vx
