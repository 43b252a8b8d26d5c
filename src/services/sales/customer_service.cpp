/*
 * Adds a customer and returns it as stored. create validates the input, derives the row and the
 * sync payload from the same trimmed values, and writes the row and its queue entry in one
 * transaction. Only after that commit does it publish the pending count, start a synchronisation
 * it does not wait for, and read the row back.
 */
#include "services/sales/customer_service.h"

#include "core/providers/session_provider.h"
#include "core/utils/detached_task.h"
#include "core/utils/exceptions.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QUuid>

namespace vx {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("CustomerService", text); }

}  // namespace

// Gives the message of the first problem, or nothing when the input is acceptable; create turns
// the message into an exception. A name of blanks alone counts as missing, and the other fields
// are not checked.
std::optional<QString> CustomerService::validate(const NewCustomerInput& input) {
    if (input.name.trimmed().isEmpty()) return tr("Name is required");
    return std::nullopt;
}

// Blank input becomes an absent value and not an empty text: "  " gives none, " a " gives "a". The
// row and the payload both depend on this distinction.
std::optional<QString> CustomerService::optionalText(const QString& text) {
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// An absent phone, email or address is left out of the object, not sent as null. The ordered type
// keeps the keys in the order they are set here.
nlohmann::ordered_json CustomerService::payloadFor(const QString& id, const QString& businessId, const QString& name,
                                                   const std::optional<QString>& phone,
                                                   const std::optional<QString>& email,
                                                   const std::optional<QString>& address) {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["id"] = id.toStdString();
    payload["business_id"] = businessId.toStdString();
    payload["name"] = name.toStdString();
    if (phone) payload["phone"] = phone->toStdString();
    if (email) payload["email"] = email->toStdString();
    if (address) payload["address"] = address->toStdString();
    return payload;
}

QCoro::Task<db::Customer> CustomerService::create(NewCustomerInput input) {
    // The coroutine keeps its own reference to the container, so the steps after each co_await do
    // not go through the service object. The container itself must outlive the task.
    ProviderContainer& container = container_;
    if (auto problem = validate(input)) throw Exception(*problem);
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    if (!session) throw Exception(tr("Not logged in. Please log in again."));

    const QDateTime now = QDateTime::currentDateTime();
    // The id is made before the insert because the row, the payload, the queue entry and the final
    // read all need the same one.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString businessId = session->businessId;
    const QString userId = session->userId;
    const QString name = input.name.trimmed();
    const std::optional<QString> phone = optionalText(input.phone);
    const std::optional<QString> email = optionalText(input.email);
    const std::optional<QString> address = optionalText(input.address);
    const nlohmann::ordered_json payload = payloadFor(id, businessId, name, phone, email, address);

    // One `now` serves both times, so a new customer has equal created and updated times.
    db::CustomersCompanion optional{.email = email, .phone = phone, .address = address, .createdAt = now,
                                    .updatedAt = now};
    const db::CustomersCompanion row = db::CustomersCompanion::insert(id, businessId, name, optional);

    db::AppDatabase& database = container.read(db::dbProvider);
    const db::SchemaTables& tables = database;
    const auto customers = database.customers();
    auto write = [&tables, customers, row, payload, id, businessId, userId](db::Executor& ex) {
        // Insert and queue entry belong to one transaction: if either fails, neither remains, and
        // no customer is stored without its "create" waiting to be sent.
        ex.insert(customers, row);
        SyncNotifier::queueIn(ex, tables, QStringLiteral("create"), businessId, payload, id,
                              QStringLiteral("customers"), userId);
    };
    co_await database.transaction(std::move(write));

    SyncNotifier& sync = container.read(syncProvider);
    // Published after the commit, so the count includes the new entry. A failure from here on no
    // longer undoes the insert.
    co_await sync.publishPending();
    // It reports its outcome through the synchronisation state.
    runDetached(sync.sync(), QStringLiteral("The synchronisation after a new customer"));

    // Reading the row again gives the caller the values the database holds, including columns this
    // method did not set.
    db::Query byId{.where = customers.id().equals(id)};
    db::Customer stored = co_await database.getSingle(customers, byId);
    co_return stored;
}

}  // namespace vx
