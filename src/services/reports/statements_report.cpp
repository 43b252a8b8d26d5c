/*
 * Computes the figures of the financial statements in SQL and lays them out as titled sections of
 * text. load takes the session and runs read on the database, and read fills StatementFigures from
 * the single row of figuresSql; readCashFlow does the same for a range with cashFlowSql. Both
 * statements take the arguments built by movementArgs, so their order there must match ?1 to ?4.
 * The section builders work only on figures already read and touch no database.
 */
#include "services/reports/statements_report.h"

#include "data/local/app_database.h"
#include "data/local/sql_value.h"
#include "services/auth/permission_keys.h"
#include "services/kit/outstanding_amounts.h"
#include "services/kit/service_kit.h"
#include "services/reports/money_movements.h"

#include <QCoreApplication>

#include <limits>
#include <utility>

namespace vx::reports {

namespace {

struct StatementText {
    Q_DECLARE_TR_FUNCTIONS(FinancialStatements)
};

// Every money movement, whatever its payment method.
QString everyMovementSql() {
    return moneyMovementsSql([](const QString&) { return QStringLiteral("1"); });
}

// The movements' arguments: the business, the range's first second and the
// one after its last day (the whole history without a range), every branch.
std::vector<db::SqlValue> movementArgs(const AppSession& session, const std::optional<LedgerRange>& range) {
    // The widest qint64 bounds stand in for a missing range, so the same SQL serves both cases
    // without a variant that drops the time condition.
    if (!range) {
        return {db::toSql(session.businessId), db::toSql(std::numeric_limits<qint64>::min()),
                db::toSql(std::numeric_limits<qint64>::max()), db::SqlValue{}};
    }
    // The end is the local midnight after the last day and is itself excluded: 1 to 31 March runs
    // from 1 March 00:00 to just before 1 April 00:00. Adding a calendar day rather than 24 hours
    // keeps this right when the clocks change.
    return {db::toSql(session.businessId), db::toSql(QDateTime(range->from, QTime(0, 0), Qt::LocalTime)),
            db::toSql(QDateTime(range->to.addDays(1), QTime(0, 0), Qt::LocalTime)), db::SqlValue{}};
}

}  // namespace

// The two derived totals are tested as well as the five stored figures, because a sum can leave
// the range even when each of its parts fits.
bool StatementFigures::anyBeyondRange() const {
    return kit::anyBeyondRange(inventory, receivables, payables, cashIn, cashOut, totalAssets(), equity());
}

StatementKind statementKindOf(const QString& kind) {
    return kind == QLatin1String("balance") ? StatementKind::BalanceSheet : StatementKind::CashFlow;
}

QString statementTitle(StatementKind kind) {
    return kind == StatementKind::BalanceSheet ? StatementText::tr("Balance Sheet") : StatementText::tr("Cash Flow");
}

// Equity is the remainder, so assets always equal liabilities plus equity. With inventory 500,
// receivables 200, cash in 900, cash out 400 and payables 300, cash is 500, total assets are 1200
// and equity is 900. Payables are the one liability, which is why the same figure fills both its
// own row and the total.
std::vector<StatementSection> balanceSheetSections(const StatementFigures& f, const Fmt& fmt) {
    auto money = [&fmt](const kit::MoneyFigure& figure) { return kit::figureMoney(fmt, figure); };
    return {
        {StatementText::tr("Assets"),
         {{StatementText::tr("Cash and Bank"), money(f.cash())},
          {StatementText::tr("Inventory"), money(f.inventory)},
          {StatementText::tr("Accounts Receivable"), money(f.receivables)},
          {StatementText::tr("Total Assets"), money(f.totalAssets()), true}}},
        {StatementText::tr("Liabilities"),
         {{StatementText::tr("Accounts Payable"), money(f.payables)},
          {StatementText::tr("Total Liabilities"), money(f.payables), true}}},
        {StatementText::tr("Equity"), {{StatementText::tr("Net Assets / Equity"), money(f.equity()), true}}},
    };
}

// cashOut is held as a positive amount and the "- " is only text put before it. The net row takes
// its value from cash(), which has already subtracted the outflow: 900 in and 400 out show a net
// of 500.
std::vector<StatementSection> cashFlowSections(const StatementFigures& f, const Fmt& fmt) {
    auto money = [&fmt](const kit::MoneyFigure& figure) { return kit::figureMoney(fmt, figure); };
    return {{StatementText::tr("Operating Cash Movement"),
             {{StatementText::tr("Cash Inflows"), money(f.cashIn)},
              {StatementText::tr("Cash Outflows"), QStringLiteral("- ") + money(f.cashOut)},
              {StatementText::tr("Net Cash Movement"), money(f.cash()), true}}}};
}

std::vector<StatementSection> statementSections(StatementKind kind, const StatementFigures& figures, const Fmt& fmt) {
    return kind == StatementKind::BalanceSheet ? balanceSheetSections(figures, fmt) : cashFlowSections(figures, fmt);
}

QString StatementsService::permissionMessage() {
    return StatementText::tr("You do not have permission to view the financial statements.");
}

const QString& StatementsService::figuresSql() {
    // Built once, on the first call. The markers are filled by number and not by position, so %6
    // takes the last argument although it comes first in the text, and one arg call fills them
    // all. The `cash` part aggregates without GROUP BY and so yields one row even when there are
    // no movements; the outer SELECT therefore gives one row too, which read relies on.
    static const QString sql =
        QStringLiteral(
            "WITH cash AS (SELECT exact_sum(money_in) AS cash_in, exact_sum(money_out) AS cash_out FROM (%6)) "
            "SELECT (SELECT exact_sum(%1 * quantity) FROM products WHERE business_id = ?1 AND is_deleted = 0), "
            "(SELECT exact_sum(%2) FROM invoices i WHERE i.business_id = ?1 AND %3), "
            "(SELECT exact_sum(%4) FROM supplier_invoices si WHERE si.business_id = ?1 AND %5), "
            "cash.cash_in, cash.cash_out FROM cash")
            .arg(kit::unitsSql(QStringLiteral("cost_price")), kit::invoiceOutstandingUnitsSql(QStringLiteral("i")),
                 kit::owedInvoiceSql(QStringLiteral("i")),
                 kit::supplierInvoiceOutstandingUnitsSql(QStringLiteral("si")),
                 kit::owedSupplierInvoiceSql(QStringLiteral("si")), everyMovementSql());
    return sql;
}

const QString& StatementsService::cashFlowSql() {
    // An aggregate without GROUP BY, so there is one row to read even for a range without
    // movements.
    static const QString sql =
        QStringLiteral("SELECT exact_sum(money_in), exact_sum(money_out) FROM (%1)").arg(everyMovementSql());
    return sql;
}

// The permission is checked through the same executor and before the query, so a caller holding an
// open connection passes the same check as one going through load.
StatementFigures StatementsService::read(db::Executor& ex, const AppSession& session) {
    const QString& sql = figuresSql();
    return ex.reading([&] {
        kit::requirePermission(ex, session, permission_keys::kReportsPnl, permissionMessage());
        const db::ResultRow row = ex.query(sql, movementArgs(session, std::nullopt)).front();
        // The positions follow the SELECT list of figuresSql: inventory, receivables, payables,
        // cash in, cash out. A column added or moved there must be moved here too.
        return StatementFigures{.inventory = kit::figureOfUnits(row.at(0)),
                                .receivables = kit::figureOfUnits(row.at(1)),
                                .payables = kit::figureOfUnits(row.at(2)),
                                .cashIn = kit::figureOfUnits(row.at(3)),
                                .cashOut = kit::figureOfUnits(row.at(4))};
    });
}

CashFlow StatementsService::readCashFlow(db::Executor& ex, const AppSession& session, const LedgerRange& range) {
    const QString& sql = cashFlowSql();
    return ex.reading([&] {
        kit::requirePermission(ex, session, permission_keys::kReportsPnl, permissionMessage());
        const db::ResultRow row = ex.query(sql, movementArgs(session, range)).front();
        return CashFlow{.in = kit::figureOfUnits(row.at(0)), .out = kit::figureOfUnits(row.at(1))};
    });
}

QCoro::Task<StatementFigures> StatementsService::load() {
    // The session is taken before the first suspension and copied into the job, so the figures
    // belong to the business that was current when load began, even if the session changes
    // meanwhile.
    const AppSession current = kit::requireSession(container_);
    db::AppDatabase& database = container_.read(db::dbProvider);
    QCoro::Task<StatementFigures> reading =
        database.run([session = current](db::Executor& ex) { return read(ex, session); });
    StatementFigures figures = co_await std::move(reading);
    co_return figures;
}

}  // namespace vx::reports
