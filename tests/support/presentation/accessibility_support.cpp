/*
 * Reads widgets the way assistive technology does, through Qt's accessible interfaces, and drives
 * them by keyboard and accessible action. The searches for buttons and targets work on the flat
 * list accessibleTree makes, so they skip whatever that walk skips. The event watcher records
 * through one application-wide observer, which it installs when made and clears when destroyed.
 */
#include "accessibility_support.h"

#include "presentation/kit/widgets/accessibility.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace vx::test {

AccessibleView accessibleView(QObject* object) {
    AccessibleView view;
    QAccessibleInterface* iface = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    // A null object, or one without an interface, gives an empty view with NoRole, so callers need
    // no check of their own.
    if (!iface) return view;
    view.name = iface->text(QAccessible::Name);
    view.description = iface->text(QAccessible::Description);
    view.value = iface->text(QAccessible::Value);
    view.role = iface->role();
    view.state = iface->state();
    return view;
}

namespace {

void walkAccessible(QAccessibleInterface* node, int depth, std::vector<AccessibleNode>& found) {
    // The depth limit ends the walk should a tree of interfaces ever loop; nodes more than 40
    // levels below the root are not reported.
    if (!node || !node->isValid() || depth > 40) return;
    // Returning before the node is recorded also drops its children, so an invisible root gives an
    // empty list.
    if (node->state().invisible) return;
    found.push_back({node->object(), node->text(QAccessible::Name), node->role()});
    for (int i = 0; i < node->childCount(); ++i) walkAccessible(node->child(i), depth + 1, found);
}

}  // namespace

std::vector<AccessibleNode> accessibleTree(QObject* root) {
    std::vector<AccessibleNode> found;
    walkAccessible(root ? QAccessible::queryAccessibleInterface(root) : nullptr, 0, found);
    return found;
}

bool reachedInTree(QObject* root, const QObject* target) {
    // Entries without an object are skipped, so a null target is never found.
    for (const AccessibleNode& node : accessibleTree(root))
        if (node.object && node.object == target) return true;
    return false;
}

std::vector<AccessibleNode> unnamedButtons(QObject* root) {
    std::vector<AccessibleNode> unnamed;
    for (const AccessibleNode& node : accessibleTree(root)) {
        switch (node.role) {
        case QAccessible::PushButton:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
            // A name of spaces alone counts as none, since nothing would be spoken.
            if (node.name.trimmed().isEmpty()) unnamed.push_back(node);
            break;
        default: break;
        }
    }
    return unnamed;
}

std::vector<QWidget*> tabStops(QWidget* root) {
    std::vector<QWidget*> stops;
    // The focus chain is a ring through the window's widgets, also those outside root, so the loop
    // ends on coming back to root, which is not itself listed.
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (!root->isAncestorOf(w) || !w->isVisible() || !w->isEnabled()) continue;
        // TabFocus is one bit of the policy: StrongFocus contains it and passes, ClickFocus does
        // not.
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) continue;
        stops.push_back(w);
    }
    return stops;
}

std::vector<QString> namesAlongTab(int count, bool backwards) {
    std::vector<QString> names;
    for (int i = 0; i < count; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused) {
            // An empty name still takes its place, so the result has one entry for each of the
            // count steps.
            names.emplace_back();
            continue;
        }
        if (backwards) {
            QTest::keyClick(focused, Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        // The key press may have moved the focus, so the widget is asked for again.
        focused = QApplication::focusWidget();
        names.push_back(focused ? accessibleView(focused).name : QString());
    }
    return names;
}

AccessibilityEvents::AccessibilityEvents() {
    setAccessibilityObserver([this](QAccessibleEvent& event) {
        told.push_back({event.type(), event.object(), accessibleView(event.object()).name});
    });
}

AccessibilityEvents::~AccessibilityEvents() { setAccessibilityObserver({}); }

std::vector<QString> AccessibilityEvents::alertsOn(const QObject* object) const {
    std::vector<QString> names;
    // Told holds its object weakly: once the object is destroyed the pointer is null and its
    // alerts no longer match the old address.
    for (const Told& t : told)
        if (t.type == QAccessible::Alert && t.object == object) names.push_back(t.name);
    return names;
}

bool doAccessibleAction(QObject* object, const QString& action) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action)) return false;
    actions->doAction(action);
    return true;
}

}  // namespace vx::test
