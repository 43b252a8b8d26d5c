#pragma once

// The profit and loss of the session's business over its whole recorded
// history, every branch counted: what was sold, less the returns, the cost
// of what was sold, the operating expenses and the profits. Every figure is
// an SQL aggregate summed exactly in Money's units; a figure past Money's
// range is beyond range alone, and every figure that depends on it too. The
// sales, the returns and the cost of goods sold are read from the sales
// totals that every write keeps per day (data/local/sales_totals.h), so
// their cost does not grow with the history.
//
// - Sales are the one definition of the kit (sales_definition.h): paid
//   point-of-sale orders that are no return nor branch stock request, at
//   their net after their discount, and the invoices neither deleted nor
//   cancelled at their grand total (after their discount). Discounts are
//   thus taken off once: "Total Sales" shows the sales before their
//   discounts, "Returns & Discounts" the discounts and the returns, and the
//   revenue is the sales less the returns, never below 0.
// - Returns are the paid return orders (is_return, or a number starting
//   "RET-"), neither deleted nor cancelled, at their net.
// - The cost of goods sold is the cost of the items of those sales: an order
//   item at its own cost price when above 0, else at its product's cost
//   price; an invoice item at its product's cost price (0 for a product that
//   is deleted or unknown). The goods of a return come back, so the items of
//   the returns take their cost off again.
// - The supplier balance is the kit's rule of what remains unpaid, summed
//   over the supplier invoices, never below 0 per invoice.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "data/local/executor.h"
#include "services/kit/money_figure.h"
#include "services/print/print_document.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <vector>

namespace vx::reports {

// One line of the operating expenses: an expense type's name ("Other" for
// expenses whose type is not found; types of equal names share a line).
struct ExpenseShare {
    QString name;
    kit::MoneyFigure amount;

    bool operator==(const ExpenseShare&) const = default;
};

struct ProfitAndLoss {
    kit::MoneyFigure sales;      // the sales, after their discounts
    kit::MoneyFigure discounts;  // the discounts of the sales, for information
    kit::MoneyFigure returns;    // the returns' nets
    kit::MoneyFigure newStock;         // the supplier invoices' totals
    kit::MoneyFigure supplierPaid;     // what was paid on them
    kit::MoneyFigure supplierBalance;  // what remains unpaid on them
    kit::MoneyFigure inventoryValue;   // quantity x cost price over the products
    qint64 inventoryUnits = 0;
    kit::MoneyFigure cogs;
    std::vector<ExpenseShare> expenseBreakdown;  // largest first; equal amounts by name
    kit::MoneyFigure totalExpenses;

    // The sales before their discounts.
    kit::MoneyFigure totalSales() const { return sales + discounts; }
    kit::MoneyFigure returnsAndDiscounts() const { return discounts + returns; }
    // The sales less the returns, never below 0.
    kit::MoneyFigure revenue() const;
    kit::MoneyFigure grossProfit() const { return revenue() - cogs; }
    // The profit rule shared with the dashboard (profit_rule.h).
    kit::MoneyFigure netProfit() const;

    bool anyBeyondRange() const;

    bool operator==(const ProfitAndLoss&) const = default;
};

// The figure's amount below 0 (a loss); false beyond range.
bool isBelowZero(const kit::MoneyFigure& figure);

class ProfitLossService {
public:
    explicit ProfitLossService(ProviderContainer& container) : container_(container) {}

    // "You do not have permission to view the profit and loss."
    static QString permissionMessage();

    // The figures of the session's business, behind "reports.pnl".
    QCoro::Task<ProfitAndLoss> load();

    // The same read on an open connection.
    static ProfitAndLoss read(db::Executor& ex, const AppSession& session);

private:
    ProviderContainer& container_;
};

// The export's rows (label, amount as `fmt` writes it): "Total Sales",
// "Returns & Discounts", "Revenue", "New Stock", "Current Inventory Value",
// "Cost of Goods Sold", "Gross Profit", one row per expense line, "Total
// Operating Expenses", "Net Profit".
std::vector<std::vector<QString>> profitLossRows(const ProfitAndLoss& figures, const Fmt& fmt);
// "Metric,Amount", then one quoted line per row.
QString profitLossCsv(const std::vector<std::vector<QString>>& rows);
// "Profit & Loss" above the table of the rows on A4 portrait pages.
print::Document profitLossDocument(const std::vector<std::vector<QString>>& rows);

}  // namespace vx::reports
