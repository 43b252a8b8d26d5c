/*
 * Loads a deposit ledger for the report page and its exports, and runs the form that records a new
 * deposit. Both controllers keep the ledger type they were built with and leave reading and
 * writing to services made for each call. Their coroutines may outlast them, so after a wait they
 * touch members only through a QPointer that is still set.
 */
#include "presentation/reports/deposit_controller.h"

#include "core/utils/number_parsers.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace vx {

DepositLedgerController::DepositLedgerController(ProviderContainer& container, reports::LedgerType type,
                                                 QObject* parent)
    : ReportController(container, parent), type_(type) {}

// Before the first successful load there is no ledger, so an empty one is formatted instead.
std::vector<std::vector<QString>> DepositLedgerController::exportRows() const {
    return reports::depositLedgerRows(ledger_.value_or(reports::DepositLedger{}), fmt());
}

QString DepositLedgerController::exportCsv() const {
    return reports::depositLedgerCsv(ledger_.value_or(reports::DepositLedger{}));
}

// The work handed to runLoad captures the type by value and the container by reference, so it
// never reads this controller's members through a bare pointer; the container must outlive the
// load.
QCoro::Task<void> DepositLedgerController::load() {
    QPointer<DepositLedgerController> self(this);
    ProviderContainer& container = container_;
    const reports::LedgerType type = type_;
    QCoro::Task<void> loading = runLoad([self, &container, type]() -> QCoro::Task<void> {
        reports::DepositLedgerService service(container);
        reports::DepositLedger ledger = co_await service.load(type);
        if (self) self->ledger_ = std::move(ledger);
    });
    co_await std::move(loading);
}

DepositFormController::DepositFormController(ProviderContainer& container, reports::LedgerType type, QObject* parent)
    : QObject(parent), container_(container), type_(type) {}

// If the read throws, the earlier customers stay and changed() is not emitted.
QCoro::Task<void> DepositFormController::loadCustomers() {
    QPointer<DepositFormController> self(this);
    reports::DepositRecordingService service(container_);
    std::vector<reports::DepositCustomer> customers = co_await service.customers();
    if (!self) co_return;
    customers_ = std::move(customers);
    emit changed();
}

// Emits changed() on success too, so that an earlier error text is replaced. An amount of 0 or -5
// is refused.
bool DepositFormController::check(const DepositFields& fields) {
    const FieldReading<Money> amount =
        readAmountField(fields.amount.trimmed(), AmountRules{.required = true, .allowZero = false, .allowNegative = false});
    amountError_ = amount.message;
    emit changed();
    return amount.ok();
}

// Takes the fields by value because the coroutine still needs them after the caller has moved on.
// Returns false when a save is running or the amount is refused; a failed write throws instead.
QCoro::Task<bool> DepositFormController::save(DepositFields fields) {
    if (saving_ || !check(fields)) co_return false;
    QPointer<DepositFormController> self(this);
    // Dereferencing the value relies on check() having just accepted the same trimmed text.
    const Money amount =
        *readAmountField(fields.amount.trimmed(), AmountRules{.required = true, .allowZero = false}).value;
    // Set before the first wait, so a second save() during the write returns false without
    // checking its fields.
    saving_ = true;
    emit changed();
    reports::DepositRecordingService service(container_);
    std::exception_ptr failure;
    try {
        QCoro::Task<db::Deposit> recording = service.record(reports::NewDeposit{.type = type_,
                                                                               .amount = amount,
                                                                               .customerId = fields.customerId,
                                                                               .reference = fields.reference,
                                                                               .bankName = fields.bankName,
                                                                               .notes = fields.notes,
                                                                               .date = fields.date});
        co_await std::move(recording);
    } catch (...) {
        // Held until saving_ is cleared below; otherwise a failed write would block every later
        // save.
        failure = std::current_exception();
    }
    if (self) {
        saving_ = false;
        emit changed();
    }
    // Rethrown even when the controller is gone, so the awaiting caller still learns of the
    // failure.
    if (failure) std::rethrow_exception(failure);
    co_return true;
}

}  // namespace vx
