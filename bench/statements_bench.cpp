// The profit and loss, the financial statements and the expense report on the
// shared business fixture (1,000,000 orders with 3,000,000 items, 50,000
// invoices with 200,000 items, 100,000 products, the income transactions),
// with 20,000 expenses of 20 types and 5,000 supplier invoices added, each
// through its service against hand-written SQL aggregates of the same
// figures; before the first timed run the two are checked to agree.
#include "data/local/app_database.h"
#include "services/reports/expense_report.h"
#include "services/reports/profit_loss_report.h"
#include "services/reports/statements_report.h"

#include "signed_in_shop.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QHash>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

using namespace vx;
using bench::await;
using bench::SignedInShop;

// The last day is part of the range. The SQL in handWrittenExpenses writes the same year as from
// '2025-01-01' up to but not including '2026-01-01', so a change here needs the same change in
// both of its statements.
const reports::ExpenseRange kYear{QDate(2025, 1, 1), QDate(2025, 12, 31)};

// A figure outside the range of money has no amount to read, so it becomes the lowest qint64. It
// then shows up as a difference against an ordinary sum instead of being read as zero.
qint64 unitsOf(const kit::MoneyFigure& figure) {
    return figure.inRange() ? figure.amount()->units() : std::numeric_limits<qint64>::min();
}

// The shop with the expenses and supplier invoices the fixture lacks.
struct StatementsShop : SignedInShop {
    // The base class has opened and signed in to the database by the time this body runs. Waiting
    // for the job means the rows are in place before a caller can load a report.
    StatementsShop() {
        bench::awaitVoid(db->run([](db::Executor& ex) {
            // Twenty ids share fifteen names: 'et0' and 'et15' are both 'Type 0'. A report that
            // grouped by id instead of name would therefore give other shares. The expenses below
            // use ids up to 'et22', and the last three have no type row, which brings the 'Other'
            // name into play.
            ex.execute(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19) "
                "INSERT INTO expense_types (id, business_id, name) SELECT 'et' || i, 'b1', 'Type ' || (i % 15) FROM n"));
            // Numbers joined in, not put in with arg(): the statement's printf() has markers of its own.
            ex.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
                       QString::number(bench::scaled(20'000) - 1) +
                       QStringLiteral(
                           ") INSERT INTO expenses (id, business_id, branch_id, expense_type_id, amount, expense_date, "
                           "created_at) SELECT 'ex' || i, 'b1', 'br-' || (i % 5), 'et' || (i % 23), (i % 500) + 0.25, "
                           "printf('%04d-%02d-%02d', 2024 + i % 2, 1 + i % 12, 1 + i % 28), 1704067200 + i * ") +
                       QString::number(bench::spread(3000)) + QStringLiteral(" FROM n"));
            // Paid amounts run from 0 to 1800 against totals from 1000 up, so some invoices are
            // overpaid: i = 6 has a total of 1006 and 1800 paid. Every 101st row, from i = 0, is
            // deleted and must not count. arg() can be used because the remainder signs are
            // followed by a space, so %1 is the one marker.
            ex.execute(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO supplier_invoices (id, business_id, supplier_id, invoice_number, invoice_date, "
                "total_amount, paid_amount, is_deleted) SELECT 'si' || i, 'b1', 's' || (i % 50), 'S-' || i, "
                "'2025-01-01', 1000 + i, (i % 7) * 300, i % 101 = 0 FROM n")
                           .arg(bench::scaled(5'000) - 1));
        }));
    }
};

// The statement's one row of integers.
std::vector<qint64> row(sqlite3* h, const char* sql) {
    // Callers index the result directly, so each statement passed in must give a row. They are
    // aggregates with no outer GROUP BY, which give one row even when nothing matches. A SUM over
    // nothing is NULL, and sqlite3_column_int64 reads that as 0.
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &s, nullptr);
    // One binding serves every ?1 in the statement. SQLITE_STATIC is right for a literal, which
    // outlives the statement, so SQLite makes no copy.
    sqlite3_bind_text(s, 1, "b1", -1, SQLITE_STATIC);
    std::vector<qint64> out;
    if (sqlite3_step(s) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(s); ++c) out.push_back(sqlite3_column_int64(s, c));
    sqlite3_finalize(s);
    return out;
}

// Turns an amount into whole units of a ten-thousandth: 0.25 becomes 2500. Each value is rounded
// before it is multiplied or summed, so the sums are exact integers that can be compared for
// equality. The argument must be a string literal, since it is joined to its neighbours at compile
// time.
#define UNITS(x) "CAST(ROUND(" x " * 10000) AS INTEGER)"

// --- Profit and loss ---------------------------------------------------------

// The figures, then each share of the expenses in its place (its name's
// hash beside its amount).
std::vector<qint64> figuresOf(const reports::ProfitAndLoss& f) {
    // The comparison is by position, so this order has to stay that of handWrittenProfitAndLoss:
    // four trading figures, three for suppliers, two for the stock, then the expense total and the
    // number of shares.
    std::vector<qint64> out{unitsOf(f.sales),         unitsOf(f.discounts),      unitsOf(f.returns),
                            unitsOf(f.cogs),          unitsOf(f.newStock),       unitsOf(f.supplierPaid),
                            unitsOf(f.supplierBalance), unitsOf(f.inventoryValue), f.inventoryUnits,
                            unitsOf(f.totalExpenses), qint64(f.expenseBreakdown.size())};
    for (const reports::ExpenseShare& share : f.expenseBreakdown) {
        // The hash lets a name sit in a vector of integers. Both sides hash a QString in the same
        // process with the default seed, so equal names give equal numbers.
        out.push_back(qint64(qHash(share.name)));
        out.push_back(unitsOf(share.amount));
    }
    return out;
}

// Each row's name (hashed) and amount, in the statement's order.
void appendNamedAmounts(sqlite3* h, const char* sql, std::vector<qint64>& out) {
    // The statement must give the name in its first column and an integer amount in its second.
    // Each row adds two entries, so amounts land at odd positions when the vector starts empty.
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &s, nullptr);
    sqlite3_bind_text(s, 1, "b1", -1, SQLITE_STATIC);
    while (sqlite3_step(s) == SQLITE_ROW) {
        // The text belongs to SQLite and lasts only until the next step, so it is copied into a
        // QString and hashed at once.
        out.push_back(qint64(qHash(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))))));
        out.push_back(sqlite3_column_int64(s, 1));
    }
    sqlite3_finalize(s);
}

