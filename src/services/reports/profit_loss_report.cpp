/*
 * Reads one business's profit and loss from the local database and turns it into label and amount
 * rows for export. load() takes the current session and hands read() to the database; read()
 * checks the permission, brings the sales totals up to date, then has three readers fill one
 * ProfitAndLoss. Revenue, gross profit and net profit are not stored but worked out from the base
 * figures when asked for. profitLossRows() formats the figures once, and the CSV and the print
 * document are both built from such rows.
 */
#include "services/reports/profit_loss_report.h"

#include "data/local/app_database.h"
#include "data/local/sales_totals.h"
#include "data/local/sql_value.h"
#include "services/auth/permission_keys.h"
#include "services/kit/csv_writer.h"
#include "services/kit/outstanding_amounts.h"
#include "services/kit/service_kit.h"
#include "services/kit/table_export.h"
#include "services/reports/profit_rule.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace vx::reports {

namespace {

// Gives these free functions a tr() of their own. Translations are looked up under the context
// "ProfitLossReport", so changing that text loses them.
struct PnlText {
    Q_DECLARE_TR_FUNCTIONS(ProfitLossReport)
};

// The sales, their discounts, the returns and the cost of goods sold of the
// whole history from the stored sales totals (data/local/sales_totals.h),
// which count by the kit's one definition: the till's sales at their net and
// every sale's discount, the invoices that are sales at their grand total
// with their discounts, the paid returns at their net; the cost of the sales'
// items less the returns' items, an order item at its own cost when above 0,
// else (and an invoice item) at its product's cost price now, 0 for a product
// deleted or unknown.
void readPnlSales(db::Executor& ex, const std::vector<db::SqlValue>& args, ProfitAndLoss& out) {
    static const QString sql =
        QStringLiteral("SELECT %1, %2, %3, %4, %5, %6 FROM sales_days t WHERE t.business_id = ?1")
            .arg(db::salesTotalSql(QStringLiteral("t.order_sales")), db::salesTotalSql(QStringLiteral("t.invoice_sales")),
                 db::salesTotalSql(QStringLiteral("t.order_discounts")),
                 db::salesTotalSql(QStringLiteral("t.invoice_discounts")), db::salesTotalSql(QStringLiteral("t.returns")),
                 db::salesTotalSql(QStringLiteral("t.own_cost")));
    const db::ResultRow row = ex.query(sql, args).front();
    out.sales = kit::figureOfUnits(row.at(0)) + kit::figureOfUnits(row.at(1));
    out.discounts = kit::figureOfUnits(row.at(2)) + kit::figureOfUnits(row.at(3));
    out.returns = kit::figureOfUnits(row.at(4));
    out.cogs = kit::figureOfUnits(row.at(5));
    // Costs the quantities that take their product's present cost price: a quantity of 3 at 2.00
    // adds 6.00. Editing a product's cost price therefore changes the cost of past sales too. The
    // inner join drops deleted and unknown products, which is how they come to count as 0.
    static const QString productCosts =
        QStringLiteral("SELECT exact_sum(c.quantity * %1) FROM sales_product_costs c JOIN products p ON "
                       "p.id = c.product_id AND p.business_id = ?1 AND p.is_deleted = 0 WHERE c.business_id = ?1")
            .arg(kit::unitsSql(QStringLiteral("p.cost_price")));
    // Adds to the own-cost part assigned above, so that assignment has to come first.
    out.cogs += kit::figureOfUnits(ex.query(productCosts, args).front().at(0));
}

void readPnlStockAndSuppliers(db::Executor& ex, const std::vector<db::SqlValue>& args, ProfitAndLoss& out) {
    // A negative quantity lowers both the value and the unit count. COALESCE is there because SUM
    // over no rows is NULL.
    static const QString products =
        QStringLiteral("SELECT exact_sum(%1 * quantity), COALESCE(SUM(quantity), 0) FROM products "
                       "WHERE business_id = ?1 AND is_deleted = 0")
            .arg(kit::unitsSql(QStringLiteral("cost_price")));
    // Aggregates without GROUP BY give one row even when no product matches, so front() has a row
    // to return.
    const db::ResultRow stock = ex.query(products, args).front();
    out.inventoryValue = kit::figureOfUnits(stock.at(0));
    out.inventoryUnits = db::readInteger(stock.at(1));

    // One condition filters all three sums, so they cover the same invoices. The balance is summed
    // per invoice and may differ from total less paid: with 100 billed and 120 paid on one, 50
    // billed and 0 paid on another, it is 50, not 30.
    static const QString suppliers =
        QStringLiteral("SELECT exact_sum(%1), exact_sum(%2), exact_sum(%3) FROM supplier_invoices si "
                       "WHERE si.business_id = ?1 AND %4")
            .arg(kit::unitsSql(QStringLiteral("si.total_amount")), kit::unitsSql(QStringLiteral("si.paid_amount")),
                 kit::supplierInvoiceOutstandingUnitsSql(QStringLiteral("si")),
                 kit::owedSupplierInvoiceSql(QStringLiteral("si")));
    const db::ResultRow owed = ex.query(suppliers, args).front();
    out.newStock = kit::figureOfUnits(owed.at(0));
    out.supplierPaid = kit::figureOfUnits(owed.at(1));
    out.supplierBalance = kit::figureOfUnits(owed.at(2));
}

// Figures ordered largest first, one beyond range before all; equal ones by name.
bool largerPnlShare(const ExpenseShare& a, const ExpenseShare& b) {
    if (a.amount.inRange() != b.amount.inRange()) return !a.amount.inRange();
    // Past the first test both figures are in range or both are not, so checking one guards both
    // reads. Two beyond range fall through to the name.
    if (a.amount.inRange() && *a.amount.amount() != *b.amount.amount()) return *b.amount.amount() < *a.amount.amount();
    return a.name < b.name;
}

// Groups by the name shown, not by the type's id. A type of another business is not matched, so
// its expenses go under the fallback name, together with those of a type really called that.
void readPnlExpenses(db::Executor& ex, const std::vector<db::SqlValue>& args, ProfitAndLoss& out) {
    static const QString sql =
        QStringLiteral("SELECT COALESCE((SELECT t.name FROM expense_types t WHERE t.id = e.expense_type_id AND "
                       "t.business_id = ?1 LIMIT 1), ?2) AS type_name, exact_sum(%1) FROM expenses e "
                       "WHERE e.business_id = ?1 GROUP BY type_name")
            .arg(kit::unitsSql(QStringLiteral("e.amount")));
    // The fallback name is bound as ?2 on each call; inside the static statement it would keep the
    // language of the first call.
    std::vector<db::SqlValue> withOther = args;
    withOther.push_back(db::toSql(PnlText::tr("Other")));
    ex.forEachRow(sql, withOther, [&out](db::ResultRow&& row) {
        out.expenseBreakdown.push_back({db::readText(row.at(0)), kit::figureOfUnits(row.at(1))});
        // Summing the lines themselves keeps the total equal to the breakdown.
        out.totalExpenses += out.expenseBreakdown.back().amount;
    });
    std::sort(out.expenseBreakdown.begin(), out.expenseBreakdown.end(), largerPnlShare);
}

}  // namespace

