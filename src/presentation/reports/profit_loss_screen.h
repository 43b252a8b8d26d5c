#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/widgets/money_figures.h"
#include "presentation/reports/profit_loss_controller.h"

#include <QWidget>

#include <memory>

namespace vx {

class PrintTarget;
class ReportExportButton;
class ReportPages;

// The profit and loss of the business's whole history, read once when the
// screen opens: revenue, cost of goods sold, gross profit, operating expenses
// and net profit, each section opening to its lines; exported to PDF or CSV.
class ProfitLossScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfitLossScreen(ProviderContainer& container, PrintTarget* target = nullptr, QWidget* parent = nullptr);
    ~ProfitLossScreen() override;

    ProfitLossController& controller() const { return *controller_; }
    ReportPages* pages() const { return pages_; }
    ReportExportButton* exportButton() const { return export_; }

    void load();
    void exportPdf();
    void exportCsv();

private:
    void refresh();

    ProviderContainer& container_;
    ProfitLossController* controller_ = nullptr;
    ReportPages* pages_ = nullptr;
    ReportExportButton* export_ = nullptr;
    PrintTarget* target_ = nullptr;
    std::unique_ptr<PrintTarget> ownTarget_;
    FiguresNotice figuresNotice_;
};

}  // namespace vx
