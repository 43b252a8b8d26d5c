#pragma once

class QObject;
class QWidget;

namespace vx {

// The mouse wheel over a value field that does not have the focus (a
// drop-down, a number box, a date field: QComboBox and every
// QAbstractSpinBox) scrolls what holds it, the page's scroll area or a
// list, and never changes the field's value; a person who scrolls down a
// form cannot change a choice on the way. Such fields take the focus by
// Tab or a click only, never by the wheel. Once a field has the focus the
// wheel steps its value as usual.
//
// One guard serves the whole application (the application object installs
// it); installing it again while one lives does nothing.
void installWheelGuard(QObject* owner);

// Whether the wheel is kept from `widget`'s value while it has no focus.
bool isWheelGuardedField(const QWidget* widget);

}  // namespace vx
