/*
 * Puts the payment edit form and the ledger's deletions in front of finance::LedgerCorrections,
 * and rewords what those writes throw. The edit controller keeps the form's state, reads the
 * amount again whenever its text changes and reports through changed(); save() sends that state as
 * one change. The deletions keep no state and pass their write through worded().
 */
#include "presentation/finance/ledger_corrections_controller.h"

#include "core/platform/clock.h"
#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "services/finance/ledger_corrections.h"
#include "services/kit/payment_methods.h"

#include <QCoreApplication>
#include <QPointer>

namespace vx {

namespace {

struct CorrectionScreenText {
    Q_DECLARE_TR_FUNCTIONS(LedgerCorrections)
};

}  // namespace

// The refused right is recognised by its text, so the reason must equal
// finance::noPermissionToChange() exactly to stay without the prefix.
QString correctionFailureText(const std::exception_ptr& failure) {
    const QString reason = userMessageOf(failure);
    if (reason == finance::noPermissionToChange()) return reason;
    return CorrectionScreenText::tr("Failed to save: ") + reason;
}

// Owns the write until it ends. The caller receives an Exception that carries the reworded text in
// place of the original one.
QCoro::Task<void> worded(QCoro::Task<void> write) {
    std::exception_ptr failure;
    try {
        co_await std::move(write);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) throw Exception(correctionFailureText(failure));
}

// The initialisers after payment_ read the member, not the moved-from parameter, which works
// because payment_ is declared before them. amount_ starts from the stored value, so an untouched
// form can be saved at once. A payment without a method starts as cash.
PaymentEditController::PaymentEditController(ProviderContainer& container, PaymentToEdit payment, QObject* parent)
    : QObject(parent),
      container_(container),
      payment_(std::move(payment)),
      amountText_(payment_.amount.toText()),
      amount_(payment_.amount),
      method_(kit::paymentMethodForm(payment_.paymentMethod.value_or(QLatin1String(kit::kCashMethod)))),
      narration_(payment_.description.value_or(QString())) {}

QString PaymentEditController::title() const { return CorrectionScreenText::tr("Edit ") + payment_.transactionNumber; }

const QStringList& PaymentEditController::methods() const { return finance::correctionPaymentMethods(); }

int PaymentEditController::methodIndex() const { return static_cast<int>(methods().indexOf(method_)); }

// A refused text leaves amount_ empty, and that is what makes save() return false; "0" is
// accepted.
void PaymentEditController::setAmountText(const QString& text) {
    amountText_ = text;
    const FieldReading<Money> reading = readAmountField(text, AmountRules{.required = true, .allowZero = true});
    amount_ = reading.value;
    amountError_ = reading.message;
    emit changed();
}

void PaymentEditController::chooseMethod(int index) {
    // An index outside the list, such as -1, keeps the method already chosen.
    if (index < 0 || index >= methods().size()) return;
    method_ = methods().at(index);
    emit changed();
}

QCoro::Task<bool> PaymentEditController::save() {
    if (saving_ || !amount_) co_return false;
    const QPointer<PaymentEditController> self(this);
    saving_ = true;
    emit changed();
    const QDateTime now = container_.read(clockProvider).now();
    finance::LedgerCorrections corrections(container_);
    // The form's values are gathered before the write starts, together with the time read above.
    finance::PaymentChange change{*amount_, method_, narration_};
    std::exception_ptr failure;
    try {
        QCoro::Task<void> write = corrections.editPayment(payment_.transactionId, std::move(change), now);
        co_await std::move(write);
    } catch (...) {
        failure = std::current_exception();
    }
    // The form may have gone while the write ran (its dialog closed with its
    // screen); the write's outcome still reaches the caller.
    if (self) {
        saving_ = false;
        emit changed();
    }
    if (failure) throw Exception(correctionFailureText(failure));
    co_return true;
}

// The body uses container_ before its first await and not after it. That matters because the
// dialogs call it on a temporary LedgerDeletions that ends with the calling expression, while a
// QCoro::Task starts running at the call.
QCoro::Task<void> LedgerDeletions::deletePayment(QString transactionId) {
    finance::LedgerCorrections corrections(container_);
    QCoro::Task<void> write = corrections.deletePayment(transactionId, container_.read(clockProvider).now());
    co_await worded(std::move(write));
}

QCoro::Task<void> LedgerDeletions::deleteInvoice(QString invoiceId) {
    finance::LedgerCorrections corrections(container_);
    QCoro::Task<void> write = corrections.deleteInvoice(invoiceId, container_.read(clockProvider).now());
    co_await worded(std::move(write));
}

QCoro::Task<void> LedgerDeletions::deleteOrder(QString orderId) {
    finance::LedgerCorrections corrections(container_);
    QCoro::Task<void> write = corrections.deleteOrder(orderId, container_.read(clockProvider).now());
    co_await worded(std::move(write));
}

}  // namespace vx