// The range is tested first, as the amount is read only for a figure in range.
bool isBelowZero(const kit::MoneyFigure& figure) { return figure.inRange() && figure.amount()->units() < 0; }

kit::MoneyFigure ProfitAndLoss::revenue() const { return revenueOf(sales, returns); }

kit::MoneyFigure ProfitAndLoss::netProfit() const { return netProfitOf(sales, returns, cogs, totalExpenses); }

bool ProfitAndLoss::anyBeyondRange() const {
    // The derived figures are tested as well, since adding two amounts that fit can still pass the
    // range.
    bool any = kit::anyBeyondRange(sales, discounts, returns, newStock, supplierPaid, supplierBalance, inventoryValue,
                                   cogs, totalExpenses, totalSales(), returnsAndDiscounts(), netProfit());
    for (const ExpenseShare& share : expenseBreakdown) any = any || !share.amount.inRange();
    return any;
}

QString ProfitLossService::permissionMessage() {
    return PnlText::tr("You do not have permission to view the profit and loss.");
}

ProfitAndLoss ProfitLossService::read(db::Executor& ex, const AppSession& session) {
    kit::requirePermission(ex, session, permission_keys::kReportsPnl, permissionMessage());
    // What writes marked (outside a transaction, or in another program) first.
    db::ensureSalesTotals(ex);
    // All three readers run inside one reading() call, so that their figures belong to the same
    // state of the data.
    return ex.reading([&] {
        const std::vector<db::SqlValue> args{db::toSql(session.businessId)};
        ProfitAndLoss out;
        readPnlSales(ex, args, out);
        readPnlStockAndSuppliers(ex, args, out);
        readPnlExpenses(ex, args, out);
        return out;
    });
}

