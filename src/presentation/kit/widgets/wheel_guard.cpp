/*
 * Filters the events of the whole application so that the wheel cannot step a combo box or spin
 * box that lacks the focus. At Polish a field's focus policy is lowered so that the wheel cannot
 * focus it; at Wheel the event is sent again to the viewport of the nearest scroll area around the
 * field, or left to the field's parents. The guard lives as long as its owner.
 */
#include "presentation/kit/widgets/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QWheelEvent>

namespace vx {

bool isWheelGuardedField(const QWidget* widget) {
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

namespace {

// The nearest scroll area that holds `widget`: a page's, or a list's.
QAbstractScrollArea* scrollAreaAround(QWidget* widget) {
    for (QWidget* parent = widget->parentWidget(); parent && !parent->isWindow(); parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(parent)) return area;
    }
    return nullptr;
}

class WheelGuard : public QObject {
public:
    explicit WheelGuard(QObject* owner) : QObject(owner) { qApp->installEventFilter(this); }

    // The QPointer goes null when the owner deletes the guard, so a later installWheelGuard
    // creates a new one instead of finding a dangling pointer.
    static QPointer<WheelGuard>& current() {
        static QPointer<WheelGuard> instance;
        return instance;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            // The wheel never gives such a field the focus.
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && isWheelGuardedField(widget) && widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel) return false;
        auto* field = qobject_cast<QWidget*>(watched);
        if (!field || !isWheelGuardedField(field) || field->hasFocus()) return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (QAbstractScrollArea* area = scrollAreaAround(field)) {
            QWidget* viewport = area->viewport();
            // A wheel event carries its position relative to the receiver, hence the mapping into
            // the viewport. The new event passes this filter too, and goes through because a
            // viewport is not a guarded field.
            QWheelEvent scroll(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                               wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                               wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
            QCoreApplication::sendEvent(viewport, &scroll);
            wheel->accept();
            return true;
        }
        // Nothing scrolls around it: the wheel goes on to the field's parents.
        wheel->ignore();
        return true;
    }
};

}  // namespace

void installWheelGuard(QObject* owner) {
    QPointer<WheelGuard>& current = WheelGuard::current();
    if (!current) current = new WheelGuard(owner);
}

}  // namespace vx
