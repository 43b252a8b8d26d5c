/*
 * Keeps one current name for the signed-in business. A session change drops the database watch and
 * starts a new one; watch results and the signed-out case both end in a single step that stores
 * the name and notifies.
 */
#include "presentation/kit/shell/business_name_follower.h"

#include "core/providers/session_provider.h"
#include "core/utils/business_name.h"
#include "services/kit/session_names.h"

namespace vx {

std::optional<QString> usableSessionBusinessName(const std::optional<AppSession>& session) {
    if (!session) return std::nullopt;
    return usableBusinessName(session->businessName);
}

BusinessNameFollower::BusinessNameFollower(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, &BusinessNameFollower::restart);
    restart();
}

void BusinessNameFollower::restart() {
    // Reset first, so that the signed-out return below leaves no watch behind.
    watch_.reset();
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) return deliver(QString());
    const QString fallback = usableSessionBusinessName(session).value_or(QString());
    watch_ = watchBusinessName(container_.read(db::dbProvider), *session, fallback,
                               [this](QString name) { deliver(std::move(name)); });
}

void BusinessNameFollower::deliver(QString name) {
    // Stored before the signal, since listeners read value() in response to it.
    value_ = std::move(name);
    emit changed();
}

}  // namespace vx
