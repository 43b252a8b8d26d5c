#include "presentation/kit/widgets/accessibility.h"

#include "presentation/kit/widgets/reading_order.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTextDocument>
#include <QToolButton>

namespace vx {

namespace {

// The dynamic property that carries a role given with setAccessibleRole().
constexpr const char* kRoleProperty = "vxAccessibleRole";
// The dynamic properties of placeMenuUnderParent(): on the menu, and on the
// widget it is placed under.
constexpr const char* kPlacedMenuProperty = "vxAccessiblePlacedMenu";
constexpr const char* kMenuOwnerProperty = "vxAccessibleMenuOwner";

// A text with a shortcut (a button's, a label's with a buddy) as it reads:
// "&&" is an ampersand, a single "&" marks the shortcut.
QString withoutMnemonic(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char('&')) text.remove(i, 1);  // the next character, even a second '&', stays
    return text;
}

// A widget under a role of our choosing; a button keeps what a button says
// and does.
class RoleAccessible : public QAccessibleWidget {
public:
    RoleAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            if (QAbstractButton* b = button()) text = withoutMnemonic(b->text());
        }
        return text;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (QAbstractButton* b = button()) {
            s.pressed = b->isDown();
            s.checkable = b->isCheckable();
            s.checked = b->isChecked();
            if (role() == QAccessible::PageTab) {
                s.selectable = true;
                s.selected = b->isChecked();
            }
        }
        return s;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (role() == QAccessible::Graphic) return names;  // a picture, nothing to press
        if (QAbstractButton* b = button()) {
            names.prepend(pressAction());
            if (b->isCheckable() && role() != QAccessible::PageTab) names.append(toggleAction());
        }
        return names;
    }

    void doAction(const QString& name) override {
        QAbstractButton* b = button();
        if (b && b->isEnabled() && role() != QAccessible::Graphic &&
            (name == pressAction() || name == toggleAction())) {
            b->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button() const { return qobject_cast<QAbstractButton*>(object()); }
};

// A list named by its caption; its current choice is its value. Its
// children are the list that drops down and, when it is editable, its
// text field.
class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return currentText();
        QString text = QAccessibleWidget::text(t);
        // Unnamed, it is known by its choice rather than by nothing.
        if (t == QAccessible::Name && text.isEmpty()) text = currentText();
        return text;
    }

    int childCount() const override { return box()->isEditable() && box()->lineEdit() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable() && box()->lineEdit())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (child->object() == box()->view()) return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit()) return 1;
        return -1;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const bool open = box()->view()->isVisible();
        s.expandable = true;
        s.expanded = open;
        s.collapsed = !open;
        s.hasPopup = true;
        s.editable = box()->isEditable();
        return s;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (name == showMenuAction() || name == pressAction()) {
            if (box()->view()->isVisible()) {
                box()->hidePopup();
            } else {
                box()->showPopup();
            }
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(object()); }
    QString currentText() const {
        return box()->isEditable() && box()->lineEdit() ? box()->lineEdit()->text() : box()->currentText();
    }
};

// A label as Qt describes it, its name read without the directional
// isolates that keep its figures in their English order on a right-to-left
// page (shownFigure(), shownLabel()): they draw nothing, and a screen reader
// would spell them out. A label without a name of its own is known by its
// text, a rich one by its plain text; it labels its buddy. Only a label with
// a buddy reads an "&" as the mark of its shortcut; any other shows its "&"s
// and is read with them ("Profit & Loss").
class PlainLabelAccessible : public QAccessibleWidget {
public:
    explicit PlainLabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QAccessible::Role role() const override {
        return label()->pixmap().isNull() ? QAccessible::StaticText : QAccessible::Graphic;
    }

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            text = label()->text();
            if (label()->textFormat() == Qt::RichText ||
                (label()->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
                QTextDocument document;
                document.setHtml(text);
                text = document.toPlainText();
            }
            if (label()->buddy()) text = withoutMnemonic(text);
        }
        return withoutIsolates(text);
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override {
        auto related = QAccessibleWidget::relations(match);
        if (QWidget* buddy = label()->buddy(); buddy && (match & QAccessible::Labelled))
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(buddy))
                related.append({iface, QAccessible::Labelled});
        return related;
    }

private:
    QLabel* label() const { return static_cast<QLabel*>(object()); }
};

