#pragma once

#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "data/local/tables/customers_table.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// The business's customers that are not deleted, by name: what the sales
// forms offer to choose from.
QCoro::Task<std::vector<db::Customer>> loadCustomersByName(db::AppDatabase& database, QString businessId);

// What the person typed into the add-customer form, untrimmed.
struct NewCustomerInput {
    QString name;
    QString phone;
    QString email;
    QString address;
};

// The customers' writes: a new customer of the signed-in business, stored,
// queued for the server and synchronised.
class CustomerService {
public:
    explicit CustomerService(ProviderContainer& container) : container_(container) {}

    // "Name is required" when the trimmed name is empty; none otherwise.
    // Phone and e-mail take any text.
    static std::optional<QString> validate(const NewCustomerInput& input);

    // Stores a new customer of the session's business and its queue row in
    // one transaction (the payload holds "id", "business_id", "name", then
    // "phone", "email" and "address" only when typed), publishes the pending count, starts a synchronisation
    // without waiting for it (its failure goes to the debug output) and gives
    // back the stored row, defaults filled in. Throws when the input is
    // invalid, without a session ("Not logged in. Please log in again.") and
    // when the database fails; the write then leaves what it has stored.
    QCoro::Task<db::Customer> create(NewCustomerInput input);

private:
    ProviderContainer& container_;
};

}  // namespace vx
