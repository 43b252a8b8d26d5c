/*
 * Records customer payments and reads what the receipt form needs. ReceiptService::save checks the
 * draft, then does everything else in one transaction: it finds the customer and the invoice,
 * stores the receipt, restates the invoice and recomputes the customer's balance, in that order.
 * Sums of payments are kept as kit::MoneyFigure, which can be beyond range, so an oversized sum
 * does not stop a list or a save. The loaders only read, and the remaining functions work out
 * texts and statuses from their arguments.
 */
#include "services/sales/receipt_service.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/app_database.h"
#include "data/local/tables/businesses_table.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/invoices_table.h"
#include "services/kit/payment_methods.h"
#include "services/kit/service_kit.h"
#include "services/kit/customer_balance.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>
#include <QStringList>

#include <utility>

namespace vx::sales {

namespace {

// The transaction type of a payment received. loadUnpaidInvoices() spells the same word out in its
// SQL, so the two must change together.
const QString kReceiptIncome = QStringLiteral("income");
const QString kCancelledStatus = QStringLiteral("cancelled");

// The customer's income already recorded against the invoice, summed exactly
// in SQL; beyond range past what Money holds.
kit::MoneyFigure paidOnInvoice(db::Executor& ex, const QString& businessId, const QString& customerId,
                               const QString& invoiceId) {
    // Only %1 is filled in by arg(); ?1 to ?4 stay as bound parameters. The plus before
    // business_id is SQLite's way to keep that term from choosing an index, leaving the choice to
    // the other columns.
    static const QString sql = QStringLiteral("SELECT %1 FROM transactions WHERE +business_id = ?1 AND "
                                              "customer_id = ?2 AND type = ?3 AND invoice_id = ?4")
                                   .arg(kit::amountSumSql(QStringLiteral("amount")));
    // The values are listed in the order of ?1 to ?4.
    const std::vector<db::ResultRow> rows = ex.query(sql, {businessId, customerId, kReceiptIncome, invoiceId});
    return rows.empty() ? kit::MoneyFigure() : kit::figureOfUnits(rows.front().at(0));
}

// Runs inside the save's transaction, before anything is written. A deleted customer and one of
// another business are refused alike.
void requireCustomer(db::Executor& ex, const QString& businessId, const QString& customerId) {
    const db::CustomersTable customers;
    db::Query q;
    q.where = customers.id().equals(customerId) && customers.businessId().equals(businessId) &&
              customers.isDeleted().equals(false);
    if (!ex.getSingleOrNull(customers, q)) throw Exception(QStringLiteral("Customer not found"));
}

// The invoice paid, one of the customer's in the session's business, with
// what had been paid on it before this receipt.
struct PaidInvoice {
    // The invoice as read before the receipt was stored; restateInvoice() still needs its old
    // status and branch.
    db::Invoice row;
    kit::MoneyFigure paidBefore;
};

// The draft must name both an invoice and a customer, since both are dereferenced here. An invoice
// that belongs to another customer is reported as not found, so a payment cannot land on the wrong
// account.
PaidInvoice findPaidInvoice(db::Executor& ex, const AppSession& session, const ReceiptDraft& draft) {
    const db::InvoicesTable invoices;
    db::Query q;
    q.where = invoices.id().equals(*draft.invoiceId) && invoices.businessId().equals(session.businessId) &&
              invoices.customerId().equals(*draft.customerId) && invoices.isDeleted().equals(false);
    std::optional<db::Invoice> stored = ex.getSingleOrNull(invoices, q);
    if (!stored) throw Exception(QStringLiteral("Invoice not found"));
    // A payment would turn a cancelled invoice back into a "sent" or "paid"
    // one; its status is read in the transaction that would change it.
    if (stored->status == kCancelledStatus) throw Exception(cancelledInvoiceRefusal());
    // Must come before the return, which moves the stored invoice away.
    const kit::MoneyFigure paidBefore = paidOnInvoice(ex, session.businessId, *draft.customerId, stored->id);
    return {std::move(*stored), paidBefore};
}

// Writes the invoice's new status and queues it; gives the status.
QString restateInvoice(db::Executor& ex, const AppSession& session, const PaidInvoice& paid, Money amount,
                       const QDateTime& now) {
    const db::InvoicesTable invoices;
    const db::Invoice& row = paid.row;
    // Payments before beyond range say nothing of the invoice: its status stays.
    const kit::MoneyFigure paidNow = paid.paidBefore + amount;
    db::InvoicesCompanion changed;
    // paidNow already includes this payment, so it goes in as the amount, with nothing before it.
    // For a total of 1000 with 600 paid before, a payment of 400 gives "paid" and one of 300 gives
    // "sent".
    changed.status = paidNow.inRange() ? invoiceStatusAfterPayment(row.grandTotal, Money(), *paidNow.amount()) : row.status;
    // The invoice goes with its branch; one raised without a branch with the session's.
    db::InvoicesCompanion sentWith;
    sentWith.branchId = row.branchId ? row.branchId : session.branchId;
    kit::updateQueued(ex, session, invoices, row.id, changed, sentWith, now);
    // Holds a value in either case, as the choice above sets a status even when it keeps the old
    // one.
    return changed.status.value();
}

}  // namespace

// The invoices and the payments are read in one job. An invoice is left out by its stored status,
// not by comparing its total with what was paid.
QCoro::Task<UnpaidInvoices> loadUnpaidInvoices(db::AppDatabase& database, QString businessId, QString customerId) {
    auto job = [businessId, customerId](db::Executor& ex) {
        const db::InvoicesTable invoices;
        db::Query q;
        q.where = invoices.businessId().equalsOnRowsFound(businessId) && invoices.customerId().equals(customerId) &&
                  invoices.isDeleted().equals(false) &&
                  !invoices.status().isIn({QStringLiteral("paid"), QStringLiteral("cancelled")});
        UnpaidInvoices out;
        // select() returns the invoices and also notes in out.totals which grand totals are beyond
        // range, so both have to travel in the same result.
        out.invoices = out.totals.select(ex, q);
        // Summed exactly: payments past what Money holds make that invoice's figure "—", not a failure.
        static const QString sql =
            QStringLiteral("SELECT invoice_id, %1 AS units FROM transactions "
                           "WHERE +business_id = ?1 AND customer_id = ?2 AND type = 'income' AND invoice_id IS NOT NULL "
                           "GROUP BY invoice_id")
                .arg(kit::amountSumSql(QStringLiteral("amount")));
        // Keyed by invoice id. An invoice without payments has no entry, and invoices already
        // settled can have one although they are not in the list.
        for (const db::ResultRow& r : ex.query(sql, {businessId, customerId}))
            out.paid.insert(db::readColumn<QString>(r, QString(), "invoice_id"), kit::figureOfUnits(r.at(1)));
        return out;
    };
    UnpaidInvoices loaded = co_await database.run(std::move(job));
    co_return loaded;
}

// Applies no test for deletion or status, so a deleted, paid or cancelled invoice is found as
// well; none means that the business has no invoice with this id.
QCoro::Task<std::optional<db::Invoice>> loadInvoiceOfBusiness(db::AppDatabase& database, QString businessId,
                                                              QString invoiceId) {
    const db::InvoicesTable invoices;
    db::Query q;
    q.where = invoices.id().equals(invoiceId) && invoices.businessId().equals(businessId);
    std::optional<db::Invoice> found = co_await database.getSingleOrNull(invoices, std::move(q));
    co_return found;
}

QCoro::Task<QString> loadReceiptBusinessName(db::AppDatabase& database, AppSession session) {
    const QString given = session.businessName.trimmed();
    // A session whose business name merely equals session.name is not taken at its word: the
    // stored business row is asked first.
    if (!given.isEmpty() && given != session.name.trimmed()) co_return given;
    const db::BusinessesTable businesses;
    db::Query q;
    q.where = businesses.id().equals(session.businessId);
    const std::optional<db::BusinessesData> stored = co_await database.getSingleOrNull(businesses, std::move(q));
    const QString storedName = stored ? stored->name.trimmed() : QString();
    // The stored name wins, then the session's name even if it equals session.name, and the fixed
    // text only when both are blank.
    co_return !storedName.isEmpty() ? storedName : !given.isEmpty() ? given : QStringLiteral("Your Business");
}

// Returns the first problem found, or none. save() relies on it: once it has passed, the customer
// is set, an invoice payment has its invoice and the amount is above zero.
std::optional<QString> receiptRefusal(const ReceiptDraft& draft) {
    if (!draft.customerId || draft.customerId->isEmpty()) return QStringLiteral("Select a customer");
    if (draft.payType == PayType::Invoice && (!draft.invoiceId || draft.invoiceId->isEmpty()))
        return QStringLiteral("Select an invoice");
    if (draft.amount.isNegative() || draft.amount.isZero()) return QStringLiteral("Enter a valid amount");
    return std::nullopt;
}

// Gives one or two lines. Bank "ABC" with a blank narration gives "Bank: ABC" and, below it,
// "Payment from " with the customer's name; a narration takes the place of that second line.
QString receiptDescription(const ReceiptDraft& draft) {
    QStringList lines;
    const QString bank = draft.bankName.trimmed();
    if (!bank.isEmpty()) lines << QStringLiteral("Bank: ") + bank;
    const QString narration = draft.narration.trimmed();
    lines << (narration.isEmpty() ? QStringLiteral("Payment from ") + draft.customerName : narration);
    return lines.join(QLatin1Char('\n'));
}

// Reaching the total exactly is enough: for 1000 with 600 paid before, 400 gives "paid" and 399
// gives "sent". The result is one of these two whatever the old status was, so cancelled invoices
// must be refused beforehand.
QString invoiceStatusAfterPayment(Money grandTotal, Money paidBefore, Money amount) {
    return grandTotal <= paidBefore + amount ? QStringLiteral("paid") : QStringLiteral("sent");
}

QString cancelledInvoiceRefusal() {
    return QCoreApplication::translate("ReceiptService",
                                       "This invoice is cancelled; a payment cannot be recorded against it.");
}

// The time in milliseconds since 1970 in UTC, so the local time zone has no effect on the number.
QString receiptNumber(const QDateTime& now) {
    return QStringLiteral("RCP-") + QString::number(now.toMSecsSinceEpoch());
}

QCoro::Task<SavedReceipt> ReceiptService::save(ReceiptDraft draft, QDateTime now) {
    // The draft is checked before the session and the database, so an incomplete form fails
    // without starting a job.
    if (const std::optional<QString> refusal = receiptRefusal(draft)) throw Exception(*refusal);
    const AppSession session = kit::requireSession(container_);
    // A general payment never names an invoice, whatever the form still holds.
    if (draft.payType == PayType::General) draft.invoiceId.reset();
    db::AppDatabase& database = container_.read(db::dbProvider);

    // The job owns the session, the time and the draft, because it runs on the database worker.
    // The draft is moved from here on and must not be read again in this coroutine.
    auto write = [transactions = database.transactions(), session, draft = std::move(draft),
                  now](db::Executor& ex) {
        // receiptRefusal() has already made sure that the customer id is set. An exception from
        // here on undoes the whole transaction.
        requireCustomer(ex, session.businessId, *draft.customerId);
        // Read before the receipt is stored, so that it counts once.
        std::optional<PaidInvoice> paid;
        if (draft.invoiceId) paid = findPaidInvoice(ex, session, draft);

        db::TransactionsCompanion o;
        o.branchId = session.branchId;
        o.userId = session.userId;
        o.invoiceId = draft.invoiceId;
        o.customerId = draft.customerId;
        o.amount = draft.amount;
        o.paymentMethod = kit::paymentMethodForm(draft.paymentMethod);
        o.description = receiptDescription(draft);
        o.createdAt = now;
        // The same id serves the row and its queue entry, so it is made once and kept.
        const QString id = kit::newId();
        SavedReceipt saved{.transaction = kit::insertQueuedAsStored(
                               ex, session, transactions,
                               db::TransactionsCompanion::insert(id, session.businessId, receiptNumber(now),
                                                                 kReceiptIncome,
                                                                 draft.receiptDate.toString(QStringLiteral("yyyy-MM-dd")), o),
                               {transactions.id(), transactions.businessId(), transactions.branchId(),
                                transactions.userId(), transactions.transactionNumber(), transactions.type(),
                                transactions.customerId(), transactions.invoiceId(), transactions.amount(),
                                transactions.paymentMethod(), transactions.description(),
                                transactions.transactionDate(), transactions.createdAt()},
                               id)};

        // paid holds the sum from before the insert, so the new amount is added exactly once.
        // Reading the sum after the insert and adding the amount again would count it twice.
        if (paid) saved.invoiceStatus = restateInvoice(ex, session, *paid, draft.amount, now);
        // Comes last, when the receipt and the invoice's new status are already written in this
        // transaction.
        saved.customerBalance = kit::recomputeCustomerBalance(ex, session, *draft.customerId, now);
        return saved;
    };
    QCoro::Task<SavedReceipt> writing = kit::writeAndAnnounce(
        container_, std::move(write),
        kit::Announcement::sync(QStringLiteral("The synchronisation after a payment receipt")));
    // Waits for the write and throws its failure; a receipt is returned only once it has been
    // stored.
    SavedReceipt saved = co_await std::move(writing);
    co_return saved;
}

}  // namespace vx::sales
