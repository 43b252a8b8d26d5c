/*
 * Reads a business's expenses over a range of days and shapes them for export. `load` takes the
 * session and database from the container and hands `read` to the database; `read` checks the
 * permission first, then runs one query for the list and one for the category totals, both with
 * the same arguments and row filter. The exports go through `expenseExportRows`, whose text rows
 * feed both the CSV and the printed table, so its cell order has to match the headings of both.
 */
#include "services/reports/expense_report.h"

#include "data/local/app_database.h"
#include "data/local/sql_value.h"
#include "services/auth/permission_keys.h"
#include "services/kit/csv_writer.h"
#include "services/kit/service_kit.h"
#include "services/kit/table_export.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

#include <utility>

namespace vx::reports {

namespace {

struct ExpenseText {
    Q_DECLARE_TR_FUNCTIONS(ExpenseReport)
};

// Year first and zero-padded, so comparing these texts in SQL orders them by date. The day-first
// form below would not sort that way and is for display only.
QString storedExpenseDay(QDate day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }
QString shownExpenseDay(QDate day) { return day.toString(QStringLiteral("dd/MM/yyyy")); }

// The type's name of an expense row of the alias, "Other" (?4) when not found.
const QString kExpenseTypeName = QStringLiteral(
    "COALESCE((SELECT t.name FROM expense_types t WHERE t.id = e.expense_type_id AND t.business_id = ?1 LIMIT 1), ?4)");
// Shared by both queries, so the list and the totals select the same rows. The end is exclusive,
// which is why the caller passes the day after the last one.
const QString kExpensesInRange =
    QStringLiteral("FROM expenses e WHERE e.business_id = ?1 AND e.expense_date >= ?2 AND e.expense_date < ?3");

}  // namespace

ExpenseRange monthOf(QDate today) {
    const QDate first(today.year(), today.month(), 1);
    // Going to the next month and one day back finds the last day whatever the month's length: for
    // 14 February 2026, 1 March less one day gives 28 February.
    return {first, first.addMonths(1).addDays(-1)};
}

QString expenseRangeText(const ExpenseRange& range) {
    return shownExpenseDay(range.from) + QStringLiteral(" - ") + shownExpenseDay(range.to);
}

bool ExpenseReport::anyBeyondRange() const {
    // The categories are tested as well as the total, because amounts of opposite sign could bring
    // a total back in range while one category is beyond it.
    bool any = !total.inRange();
    for (const ExpenseCategoryTotal& c : categories) any = any || !c.amount.inRange();
    return any;
}

QString ExpenseReportService::permissionMessage() {
    return ExpenseText::tr("You do not have permission to view the expense report.");
}

ExpenseReport ExpenseReportService::read(db::Executor& ex, const AppSession& session, const ExpenseRange& range) {
    static const QString listSql = QStringLiteral("SELECT e.id, %1, e.description, e.expense_date, e.payment_method, "
                                                  "e.amount ")
                                       .arg(kExpenseTypeName) +
                                   kExpensesInRange + QStringLiteral(" ORDER BY e.created_at DESC, e.rowid DESC");
    // Grouping is by the resolved name, not by the type's id: types that share a name share one
    // total, and expenses whose type is not found fall under "Other". `firstPlace` below is keyed
    // by the same name.
    static const QString categoriesSql = QStringLiteral("SELECT ") + kExpenseTypeName +
                                         QStringLiteral(" AS name, exact_sum(") +
                                         kit::unitsSql(QStringLiteral("e.amount")) + QStringLiteral(") ") +
                                         kExpensesInRange + QStringLiteral(" GROUP BY name");
    // Bound by position to ?1 to ?4 in both queries. For a range ending 2026-06-30 the third is
    // "2026-07-01", and a stored "2026-06-30 14:00" still sorts before it.
    const std::vector<db::SqlValue> args{db::toSql(session.businessId), db::toSql(storedExpenseDay(range.from)),
                                         db::toSql(storedExpenseDay(range.to.addDays(1))),
                                         db::toSql(ExpenseText::tr("Other"))};
    return ex.reading([&] {
        kit::requirePermission(ex, session, permission_keys::kReportsExpenses, permissionMessage());
        ExpenseReport report;
        // Each category's first place in the list, which is newest first.
        QHash<QString, qsizetype> firstPlace;
        ex.forEachRow(listSql, args, [&report, &firstPlace](db::ResultRow&& r) {
            QString category = db::readText(r.at(1));
            // The row is not yet added, so the list's size is its index. Rows Rent, Fuel, Rent
            // give Rent 0 and Fuel 1. This must come before `category` is moved into the line.
            if (!firstPlace.contains(category)) firstPlace.insert(category, qsizetype(report.expenses.size()));
            report.expenses.push_back(ExpenseLine{
                .id = db::readText(r.at(0)),
                .category = std::move(category),
                .description = db::isNull(r.at(2)) ? std::nullopt : std::optional<QString>(db::readText(r.at(2))),
                .expenseDate = db::readText(r.at(3)),
                .paymentMethod = db::isNull(r.at(4)) ? std::nullopt : std::optional<QString>(db::readText(r.at(4))),
                .amount = db::readMoney(r.at(5))});
        });
        ex.forEachRow(categoriesSql, args, [&report](db::ResultRow&& r) {
            report.categories.push_back({db::readText(r.at(0)), kit::figureOfUnits(r.at(1))});
            // The total is built from the category sums, so the two agree by construction.
            report.total += report.categories.back().amount;
        });
        // A category's place is where its newest expense stands in the list.
        std::sort(report.categories.begin(), report.categories.end(),
                  [&firstPlace](const ExpenseCategoryTotal& a, const ExpenseCategoryTotal& b) {
                      // Both queries use the same filter and name expression, so each group's name
                      // has a place here; `value` would give 0 for an unknown one and tie it with
                      // the first category.
                      return firstPlace.value(a.name) < firstPlace.value(b.name);
                  });
        return report;
    });
}

QCoro::Task<ExpenseReport> ExpenseReportService::load(ExpenseRange range) {
    const AppSession current = kit::requireSession(container_);
    db::AppDatabase& database = container_.read(db::dbProvider);
    // The session and range are captured by value and `read` is static, so the work on the
    // database needs neither this service nor the container.
    QCoro::Task<ExpenseReport> reading =
        database.run([session = current, range](db::Executor& ex) { return read(ex, session, range); });
    ExpenseReport report = co_await std::move(reading);
    co_return report;
}

std::vector<std::vector<QString>> expenseExportRows(const ExpenseReport& report, const Fmt& fmt) {
    std::vector<std::vector<QString>> rows;
    rows.reserve(report.expenses.size());
    const QString none = QStringLiteral("-");
    for (const ExpenseLine& e : report.expenses) {
        // The date goes out as stored, not in the dd/MM/yyyy form of `expenseRangeText`.
        rows.push_back({e.category, e.description.value_or(none), e.expenseDate, e.paymentMethod.value_or(none),
                        fmt.money(e.amount)});
    }
    return rows;
}

QString expenseReportCsv(const std::vector<std::vector<QString>>& rows) {
    CsvWriter csv({QStringLiteral("Category"), QStringLiteral("Description"), QStringLiteral("Date"),
                   QStringLiteral("Payment"), QStringLiteral("Amount")});
    for (const std::vector<QString>& row : rows) {
        std::vector<CsvCell> cells;
        // The amount is text here too, since `fmt` has already written it. The headings above are
        // fixed English, whereas those of the printed table are translated.
        for (const QString& cell : row) cells.push_back(CsvCell::text(cell));
        csv.addRow(std::move(cells));
    }
    return csv.text();
}

print::Document expenseReportDocument(const std::vector<std::vector<QString>>& rows) {
    return kit::titledTableDocument(
        ExpenseText::tr("Expense Reports"),
        kit::weightedColumns({ExpenseText::tr("Category"), ExpenseText::tr("Description"), ExpenseText::tr("Date"),
                              ExpenseText::tr("Payment"), ExpenseText::tr("Amount")},
                             {2, 3, 2, 2, 2}, 4),
        rows, kit::PageOrientation::Portrait);
}

}  // namespace vx::reports
