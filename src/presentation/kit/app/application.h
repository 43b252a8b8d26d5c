#pragma once

#include <QApplication>
#include <QEvent>
#include <QString>

#include <exception>

class QWidget;

namespace vx {

// The application object of the window and of the screens' tests. Every
// event is delivered behind one guard: a failure that escapes a slot, an
// event handler or a paint does not end the application. It is written to
// the log (vx.ui) and told in plain words in the message bar of the window
// it happened in (the active window when it happened outside any widget);
// the window, and whatever was typed into it, stay as they were.
//
// It also keeps the mouse wheel for scrolling: over a drop-down or a number
// box that does not have the focus, the wheel scrolls the page instead of
// changing the value (installWheelGuard); and it shows the labels' texts
// as plain text unless a label asks for rich text (installPlainTextLabels).
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // How many failures the guard has caught since the start.
    int caughtFailures() const { return caught_; }

signals:
    // A failure the guard caught, in the words shown for it.
    void failureCaught(const QString& shown);

private:
    void report(QObject* receiver, QEvent::Type type, const std::exception_ptr& failure);

    int caught_ = 0;
    bool reporting_ = false;
    QString lastLogged_;
    int repeats_ = 0;
};

// The window a failure of `receiver` is told in: the receiver's own window
// when it is a widget that still exists (a popup's owner for a popup), else
// the active window, else the first visible window of the application.
QWidget* windowForFailure(QObject* receiver);

}  // namespace vx
