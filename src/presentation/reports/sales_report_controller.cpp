/*
 * Holds the chosen range and report type beside the last finished figures and table. load() reads
 * the figures and builds the view inside one runLoad(), so loading ends only when both are done;
 * setType() skips the read and builds from the figures already held. Both go through rebuild(),
 * which replaces data, view and shown type together after its wait, so totals, table and title
 * agree.
 */
#include "presentation/reports/sales_report_controller.h"

#include "core/platform/clock.h"
#include "services/print/print_service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <utility>

namespace vx {

SalesReportController::SalesReportController(ProviderContainer& container, QObject* parent)
    : ReportController(container, parent), fmt_(Fmt::of(container)),
      today_(container.read(clockProvider).now().toLocalTime().date()),
      range_(reports::SalesReportRange::monthOf(today_)) {}

QCoro::Task<void> SalesReportController::load() {
    QPointer<SalesReportController> self(this);
    ProviderContainer& container = container_;
    // runLoad() keeps the lambda until the read ends, so its captures survive the waits; self
    // tells after the read whether the controller still exists.
    QCoro::Task<void> loading = runLoad([self, &container]() -> QCoro::Task<void> {
        if (!self) co_return;
        QCoro::Task<reports::SalesReportData> reading = reports::loadSalesReport(container, self->range_);
        reports::SalesReportData data = co_await std::move(reading);
        if (!self) co_return;
        // The figures and their table are shown together.
        QCoro::Task<void> building = self->rebuild(std::make_shared<const reports::SalesReportData>(std::move(data)));
        co_await std::move(building);
    });
    co_await std::move(loading);
}

void SalesReportController::setRange(reports::SalesReportRange range) {
    // Days picked in reverse, say 30 June to 1 June, become 1 June to 30 June.
    if (range.to < range.from) std::swap(range.from, range.to);
    range_ = range;
    emit changed();
}

QCoro::Task<void> SalesReportController::setType(reports::SalesReportType type) {
    QPointer<SalesReportController> self(this);
    type_ = type;
    emit changed();
    QCoro::Task<void> building = rebuild(data_);
    co_await std::move(building);
    if (self) emit changed();
}

QCoro::Task<void> SalesReportController::rebuild(std::shared_ptr<const reports::SalesReportData> data) {
    QPointer<SalesReportController> self(this);
    // Numbers this build. If another one raises builds_ from 4 to 5 while build 4 waits, build 4
    // finds 4 != 5 and changes nothing.
    const int build = ++builds_;
    // Copied before the wait, because type_ may change meanwhile and shownType_ must name the
    // report that was built.
    const reports::SalesReportType type = type_;
    reports::SalesReportView view;
    // Without figures the view stays empty, and that empty view is what gets shown.
    if (data) {
        QCoro::Task<reports::SalesReportView> building =
            reports::buildSalesReportView(container_, data, type, fmt_, today_);
        view = co_await std::move(building);
    }
    // A newer choice (or range) replaced this one.
    if (!self || build != builds_) co_return;
    data_ = std::move(data);
    view_ = std::move(view);
    shownType_ = type;
}

std::vector<reports::ChartBar> SalesReportController::chart() const { return view_.chart; }

QString SalesReportController::revenueText() const {
    return kit::figureMoney(fmt_, data_ ? data_->revenue() : kit::MoneyFigure());
}

QString SalesReportController::transactionsText() const { return QString::number(data_ ? data_->documentCount() : 0); }

QString SalesReportController::quantityText() const { return QString::number(data_ ? data_->quantity() : 0); }

QString SalesReportController::discountText() const {
    return kit::figureMoney(fmt_, data_ ? data_->discount() : kit::MoneyFigure());
}

bool SalesReportController::anyBeyondRange() const {
    if (!data_) return false;
    return kit::anyBeyondRange(data_->revenue(), data_->discount(), data_->revenue(true)) || view_.anyBeyondRange;
}

QString SalesReportController::exportTitle() const { return reports::salesReportTitle(shownType_, range_); }

QString SalesReportController::copyCsv() const {
    QGuiApplication::clipboard()->setText(reports::salesReportCsv(view_.table));
    return tr("CSV copied to clipboard");
}

void SalesReportController::print(PrintTarget& target) const {
    target.printWithDialog(
        DialogPrintJob{.document = reports::salesReportDocument(exportTitle(), view_.table), .jobName = exportTitle()});
}

}  // namespace vx
