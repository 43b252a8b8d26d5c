#include "presentation/reports/statements_controller.h"

#include "core/utils/exceptions.h"

#include <QPointer>

#include <utility>

namespace vx {

ReportController::ReportController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {}

Fmt ReportController::fmt() const { return Fmt::of(container_); }

QString ReportController::money(const kit::MoneyFigure& figure) const { return kit::figureMoney(fmt(), figure); }

QCoro::Task<void> ReportController::runLoad(std::function<QCoro::Task<void>()> read) {
    QPointer<ReportController> self(this);
    loading_ = true;
    error_.clear();
    emit changed();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> reading = read();
        co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    loading_ = false;
    error_ = failure ? userMessageOf(failure) : QString();
    emit changed();
    if (failure) std::rethrow_exception(failure);
}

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
        if (self) self->figures_.reset();
        reports::StatementsService service(container);
        reports::StatementFigures figures = co_await service.load();
        if (self) self->figures_ = figures;
    });
    co_await std::move(loading);
}

}  // namespace vx
