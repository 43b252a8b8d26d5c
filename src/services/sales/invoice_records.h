#pragma once

// The stored invoices of the business: the list, newest first, read a page at
// a time; an invoice's deletion; one invoice with what its detail shows; and
// the change of its status.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/invoice_items_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/users_table.h"
#include "services/sales/listed_invoices.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vx::sales {

// The five statuses of an invoice, in the order the status choice lists them.
const QStringList& invoiceStatuses();

// The colour of a status on the list's badge and chip: green "paid", blue
// "sent", red "overdue", white at 80 % for any other text.
QColor invoiceListStatusColor(const QString& status);
// The colour of a status on the detail: as the list's, but neutral grey for
// "draft", "cancelled" and any other text.
QColor invoiceDetailStatusColor(const QString& status);

// Up to a limit of the listed invoices, newest first, whether more follow,
// and the names of the business's branches (active or not) by id. An invoice
// whose total Money cannot hold is listed, its total beyond range.
struct InvoiceListPage {
    std::vector<db::Invoice> invoices;
    ListedInvoiceTotals totals;  // the invoices' grand totals as figures
    std::map<QString, QString> branchNames;
    bool more = false;

    // The later page's invoices after these, its branch names and whether
    // more follow it.
    void append(InvoiceListPage&& later);
};

// Where an invoice was raised: "Main Branch" without a branch, the branch's
// name when it is known, else "Unknown branch".
QString invoiceBranchText(const db::Invoice& invoice, const std::map<QString, QString>& branchNames);

// An invoice with its lines (in the order stored), its customer (a deleted
// customer included), branch and cashier, when their rows exist.
struct InvoiceDetail {
    db::Invoice invoice;
    std::vector<db::InvoiceItem> items;
    std::optional<db::Customer> customer;
    std::optional<db::Branche> branch;
    std::optional<db::User> user;
};

class InvoiceRecords {
public:
    explicit InvoiceRecords(ProviderContainer& container) : container_(container) {}

    // The invoices of the session's business that are not deleted, of every
    // branch, newest first: `limit` of them from `offset` and whether more
    // follow, with the branch names read in the same read. Delivered at once
    // and again after every committed write to the invoices.
    static db::QueryWatch watchList(db::AppDatabase& database, const AppSession& session, qint64 offset, qint64 limit,
                                    std::function<void(InvoiceListPage)> onData,
                                    std::function<void(std::exception_ptr)> onError);

    // Marks the invoice of the session's business deleted with `updated_at` =
    // now, queues its "update" ("id", "business_id", "branch_id" — the
    // invoice's or else the session's —, "is_deleted", "updated_at") and
    // recomputes its customer's balance, all in one transaction; afterwards a
    // synchronisation starts. Items, stock and payments stay. An invoice
    // already deleted is left as it is. Throws, storing nothing: without a
    // session; for a user who is not an administrator; notFound() when the
    // business has no such invoice; any failure of the database.
    QCoro::Task<void> deleteInvoice(QString invoiceId, QDateTime now);

    // The invoice of the session's business that is not deleted, with its
    // lines, customer, branch and cashier. Throws notFound() when there is
    // none (or no session).
    QCoro::Task<InvoiceDetail> load(QString invoiceId);

    // Whether the session may change an invoice's status ("sales.edit"; an
    // administrator always may).
    bool canChangeStatus() const;

    // Writes the status (any of invoiceStatuses(), whatever the current one,
    // the same one included) with `updated_at` = now and queues the "update"
    // ("id", "business_id", "branch_id" as for a deletion, "status",
    // "updated_at") in one transaction; afterwards a synchronisation starts.
    // Nothing else changes: no payment, stock or balance. Throws, storing
    // nothing: without a session; without "sales.edit" (the grants read in
    // the transaction that writes); for a status that is
    // not one of the five; notFound() for an invoice that is not the
    // business's or is deleted; any failure of the database.
    QCoro::Task<void> changeStatus(QString invoiceId, QString status, QDateTime now);

    // "Invoice not found"
    static QString notFound();

private:
    ProviderContainer& container_;
};

}  // namespace vx::sales
