/*
 * Turns a business's customers, invoices and income into what each customer was invoiced, paid and
 * owes, and into totals over them. For the list, customerRows describes the ordered and filtered
 * rows, and customersOf turns a window of their keys into summaries. Totals go slice by slice:
 * customerTotalsOf repeats customerTotalsSlice from the last resume key until the end. Exports
 * take everyCustomerSummary, which load runs as a database job. Balances are floored at 0 per
 * customer before they are summed, in the SQL and in owedFigure alike, so the two must change
 * together.
 */
#include "services/sales/customer_summaries.h"

#include "core/providers/session_provider.h"
#include "data/local/app_database.h"
#include "data/local/sql_value.h"
#include "services/kit/customer_balance.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>

namespace vx::sales {

// With 95 entries, 10 a page and index 12, (95 + 9) / 10 gives 10 pages, the index moves back to
// 9, and the page starts at position 90 and shows 5. No entries still give one page, with first
// and count 0.
ListPage pageOf(qint64 entries, int pageSize, int pageIndex) {
    const qint64 size = std::max(pageSize, 1);
    const qint64 pages = std::clamp<qint64>((std::max<qint64>(entries, 0) + size - 1) / size, 1, kMaxPageCount);
    ListPage page;
    page.pageCount = static_cast<int>(pages);
    page.pageIndex = std::clamp(pageIndex, 0, page.pageCount - 1);
    const qint64 first = page.pageIndex * size;
    page.first = static_cast<int>(std::min(first, std::max<qint64>(entries, 0)));
    page.count = static_cast<int>(std::clamp<qint64>(entries - first, 0, size));
    return page;
}

// Adds the balances as they stand instead of subtracting the totals: a customer invoiced 100 who
// paid 150 and one invoiced 80 who paid 30 give 180 invoiced, 180 paid and a balance of 50, not 0.
CustomerTotals customerTotals(const std::vector<CustomerSummary>& summaries) {
    CustomerTotals totals;
    totals.customers = static_cast<qint64>(summaries.size());
    for (const CustomerSummary& s : summaries) {
        totals.invoiced += s.invoiced;
        totals.paid += s.paid;
        totals.balance += s.balance;
        totals.invoices += s.invoiceCount;
    }
    return totals;
}

CustomerTotals& CustomerTotals::operator+=(const CustomerTotals& other) {
    customers += other.customers;
    invoiced += other.invoiced;
    paid += other.paid;
    balance += other.balance;
    invoices += other.invoices;
    return *this;
}

// The sign is looked at only when the difference is in range, so a figure beyond range passes
// through instead of turning into 0.
kit::MoneyFigure owedFigure(kit::MoneyFigure invoiced, kit::MoneyFigure paid) {
    const kit::MoneyFigure balance = invoiced - paid;
    if (balance.inRange() && balance.amount()->isNegative()) return Money();
    return balance;
}

namespace {

const QString kNewestFirst = QStringLiteral(" ORDER BY created_at DESC, rowid DESC");

// Each customer's invoices (not deleted, whatever their status and business)
// and income (whatever the business), summed in whole units of Money: every
// stored amount is rounded to its units first, as Money reads it back. %1:
// the customers, as a condition on customer_id.
const QString kFiguresSql = QStringLiteral(
    "SELECT customer_id, exact_sum(invoiced), SUM(invoices), exact_sum(paid) FROM ("
    "SELECT customer_id, CAST(ROUND(grand_total * 10000) AS INTEGER) AS invoiced, 1 AS invoices, 0 AS paid "
    "FROM invoices WHERE is_deleted = 0 AND customer_id %1 "
    "UNION ALL SELECT customer_id, 0, 0, CAST(ROUND(amount * 10000) AS INTEGER) "
    "FROM transactions WHERE type = 'income' AND customer_id %1) GROUP BY customer_id");

struct CustomerFigures {
    kit::MoneyFigure invoiced;
    kit::MoneyFigure paid;
    qint64 invoiceCount = 0;
};

// The condition goes into both halves of the union, which share the arguments. Invoices and income
// are stacked, not joined: two invoices and three payments make five rows, where a join would make
// six and repeat amounts. A customer with neither gets no entry in the hash.
QHash<QString, CustomerFigures> customerFiguresOf(db::Executor& ex, const QString& customers,
                                          const std::vector<db::SqlValue>& args) {
    QHash<QString, CustomerFigures> figures;
    ex.forEachRow(kFiguresSql.arg(customers), args, [&](db::ResultRow&& r) {
        // The query gives id, invoiced, count, paid, but the struct holds paid before the count,
        // hence column 3 ahead of column 2.
        figures.insert(db::readText(r.at(0)), {kit::figureOfUnits(r.at(1)), kit::figureOfUnits(r.at(3)),
                                               db::readInteger(r.at(2))});
    });
    return figures;
}

CustomerSummary summaryOf(db::Customer customer, const QHash<QString, CustomerFigures>& figures) {
    // Read before the customer is moved from, as its id is the lookup key; a customer with no
    // entry gets default figures and a count of 0.
    const CustomerFigures f = figures.value(customer.id);
    CustomerSummary summary;
    summary.customer = std::move(customer);
    summary.invoiced = f.invoiced;
    summary.paid = f.paid;
    summary.balance = owedFigure(f.invoiced, f.paid);
    summary.invoiceCount = f.invoiceCount;
    return summary;
}

}  // namespace

kit::KeysetList customerRows(const QString& businessId, const QString& search) {
    kit::KeysetList list;
    list.table = QStringLiteral("customers");
    list.index = QStringLiteral("customers_business_created");
    list.where = QStringLiteral("business_id = ?1 AND is_deleted = 0");
    list.keyColumns = {QStringLiteral("created_at"), QStringLiteral("rowid")};
    list.order = {QStringLiteral("created_at"), QStringLiteral("rowid")};
    list.orderOfKey = {QStringLiteral("%1"), QStringLiteral("%2")};
    list.descending = true;
    list.args = {businessId};
    if (!search.isEmpty()) {
        // The order of these two fixes their numbers in the filter: ?2 is the lower-cased search
        // for name and address, ?3 the typed one for the phone.
        list.args.emplace_back(search.toLower());
        list.args.emplace_back(search);
        list.filter = QStringLiteral("folded_contains(name, ?2) OR instr(phone, ?3) > 0 OR folded_contains(address, ?2)");
    }
    return list;
}

std::vector<CustomerSummary> customersOf(db::Executor& ex, const std::vector<kit::RowKey>& keys) {
    if (keys.empty()) return {};
    const db::CustomersTable table;
    std::vector<std::pair<qint64, db::Customer>> read;
    read.reserve(keys.size());
    ex.forEachRow(QStringLiteral("SELECT rowid AS list_rowid, * FROM customers WHERE rowid IN "
                                 "(SELECT value FROM json_each(?1))"),
                  {kit::rowidsJson(keys)},
                  [&](db::ResultRow&& r) { read.emplace_back(db::readInteger(r.at(0)), table.map(r)); });
    // The IN query promises no order, so the rows, each paired with its rowid, are put back into
    // the order of the keys.
    std::vector<db::Customer> customers = kit::inKeyOrder(keys, std::move(read));
    QStringList ids;
    for (const db::Customer& c : customers) ids << c.id;
    const QString idList =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
    const QHash<QString, CustomerFigures> figures =
        customerFiguresOf(ex, QStringLiteral("IN (SELECT value FROM json_each(?1))"), {idList});
    std::vector<CustomerSummary> window;
    window.reserve(customers.size());
    for (db::Customer& c : customers) window.push_back(summaryOf(std::move(c), figures));
    return window;
}

// Scans the keys to learn where the slice stops, then sums the customers of that range in one
// statement. Both reads must see the same data, which customerTotalsOf ensures by calling this
// inside reading.
CustomerTotalsSlice customerTotalsSlice(db::Executor& ex, const QString& businessId, const kit::RowKey& after,
                                        qint64 budget) {
    const kit::KeysetList every = customerRows(businessId, QString());
    CustomerTotalsSlice slice;
    bool any = false;
    const kit::KeyScanEnd end = every.scan(ex, after, budget, [&](kit::RowKey&&) { any = true; });
    slice.resume = end.resume;
    slice.end = end.end;
    if (!any) return slice;
    // Each customer's balance is its own (never below 0) before the sum.
    std::vector<db::SqlValue> values = every.args;
    const QString range = every.range(after, end.resume, values);
    // MAX with two arguments is SQLite's per-row function, so each balance is floored before
    // exact_sum adds it. The inner COALESCE gives 0 to a customer without invoices or income; a
    // NULL there would make the whole difference NULL.
    const QString sql = QStringLiteral(
        "SELECT COUNT(*), exact_sum(invoiced), exact_sum(paid), "
        "exact_sum(MAX(invoiced - paid, 0)), COALESCE(SUM(invoices), 0) FROM ("
        "SELECT (SELECT COALESCE(exact_sum(CAST(ROUND(i.grand_total * 10000) AS INTEGER)), 0) FROM invoices i "
        "WHERE i.customer_id = c.id AND i.is_deleted = 0) AS invoiced, "
        "(SELECT COUNT(*) FROM invoices i WHERE i.customer_id = c.id AND i.is_deleted = 0) AS invoices, "
        "(SELECT COALESCE(exact_sum(CAST(ROUND(t.amount * 10000) AS INTEGER)), 0) FROM transactions t "
        "WHERE t.customer_id = c.id AND t.type = 'income') AS paid "
        "FROM customers c WHERE c.rowid IN (SELECT rowid FROM ") + every.from() + QStringLiteral(" WHERE ") +
                        every.where + QStringLiteral(" AND ") + range + QStringLiteral("))");
    const std::vector<db::ResultRow> rows = ex.query(sql, values);
    if (rows.empty()) return slice;
    const db::ResultRow& r = rows.front();
    slice.totals.customers = db::readInteger(r.at(0));
    slice.totals.invoiced = kit::figureOfUnits(r.at(1));
    slice.totals.paid = kit::figureOfUnits(r.at(2));
    slice.totals.balance = kit::figureOfUnits(r.at(3));
    slice.totals.invoices = db::readInteger(r.at(4));
    return slice;
}

CustomerTotals customerTotalsOf(db::Executor& ex, const QString& businessId) {
    return ex.reading([&] {
        CustomerTotals totals;
        CustomerTotalsSlice slice;
        do {
            // The old resume key is passed in before the slice is overwritten, so each round goes
            // on where the last stopped. With 12,000 customers the slices hold 5000, 5000 and
            // 2000.
            slice = customerTotalsSlice(ex, businessId, slice.resume, 5000);
            totals += slice.totals;
        } while (!slice.end);
        return totals;
    });
}

std::vector<CustomerSummary> everyCustomerSummary(db::Executor& ex, const QString& businessId) {
    return ex.reading([&] {
        const db::CustomersTable table;
        std::vector<db::Customer> customers;
        ex.forEachRow(QStringLiteral("SELECT * FROM customers WHERE business_id = ?1 AND is_deleted = 0") +
                          kNewestFirst,
                      {businessId}, [&](db::ResultRow&& r) { customers.push_back(table.map(r)); });
        // The subquery repeats the condition of the customers read above; if the two drift apart,
        // customers left out here show zero figures.
        const QHash<QString, CustomerFigures> figures = customerFiguresOf(
            ex, QStringLiteral("IN (SELECT id FROM customers WHERE business_id = ?1 AND is_deleted = 0)"),
            {businessId});
        std::vector<CustomerSummary> summaries;
        summaries.reserve(customers.size());
        for (db::Customer& c : customers) summaries.push_back(summaryOf(std::move(c), figures));
        return summaries;
    });
}

QCoro::Task<std::vector<CustomerSummary>> CustomerSummaries::load() {
    std::vector<CustomerSummary> summaries;
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) co_return summaries;
    db::AppDatabase& database = container_.read(db::dbProvider);
    // The business id is copied into the job, which then needs nothing from the session while it
    // runs.
    auto job = [businessId = session->businessId](db::Executor& ex) { return everyCustomerSummary(ex, businessId); };
    summaries = co_await database.run(std::move(job));
    co_return summaries;
}

}  // namespace vx::sales
