#include "presentation/kit/app/application.h"

#include "core/utils/exceptions.h"
#include "core/utils/logging.h"
#include "presentation/kit/widgets/message_bar.h"
#include "presentation/kit/widgets/plain_text.h"
#include "presentation/kit/widgets/wheel_guard.h"

#include <QMetaEnum>
#include <QWidget>

namespace vx {

namespace {

// The widget `receiver` is, when it is one that still exists; found by its
// address among the living widgets, so that a receiver the failing handler
// deleted is never touched.
QWidget* livingWidget(QObject* receiver) {
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets) {
        if (static_cast<QObject*>(widget) == receiver) return widget;
    }
    return nullptr;
}

QString eventName(QEvent::Type type) {
    const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return name ? QString::fromLatin1(name) : QString::number(int(type));
}

}  // namespace

QWidget* windowForFailure(QObject* receiver) {
    QWidget* window = nullptr;
    if (QWidget* widget = livingWidget(receiver)) {
        window = widget->window();
        // A popup (a drop-down's list, a menu) closes; its owner's window stays.
        while (window && window->windowType() == Qt::Popup && window->parentWidget())
            window = window->parentWidget()->window();
    }
    if (!window) window = QApplication::activeWindow();
    if (!window) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* candidate : windows) {
            if (candidate->isVisible() && candidate->windowType() != Qt::Popup &&
                candidate->windowType() != Qt::ToolTip) {
                window = candidate;
                break;
            }
        }
    }
    return window;
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    installWheelGuard(this);
    installPlainTextLabels(this);
}

Application::~Application() = default;

bool Application::notify(QObject* receiver, QEvent* event) {
    // Only the type is kept for the report: the event and its receiver may
    // be gone by the time a failure arrives here.
    const QEvent::Type type = event->type();
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        report(receiver, type, std::current_exception());
        return true;
    }
}

void Application::report(QObject* receiver, QEvent::Type type, const std::exception_ptr& failure) {
    ++caught_;
    const QString shown = userMessageOf(failure);
    // The same failure over and over (a paint that fails at every frame) is
    // logged once with a count, not once a frame.
    const QString logged = logTextOf(failure) + QStringLiteral(" [") + eventName(type) + QLatin1Char(']');
    if (logged == lastLogged_) {
        ++repeats_;
    } else {
        if (repeats_ > 0) qCCritical(lcUi).noquote() << QStringLiteral("(the last failure happened %1 more times)").arg(repeats_);
        lastLogged_ = logged;
        repeats_ = 0;
        QWidget* widget = livingWidget(receiver);
        const QString where = widget ? QString::fromLatin1(widget->metaObject()->className()) +
                                           (widget->objectName().isEmpty() ? QString()
                                                                           : QStringLiteral(" \"") + widget->objectName() +
                                                                                 QLatin1Char('"'))
                                     : QStringLiteral("an object");
        qCCritical(lcUi).noquote() << QStringLiteral("A failure escaped the handling of %1 by %2: %3")
                                          .arg(eventName(type), where, logTextOf(failure));
    }
    // A failure while telling of a failure is only logged.
    if (reporting_) return;
    reporting_ = true;
    try {
        if (QWidget* window = windowForFailure(receiver)) {
            MessageBar* bar = MessageBar::of(window);
            // A message already on display is not shown again: showing it
            // repaints the window, which may be what fails.
            if (!(bar->isShowingMessage() && bar->kind() == MessageKind::error && bar->text() == shown))
                bar->showMessage(MessageKind::error, shown);
        }
        emit failureCaught(shown);
    } catch (...) {
        qCCritical(lcUi).noquote() << QStringLiteral("The failure could not be shown: ") +
                                          logTextOf(std::current_exception());
    }
    reporting_ = false;
}

}  // namespace vx
