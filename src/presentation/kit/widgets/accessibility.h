#pragma once

#include <QAccessible>

#include <functional>

class QAction;
class QIcon;
class QLabel;
class QLineEdit;
class QMenu;
class QWidget;

namespace vx {

// What assistive technology (a screen reader) is told of the application's
// widgets where Qt's own description falls short. installAccessibility()
// puts these interfaces in place, once, after the QApplication exists; the
// window and the kit's widgets that rely on them call it themselves.
//
// - A list (QComboBox) is known by its accessible name, its caption, and its
//   current choice is its value. (Qt on Linux names a list by its choice.)
// - A widget given a role with setAccessibleRole() shows under that role: a
//   checkable button as a page tab, say, instead of a check box. A page tab
//   or a checked button is selected while checked.
// - The message bar is an alert whose name is the message it shows.
// - A label's name is read without the directional isolates that keep its
//   figures in order on a right-to-left page (reading_order.h); without a
//   name of its own it is known by its text, as in Qt.
void installAccessibility();

// Shows `widget` to assistive technology under `role`. For a button, a press
// clicks it and a checkable one reports its checked state. Best called as
// the widget is made, before anything has asked for its interface.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

// Puts `icon` at the leading end of `field` as the mark of what it holds (a
// magnifier in a search field, a person in a name field): to assistive
// technology a picture named `name`, with nothing to press; no stop of Tab.
// (Qt makes each of a field's icons a button of its own, which would be
// read as a button without a name.) Returns the icon's action.
QAction* addFieldIcon(QLineEdit* field, const QIcon& icon, const QString& name);

// Names `field` by the caption above it: the caption's text becomes the
// field's accessible name and the caption its buddy.
void nameByCaption(QWidget* field, QLabel* caption);

// Puts `menu`, a popup built in full over its parent widget (a row's menu
// over its page), in the accessibility tree: while it shows it is a child
// of that widget, and the widget its parent. Qt leaves popups out of the
// tree (a screen reader hears them open but cannot reach them from the
// window). Its entries are those Qt makes for the menu's actions.
void placeMenuUnderParent(QMenu* menu);

// Tells assistive technology of an event, through Qt (which passes it on
// only while a screen reader listens) and to the observer, when one is set.
void notifyAccessibility(QAccessibleEvent& event);

// Sees every event told through notifyAccessibility(), whether a screen
// reader listens or not (the tests watch the alerts with it). An empty one
// stops it. Returns the one it replaces.
using AccessibilityObserver = std::function<void(QAccessibleEvent&)>;
AccessibilityObserver setAccessibilityObserver(AccessibilityObserver observer);

}  // namespace vx
