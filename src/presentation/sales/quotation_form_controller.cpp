/*
 * Holds what a quotation form has entered and turns it into a saved quotation. Edits of the dates,
 * customer and discount are reported through formChanged, while the lines live in their own
 * controller and supply the subtotal. A field marked as unreadable makes save refuse before the
 * service is called; otherwise save builds the request and stamps it with the clock's time. The
 * controller may be destroyed while a coroutine waits, so load and save check a QPointer
 * afterwards.
 */
#include "presentation/sales/quotation_form_controller.h"

#include "core/utils/exceptions.h"
#include "core/platform/clock.h"
#include "core/providers/session_provider.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace vx {

QuotationFormController::QuotationFormController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container), lines_(container, SalesLinePolicy::quotation()) {
    issueDate_ = now();
}

QDateTime QuotationFormController::now() const { return container_.read(clockProvider).now(); }

QCoro::Task<void> QuotationFormController::load() {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) co_return;
    QPointer<QuotationFormController> self(this);
    std::vector<db::Customer> rows = co_await SalesCustomerChoice::loadCustomers(container_, *session);
    if (!self) co_return;
    customer_.setCustomers(std::move(rows));
    emit customersChanged();
    // The products are read after customersChanged is out, so a failure here leaves the customers
    // already usable.
    co_await lines_.loadProducts();
}

void QuotationFormController::pickIssueDay(const QDate& day) {
    issueDate_ = QDateTime(day, QTime(0, 0));
    emit formChanged();
}

void QuotationFormController::pickValidUntilDay(const QDate& day) {
    validUntil_ = QDateTime(day, QTime(0, 0));
    emit formChanged();
}

QDate QuotationFormController::lastIssueDay() const { return salesFormLastIssueDay(now()); }

QDate QuotationFormController::firstValidDay() const { return now().date(); }

QDate QuotationFormController::lastValidDay() const { return salesFormLastIssueDay(now()); }

QDate QuotationFormController::initialValidDay() const {
    // Adds elapsed seconds, not calendar days: a clock at 1 March 10:00 gives 31 March.
    return validUntil_ ? validUntil_->date() : now().addSecs(kDefaultValiditySecs).date();
}

void QuotationFormController::setCustomerText(const QString& text) {
    if (customer_.typed(text)) emit formChanged();
}

void QuotationFormController::selectCustomer(int index) {
    customer_.select(index);
    emit formChanged();
}

void QuotationFormController::setDiscountText(const QString& text) {
    discountText_ = text;
    // The raw text is kept even when it is refused, so the field shows what was typed while
    // total() goes on using the last readable discount.
    readSalesFormAmount(text, discount_, discountError_);
    emit formChanged();
}

// A subtotal of 100 with a discount of 120 gives -20, shown as 0; request() still passes the full
// 120.
Money QuotationFormController::total() const { return std::max(subtotal() - discount_, Money()); }

bool QuotationFormController::hasFieldErrors() const {
    return lines_.firstLineWithFieldError() >= 0 || !discountError_.isEmpty();
}

sales::QuotationRequest QuotationFormController::request() const {
    sales::QuotationRequest request;
    request.customerId = customerId();
    request.issueDate = issueDate_.date();
    if (validUntil_) request.validUntil = validUntil_->date();
    request.discount = discount_;
    for (int i = 0; i < lines_.count(); ++i) {
        const SalesLine& line = lines_.line(i);
        request.lines.push_back({.productId = line.productId,
                                 .description = line.description,
                                 .quantity = line.quantity,
                                 .unitPrice = line.unitPrice});
    }
    return request;
}

QCoro::Task<sales::SavedQuotation> QuotationFormController::save() {
    if (hasFieldErrors()) throw Exception(salesFormFieldsRefusal());
    sales::QuotationRequest wanted = request();
    wanted.now = now();
    sales::QuotationService service(container_);
    QPointer<QuotationFormController> self(this);
    // Moves the request out, so it can run once; both captured locals live in the coroutine frame
    // until the save ends.
    auto start = [&service, &wanted] { return service.save(std::move(wanted)); };
    std::function<void(bool)> flag = [this](bool saving) { setSaving(saving); };
    const sales::SavedQuotation saved = co_await whileSaving<sales::SavedQuotation>(this, std::move(flag), start);
    // The caller gets the result even when the form is gone; the signal is what needs a living
    // controller.
    if (self) emit quotationSaved(saved);
    co_return saved;
}

void QuotationFormController::setSaving(bool saving) {
    if (saving_ == saving) return;
    saving_ = saving;
    emit savingChanged(saving);
}

}  // namespace vx
