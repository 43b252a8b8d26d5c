/*
 * Reads one customer's invoices and transactions for display and marks a customer deleted. The two
 * reads treat a missing session as nothing to show and return an empty result, while remove
 * refuses to go on without one. Conditions and values are prepared first and then handed to a
 * database job, and in remove the existence check and the update share that job.
 */
#include "services/sales/customer_records.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/app_database.h"
#include "data/local/tables/customers_table.h"
#include "services/kit/service_kit.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

namespace vx::sales {

namespace {

struct CustomerRecordsText {
    Q_DECLARE_TR_FUNCTIONS(CustomerRecords)
};

}  // namespace

// The comparison is exact and case-sensitive, so "Paid" or "partial" counts as unpaid.
bool invoiceShowsPaid(const QString& status) { return status == QLatin1String("paid"); }

QString invoicePaymentBadge(const QString& status) {
    return invoiceShowsPaid(status) ? CustomerRecordsText::tr("Paid") : CustomerRecordsText::tr("Unpaid");
}

QCoro::Task<ListedInvoices> CustomerRecords::invoicesOf(QString customerId) {
    ListedInvoices found;
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) co_return found;
    db::AppDatabase& database = container_.read(db::dbProvider);
    const auto invoices = database.invoices();
    db::Query ofCustomer;
    ofCustomer.where = invoices.customerId().equals(customerId) &&
                       invoices.businessId().equalsOnRowsFound(session->businessId) &&
                       invoices.isDeleted().equals(false);
    ofCustomer.orderBy = {invoices.createdAt().desc()};
    // The query is copied into the job, and the rows are read through listed.totals so that the
    // invoices and their totals come back in one object.
    auto job = [ofCustomer](db::Executor& ex) {
        ListedInvoices listed;
        listed.invoices = listed.totals.select(ex, ofCustomer);
        return listed;
    };
    found = co_await database.run(std::move(job));
    co_return found;
}

QCoro::Task<std::vector<db::Transaction>> CustomerRecords::transactionsOf(QString customerId) {
    std::vector<db::Transaction> found;
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) co_return found;
    db::AppDatabase& database = container_.read(db::dbProvider);
    const db::TransactionsTable& transactions = database.transactions();
    db::Query q;
    // There is no condition on the type, so incomes and expenses appear in the same list.
    q.where = transactions.customerId().equals(customerId) &&
              transactions.businessId().equalsOnRowsFound(session->businessId);
    q.orderBy = {transactions.createdAt().desc()};
    found = co_await database.select(transactions, std::move(q));
    co_return found;
}

QCoro::Task<void> CustomerRecords::remove(QString customerId, QDateTime now) {
    ProviderContainer& container = container_;
    // Session and role are checked before the database is touched, so a refused call starts no
    // write.
    const AppSession session = kit::requireSession(container);
    kit::requireAdmin(session, CustomerRecordsText::tr(kOnlyAdminDeletesCustomers));

    db::AppDatabase& database = container.read(db::dbProvider);
    const auto customers = database.customers();
    const QString notFound = CustomerRecordsText::tr(kCustomerNotFound);
    auto write = [customers, customerId, now, session, notFound](db::Executor& ex) {
        // The check looks for a live row of this business, so an unknown id, another business's
        // customer and a repeated deletion all end in the same message. Throwing here leaves the
        // job before anything is updated or queued.
        db::Query ofBusiness;
        ofBusiness.where = customers.id().equals(customerId) && customers.businessId().equals(session.businessId) &&
                           customers.isDeleted().equals(false);
        if (!ex.getSingleOrNull(customers, ofBusiness)) throw Exception(notFound);

        // Only the flag is set on the companion; the time goes to updateQueued separately. Fields
        // left unset here stay out of the change, which keeps the customer's other data as it was.
        db::CustomersCompanion deleted;
        deleted.isDeleted = true;
        kit::updateQueued(ex, session, customers, customerId, deleted, now);
    };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(write),
        kit::Announcement::sync(QStringLiteral("The synchronisation after a customer's deletion")));
    co_await std::move(writing);
}

}  // namespace vx::sales
