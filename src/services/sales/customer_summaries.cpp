#include "services/sales/customer_summaries.h"

#include "core/providers/session_provider.h"
#include "data/local/app_database.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/transactions_table.h"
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

    const auto invoices = database.invoices();
    const auto transactions = database.transactions();
    summaries.reserve(rows.size());
    for (db::Customer& customer : rows) {
        db::Query invoicesOf;
        invoicesOf.where = invoices.customerId().equals(customer.id) && invoices.isDeleted().equals(false);
        const std::vector<db::Invoice> invoiced = co_await database.select(invoices, invoicesOf);
        db::Query incomeOf;
        incomeOf.where =
            transactions.customerId().equals(customer.id) && transactions.type().equals(QStringLiteral("income"));
        const std::vector<db::Transaction> income = co_await database.select(transactions, incomeOf);

        CustomerSummary summary;
        summary.customer = std::move(customer);
        for (const db::Invoice& invoice : invoiced) summary.invoiced += invoice.grandTotal;
        for (const db::Transaction& payment : income) summary.paid += payment.amount;
        summary.balance = owedBalance(summary.invoiced, summary.paid);
        summary.invoiceCount = static_cast<qint64>(invoiced.size());
        summaries.push_back(std::move(summary));
    }
    co_return summaries;
}

}  // namespace vx::sales