QCoro::Task<ProfitAndLoss> ProfitLossService::load() {
    const AppSession current = kit::requireSession(container_);
    db::AppDatabase& database = container_.read(db::dbProvider);
    // The session is captured by value and read() is static, so the work refers neither to this
    // service nor to the coroutine's locals.
    QCoro::Task<ProfitAndLoss> reading = database.run([session = current](db::Executor& ex) { return read(ex, session); });
    ProfitAndLoss figures = co_await std::move(reading);
    co_return figures;
}

std::vector<std::vector<QString>> profitLossRows(const ProfitAndLoss& f, const Fmt& fmt) {
    auto row = [&fmt](const QString& label, const kit::MoneyFigure& amount) {
        return std::vector<QString>{label, kit::figureMoney(fmt, amount)};
    };
    std::vector<std::vector<QString>> rows{
        row(PnlText::tr("Total Sales"), f.totalSales()),
        row(PnlText::tr("Returns & Discounts"), f.returnsAndDiscounts()),
        row(PnlText::tr("Revenue"), f.revenue()),
        row(PnlText::tr("New Stock"), f.newStock),
        row(PnlText::tr("Current Inventory Value"), f.inventoryValue),
        row(PnlText::tr("Cost of Goods Sold"), f.cogs),
        row(PnlText::tr("Gross Profit"), f.grossProfit()),
    };
    // Labels here are the stored type names and may equal a fixed label such as "Revenue", so a
    // row is told by its position, not its label.
    for (const ExpenseShare& share : f.expenseBreakdown) rows.push_back(row(share.name, share.amount));
    rows.push_back(row(PnlText::tr("Total Operating Expenses"), f.totalExpenses));
    rows.push_back(row(PnlText::tr("Net Profit"), f.netProfit()));
    return rows;
}

QString profitLossCsv(const std::vector<std::vector<QString>>& rows) {
    // The column titles stay in English whatever the language, while the labels in the rows are
    // translated.
    CsvWriter csv({QStringLiteral("Metric"), QStringLiteral("Amount")});
    for (const std::vector<QString>& row : rows) {
        std::vector<CsvCell> cells;
        // Amounts go in as the text already formatted, not as numbers.
        for (const QString& cell : row) cells.push_back(CsvCell::text(cell));
        csv.addRow(std::move(cells));
    }
    return csv.text();
}

print::Document profitLossDocument(const std::vector<std::vector<QString>>& rows) {
    // The two titles and the weights 2 and 1 match the two cells of each row; another cell needs
    // another of both.
    return kit::titledTableDocument(PnlText::tr("Profit & Loss"),
                                    kit::weightedColumns({PnlText::tr("Metric"), PnlText::tr("Amount")}, {2, 1}, 1),
                                    rows, kit::PageOrientation::Portrait);
}

}  // namespace vx::reports
