#pragma once

// The payment receipt's save: money received from a customer, against one of
// the customer's invoices or on the customer's account.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/app_database.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/transactions_table.h"
#include "services/kit/money_figure.h"
#include "services/sales/listed_invoices.h"

#include <QHash>

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace vx::sales {

enum class PayType {
    Invoice,  // settles (part of) one invoice of the customer
    General,  // on the customer's account, tied to no invoice
};

// The receipt form as it stood when the save started.
struct ReceiptDraft {
    PayType payType = PayType::Invoice;
    std::optional<QString> customerId;
    // The name shown for the customer; the description's fallback.
    QString customerName;
    // The invoice paid (invoice payments only).
    std::optional<QString> invoiceId;
    Money amount;
    // "Cash", "Mobile Money", "Bank" or "Cheque".
    QString paymentMethod = QStringLiteral("Cash");
    QDate receiptDate;
    // The bank name and narration fields, untrimmed.
    QString bankName;
    QString narration;
};

// What a save wrote.
struct SavedReceipt {
    db::Transaction transaction;
    // The invoice's new status; none for a general payment.
    std::optional<QString> invoiceStatus;
    // The customer's balance as now stored.
    std::optional<Money> customerBalance;
};

// A customer's invoices of the business that a receipt can still settle (not
// deleted, neither "paid" nor "cancelled"), in the table's order, with what
// each has received so far (by invoice id, summed exactly in SQL; beyond
// range for payments past what Money holds, which shows "—"). An invoice
// whose total Money cannot hold is listed, its total beyond range.
struct UnpaidInvoices {
    std::vector<db::Invoice> invoices;
    ListedInvoiceTotals totals;  // the invoices' grand totals as figures
    QHash<QString, kit::MoneyFigure> paid;
};
QCoro::Task<UnpaidInvoices> loadUnpaidInvoices(db::AppDatabase& database, QString businessId, QString customerId);

// The business's invoice with that id, deleted or not; none when the business
// has none of that id.
QCoro::Task<std::optional<db::Invoice>> loadInvoiceOfBusiness(db::AppDatabase& database, QString businessId,
                                                              QString invoiceId);

// The name a receipt is headed with: the session's business name when it is
// given and is not the user's own name, else the stored business row's name,
// else the given one, else "Your Business".
QCoro::Task<QString> loadReceiptBusinessName(db::AppDatabase& database, AppSession session);

// The first refusal of the form, in this order: "Select a customer" (a
// general payment needs one too), "Select an invoice" (an invoice payment
// without one), "Enter a valid amount" (0 or below); none when it may be saved.
std::optional<QString> receiptRefusal(const ReceiptDraft& draft);

// The transaction's description: a line "Bank: " and the trimmed bank name
// when there is one (whatever the method), then the trimmed narration, or
// "Payment from " and the customer's name when it is empty; joined by a line feed.
QString receiptDescription(const ReceiptDraft& draft);

// An invoice's status after a payment: "paid" once the grand total is at most
// what was paid before and now, "sent" otherwise (a draft or overdue invoice
// included).
QString invoiceStatusAfterPayment(Money grandTotal, Money paidBefore, Money amount);

// "This invoice is cancelled; a payment cannot be recorded against it."
QString cancelledInvoiceRefusal();

// The receipt number of a save made at `now`: "RCP-" and the milliseconds
// since the epoch.
QString receiptNumber(const QDateTime& now);

class ReceiptService {
public:
    explicit ReceiptService(ProviderContainer& container) : container_(container) {}

    // Saves the receipt in one transaction together with every queue row:
    // the "income" transaction (its "create"), for an invoice payment the
    // invoice's new status with `updated_at` (its "update", with the invoice's
    // branch or else the session's), and the customer's recomputed balance
    // (its "update"). The status weighs the receipt against the invoice's
    // income stored before it. Every time written is `now`; the
    // transaction's date is the receipt date. Then publishes the pending count
    // and starts a synchronisation without waiting for it.
    //
    // Throws, writing nothing: a refusal (receiptRefusal), without a session
    // ("Not logged in. Please log in again."), a customer that is not one of
    // the session's business ("Customer not found"), an invoice that is not
    // one of the customer's in that business ("Invoice not found"), a
    // cancelled invoice (cancelledInvoiceRefusal(), read in the transaction),
    // and any
    // database or queue failure: a failed save leaves nothing, so saving it
    // again cannot record the payment twice.
    QCoro::Task<SavedReceipt> save(ReceiptDraft draft, QDateTime now);

private:
    ProviderContainer& container_;
};

}  // namespace vx::sales
