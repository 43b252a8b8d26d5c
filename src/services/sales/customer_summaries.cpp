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

kit::MoneyFigure owedFigure(kit::MoneyFigure invoiced, kit::MoneyFigure paid) {
    const kit::MoneyFigure balance = invoiced - paid;
    if (balance.inRange() && balance.amount()->isNegative()) return Money();
    return balance;
}

namespace {

// The customers of the business that pass the search: ?1 the business, then
// the lower-cased search and the search as typed.
struct CustomerRowsSql {
    QString where = QStringLiteral("business_id = ?1 AND is_deleted = 0");
    std::vector<db::SqlValue> args;

    CustomerRowsSql(const QString& businessId, const QString& search) : args{businessId} {
        if (search.isEmpty()) return;
        args.emplace_back(search.toLower());
        args.emplace_back(search);
        where += QStringLiteral(" AND (folded_contains(name, ?2) OR instr(phone, ?3) > 0 OR "
                                "folded_contains(address, ?2))");
    }
};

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

QHash<QString, CustomerFigures> customerFiguresOf(db::Executor& ex, const QString& customers,
                                          const std::vector<db::SqlValue>& args) {
    QHash<QString, CustomerFigures> figures;
    ex.forEachRow(kFiguresSql.arg(customers), args, [&](db::ResultRow&& r) {
        figures.insert(db::readText(r.at(0)), {kit::figureOfUnits(r.at(1)), kit::figureOfUnits(r.at(3)),
                                               db::readInteger(r.at(2))});
    });
    return figures;
}

CustomerSummary summaryOf(db::Customer customer, const QHash<QString, CustomerFigures>& figures) {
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

qint64 countCustomers(db::Executor& ex, const QString& businessId, const QString& search) {
    const CustomerRowsSql rows(businessId, search);
    const std::vector<db::ResultRow> counted =
        ex.query(QStringLiteral("SELECT COUNT(*) FROM customers WHERE ") + rows.where, rows.args);
    return counted.empty() ? 0 : db::readInteger(counted.front().at(0));
}

std::vector<CustomerSummary> customersWindow(db::Executor& ex, const QString& businessId, const QString& search,
                                             qint64 offset, qint64 limit) {
    const db::CustomersTable table;
    CustomerRowsSql rows(businessId, search);
    const int first = int(rows.args.size()) + 1;
    rows.args.emplace_back(limit);
    rows.args.emplace_back(offset);
    std::vector<db::Customer> customers;
    ex.forEachRow(QStringLiteral("SELECT * FROM customers WHERE %1%2 LIMIT ?%3 OFFSET ?%4")
                      .arg(rows.where, kNewestFirst)
                      .arg(first)
                      .arg(first + 1),
                  rows.args, [&](db::ResultRow&& r) { customers.push_back(table.map(r)); });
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

CustomerTotals customerTotalsOf(db::Executor& ex, const QString& businessId) {
    // Each customer's balance is its own (never below 0) before the sum.
    static const QString sql = QStringLiteral(
        "SELECT COUNT(*), exact_sum(invoiced), exact_sum(paid), "
        "exact_sum(MAX(invoiced - paid, 0)), COALESCE(SUM(invoices), 0) FROM ("
        "SELECT (SELECT COALESCE(exact_sum(CAST(ROUND(i.grand_total * 10000) AS INTEGER)), 0) FROM invoices i "
        "WHERE i.customer_id = c.id AND i.is_deleted = 0) AS invoiced, "
        "(SELECT COUNT(*) FROM invoices i WHERE i.customer_id = c.id AND i.is_deleted = 0) AS invoices, "
        "(SELECT COALESCE(exact_sum(CAST(ROUND(t.amount * 10000) AS INTEGER)), 0) FROM transactions t "
        "WHERE t.customer_id = c.id AND t.type = 'income') AS paid "
        "FROM customers c WHERE c.business_id = ?1 AND c.is_deleted = 0)");
    const std::vector<db::ResultRow> rows = ex.query(sql, {businessId});
    CustomerTotals totals;
    if (rows.empty()) return totals;
    const db::ResultRow& r = rows.front();
    totals.customers = db::readInteger(r.at(0));
    totals.invoiced = kit::figureOfUnits(r.at(1));
    totals.paid = kit::figureOfUnits(r.at(2));
    totals.balance = kit::figureOfUnits(r.at(3));
    totals.invoices = db::readInteger(r.at(4));
    return totals;
}

std::vector<CustomerSummary> everyCustomerSummary(db::Executor& ex, const QString& businessId) {
    return ex.reading([&] {
        const db::CustomersTable table;
        std::vector<db::Customer> customers;
        ex.forEachRow(QStringLiteral("SELECT * FROM customers WHERE business_id = ?1 AND is_deleted = 0") +
                          kNewestFirst,
                      {businessId}, [&](db::ResultRow&& r) { customers.push_back(table.map(r)); });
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
    auto job = [businessId = session->businessId](db::Executor& ex) { return everyCustomerSummary(ex, businessId); };
    summaries = co_await database.run(std::move(job));
    co_return summaries;
}

}  // namespace vx::sales
