/*
 * Reads the profit and loss figures and turns them into rows for export; load() replaces the
 * figures as a whole, and exportRows() works from whatever is held.
 */
#include "presentation/reports/profit_loss_controller.h"

#include <QPointer>

#include <utility>

namespace vx {

ProfitLossController::ProfitLossController(ProviderContainer& container, QObject* parent)
    : ReportController(container, parent) {}

std::vector<std::vector<QString>> ProfitLossController::exportRows() const {
    return reports::profitLossRows(figures_.value_or(reports::ProfitAndLoss{}), fmt());
}

QCoro::Task<void> ProfitLossController::load() {
    QPointer<ProfitLossController> self(this);
    ProviderContainer& container = container_;
    QCoro::Task<void> loading = runLoad([self, &container]() -> QCoro::Task<void> {
        // Dropped before the read, so a failed one leaves no figures instead of the earlier ones.
        if (self) self->figures_.reset();
        reports::ProfitLossService service(container);
        reports::ProfitAndLoss figures = co_await service.load();
        if (self) self->figures_ = std::move(figures);
    });
    co_await std::move(loading);
}

}  // namespace vx
