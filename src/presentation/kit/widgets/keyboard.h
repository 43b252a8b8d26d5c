#pragma once

#include <QObject>
#include <QPointer>

#include <QList>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QWidget;

class QAbstractItemView;

namespace vx {

// The keys a person uses in place of the mouse, the same on every page.
//
// Enter (or Return) activates the focused button, tile or link, as Space
// does; in a form, Enter on any of its fields submits the form. Escape is
// left to what owns it (a popup closes, the guided tour ends): it never
// closes the window and never clears what was typed.

// Whether the key press is Enter or Return (on the main keys or the keypad),
// without Ctrl, Alt or Meta and not repeated by a held key.
bool isEnterPress(const QKeyEvent* event);

// The button that Enter clicks when `widget` has the focus: an enabled
// button, but not a check box or a radio button, which are fields of their
// form (Space ticks them, Enter submits their form). Null otherwise.
QAbstractButton* enterClickableButton(QWidget* widget);

// Makes Enter click the focused button everywhere in the application (Qt
// only does that in dialogs). One is enough for the whole application:
// installing it again while one lives does nothing.
void installKeyboardActivation(QObject* owner);

// Enter on any field of `form` (a line edit, a drop-down, a check box, any
// widget inside it that leaves Enter alone) runs `submit`; on a focused
// button inside it, Enter clicks that button instead. The watcher lives as
// long as the form.
void submitOnEnter(QWidget* form, std::function<void()> submit);

// Ctrl+S (the platform's Save keys) anywhere in `form` clicks `save` while it
// is enabled and shown. A document (an invoice, a quotation, a receipt, a
// purchase) is saved by its button or by these keys, never by Enter in one of
// its fields: such a form is not built with submitOnEnter.
void saveOnShortcut(QWidget* form, QAbstractButton* save);

// Enter in a field of `form` does nothing: neither a submit nor a dialog's
// default button takes it. Enter on a focused button inside it still clicks
// that button. For a dialog whose save writes a document.
void ignoreEnterInFields(QWidget* form);

// Gives `field` the keyboard focus when the window's focus is not already
// inside `page`: the first field a person types into when a page opens.
void takeInitialFocus(QWidget* page, QWidget* field);

// Keys that act on the current row of a list, as its row's links do: Delete
// calls onDelete, each of `editKeys` (F2, Enter, …) calls onEdit, with the
// current row. Without a current row the keys go on to the view.
void installRowActionKeys(QAbstractItemView* view, QList<int> editKeys, std::function<void(int)> onEdit,
                          std::function<void(int)> onDelete);

}  // namespace vx
