#pragma once

// What the customers screen does with one customer beyond its figures: the
// invoices its detail lists and its deletion.

#include "core/providers/provider_container.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/transactions_table.h"
#include "services/sales/listed_invoices.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <vector>

namespace vx::sales {

inline constexpr const char* kCustomerNotFound = "Customer not found";
inline constexpr const char* kOnlyAdminDeletesCustomers = "Only an administrator can delete customers";

// The payment badge of an invoice in a customer's detail: "Paid" when the
// status is "paid", "Unpaid" for every other status (it reads the status only,
// not the money received).
bool invoiceShowsPaid(const QString& status);
QString invoicePaymentBadge(const QString& status);

class CustomerRecords {
public:
    explicit CustomerRecords(ProviderContainer& container) : container_(container) {}

    // The customer's invoices of the session's business that are not deleted,
    // whatever their status, newest first (by created_at); an empty list
    // without a session. An invoice whose total Money cannot hold is listed,
    // its total beyond range; any other failing read reaches the caller.
    QCoro::Task<ListedInvoices> invoicesOf(QString customerId);

    // The customer's money movements (transactions) of the session's
    // business, newest first (by created_at); an empty list without a
    // session. A failing read reaches the caller.
    QCoro::Task<std::vector<db::Transaction>> transactionsOf(QString customerId);

    // Marks the customer of the session's business deleted (is_deleted and
    // updated_at = now, nothing else) and queues its "update" with "id",
    // "business_id", "is_deleted" (true) and "updated_at", in one
    // transaction; then starts a synchronisation without waiting for it. The
    // customer's invoices and money received stay as they are. Throws without
    // a session ("Not logged in. Please log in again."), for a role other than
    // "admin", and when the customer is not one of the business's customers
    // or is deleted already ("Customer not found"); nothing is written then.
    QCoro::Task<void> remove(QString customerId, QDateTime now);

private:
    ProviderContainer& container_;
};

}  // namespace vx::sales
