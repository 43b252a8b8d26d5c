#pragma once

// The expense report: the business expenses of a range of days, every
// branch counted, newest first, with their total and a total per expense
// category, and its exports. The total and the categories' totals are SQL
// aggregates summed exactly in Money's units.
//
// A day's expenses are those whose stored expense date falls on it: the
// range takes every expense_date text from its first day's "yyyy-MM-dd" up
// to, not including, the day after its last, so that a date stored with a
// time of day on the last day counts too.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "core/utils/money.h"
#include "data/local/executor.h"
#include "services/kit/money_figure.h"
#include "services/print/print_document.h"

#include <QCoroTask>
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace vx::reports {

struct ExpenseRange {
    QDate from;
    QDate to;

    bool operator==(const ExpenseRange&) const = default;
};

// The first and the last day of the month of `today`.
ExpenseRange monthOf(QDate today);
// "dd/MM/yyyy - dd/MM/yyyy".
QString expenseRangeText(const ExpenseRange& range);

struct ExpenseLine {
    QString id;
    QString category;  // the type's name, "Other" when the type is not found
    std::optional<QString> description;
    QString expenseDate;  // as stored
    std::optional<QString> paymentMethod;
    Money amount;

    bool operator==(const ExpenseLine&) const = default;
};

struct ExpenseCategoryTotal {
    QString name;
    kit::MoneyFigure amount;

    bool operator==(const ExpenseCategoryTotal&) const = default;
};

struct ExpenseReport {
    std::vector<ExpenseLine> expenses;  // newest first
    // In the order their names first appear in the list.
    std::vector<ExpenseCategoryTotal> categories;
    kit::MoneyFigure total;

    bool anyBeyondRange() const;

    bool operator==(const ExpenseReport&) const = default;
};

class ExpenseReportService {
public:
    explicit ExpenseReportService(ProviderContainer& container) : container_(container) {}

    // "You do not have permission to view the expense report."
    static QString permissionMessage();

    // The expenses of the session's business in the range, behind "reports.expenses".
    QCoro::Task<ExpenseReport> load(ExpenseRange range);

    static ExpenseReport read(db::Executor& ex, const AppSession& session, const ExpenseRange& range);

private:
    ProviderContainer& container_;
};

// The export's rows: category, description ("-" when none), date as stored,
// payment method ("-" when none), amount as `fmt` writes it.
std::vector<std::vector<QString>> expenseExportRows(const ExpenseReport& report, const Fmt& fmt);
// "Category,Description,Date,Payment,Amount", then one quoted line per row.
QString expenseReportCsv(const std::vector<std::vector<QString>>& rows);
// "Expense Reports" above the table of the rows on A4 portrait pages.
print::Document expenseReportDocument(const std::vector<std::vector<QString>>& rows);

}  // namespace vx::reports