// Each order's items grouped once, joined to the products for their costs.
std::vector<qint64> handWrittenProfitAndLoss(sqlite3* h) {
    // The inner query gives one row per order, so a discount counts once however many items there
    // are. The net is held at zero per order: items of 50 with a discount of 60 give 0, not -10,
    // while the whole 60 still counts as discount. An item without a cost above zero takes its
    // live product's cost, or 0 if there is none. Returned goods lower the cost of sales.
    std::vector<qint64> out = row(
        h,
        "SELECT SUM(CASE WHEN sale THEN MAX(items - disc, 0) END), SUM(CASE WHEN sale THEN disc END), "
        "COALESCE(SUM(CASE WHEN ret THEN MAX(items - disc, 0) END), 0), "
        "SUM(CASE WHEN sale THEN cost WHEN ret THEN -cost END) FROM ("
        "SELECT o.order_number NOT LIKE 'RET-%' AND o.is_return = 0 AS sale, "
        "(o.order_number LIKE 'RET-%' OR o.is_return = 1) AS ret, " UNITS("o.discount") " AS disc, "
        "COALESCE(SUM(" UNITS("i.unit_price") " * i.quantity), 0) AS items, "
        "COALESCE(SUM((CASE WHEN i.cost_price > 0 THEN " UNITS("i.cost_price") " ELSE COALESCE(" UNITS("p.cost_price")
        ", 0) END) * i.quantity), 0) AS cost "
        "FROM orders o LEFT JOIN order_items i ON i.order_id = o.id "
        "LEFT JOIN products p ON p.id = i.product_id AND p.business_id = ?1 AND p.is_deleted = 0 "
        "WHERE o.business_id = ?1 AND o.payment_status = 'paid' AND o.is_deleted = 0 AND o.status <> 'cancelled' "
        "AND o.order_number NOT LIKE 'BORD-%' GROUP BY o.id)");
    const std::vector<qint64> invoices =
        row(h, "SELECT SUM(" UNITS("grand_total") "), SUM(" UNITS("discount_amount") ") FROM invoices "
               "WHERE business_id = ?1 AND is_deleted = 0 AND status <> 'cancelled'");
    // Invoice lines take their cost from the product as it stands now. The left join keeps a line
    // whose product is deleted or unknown, at a cost of 0.
    const std::vector<qint64> invoiceCost =
        row(h, "SELECT SUM(COALESCE(" UNITS("p.cost_price") ", 0) * ii.quantity) FROM invoices i "
               "JOIN invoice_items ii ON ii.invoice_id = i.id "
               "LEFT JOIN products p ON p.id = ii.product_id AND p.business_id = ?1 AND p.is_deleted = 0 "
               "WHERE i.business_id = ?1 AND i.is_deleted = 0 AND i.status <> 'cancelled'");
    // Invoices add to sales, discounts and cost of sales. Position 2, the returns, comes from
    // orders alone.
    out[0] += invoices[0];
    out[1] += invoices[1];
    out[3] += invoiceCost[0];
    // The balance is held at zero for each invoice before summing, so one that is overpaid does
    // not reduce what is owed on another: 1006 less 1800 counts as 0, not -794.
    for (qint64 v : row(h, "SELECT SUM(" UNITS("total_amount") "), SUM(" UNITS("paid_amount") "), "
                           "SUM(MAX(" UNITS("total_amount") " - " UNITS("paid_amount") ", 0)) "
                           "FROM supplier_invoices WHERE business_id = ?1 AND is_deleted = 0"))
        out.push_back(v);
    for (qint64 v : row(h, "SELECT SUM(" UNITS("cost_price") " * quantity), SUM(quantity) FROM products "
                           "WHERE business_id = ?1 AND is_deleted = 0"))
        out.push_back(v);
    // The expenses by type's name, largest first (the fixture's types are
    // one row per id, so the join adds no row).
    std::vector<qint64> shares;
    // Equal totals are ordered by name, so that the order of the shares, which the comparison also
    // covers, is settled.
    appendNamedAmounts(h,
                       "SELECT COALESCE(t.name, 'Other') AS name, SUM(" UNITS("e.amount") ") AS total "
                       "FROM expenses e LEFT JOIN expense_types t ON t.id = e.expense_type_id AND t.business_id = ?1 "
                       "WHERE e.business_id = ?1 GROUP BY name ORDER BY total DESC, name",
                       shares);
    // The total is added up from the shares, so it includes the 'Other' expenses. With no expenses
    // the loop does not run and the total stays 0.
    qint64 total = 0;
    for (std::size_t k = 1; k < shares.size(); k += 2) total += shares[k];
    out.push_back(total);
    out.push_back(qint64(shares.size() / 2));
    out.insert(out.end(), shares.begin(), shares.end());
    return out;
}

