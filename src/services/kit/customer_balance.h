#pragma once

// What a customer owes and what an invoice still lacks, kept in the stored
// rows. A customer's balance is what the customer's invoices of the business
// ask for, less every income received from the customer, never below 0; an
// invoice's status follows what its linked income covers. Every write that
// changes either side (a payment receipt, an invoice's save or deletion, the
// correction or deletion of a payment) recomputes them here, inside its own
// transaction, so that the debtors, the customers' figures and the invoices
// agree after it.

#include "core/providers/app_session.h"
#include "core/utils/money.h"
#include "data/local/executor.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vx::kit {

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
// queueing nothing, when the session's business has no customer row of that
// id. A failure reaches the caller, whose transaction then leaves nothing
// behind; after its commit the caller publishes the pending count
// (SyncNotifier).
std::optional<Money> recomputeCustomerBalance(db::Executor& ex, const AppSession& session, const QString& customerId,
                                              const QDateTime& now);

// An invoice's status once its linked income is `paid`, from what remains of
// its grand total (the rule of an invoice's save): nothing remaining is
// "paid"; a part paid is "sent" ("overdue" stays "overdue"); nothing paid is
// "draft", or the current "sent" or "overdue" (nothing of them was a
// payment). A "cancelled" invoice keeps its status.
QString settledInvoiceStatus(const QString& current, Money grandTotal, Money paid);

// Inside the caller's transaction: sums the "income" of the session's
// business linked to the invoice, writes the status settledInvoiceStatus()
// gives with `updated_at` = now, and queues the invoice's "update" with "id",
// "business_id", "status" and "updated_at". Gives the stored status; none,
// writing and queueing nothing, when the business has no live invoice of that
// id (a deleted invoice keeps its status).
std::optional<QString> recomputeInvoiceStatus(db::Executor& ex, const AppSession& session, const QString& invoiceId,
                                              const QDateTime& now);

}  // namespace vx::kit
