#pragma once

// One line of the transactions ledger: a point-of-sale order (a sale or a
// return), a transaction (a payment received, an expense or another money
// movement, or the payment of an order, which then stands for the order), an
// invoice or a quotation, as the ledger lists it, with every id that a
// correction or a printout of the line needs.

#include "core/utils/money.h"
#include "data/local/tables/transactions_table.h"
#include "services/kit/money_figure.h"

#include <QDateTime>
#include <QRgb>
#include <QString>

#include <optional>

namespace vx::finance {

// Where a line comes from. Lines built from point-of-sale orders are
// `Transaction` too: their label ("POS" or "RETURN") tells them apart.
enum class EntryType { Transaction, Invoice, Quotation };

// The labels a line may carry (a transaction of another type shows its type
// in upper case).
inline constexpr const char* kPosLabel = "POS";
inline constexpr const char* kReturnLabel = "RETURN";
inline constexpr const char* kReceiptLabel = "RECEIPT";
inline constexpr const char* kExpenseLabel = "EXPENSE";
inline constexpr const char* kInvoiceLabel = "INVOICE";
inline constexpr const char* kQuotationLabel = "QUOTATION";

struct LedgerEntry {
    EntryType type = EntryType::Transaction;
    // The order's id for "POS" and "RETURN" lines (also when the line was
    // built from a payment of that order), else the transaction's, the
    // invoice's or the quotation's id.
    QString id;
    QString docNo;
    QString label;
    QRgb color = 0;
    // The line's amount and discount as stored, or beyond range for a
    // stored amount that Money cannot hold (as the server may send): the
    // line still lists, its amount shown "—".
    kit::MoneyFigure amount;
    kit::MoneyFigure discount;
    std::optional<QString> customerName;
    std::optional<QString> branchName;
    std::optional<QString> cashierName;
    std::optional<QString> paymentMethod;
    QString status;
    QDateTime date;  // the source row's creation time
    // The transactions row the line was built from (order payments too);
    // none when the row cannot be read as a transaction (an amount beyond
    // what Money holds): such a line lists and prints, but offers no edit.
    std::optional<db::Transaction> tx;

    // The records behind the line, for its corrections: the order (of an
    // order line or of an order's payment), the transaction, the invoice (of
    // an invoice line, or the one a transaction names), the quotation, and
    // the customer the line is for.
    std::optional<QString> orderId;
    std::optional<QString> transactionId;
    std::optional<QString> invoiceId;
    std::optional<QString> quotationId;
    std::optional<QString> customerId;

    bool isPos() const { return label == QLatin1String(kPosLabel); }
    bool isInvoice() const { return type == EntryType::Invoice; }
    bool isQuotation() const { return type == EntryType::Quotation; }
    // A line that carries a transaction and is no point-of-sale line:
    // a receipt, an expense, another type, or a return built from a payment.
    bool isTransactionLine() const { return tx.has_value() && !isPos(); }
    // A return order without a transaction.
    bool isReturnOrder() const { return label == QLatin1String(kReturnLabel) && !transactionId.has_value(); }
    bool isExpense() const { return label == QLatin1String(kExpenseLabel); }
    // Whether the line carries a discount to show: above 0, or beyond range ("—").
    bool hasDiscount() const { return !discount.inRange() || discount.amount()->units() > 0; }

    bool operator==(const LedgerEntry&) const = default;
};

// The colour of a label: violet for "POS", orange for "RETURN" and
// "QUOTATION", green for "RECEIPT", red for "EXPENSE", blue for "INVOICE",
// translucent white for any other.
QRgb labelColor(const QString& label);

}  // namespace vx::finance
