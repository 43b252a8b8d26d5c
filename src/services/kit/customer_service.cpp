/*
 * Lists the live customers of one business by name and adds new ones. Adding checks the input,
 * takes the session, builds a row from trimmed text, hands the write to the kit as a closure and
 * waits for it, then reads the row back by its id.
 */
#include "services/kit/customer_service.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/customers_table.h"
#include "services/kit/service_kit.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>
#include <QDateTime>

namespace vx {

namespace {

struct CustomerServiceText {
    Q_DECLARE_TR_FUNCTIONS(CustomerService)
};

}  // namespace

QCoro::Task<std::vector<db::Customer>> loadCustomersByName(db::AppDatabase& database, QString businessId) {
    const db::CustomersTable table;
    db::Query query;
    query.where = table.businessId().equals(businessId) && table.isDeleted().equals(false);
    query.orderBy = {table.name().asc()};
    std::vector<db::Customer> rows = co_await database.select(table, query);
    co_return rows;
}

// Trimming here serves the test alone: the input stays as typed, so create() trims again when it
// fills the row. A name of three spaces counts as empty.
std::optional<QString> CustomerService::validate(const NewCustomerInput& input) {
    if (input.name.trimmed().isEmpty()) return CustomerServiceText::tr("Name is required");
    return std::nullopt;
}

QCoro::Task<db::Customer> CustomerService::create(NewCustomerInput input) {
    ProviderContainer& container = container_;
    // Checked before the session and the database are touched, so that invalid input throws with
    // nothing read or written.
    if (auto problem = validate(input)) throw Exception(*problem);
    const AppSession session = kit::requireSession(container);

    // One reading of the clock fills both times, so a new row starts with createdAt equal to
    // updatedAt.
    const QDateTime now = container.read(clockProvider).now();
    const QString id = kit::newId();
    db::CustomersCompanion row = db::CustomersCompanion::insert(id, session.businessId, input.name.trimmed(),
                                                                {.createdAt = now, .updatedAt = now});
    // Given only when typed: the row leaves them NULL, the payload leaves them out.
    if (auto phone = kit::trimmedOrNone(input.phone)) row.phone = *phone;
    if (auto email = kit::trimmedOrNone(input.email)) row.email = *email;
    if (auto address = kit::trimmedOrNone(input.address)) row.address = *address;

    db::AppDatabase& database = container.read(db::dbProvider);
    const auto customers = database.customers();
    // The closure holds its own copies of the table, row, id and session, so running it does not
    // depend on this coroutine's locals.
    auto write = [customers, row, id, session](db::Executor& ex) {
        kit::insertQueued(ex, session, customers, row,
                          {customers.id(), customers.businessId(), customers.name(), customers.phone(),
                           customers.email(), customers.address()},
                          id);
    };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(write), kit::Announcement::sync(QStringLiteral("The synchronisation after a new customer")));
    co_await std::move(writing);

    db::Query byId{.where = customers.id().equals(id)};
    // Read only once the write has been awaited: earlier, the id might match no row yet.
    db::Customer stored = co_await database.getSingle(customers, byId);
    co_return stored;
}

}  // namespace vx
