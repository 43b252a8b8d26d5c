#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/widgets/message_bar.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace vx {

// The message bar of the application's window, reachable through the
// provider container: a message shown here is seen whatever page is on
// display, also when the page that asked for it has been replaced meanwhile.
class WindowMessages : public QObject {
    Q_OBJECT
public:
    // The bar of `window` becomes the one the messages go to.
    void attach(QWidget* window);
    // The window's bar; none while no window is attached (or after it has gone).
    MessageBar* bar() const;

    // Shows the message in the window's bar; without a window it is only announced.
    void show(MessageKind kind, const QString& text, int durationMs = MessageBar::kDefaultDurationMs);

signals:
    // Every message, shown in a bar or not.
    void messageShown(vx::MessageKind kind, const QString& text, int durationMs);

private:
    QPointer<QWidget> window_;
};

extern const Provider<WindowMessages> windowMessagesProvider;

}  // namespace vx
