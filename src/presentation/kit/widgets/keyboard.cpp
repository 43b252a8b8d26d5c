/*
 * Handles Enter, the platform's Save shortcut and the row keys of item views. An application-wide
 * filter sees a key press first and clicks the focused button; a form's filter gets the Enter that
 * its fields pass on, and clicks the focused button or runs the submit function. Both ask
 * isEnterPress and enterClickableButton, so they agree on which presses and buttons count. Each
 * filter is a child of the owner, form or view it was installed for and is deleted with it.
 */
#include "presentation/kit/widgets/keyboard.h"

#include <QAbstractItemView>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QRadioButton>
#include <QShortcut>
#include <QWidget>

namespace vx {

// Auto-repeats are refused, so holding the key acts once. Shift+Enter and the keypad's Enter still
// count, because neither modifier is in the mask; Ctrl+Enter does not.
bool isEnterPress(const QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat()) return false;
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    return (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

QAbstractButton* enterClickableButton(QWidget* widget) {
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!button || !button->isEnabled() || !button->isVisible()) return nullptr;
    // Left out so that Enter on a check box or radio button in a form submits the form instead of
    // clicking the box.
    if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) return nullptr;
    return button;
}

namespace {

// Watches every key press of the application for Enter on a focused button.
class EnterClicksFocusedButton : public QObject {
public:
    explicit EnterClicksFocusedButton(QObject* owner) : QObject(owner) { qApp->installEventFilter(this); }

    // The pointer turns null when the owner deletes the filter, so a later
    // installKeyboardActivation can make a new one; while one lives, further calls change nothing.
    static QPointer<EnterClicksFocusedButton>& current() {
        static QPointer<EnterClicksFocusedButton> instance;
        return instance;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // An application filter also sees the press on its way up through the parents; hasFocus
        // keeps it to the focused widget.
        if (!widget || !widget->hasFocus() || !isEnterPress(static_cast<QKeyEvent*>(event))) return false;
        QAbstractButton* button = enterClickableButton(widget);
        if (!button) return false;
        event->accept();
        button->click();
        return true;
    }
};

// Watches one form for Enter that its fields leave alone.
class FormEnterWatcher : public QObject {
public:
    FormEnterWatcher(QWidget* form, std::function<void()> submit) : QObject(form), submit_(std::move(submit)) {
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Line edits, drop-downs and check boxes pass Enter on to their
        // parents, so it arrives here from whichever field has the focus.
        if (event->type() != QEvent::KeyPress || !isEnterPress(static_cast<QKeyEvent*>(event))) return false;
        event->accept();
        if (QAbstractButton* button = enterClickableButton(QApplication::focusWidget())) {
            button->click();
        } else if (submit_) {
            submit_();
        }
        // Consumed even without a submit function: this is how ignoreEnterInFields keeps Enter
        // from going on to a dialog's default button.
        return true;
    }

private:
    std::function<void()> submit_;
};

}  // namespace

void installKeyboardActivation(QObject* owner) {
    QPointer<EnterClicksFocusedButton>& current = EnterClicksFocusedButton::current();
    if (!current) current = new EnterClicksFocusedButton(owner);
}

void submitOnEnter(QWidget* form, std::function<void()> submit) { new FormEnterWatcher(form, std::move(submit)); }

void ignoreEnterInFields(QWidget* form) { new FormEnterWatcher(form, {}); }

void saveOnShortcut(QWidget* form, QAbstractButton* save) {
    auto* shortcut = new QShortcut(QKeySequence::Save, form);
    // Active only while the focus is in the form or its children, so forms sharing a window can
    // each have their own.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QPointer<QAbstractButton> button(save);
    QObject::connect(shortcut, &QShortcut::activated, save, [button] {
        if (button && button->isEnabled() && button->isVisible()) button->click();
    });
}

void takeInitialFocus(QWidget* page, QWidget* field) {
    QWidget* focused = page->window()->focusWidget();
    // A visible field of the page that already has the focus keeps it.
    if (focused && page->isAncestorOf(focused) && focused->isVisible()) return;
    field->setFocus(Qt::OtherFocusReason);
}

namespace {

class RowActionKeys : public QObject {
public:
    RowActionKeys(QAbstractItemView* view, QList<int> editKeys, std::function<void(int)> onEdit,
                  std::function<void(int)> onDelete)
        : QObject(view),
          view_(view),
          editKeys_(std::move(editKeys)),
          onEdit_(std::move(onEdit)),
          onDelete_(std::move(onDelete)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && view_->currentIndex().isValid()) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Tested before the edit keys, so Delete edits only when there is no onDelete. A key
            // without its callback goes on to the view as usual.
            if (key == Qt::Key_Delete && onDelete_) {
                onDelete_(view_->currentIndex().row());
                return true;
            }
            if (editKeys_.contains(key) && onEdit_) {
                onEdit_(view_->currentIndex().row());
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView* view_;
    QList<int> editKeys_;
    std::function<void(int)> onEdit_;
    std::function<void(int)> onDelete_;
};

}  // namespace

void installRowActionKeys(QAbstractItemView* view, QList<int> editKeys, std::function<void(int)> onEdit,
                          std::function<void(int)> onDelete) {
    view->installEventFilter(new RowActionKeys(view, std::move(editKeys), std::move(onEdit), std::move(onDelete)));
}

}  // namespace vx
