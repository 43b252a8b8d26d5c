/*
 * Keeps the figures of one statement, chosen by `kind_`, and turns them into sections on demand.
 * `load()` fills `figures_`, and `sections()` derives its rows from them at each call, so no
 * formatted copy is kept.
 */
#include "presentation/reports/statements_controller.h"

#include <QPointer>

#include <utility>

namespace vx {

StatementsController::StatementsController(ProviderContainer& container, reports::StatementKind kind, QObject* parent)
    : ReportController(container, parent), kind_(kind) {}

std::vector<reports::StatementSection> StatementsController::sections() const {
    if (!figures_) return {};
    return reports::statementSections(kind_, *figures_, fmt());
}

QCoro::Task<void> StatementsController::load() {
    QPointer<StatementsController> self(this);
    ProviderContainer& container = container_;
    QCoro::Task<void> loading = runLoad([self, &container]() -> QCoro::Task<void> {
        // Cleared before the read, so a load that throws leaves no figures from the previous one
        // behind.
        if (self) self->figures_.reset();
        reports::StatementsService service(container);
        reports::StatementFigures figures = co_await service.load();
        if (self) self->figures_ = figures;
    });
    co_await std::move(loading);
}

}  // namespace vx
