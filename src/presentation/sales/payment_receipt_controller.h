#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/invoices_table.h"
#include "services/sales/receipt_service.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vx {

// What the receipt screen showed when a save succeeded, beside the saved rows:
// what a printed receipt is made of.
struct ShownReceipt {
    sales::ReceiptDraft draft;
    QString businessName;
    QString userName;
    QString email;
    QString invoiceNumber;  // empty for a general payment
    QString amountInWords;
};

// The payment receipt form without widgets: the business's customers, the
// chosen customer's unpaid invoices with what each still lacks, the choice of
// an invoice and of a full or partial payment, the amount, the method, the
// date and the texts; the save through the receipt service.
class PaymentReceiptController : public QObject {
    Q_OBJECT
public:
    static inline const QStringList kMethods{QStringLiteral("Cash"), QStringLiteral("Mobile Money"),
                                             QStringLiteral("Bank"), QStringLiteral("Cheque")};

    // With `invoiceId`, load() chooses that invoice's customer and the
    // invoice itself for full payment (when it is still unpaid).
    PaymentReceiptController(ProviderContainer& container, std::optional<QString> invoiceId,
                             QObject* parent = nullptr);

    // Reads the business name and the customers, then the invoice the form
    // was opened with; the screen runs it as its task. A failed read reaches
    // the caller; the form stays usable.
    QCoro::Task<void> load();
    // load() has ended.
    bool ready() const { return ready_; }

    sales::PayType payType() const { return draft_.payType; }
    const std::optional<QString>& customerId() const { return draft_.customerId; }
    const QString& customerName() const { return draft_.customerName; }
    const std::optional<QString>& invoiceId() const { return draft_.invoiceId; }
    kit::MoneyFigure remaining() const { return remaining_; }
    bool partial() const { return partial_; }
    Money amount() const { return draft_.amount; }
    const QString& amountText() const { return amountText_; }
    // The message beside the amount field when its text was refused.
    const QString& amountError() const { return amountError_; }
    const QString& paymentMethod() const { return draft_.paymentMethod; }
    QDate receiptDate() const { return draft_.receiptDate; }
    const QString& bankName() const { return draft_.bankName; }
    const QString& narration() const { return draft_.narration; }
    bool saving() const { return saving_; }
    bool invoicesLoading() const { return invoicesLoading_; }
    const std::vector<db::Customer>& customers() const { return customers_; }
    const std::vector<db::Invoice>& invoices() const { return invoices_; }
    // The header's name: the business name once known, the user's name before.
    QString headerName() const;
    QString email() const;
    bool signedIn() const;

    // What the invoice has received; beyond range ("—") past what Money holds.
    kit::MoneyFigure paidFor(const db::Invoice& invoice) const;
    // The grand total less what was paid, never below 0 (0 when what was
    // paid lies beyond range); beyond range ("—") when the total is.
    kit::MoneyFigure remainingFor(const db::Invoice& invoice) const;
    // Full payments fill the amount; it is typed for a partial or general payment.
    bool amountEditable() const;
    bool bankNameShown() const;
    QString amountInWords() const;
    QString money(Money amount) const;

    // A general payment keeps the amount; a payment for an invoice reads the
    // customer's invoices again (when one is chosen), clearing the choice.
    QCoro::Task<void> setPayType(sales::PayType type);
    // Reads the customer's invoices only for a payment for an invoice.
    QCoro::Task<void> chooseCustomer(const QString& id);
    void selectInvoice(const QString& id);
    void setPartial(bool partial);
    // An amount above 0 as typed (readAmountField: "1,250.50" is read,
    // "UGX 300", "abc", "-300" and more than the largest entered amount are
    // refused with the field's message and the amount stays as it was).
    void setAmountText(const QString& text);
    void setPaymentMethod(const QString& method);
    void setReceiptDate(QDate date);
    void setBankName(const QString& text) { draft_.bankName = text; }
    void setNarration(const QString& text) { draft_.narration = text; }

    // The first refusal of the form: the customer, the invoice, then the
    // amount field's message, then the amount itself; none when it may be saved.
    std::optional<QString> refusal() const;
    // Saves the form as it stands (throws the service's failures). On success
    // emits saved() and returns true; false when a save is already running.
    QCoro::Task<bool> save();

signals:
    void changed();
    // A receipt was saved: the printout's hook.
    void saved(const vx::sales::SavedReceipt& receipt, const vx::ShownReceipt& shown);

private:
    QCoro::Task<void> loadCustomers();
    QCoro::Task<void> loadBusinessName();
    QCoro::Task<void> loadInvoices(QString customerId);
    // The amount filled for a full payment.
    void fillAmount(Money amount);

    ProviderContainer& container_;
    std::optional<QString> openedWith_;
    sales::ReceiptDraft draft_;
    kit::MoneyFigure remaining_;
    bool partial_ = false;
    QString amountText_ = QStringLiteral("0");
    QString amountError_;
    bool saving_ = false;
    bool invoicesLoading_ = false;
    int invoiceRun_ = 0;
    std::vector<db::Customer> customers_;
    std::vector<db::Invoice> invoices_;
    sales::ListedInvoiceTotals totals_;
    QHash<QString, kit::MoneyFigure> paidByInvoice_;
    QString businessName_;
    bool ready_ = false;
};

}  // namespace vx