// --- Statements --------------------------------------------------------------

std::vector<qint64> figuresOf(const reports::StatementFigures& f) {
    // The order must match the order in which handWrittenStatements appends its values: stock,
    // receivables, payables, cash in, cash out.
    return {unitsOf(f.inventory), unitsOf(f.receivables), unitsOf(f.payables), unitsOf(f.cashIn), unitsOf(f.cashOut)};
}

std::vector<qint64> handWrittenStatements(sqlite3* h) {
    std::vector<qint64> out =
        row(h, "SELECT SUM(" UNITS("cost_price") " * quantity) FROM products WHERE business_id = ?1 AND is_deleted = 0");
    // Payments are summed per invoice before the join. Joined directly, an invoice of 100 with
    // payments of 30 and 20 would appear twice and leave 70 + 80 instead of 50. The inner join to
    // customers leaves out invoices without a live customer.
    for (qint64 v : row(h, "SELECT SUM(MAX(" UNITS("i.grand_total") " - COALESCE(t.paid, 0), 0)) FROM invoices i "
                           "JOIN customers c ON c.id = i.customer_id AND c.business_id = ?1 AND c.is_deleted = 0 "
                           "LEFT JOIN (SELECT invoice_id, SUM(" UNITS("amount") ") AS paid FROM transactions "
                           "WHERE business_id = ?1 AND type = 'income' AND invoice_id IS NOT NULL GROUP BY invoice_id) t "
                           "ON t.invoice_id = i.id WHERE i.business_id = ?1 AND i.is_deleted = 0 AND "
                           "i.status <> 'cancelled'"))
        out.push_back(v);
    for (qint64 v : row(h, "SELECT SUM(MAX(" UNITS("total_amount") " - " UNITS("paid_amount") ", 0)) "
                           "FROM supplier_invoices WHERE business_id = ?1 AND is_deleted = 0"))
        out.push_back(v);
    // Cash in and out: the sales' and the paid returns' nets, each order's
    // items grouped once; the transactions that are no such order's payment;
    // the expenses and what was paid on the live supplier invoices.
    const std::vector<qint64> orders =
        row(h, "SELECT COALESCE(SUM(CASE WHEN sale THEN net END), 0), COALESCE(SUM(CASE WHEN sale THEN NULL ELSE net END), 0) "
               "FROM (SELECT o.order_number NOT LIKE 'RET-%' AND o.is_return = 0 AS sale, "
               "MAX(COALESCE(SUM(" UNITS("i.unit_price") " * i.quantity), 0) - " UNITS("o.discount") ", 0) AS net "
               "FROM orders o LEFT JOIN order_items i ON i.order_id = o.id "
               "WHERE o.business_id = ?1 AND o.payment_status = 'paid' AND o.is_deleted = 0 AND o.status <> 'cancelled' "
               "AND o.order_number NOT LIKE 'BORD-%' GROUP BY o.id)");
    // The conditions on the order stand in the join, not in WHERE, so that o.id IS NULL keeps two
    // kinds of transaction: those without an order, and those whose order is not counted above,
    // such as a cancelled one. A payment of a counted order is dropped here, or its money would
    // count twice.
    const std::vector<qint64> transactions =
        row(h, "SELECT COALESCE(SUM(CASE WHEN lower(t.type) <> 'expense' THEN " UNITS("t.amount") " END), 0), "
               "COALESCE(SUM(CASE WHEN lower(t.type) = 'expense' THEN " UNITS("t.amount") " END), 0) "
               "FROM transactions t LEFT JOIN orders o ON o.id = t.order_id AND o.business_id = t.business_id AND "
               "o.payment_status = 'paid' AND o.is_deleted = 0 AND o.status <> 'cancelled' AND "
               "o.order_number NOT LIKE 'BORD-%' WHERE t.business_id = ?1 AND o.id IS NULL");
    // Each part needs its own COALESCE, because NULL plus a number is NULL in SQL and an empty
    // table would wipe out the other part.
    const std::vector<qint64> paidOut =
        row(h, "SELECT (SELECT COALESCE(SUM(" UNITS("amount") "), 0) FROM expenses WHERE business_id = ?1) + "
               "(SELECT COALESCE(SUM(" UNITS("paid_amount") "), 0) FROM supplier_invoices WHERE business_id = ?1 "
               "AND is_deleted = 0 AND paid_amount > 0)");
    out.push_back(orders[0] + transactions[0]);
    // Paid returns are money handed back, so their net goes to cash out and is not taken off cash
    // in.
    out.push_back(orders[1] + transactions[1] + paidOut[0]);
    return out;
}

