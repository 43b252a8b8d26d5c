#pragma once

// The balance sheet's and the cash flow's state. No widget here.

#include "presentation/reports/report_controller.h"
#include "services/reports/statements_report.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// The balance sheet or the cash flow.
class StatementsController : public ReportController {
    Q_OBJECT
public:
    StatementsController(ProviderContainer& container, reports::StatementKind kind, QObject* parent = nullptr);

    reports::StatementKind kind() const { return kind_; }
    QString title() const { return reports::statementTitle(kind_); }
    const std::optional<reports::StatementFigures>& figures() const { return figures_; }
    // The sections as shown; empty until the figures are read.
    std::vector<reports::StatementSection> sections() const;

    QCoro::Task<void> load();

private:
    reports::StatementKind kind_;
    std::optional<reports::StatementFigures> figures_;
};

}  // namespace vx