// The menus placed under `owner` that show now, in the order they were made.
QList<QMenu*> placedMenusOf(const QWidget* owner) {
    QList<QMenu*> shown;
    for (QMenu* menu : owner->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        if (menu->property(kPlacedMenuProperty).toBool() && menu->isVisible()) shown.append(menu);
    return shown;
}

// A popup menu as a child of the widget it was opened over, not of the
// application (Qt leaves popups out of the application's windows). Its
// entries are Qt's own interfaces, kept for their actions.
class PlacedMenuAccessible : public QAccessibleWidget {
public:
    explicit PlacedMenuAccessible(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

    QAccessibleInterface* parent() const override {
        QWidget* owner = menu()->parentWidget();
        return owner ? QAccessible::queryAccessibleInterface(owner) : QAccessibleWidget::parent();
    }
    int childCount() const override { return int(menu()->actions().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAction*> actions = menu()->actions();
        if (index < 0 || index >= actions.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(actions.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        return int(menu()->actions().indexOf(qobject_cast<QAction*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAction* action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return action ? QAccessible::queryAccessibleInterface(action) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        QAction* active = menu()->activeAction();
        return active ? QAccessible::queryAccessibleInterface(active) : nullptr;
    }

private:
    QMenu* menu() const { return static_cast<QMenu*>(object()); }
};

// A widget with the menus placed under it as children after its own.
class MenuOwnerAccessible : public QAccessibleWidget {
public:
    explicit MenuOwnerAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    int childCount() const override {
        return QAccessibleWidget::childCount() + int(placedMenusOf(widget()).size());
    }
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index < own) return QAccessibleWidget::child(index);
        const QList<QMenu*> menus = placedMenusOf(widget());
        const int at = index - own;
        return at < menus.size() ? QAccessible::queryAccessibleInterface(menus.at(at)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const int found = QAccessibleWidget::indexOfChild(child);
        if (found >= 0 || !child) return found;
        const int at = int(placedMenusOf(widget()).indexOf(qobject_cast<QMenu*>(child->object())));
        return at < 0 ? -1 : QAccessibleWidget::childCount() + at;
    }
};

QAccessibleInterface* makeAccessibleInterface(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->property(kPlacedMenuProperty).toBool())
        return new PlacedMenuAccessible(menu);
    if (widget->property(kMenuOwnerProperty).toBool()) return new MenuOwnerAccessible(widget);
    const QVariant role = widget->property(kRoleProperty);
    if (role.isValid()) return new RoleAccessible(widget, QAccessible::Role(role.toInt()));
    if (className == QLatin1String("QComboBox")) return new ListAccessible(static_cast<QComboBox*>(widget));
    if (auto* label = qobject_cast<QLabel*>(widget)) return new PlainLabelAccessible(label);
    return nullptr;
}

// Qt keeps the first interface made for a widget, and makes one as soon as
// the widget is named: one made before ours applied goes, so that the next
// query makes ours.
void dropEarlierInterface(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface || dynamic_cast<RoleAccessible*>(iface) || dynamic_cast<ListAccessible*>(iface) ||
        dynamic_cast<PlacedMenuAccessible*>(iface) || dynamic_cast<MenuOwnerAccessible*>(iface) ||
        dynamic_cast<PlainLabelAccessible*>(iface))
        return;
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

AccessibilityObserver& accessibilityObserver() {
    static AccessibilityObserver current;
    return current;
}

}  // namespace

void installAccessibility() {
    static bool installed = false;
    // Qt's own interfaces come with the QApplication; ours, installed after
    // them, are asked first.
    if (installed || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    installed = true;
    QAccessible::installFactory(&makeAccessibleInterface);
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
    installAccessibility();
    widget->setProperty(kRoleProperty, int(role));
    dropEarlierInterface(widget);
}

QAction* addFieldIcon(QLineEdit* field, const QIcon& icon, const QString& name) {
    QAction* mark = field->addAction(icon, QLineEdit::LeadingPosition);
    for (QToolButton* shown : field->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (shown->defaultAction() != mark) continue;
        shown->setFocusPolicy(Qt::NoFocus);
        shown->setAccessibleName(name);
        setAccessibleRole(shown, QAccessible::Graphic);
    }
    return mark;
}

void nameByCaption(QWidget* field, QLabel* caption) {
    installAccessibility();
    caption->setBuddy(field);
    // With its buddy the caption's "&" marks a shortcut: the field is named
    // by the caption as it reads.
    field->setAccessibleName(withoutMnemonic(caption->text()));
    if (qobject_cast<QComboBox*>(field)) dropEarlierInterface(field);
}

void placeMenuUnderParent(QMenu* menu) {
    installAccessibility();
    QWidget* owner = menu->parentWidget();
    if (!owner || menu->property(kPlacedMenuProperty).toBool()) return;
    // Qt's interface of the menu makes those of its entries, which stay
    // registered for their actions once ours takes the menu's place.
    if (QAccessibleInterface* own = QAccessible::queryAccessibleInterface(menu))
        for (int i = 0; i < own->childCount(); ++i) own->child(i);
    menu->setProperty(kPlacedMenuProperty, true);
    dropEarlierInterface(menu);
    if (!owner->property(kMenuOwnerProperty).toBool()) {
        owner->setProperty(kMenuOwnerProperty, true);
        dropEarlierInterface(owner);
    }
}

void notifyAccessibility(QAccessibleEvent& event) {
    if (const AccessibilityObserver& watch = accessibilityObserver()) watch(event);
    QAccessible::updateAccessibility(&event);
}

AccessibilityObserver setAccessibilityObserver(AccessibilityObserver next) {
    AccessibilityObserver previous = std::move(accessibilityObserver());
    accessibilityObserver() = std::move(next);
    return previous;
}

}  // namespace vx