// --- Expense report ----------------------------------------------------------

// The number of lines, the total and the number of categories, then each
// line's id (hashed) and amount in its place, then each category's name
// (hashed) and amount in its place.
std::vector<qint64> figuresOf(const reports::ExpenseReport& r) {
    // The three leading values include both counts, so lists of different lengths already differ
    // at the front, before any line is compared.
    std::vector<qint64> out{qint64(r.expenses.size()), unitsOf(r.total), qint64(r.categories.size())};
    for (const reports::ExpenseLine& line : r.expenses) {
        out.push_back(qint64(qHash(line.id)));
        out.push_back(line.amount.units());
    }
    for (const reports::ExpenseCategoryTotal& c : r.categories) {
        out.push_back(qint64(qHash(c.name)));
        out.push_back(unitsOf(c.amount));
    }
    return out;
}

// The year's expenses newest first with their types' names, read whole as
// the report's list is, then the totals by type's name, the type of the
// newest expense first.
std::vector<qint64> handWrittenExpenses(sqlite3* h) {
    std::vector<qint64> lines;
    sqlite3_stmt* s = nullptr;
    // Ties in created_at fall back to the later rowid first. The dates are compared as text, which
    // works because the year comes first and months and days have two digits.
    sqlite3_prepare_v2(h,
                       "SELECT e.id, COALESCE(t.name, 'Other'), e.description, e.expense_date, e.payment_method, "
                       "e.amount FROM expenses e LEFT JOIN expense_types t ON t.id = e.expense_type_id AND "
                       "t.business_id = ?1 WHERE e.business_id = ?1 AND e.expense_date >= '2025-01-01' AND "
                       "e.expense_date < '2026-01-01' ORDER BY e.created_at DESC, e.rowid DESC",
                       -1, &s, nullptr);
    sqlite3_bind_text(s, 1, "b1", -1, SQLITE_STATIC);
    while (sqlite3_step(s) == SQLITE_ROW) {
        // The middle columns are not compared, but they are read so that the timing includes
        // fetching their text, as a list of expenses needs it. DoNotOptimize keeps the compiler
        // from dropping the reads.
        for (int c = 1; c < 5; ++c) benchmark::DoNotOptimize(sqlite3_column_text(s, c));
        lines.push_back(qint64(qHash(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))))));
        // The amount is converted here row by row through Money, while the category sums below are
        // rounded in SQL. The two have to round alike for the check to pass.
        lines.push_back(Money::fromReal(sqlite3_column_double(s, 5)).units());
    }
    sqlite3_finalize(s);
    std::vector<qint64> categories;
    // A category's place depends on its newest expense within the year, not on its size, unlike
    // the shares in the profit and loss.
    appendNamedAmounts(h,
                       "SELECT COALESCE(t.name, 'Other') AS name, SUM(" UNITS("e.amount") ") FROM expenses e "
                       "LEFT JOIN expense_types t ON t.id = e.expense_type_id AND t.business_id = ?1 "
                       "WHERE e.business_id = ?1 AND e.expense_date >= '2025-01-01' AND e.expense_date < '2026-01-01' "
                       "GROUP BY name ORDER BY MAX(e.created_at) DESC",
                       categories);
    qint64 total = 0;
    for (std::size_t k = 1; k < categories.size(); k += 2) total += categories[k];
    std::vector<qint64> out{qint64(lines.size() / 2), total, qint64(categories.size() / 2)};
    out.insert(out.end(), lines.begin(), lines.end());
    out.insert(out.end(), categories.begin(), categories.end());
    return out;
}

