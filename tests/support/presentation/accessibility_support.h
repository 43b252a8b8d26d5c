#pragma once

// What a screen reader is told: the accessible interface of a widget (its
// name, role, description, value and state), and the events the application
// tells while a test watches.

#include <QAccessible>
#include <QPointer>
#include <QString>

#include <vector>

class QObject;
class QWidget;

namespace vx::test {

// What assistive technology reads of an object through its interface.
struct AccessibleView {
    QString name;
    QString description;
    QString value;
    QAccessible::Role role = QAccessible::NoRole;
    QAccessible::State state;
};
AccessibleView accessibleView(QObject* object);

// What a screen reader finds going down from `root` through the accessible
// children, depth first, `root` first: each node's object (none for an entry
// Qt makes of no object, such as a table's cell), name and role. Nodes of
// objects hidden from view are left out, with what is under them.
struct AccessibleNode {
    QObject* object = nullptr;
    QString name;
    QAccessible::Role role = QAccessible::NoRole;
};
std::vector<AccessibleNode> accessibleTree(QObject* root);

// Whether `target` is among the nodes of accessibleTree(root).
bool reachedInTree(QObject* root, const QObject* target);

// The nodes under `root` that a screen reader would call a button (a push
// button, a button with a menu, a check box, a radio button) and that have
// no name to say.
std::vector<AccessibleNode> unnamedButtons(QObject* root);

// Does what a screen reader does with the action of that name ("Toggle",
// "Press") on the object; false when the object offers no such action.
bool doAccessibleAction(QObject* object, const QString& action);

// The widgets inside `root` that the Tab key stops at, in the order it
// visits them: shown, enabled and taking the focus by Tab.
std::vector<QWidget*> tabStops(QWidget* root);

// Presses Tab (Shift+Tab when `backwards`) `count` times on the widget with
// the keyboard focus, as a person's keys go: the names a screen reader says
// of the widgets the focus reaches, in order (an empty one where no widget
// has the focus).
std::vector<QString> namesAlongTab(int count, bool backwards = false);

// The events told through notifyAccessibility() while it lives, each with
// the name its object had at that moment.
class AccessibilityEvents {
public:
    struct Told {
        QAccessible::Event type;
        QPointer<QObject> object;
        QString name;
    };

    AccessibilityEvents();
    ~AccessibilityEvents();
    AccessibilityEvents(const AccessibilityEvents&) = delete;
    AccessibilityEvents& operator=(const AccessibilityEvents&) = delete;

    // The names of the alerts raised on `object`, in order.
    std::vector<QString> alertsOn(const QObject* object) const;

    std::vector<Told> told;
};

}  // namespace vx::test
