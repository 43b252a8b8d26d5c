/*
 * Keeps the users screen's state and fills it from the users service: a load takes a new
 * generation number, announces itself through changed(), awaits the overview, then replaces users,
 * choices and error together and signals again.
 */
#include "presentation/admin/users_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "presentation/kit/widgets/message_bar.h"

#include <QPointer>

#include <exception>

namespace vx {

UsersController::UsersController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {}

bool UsersController::isAdmin() const {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    return session && session->isAdmin();
}

QDateTime UsersController::now() const { return container_.read(clockProvider).now(); }

QCoro::Task<void> UsersController::load() {
    QPointer<UsersController> self(this);
    // With loads 1 and 2 both waiting, load 1 wakes to find generation_ at 2 and drops its answer.
    const quint64 generation = ++generation_;
    loading_ = true;
    emit changed();
    admin::UsersService users = service();
    admin::UsersOverview overview;
    QString error;
    try {
        overview = co_await users.overview();
    } catch (...) {
        error = userMessageOf(std::current_exception());
    }
    // A later load, or the screen's end, takes over.
    if (!self || generation != generation_) co_return;
    // After a failure overview is still empty, so this clears the old list too.
    users_ = std::move(overview.users);
    choices_ = std::move(overview.choices);
    error_ = error;
    loading_ = false;
    emit changed();
}

}  // namespace vx
