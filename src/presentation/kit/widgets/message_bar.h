#pragma once

#include "core/platform/clock.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <exception>

class QLabel;

namespace vx {

// What a transient message reports; it decides the bar's colour: red for
// refusals and errors, green for success, orange for warnings, the theme's
// dark slate for plain information.
enum class MessageKind { error, success, warning, info };

// "error", "success", "warning", "info": the bar's `kind` property, which the
// application style sheet colours by.
QString toString(MessageKind kind);

// The transient message bar of one window: it floats over the bottom of the
// window, shows one message at a time for a given time, and hides itself.
// A new message replaces the one on display.
//
// Screens do not hold the bar; they call showMessage() or showFailure() with
// any widget of their window, and the window's bar is found or made.
class MessageBar : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kindName)
public:
    static constexpr int kDefaultDurationMs = 4000;
    static constexpr int kMargin = 16;      // from the window's edges
    static constexpr int kMaxWidth = 560;

    // A bar floating over `window`'s bottom edge; it follows the window's
    // size. Display times run on `clock`.
    explicit MessageBar(QWidget* window, Clock& clock = Clock::system());

    // The bar of the window that holds `anyWidget`, made on first use (on the
    // system's clock); none when `anyWidget` is none.
    static MessageBar* of(QWidget* anyWidget);
    // The window's bar when it has one; never makes one.
    static MessageBar* find(QWidget* anyWidget);

    void showMessage(MessageKind kind, const QString& text, int durationMs = kDefaultDurationMs);
    // Hides the bar at once.
    void dismiss();

    // The message on display; empty when the bar is hidden.
    bool isShowingMessage() const { return showing_; }
    QString text() const;
    MessageKind kind() const { return kind_; }
    QString kindName() const { return toString(kind_); }
    int durationMs() const { return durationMs_; }

signals:
    void messageShown(vx::MessageKind kind, const QString& text);
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QLabel* label_ = nullptr;
    OneShotTimer timer_;
    MessageKind kind_ = MessageKind::info;
    int durationMs_ = 0;
    bool showing_ = false;
};

// Shows a message in the bar of `anyWidget`'s window. Does nothing when the
// widget is gone.
void showMessage(QWidget* anyWidget, MessageKind kind, const QString& text,
                 int durationMs = MessageBar::kDefaultDurationMs);

// Shows a failure in red, in the words userMessageOf gives for it, behind a
// prefix such as "Sync failed: ".
void showFailure(QWidget* anyWidget, const QString& prefix, const std::exception_ptr& error,
                 int durationMs = MessageBar::kDefaultDurationMs);

}  // namespace vx
