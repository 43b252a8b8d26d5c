#pragma once

// The profit and loss screen's state: the figures, read once when the screen
// opens (again on "Retry"), and the export's rows.

#include "presentation/reports/report_controller.h"
#include "services/reports/profit_loss_report.h"

#include <QString>

#include <optional>
#include <vector>

namespace vx {

class ProfitLossController : public ReportController {
    Q_OBJECT
public:
    explicit ProfitLossController(ProviderContainer& container, QObject* parent = nullptr);

    const std::optional<reports::ProfitAndLoss>& figures() const { return figures_; }
    // The export's rows: of the figures read, or of zeros before they are.
    std::vector<std::vector<QString>> exportRows() const;

    QCoro::Task<void> load();

private:
    std::optional<reports::ProfitAndLoss> figures_;
};

}  // namespace vx
