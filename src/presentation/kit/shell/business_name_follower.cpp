#include "presentation/kit/shell/business_name_follower.h"

#include "core/providers/session_provider.h"
#include "core/utils/business_name.h"
#include "data/local/tables/businesses_table.h"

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
    watch_.reset();
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) return deliver(QString());
    const QString fallback = usableSessionBusinessName(session).value_or(QString());
    db::AppDatabase& database = container_.read(db::dbProvider);
    const auto& businesses = database.businesses();
    db::Query q;
    q.where = businesses.id().equals(session->businessId);
    watch_ = database.watchSingleOrNull(
        businesses, q,
        [this, fallback](std::optional<db::BusinessesData> row) {
            const QString name = row ? row->name.trimmed() : QString();
            deliver(isUsableBusinessName(name) ? name : fallback);
        },
        [this, fallback](std::exception_ptr) { deliver(fallback); });
}

void BusinessNameFollower::deliver(QString name) {
    value_ = std::move(name);
    emit changed();
}

}  // namespace vx
