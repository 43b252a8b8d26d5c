/*
 * Shows one transient message at a time over the bottom of a window. The free functions find or
 * create the window's bar through MessageBar::of, and showMessage fills it, places it and starts
 * the timer, whose callback is dismiss(). The flag showing_ says whether a message is on display,
 * and an event filter on the window keeps the bar in position and on top.
 */
#include "presentation/kit/widgets/message_bar.h"

#include "core/utils/exceptions.h"
#include "presentation/kit/widgets/accessibility.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

namespace vx {

QString toString(MessageKind kind) {
    switch (kind) {
    case MessageKind::error: return QStringLiteral("error");
    case MessageKind::success: return QStringLiteral("success");
    case MessageKind::warning: return QStringLiteral("warning");
    case MessageKind::info: return QStringLiteral("info");
    }
    return QStringLiteral("info");
}

MessageBar::MessageBar(QWidget* window, Clock& clock)
    : QFrame(window), timer_(clock, this, [this] { dismiss(); }) {
    setObjectName(QStringLiteral("messageBar"));
    setAttribute(Qt::WA_StyledBackground);
    // An alert to a screen reader, named by the message it shows.
    setAccessibleRole(this, QAccessible::AlertMessage);
    setAccessibleName(QStringLiteral("Message"));
    label_ = new QLabel(this);
    label_->setWordWrap(true);
    // Plain text shows any markup in a message literally.
    label_->setTextFormat(Qt::PlainText);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(label_);

    if (window) window->installEventFilter(this);
    // An explicit hide keeps the bar from appearing together with its window.
    hide();
}

MessageBar* MessageBar::find(QWidget* anyWidget) {
    if (!anyWidget) return nullptr;
    // Looks at direct children only, because a dialog can be a child of this window and have a bar
    // of its own deeper down.
    return anyWidget->window()->findChild<MessageBar*>(QString(), Qt::FindDirectChildrenOnly);
}

MessageBar* MessageBar::of(QWidget* anyWidget) {
    if (!anyWidget) return nullptr;
    if (MessageBar* bar = find(anyWidget)) return bar;
    return new MessageBar(anyWidget->window());
}

// The label keeps its last text after dismissal, so the flag decides.
QString MessageBar::text() const { return showing_ ? label_->text() : QString(); }

// Replacing a message emits messageShown again but no dismissed for the old one. The kind is set
// before the polish that reads it, and the text before place(), which derives the height from it.
void MessageBar::showMessage(MessageKind kind, const QString& text, int durationMs) {
    kind_ = kind;
    durationMs_ = durationMs;
    showing_ = true;
    label_->setText(text);
    setAccessibleName(text);
    // The style sheet colours the bar by its kind; a new kind needs a new polish.
    style()->unpolish(this);
    style()->polish(this);
    place();
    show();
    raise();
    timer_.start(std::chrono::milliseconds(durationMs));
    QAccessibleEvent announce(this, QAccessible::Alert);
    notifyAccessibility(announce);
    emit messageShown(kind, text);
}

// Reached from the timer and from callers alike. The flag lets a repeated call end early, so
// dismissed is emitted once per showing.
void MessageBar::dismiss() {
    timer_.stop();
    if (!showing_) return;
    showing_ = false;
    hide();
    setAccessibleName(QStringLiteral("Message"));
    emit dismissed();
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
        // A newly added child is stacked above its siblings and would cover the bar.
        if (event->type() == QEvent::ChildAdded && showing_) raise();
        if (event->type() == QEvent::Resize) place();
    }
    return QFrame::eventFilter(watched, event);
}

void MessageBar::place() {
    QWidget* window = parentWidget();
    if (!window) return;
    // A window 1000 wide gives a bar of 560 at x 220; one 400 wide gives 368 at x 16.
    const int width = std::min(kMaxWidth, std::max(0, window->width() - 2 * kMargin));
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - kMargin - height, width, height);
}

void showMessage(QWidget* anyWidget, MessageKind kind, const QString& text, int durationMs) {
    if (MessageBar* bar = MessageBar::of(anyWidget)) bar->showMessage(kind, text, durationMs);
}

void showFailure(QWidget* anyWidget, const QString& prefix, const std::exception_ptr& error, int durationMs) {
    showMessage(anyWidget, MessageKind::error, prefix + userMessageOf(error), durationMs);
}

}  // namespace vx
