#pragma once

// A customer's stored balance: what the customer's invoices of the business
// ask for, less every income received from the customer, never below 0. Every
// write that changes either side (a payment receipt, an invoice's deletion)
// recomputes it here, inside its own transaction.

#include "core/providers/app_session.h"
#include "core/utils/money.h"
#include "data/local/executor.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vx::sales {

// The balance of what was invoiced and what was received: their difference,
// raised to 0 when it is below (a customer never holds a credit).
Money owedBalance(Money invoiced, Money received);

// Inside the caller's transaction: sums the grand totals of the customer's
// invoices of the session's business that are not deleted (whatever their
// status or branch) and the amounts of the customer's "income" transactions of
// that business (with or without an invoice, whatever their branch), writes
// the balance with `updated_at` = now to the customer's row, and queues the
// row's "update" with "id", "business_id" (the session's), "balance" (as
// stored) and "updated_at". Gives the stored balance; none, writing and
// queueing nothing, when there is no customer row of that id. A failure
// reaches the caller, whose transaction then leaves nothing behind; after
// its commit the caller publishes the pending count (SyncNotifier).
std::optional<Money> recomputeCustomerBalance(db::Executor& ex, const AppSession& session, const QString& customerId,
                                              const QDateTime& now);

}  // namespace vx::sales
