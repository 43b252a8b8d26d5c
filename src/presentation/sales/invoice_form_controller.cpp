/*
 * Holds the state behind the invoice form and turns it into a stored invoice. Setters keep the raw
 * text, the parsed amount and any field message, then emit formChanged(), while the totals are
 * computed on each call from the lines, the discount and the amount paid. load() fills the
 * customer and product lists, and save() refuses marked fields, takes a copy of the form through
 * request() and passes it to InvoiceService.
 */
#include "presentation/sales/invoice_form_controller.h"

#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "services/kit/payment_methods.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

namespace vx {
namespace {

// Counted from the clock's day, not from the issue date: on 2025-01-01 the last due day is
// 2034-12-30.
constexpr qint64 kDueRangeDays = 3650;

}  // namespace

const QStringList& InvoiceFormController::paymentMethods() { return kit::paymentMethods(); }

InvoiceFormController::InvoiceFormController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container), lines_(container, SalesLinePolicy::invoice()) {
    // The clock is read once and the due date derived from that value, so a new form's term is
    // exactly kDefaultTermSecs.
    issueDate_ = container.read(clockProvider).now();
    dueDate_ = issueDate_.addSecs(kDefaultTermSecs);
}

QCoro::Task<void> InvoiceFormController::load() {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) co_return;
    // The controller can be destroyed while the customers are read, so no member is touched after
    // the await until this pointer has been checked.
    QPointer<InvoiceFormController> self(this);
    std::vector<db::Customer> rows = co_await SalesCustomerChoice::loadCustomers(container_, *session);
    if (!self) co_return;
    customer_.setCustomers(std::move(rows));
    emit customersChanged();
    co_await lines_.loadProducts();
}

QDate InvoiceFormController::lastIssueDay() const {
    return salesFormLastIssueDay(container_.read(clockProvider).now());
}

QDate InvoiceFormController::lastDueDay() const {
    return container_.read(clockProvider).now().addDays(kDueRangeDays).date();
}

void InvoiceFormController::pickIssueDay(const QDate& day) {
    // The term is measured before the issue date is overwritten. A new form issued 1 March 10:00
    // is due 31 March 10:00; picking 5 March makes it due 4 April.
    const qint64 term = issueDate_.secsTo(dueDate_);
    issueDate_ = QDateTime(day, QTime(0, 0));
    dueDate_ = issueDate_.addSecs(term);
    emit formChanged();
}

// The issue date stays, so this changes the term that a later pickIssueDay() carries along.
void InvoiceFormController::pickDueDay(const QDate& day) {
    dueDate_ = QDateTime(day, QTime(0, 0));
    emit formChanged();
}

void InvoiceFormController::setCustomerText(const QString& text) {
    if (customer_.typed(text)) emit formChanged();
}

void InvoiceFormController::selectCustomer(int index) {
    customer_.select(index);
    emit formChanged();
}

void InvoiceFormController::addCustomer(const db::Customer& customer) {
    customer_.add(customer);
    emit customersChanged();
    emit formChanged();
}

void InvoiceFormController::setDiscountText(const QString& text) {
    discountText_ = text;
    // After "50", typing "abc" sets the message but leaves the discount at 50, so the totals go on
    // using 50 while save() refuses the form.
    readSalesFormAmount(text, discount_, discountError_);
    emit formChanged();
}

void InvoiceFormController::setAmountPaidText(const QString& text) {
    amountPaidText_ = text;
    readSalesFormAmount(text, amountPaid_, amountPaidError_);
    emit formChanged();
}

void InvoiceFormController::setPaymentMethod(const QString& method) {
    paymentMethod_ = method;
    emit formChanged();
}

// A discount above the subtotal gives zero, not a negative total: 100 less 130 is 0.
Money InvoiceFormController::total() const { return std::max(subtotal() - discount_, Money()); }

// Starts from the clamped total. Paying 120 on 100 shows a balance of 0, while request() still
// carries the 120.
Money InvoiceFormController::balance() const { return std::max(total() - amountPaid_, Money()); }

bool InvoiceFormController::hasFieldErrors() const {
    return lines_.firstLineWithFieldError() >= 0 || !discountError_.isEmpty() || !amountPaidError_.isEmpty();
}

sales::InvoiceRequest InvoiceFormController::request() const {
    sales::InvoiceRequest request;
    request.customerId = customerId();
    request.issueDate = issueDate_.date();
    request.dueDate = dueDate_.date();
    request.paymentMethod = paymentMethod_;
    request.discount = discount_;
    request.amountPaid = amountPaid_;
    request.lines = lines_.invoiceLines();
    return request;
}

QCoro::Task<sales::SavedInvoice> InvoiceFormController::save() {
    if (hasFieldErrors()) throw Exception(salesFormFieldsRefusal());
    // The form is copied before the first suspension, so edits made while the save runs do not
    // reach this invoice.
    sales::InvoiceRequest wanted = request();
    wanted.now = container_.read(clockProvider).now();
    sales::InvoiceService service(container_);
    QPointer<InvoiceFormController> self(this);
    // The references point into this coroutine's frame, which lives until the save ends. The
    // request is moved out, so this may run only once.
    auto start = [&service, &wanted] { return service.save(std::move(wanted)); };
    std::function<void(bool)> flag = [this](bool saving) { setSaving(saving); };
    const sales::SavedInvoice saved = co_await whileSaving<sales::SavedInvoice>(this, std::move(flag), start);
    if (self) emit invoiceSaved(saved);
    co_return saved;
}

void InvoiceFormController::setSaving(bool saving) {
    if (saving_ == saving) return;
    saving_ = saving;
    emit savingChanged(saving);
}

}  // namespace vx
