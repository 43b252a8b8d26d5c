/*
 * Runs a report's read and turns its course into state: changed is emitted when loading starts and
 * again when it ends, with any failure's text set before the second signal.
 */
#include "presentation/reports/report_controller.h"

#include "core/utils/exceptions.h"

#include <QPointer>

#include <exception>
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
    // The controller may be deleted during the wait; then no member may be touched, and the
    // failure is dropped.
    if (!self) co_return;
    loading_ = false;
    error_ = failure ? userMessageOf(failure) : QString();
    emit changed();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vx
