/*
 * Filters the register catalogue by the session and a role name that is read separately. A session
 * change drops the name and emits both signals; the view redraws on changed() and answers
 * sessionChanged() by calling load(). When load() brings a different name, changed() goes out
 * again.
 */
#include "presentation/finance/finance_hub_controller.h"

#include "core/providers/session_provider.h"
#include "presentation/kit/router/app_pages.h"
#include "services/finance/finance_records.h"

#include <QPointer>

namespace vx {

int financeHubColumns(int windowWidth) {
    if (windowWidth < 600) return 0;
    if (windowWidth > 1200) return 4;
    if (windowWidth > 900) return 3;
    return 2;
}

FinanceHubController::FinanceHubController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    // The name is dropped before either signal, so the registers are never filtered by the new
    // session with the old session's role.
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, [this] {
        roleName_.reset();
        emit changed();
        emit sessionChanged();
    });
}

std::vector<finance::FinanceRegister> FinanceHubController::visibleRegisters() const {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    std::vector<finance::FinanceRegister> shown;
    for (const finance::FinanceRegister& reg : finance::financeRegisters())
        if (finance::canUseRegister(reg, session, roleName_)) shown.push_back(reg);
    return shown;
}

QCoro::Task<void> FinanceHubController::load() {
    // The controller can be deleted while the read is suspended, so members are touched only after
    // this pointer is tested.
    QPointer<FinanceHubController> self(this);
    finance::FinanceRecordsService service(container_);
    std::optional<QString> name = co_await service.sessionRoleName();
    if (!self) co_return;
    // An unchanged name emits nothing, which spares the view a rebuild.
    if (name == roleName_) co_return;
    roleName_ = std::move(name);
    emit changed();
}

void FinanceHubController::open(const QString& registerId) {
    container_.read(appRouterProvider).go(QStringLiteral("/finance/") + finance::registerFor(registerId).id);
}

}  // namespace vx