// One copy of the fixture for every benchmark (each copy takes half a
// gigabyte and its indexes a while).
StatementsShop& sharedShop() {
    // Built on the first call, which both measuring functions make before their timed loop, so the
    // cost of filling it is in no result.
    static StatementsShop shop;
    return shop;
}

// Both ways agree before anything is measured; the program stops when they
// do not.
template <class Figures, class Load, class ByHand>
void measure(benchmark::State& state, Load load, ByHand byHand) {
    // Figures is named by the caller and picks the figuresOf overload, while the other two types
    // are deduced. The first load and the hand-written run happen outside the timed loop, so the
    // timed runs start with the data already read once.
    StatementsShop& shop = sharedShop();
    const Figures first = await(load(shop));
    const std::vector<qint64> ours = figuresOf(first);
    // Capturing byHand by reference is sound because await does not return until the job has
    // finished.
    const std::vector<qint64> hand = await(shop.db->run([&](db::Executor& ex) { return byHand(ex.handle()); }));
    if (ours != hand) {
        std::fprintf(stderr, "the hand-written figures differ from the service's (%zu and %zu values)\n", ours.size(),
                     hand.size());
        // Stops at the shorter length. If one list is merely a longer version of the other, the
        // sizes printed above are the only sign of it.
        for (std::size_t k = 0; k < std::min(ours.size(), hand.size()); ++k) {
            if (ours[k] != hand[k]) {
                std::fprintf(stderr, "first difference at %zu: %lld against %lld\n", k, (long long)ours[k],
                             (long long)hand[k]);
                break;
            }
        }
        std::abort();
    }
    // Each run makes a new service and waits for its finished result, so the time covers the whole
    // load and not just its queries.
    for (auto _ : state) benchmark::DoNotOptimize(await(load(shop)));
}

