/*
 * Passes messages to the bar of the attached window and announces them through a signal, whether
 * or not a bar was there to show them.
 */
#include "presentation/kit/app/window_messages.h"

namespace vx {

// Keeps the top-level window of the given widget; null detaches.
void WindowMessages::attach(QWidget* window) { window_ = window ? window->window() : nullptr; }

MessageBar* WindowMessages::bar() const { return window_ ? MessageBar::of(window_.data()) : nullptr; }

void WindowMessages::show(MessageKind kind, const QString& text, int durationMs) {
    if (MessageBar* shown = bar()) shown->showMessage(kind, text, durationMs);
    emit messageShown(kind, text, durationMs);
}

const Provider<WindowMessages> windowMessagesProvider{
    "windowMessagesProvider", [](ProviderContainer&) { return std::make_shared<WindowMessages>(); }};

}  // namespace vx
