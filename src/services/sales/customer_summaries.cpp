#include "services/sales/customer_summaries.h"

#include "core/providers/session_provider.h"
#include "data/local/app_database.h"
#include "data/local/sql_value.h"
#include "services/sales/customer_balance.h"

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

bool matchesCustomerSearch(const CustomerSummary& summary, const QString& search) {
    if (search.isEmpty()) return true;
    const db::Customer& c = summary.customer;
    const QString lowered = search.toLower();
    if (c.name.toLower().contains(lowered)) return true;
    if (c.phone && c.phone->contains(search)) return true;
    return c.address && c.address->toLower().contains(lowered);
}

std::vector<CustomerSummary> filterCustomerSummaries(const std::vector<CustomerSummary>& summaries,
                                                     const QString& search) {
    std::vector<CustomerSummary> kept;
    for (const CustomerSummary& s : summaries)
        if (matchesCustomerSearch(s, search)) kept.push_back(s);
    return kept;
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

// What one customer was invoiced and paid.
struct CustomerFigures {
    kit::MoneyFigure invoiced;
    kit::MoneyFigure paid;
    qint64 invoiceCount = 0;
};

// Each customer's invoices and income, read customer by customer as the list
// asks: two statements per customer, prepared once and run on the database's
// worker in one job and one read transaction, reading only the amounts they
// add up.
std::vector<CustomerFigures> customerFiguresOf(db::Executor& ex, const std::vector<QString>& customerIds) {
    static const QString invoicesOf =
        QStringLiteral("SELECT grand_total FROM invoices WHERE customer_id = ?1 AND is_deleted = 0");
    static const QString incomeOf =
        QStringLiteral("SELECT amount FROM transactions WHERE customer_id = ?1 AND type = 'income'");
    std::vector<CustomerFigures> figures;
    figures.reserve(customerIds.size());
    for (const QString& id : customerIds) {
        CustomerFigures f;
        const std::vector<db::SqlValue> args{db::toSql(id)};
        for (const db::ResultRow& invoice : ex.query(invoicesOf, args)) {
            f.invoiced += db::readMoney(invoice.at(0));
            ++f.invoiceCount;
        }
        for (const db::ResultRow& payment : ex.query(incomeOf, args)) f.paid += db::readMoney(payment.at(0));
        figures.push_back(f);
    }
    return figures;
}

}  // namespace

QCoro::Task<std::vector<CustomerSummary>> CustomerSummaries::load() {
    std::vector<CustomerSummary> summaries;
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) co_return summaries;
    db::AppDatabase& database = container_.read(db::dbProvider);

    const auto customers = database.customers();
    db::Query ofBusiness;
    ofBusiness.where = customers.businessId().equals(session->businessId) && customers.isDeleted().equals(false);
    ofBusiness.orderBy = {customers.createdAt().desc()};
    std::vector<db::Customer> rows = co_await database.select(customers, ofBusiness);

    std::vector<QString> ids;
    ids.reserve(rows.size());
    for (const db::Customer& customer : rows) ids.push_back(customer.id);
    auto job = [ids = std::move(ids)](db::Executor& ex) {
        return ex.reading([&] { return customerFiguresOf(ex, ids); });
    };
    const std::vector<CustomerFigures> figures = co_await database.run(std::move(job));

    summaries.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        CustomerSummary summary;
        summary.customer = std::move(rows[i]);
        summary.invoiced = figures[i].invoiced;
        summary.paid = figures[i].paid;
        summary.balance = owedFigure(summary.invoiced, summary.paid);
        summary.invoiceCount = figures[i].invoiceCount;
        summaries.push_back(std::move(summary));
    }
    co_return summaries;
}

}  // namespace vx::sales
