/*
 * Schedules a single update check per UpdateCheck object and announces its end. start() sets a
 * delayed call on the container's clock, run() awaits the notifier's check, which completes at
 * once, and then checked() is emitted.
 */
#include "core/platform/update_notifier.h"

#include "core/platform/clock.h"

namespace vx {

QString toString(UpdateStatus status) {
    switch (status) {
        case UpdateStatus::idle:
            break;
    }
    return QStringLiteral("UpdateStatus.idle");
}

QCoro::Task<void> UpdateNotifier::checkForUpdate() { co_return; }

const Provider<UpdateNotifier> updateProvider{
    "updateProvider", [](ProviderContainer&) { return std::make_shared<UpdateNotifier>(); }};

UpdateCheck::UpdateCheck(ProviderContainer& container) : container_(container) {}

void UpdateCheck::start() {
    if (started_) return;
    // Never reset, so a second start() schedules nothing even after the check has run.
    started_ = true;
    container_.read(clockProvider).callLater(kDelay, this, [this] { run(); });
}

QCoro::Task<void> UpdateCheck::run() {
    // The notifier is made here, on first use.
    co_await container_.read(updateProvider).checkForUpdate();
    emit checked();
}

const Provider<UpdateCheck> updateCheckProvider{
    "updateCheckProvider", [](ProviderContainer& c) { return std::make_shared<UpdateCheck>(c); }};

}  // namespace vx
