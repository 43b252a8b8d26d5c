#pragma once

// The corrections of a ledger line without widgets: the edit of a payment's
// amount, method and narration, and the deletions of a payment, an invoice
// and a point-of-sale sale. Each takes the plain ids and stored values of the
// line it corrects and writes through the finance service, which checks the
// right and writes everything in one transaction.

#include "core/providers/provider_container.h"
#include "core/utils/money.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace vx {

// The words a failed correction is shown in, in red: a refused right as it
// stands ("You do not have permission to change this entry."), any other
// failure as "Failed to save: " and its reason.
QString correctionFailureText(const std::exception_ptr& failure);

// Runs a correction's write and, when it fails, throws it again worded as
// correctionFailureText() gives, for the window's message bar.
QCoro::Task<void> worded(QCoro::Task<void> write);

// The payment a ledger line stands for, as stored.
struct PaymentToEdit {
    QString transactionId;
    QString transactionNumber;
    Money amount;
    std::optional<QString> paymentMethod;
    std::optional<QString> description;
};

// The edit of a payment: the amount field prefilled with the stored amount in
// full ("1234.56" stays "1234.56"), the method among the four the ledger
// offers (a stored method that is none of them stays chosen until another
// is), the narration.
class PaymentEditController : public QObject {
    Q_OBJECT
public:
    PaymentEditController(ProviderContainer& container, PaymentToEdit payment, QObject* parent = nullptr);

    // "Edit " and the transaction number.
    QString title() const;
    const QString& amountText() const { return amountText_; }
    // The message beside the amount when its text was refused; empty otherwise.
    const QString& amountError() const { return amountError_; }
    const QStringList& methods() const;
    // The chosen method's place among methods(); -1 for a stored method that
    // is none of them.
    int methodIndex() const;
    const QString& paymentMethod() const { return method_; }
    const QString& narration() const { return narration_; }
    bool saving() const { return saving_; }

    // An amount of 0 or more as typed (readAmountField): "-300", "1.250.000",
    // "1e5", "-" and a blank text are refused with the field's message.
    void setAmountText(const QString& text);
    void chooseMethod(int index);
    void setNarration(const QString& text) { narration_ = text; }

    // Saves the edit: false, writing nothing, while the amount is refused or
    // a save runs; true once written. A failure is thrown worded
    // (correctionFailureText) and leaves the form as it was, not saving.
    QCoro::Task<bool> save();

signals:
    void changed();

private:
    ProviderContainer& container_;
    PaymentToEdit payment_;
    QString amountText_;
    QString amountError_;
    std::optional<Money> amount_;
    QString method_;
    QString narration_;
    bool saving_ = false;
};

// The deletions a ledger line offers, each one confirmed write; each throws
// its failure worded (correctionFailureText).
class LedgerDeletions {
public:
    explicit LedgerDeletions(ProviderContainer& container) : container_(container) {}

    // A payment, a receipt, an expense or any other transaction.
    QCoro::Task<void> deletePayment(QString transactionId);
    QCoro::Task<void> deleteInvoice(QString invoiceId);
    QCoro::Task<void> deleteOrder(QString orderId);

private:
    ProviderContainer& container_;
};

}  // namespace vx
