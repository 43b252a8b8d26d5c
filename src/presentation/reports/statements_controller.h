#pragma once

// The report screens' state: what a report read once when it opened (and
// again on "Retry" or a new range), whether it is loading, and the failure's
// text when the read failed. No widget here.

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "services/kit/money_figure.h"
#include "services/reports/statements_report.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace vx {

// What every report's controller holds beside its figures.
class ReportController : public QObject {
    Q_OBJECT
public:
    explicit ReportController(ProviderContainer& container, QObject* parent = nullptr);

    bool loading() const { return loading_; }
    // The failure's text; empty unless the last load failed.
    const QString& error() const { return error_; }
    // A figure in the session's currency, "—" beyond range.
    QString money(const kit::MoneyFigure& figure) const;
    Fmt fmt() const;

signals:
    void changed();

protected:
    // Runs the read: loading until it ends; its failure is kept as error(),
    // every earlier figure dropped, and passed on to the caller.
    QCoro::Task<void> runLoad(std::function<QCoro::Task<void>()> read);

    ProviderContainer& container_;

private:
    bool loading_ = true;
    QString error_;
};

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
