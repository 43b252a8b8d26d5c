/*
 * Keeps a zero-sized widget, closed to mouse and focus, that asks for a repaint each time the
 * update notifier reports a change.
 */
#include "presentation/kit/app/update_dialog.h"

#include "core/platform/update_notifier.h"

namespace vx {

UpdateDialog::UpdateDialog(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("updateDialog"));
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    connect(&container.read(updateProvider), &UpdateNotifier::changed, this, [this] { update(); });
}

}  // namespace vx
