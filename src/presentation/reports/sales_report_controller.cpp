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
    QCoro::Task<void> loading = runLoad([self, &container]() -> QCoro::Task<void> {
        if (!self) co_return;
        QCoro::Task<reports::SalesReportData> reading = reports::loadSalesReport(container, self->range_);
        reports::SalesReportData data = co_await std::move(reading);
        if (!self) co_return;
        self->data_ = std::move(data);
        self->rebuild();
    });
    co_await std::move(loading);
}

void SalesReportController::setRange(reports::SalesReportRange range) {
    if (range.to < range.from) std::swap(range.from, range.to);
    range_ = range;
    emit changed();
}

void SalesReportController::setType(reports::SalesReportType type) {
    type_ = type;
    rebuild();
    emit changed();
}

void SalesReportController::rebuild() {
    table_ = data_ ? reports::buildSalesReport(type_, *data_, fmt_, today_) : reports::ReportTable{};
}

std::vector<reports::ChartBar> SalesReportController::chart() const {
    return data_ ? reports::salesReportChart(type_, *data_, today_) : std::vector<reports::ChartBar>{};
}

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
    if (kit::anyBeyondRange(data_->revenue(), data_->discount(), data_->revenue(true))) return true;
    for (const QStringList& row : table_.rows) {
        if (row.contains(kit::beyondRangeText())) return true;
    }
    return false;
}

QString SalesReportController::exportTitle() const { return reports::salesReportTitle(type_, range_); }

QString SalesReportController::copyCsv() const {
    QGuiApplication::clipboard()->setText(reports::salesReportCsv(table_));
    return tr("CSV copied to clipboard");
}

void SalesReportController::print(PrintTarget& target) const {
    target.printWithDialog(
        DialogPrintJob{.document = reports::salesReportDocument(exportTitle(), table_), .jobName = exportTitle()});
}

}  // namespace vx
