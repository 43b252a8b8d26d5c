#pragma once

// The balance sheet and the cash-flow statement of the session's business
// over its whole recorded history, every branch counted. Five figures, each
// an SQL aggregate summed exactly in Money's units:
// - inventory: quantity x cost price over the live products (a main row and
//   its branch copies each with their own stock);
// - receivables: what customers still owe, by the kit's debtors' rule
//   (outstanding_amounts.h): the unpaid part of each live invoice;
// - payables: what remains unpaid on the live supplier invoices, never below
//   0 per invoice;
// - cash in and cash out: every money movement the device records, each
//   counted once, whatever its payment method (money_movements.h): in, the
//   sales at the till and the transactions other than expenses (payments of
//   invoices, receipts); out, the refunds of paid returns, the expense
//   transactions, the expenses and what was paid to suppliers. The cash flow
//   of a range is thus what the cash, bank and mobile-money ledgers of that
//   range show together.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "data/local/executor.h"
#include "services/kit/money_figure.h"
#include "services/reports/payment_ledger.h"

#include <QCoroTask>
#include <QString>

#include <vector>

namespace vx::reports {

struct StatementFigures {
    kit::MoneyFigure inventory;
    kit::MoneyFigure receivables;
    kit::MoneyFigure payables;
    kit::MoneyFigure cashIn;
    kit::MoneyFigure cashOut;

    kit::MoneyFigure cash() const { return cashIn - cashOut; }
    kit::MoneyFigure totalAssets() const { return inventory + receivables + cash(); }
    kit::MoneyFigure equity() const { return totalAssets() - payables; }

    bool anyBeyondRange() const;

    bool operator==(const StatementFigures&) const = default;
};

// The money that came in and went out over a range.
struct CashFlow {
    kit::MoneyFigure in;
    kit::MoneyFigure out;

    kit::MoneyFigure net() const { return in - out; }
    bool operator==(const CashFlow&) const = default;
};

enum class StatementKind { BalanceSheet, CashFlow };

// "balance" is the balance sheet; any other kind the cash flow.
StatementKind statementKindOf(const QString& kind);
// "Balance Sheet" or "Cash Flow".
QString statementTitle(StatementKind kind);

// One row of a section: its label, its value as shown, and whether it is a total.
struct StatementRow {
    QString label;
    QString value;
    bool total = false;

    bool operator==(const StatementRow&) const = default;
};

struct StatementSection {
    QString title;
    std::vector<StatementRow> rows;

    bool operator==(const StatementSection&) const = default;
};

// The balance sheet: "Assets", "Liabilities" and "Equity".
std::vector<StatementSection> balanceSheetSections(const StatementFigures& figures, const Fmt& fmt);
// The cash flow: "Operating Cash Movement", its outflow written "- " and the amount.
std::vector<StatementSection> cashFlowSections(const StatementFigures& figures, const Fmt& fmt);
std::vector<StatementSection> statementSections(StatementKind kind, const StatementFigures& figures, const Fmt& fmt);

class StatementsService {
public:
    explicit StatementsService(ProviderContainer& container) : container_(container) {}

    // "You do not have permission to view the financial statements."
    static QString permissionMessage();

    // The figures of the session's business, behind "reports.pnl".
    QCoro::Task<StatementFigures> load();

    // The same read on an open connection.
    static StatementFigures read(db::Executor& ex, const AppSession& session);
    // The money in and out of the days of the range (both included), every
    // branch, behind "reports.pnl".
    static CashFlow readCashFlow(db::Executor& ex, const AppSession& session, const LedgerRange& range);
    // The one statement that read runs: the business as ?1, the stored
    // seconds from ?2 to before ?3 and the branch ?4 of the movements
    // (money_movements.h); one row of the five figures.
    static const QString& figuresSql();
    // The statement of readCashFlow, on the same arguments.
    static const QString& cashFlowSql();

private:
    ProviderContainer& container_;
};

}  // namespace vx::reports