// Makes no comparison of its own: that is done by measure, in the benchmark registered just before
// each hand-written one. Passing the job through run() is part of the time.
template <class ByHand>
void measureByHand(benchmark::State& state, ByHand byHand) {
    StatementsShop& shop = sharedShop();
    for (auto _ : state)
        benchmark::DoNotOptimize(await(shop.db->run([&](db::Executor& ex) { return byHand(ex.handle()); })));
}

void BM_ProfitAndLoss(benchmark::State& state) {
    // The service is a temporary that is gone once the lambda returns, and the result is awaited
    // after that, so load() must not leave work that still points into the service.
    measure<reports::ProfitAndLoss>(
        state, [](SignedInShop& shop) { return reports::ProfitLossService(shop.container).load(); },
        handWrittenProfitAndLoss);
}
// A fixed number of iterations replaces the library's own search for one, which would repeat these
// long loads more often. The hand-written twin uses the same number, so the two are averaged over
// equally many runs.
BENCHMARK(BM_ProfitAndLoss)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(3));

void BM_HandWrittenProfitAndLoss(benchmark::State& state) { measureByHand(state, handWrittenProfitAndLoss); }
BENCHMARK(BM_HandWrittenProfitAndLoss)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(3));

void BM_Statements(benchmark::State& state) {
    measure<reports::StatementFigures>(
        state, [](SignedInShop& shop) { return reports::StatementsService(shop.container).load(); },
        handWrittenStatements);
}
BENCHMARK(BM_Statements)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(5));

void BM_HandWrittenStatements(benchmark::State& state) { measureByHand(state, handWrittenStatements); }
BENCHMARK(BM_HandWrittenStatements)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(5));

void BM_ExpenseReportOfAYear(benchmark::State& state) {
    measure<reports::ExpenseReport>(
        state, [](SignedInShop& shop) { return reports::ExpenseReportService(shop.container).load(kYear); },
        handWrittenExpenses);
}
BENCHMARK(BM_ExpenseReportOfAYear)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(10));

// At full size the year holds 10,000 of the 20,000 expenses, those with an odd i. Hashing and
// collecting each line is part of the time here.
void BM_HandWrittenExpenseReportOfAYear(benchmark::State& state) { measureByHand(state, handWrittenExpenses); }
BENCHMARK(BM_HandWrittenExpenseReportOfAYear)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(10));

}  // namespace

int main(int argc, char** argv) { return vx::bench::runBenchmarks(argc, argv); }
