#pragma once

// The report screens' state: what a report read once when it opened (and
// again on "Retry" or a new range), whether it is loading, and the failure's
// text when the read failed. No widget here.

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "services/kit/money_figure.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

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
    // Runs the read, which keeps what it reads (and drops what it no longer
    // stands by): loading until it ends; its failure is kept as error() and
    // passed on to the caller.
    QCoro::Task<void> runLoad(std::function<QCoro::Task<void>()> read);

    ProviderContainer& container_;

private:
    bool loading_ = true;
    QString error_;
};

}  // namespace vx
