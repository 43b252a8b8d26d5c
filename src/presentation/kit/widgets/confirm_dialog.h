#pragma once

// The confirmation of a destructive action ("Delete Order", "Delete Tier", …):
// a heading, one sentence, "Cancel" and the action's button. The action runs
// as the screen's task while the dialog stays open, its button turning (a
// BusyButton) and Cancel disabled, with the words of `working` when given (a
// screen reader hears them as an alert); it closes when the action has
// finished, and on a failure the buttons come back, the words go and the
// screen's message bar shows why.

#include <QCoroTask>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace vx {

struct ConfirmDialogTexts {
    QString objectName;  // e.g. "DeleteOrderDialog"
    QString title;       // the window title and the heading
    QString text;        // the sentence
    QString confirm;     // the action's button, e.g. "Delete"
    bool destructive = true;  // the action's button is red
    // What the dialog says while the action runs, for an action that may
    // take long (e.g. "Resetting main stock…"); none: the turning button alone.
    QString working;
    // Cancel is the default button and has the focus, so that Enter keeps
    // what the action would lose for good.
};

// Opens the dialog (window-modal, deleted when closed) over `screen`; the
// action's button is named "confirmDelete" for tests, Cancel "confirmCancel",
// the words of `working` "confirmWorking".
QDialog* openConfirmDialog(QWidget* screen, const ConfirmDialogTexts& texts, std::function<QCoro::Task<void>()> action);

}  // namespace vx
