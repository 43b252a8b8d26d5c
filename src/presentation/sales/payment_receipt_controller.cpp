/*
 * Keeps the state of a payment receipt form and turns it into a saved receipt. load() reads the
 * business name and the customers, then for a form opened with an invoice follows with
 * loadInvoices() and selectInvoice(). The setters here write to the draft and the fields beside it
 * and emit changed(), on which a view redraws itself. The reads and save() hold a QPointer to the
 * controller across their waits and touch no member once it is gone. save() works on a copy of the
 * draft and reports success through saved().
 */
#include "presentation/sales/payment_receipt_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/formatters.h"
#include "core/utils/number_parsers.h"
#include "data/local/app_database.h"
#include "services/sales/amount_in_words.h"
#include "services/kit/customer_service.h"
#include "services/sales/receipt_service.h"

#include <QPointer>

#include <utility>

namespace vx {

PaymentReceiptController::PaymentReceiptController(ProviderContainer& container, std::optional<QString> invoiceId,
                                                   QObject* parent)
    : QObject(parent), container_(container), openedWith_(std::move(invoiceId)) {
    // The local day is taken, since a clock in UTC can already or still be on another date around
    // midnight.
    draft_.receiptDate = container_.read(clockProvider).now().toLocalTime().date();
}

QCoro::Task<void> PaymentReceiptController::load() {
    QPointer<PaymentReceiptController> self(this);
    // The id is copied into the coroutine's own frame, so it can be used after the waits below
    // without reaching through the controller.
    const std::optional<QString> invoiceId = openedWith_;
    co_await loadBusinessName();
    if (!self) co_return;
    co_await loadCustomers();
    if (!self) co_return;
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (invoiceId && session) {
        const std::optional<db::Invoice> invoice =
            co_await sales::loadInvoiceOfBusiness(container_.read(db::dbProvider), session->businessId, *invoiceId);
        if (!self) co_return;
        const db::Customer* customer = nullptr;
        // The customer is looked up among the rows loadCustomers() has just stored, so that read
        // must come first. An invoice without a customer, or with one not listed, leaves the form
        // as a blank one.
        if (invoice && invoice->customerId) {
            for (const db::Customer& c : customers_)
                if (c.id == *invoice->customerId) customer = &c;
        }
        if (customer) {
            draft_.payType = sales::PayType::Invoice;
            draft_.customerId = customer->id;
            draft_.customerName = customer->name;
            const QString customerId = customer->id;
            co_await loadInvoices(customerId);
            if (!self) co_return;
            // This must follow loadInvoices(), which resets the choice. An invoice that is not
            // among the unpaid ones matches nothing here, and the form keeps just the customer.
            for (const db::Invoice& listed : invoices_)
                if (listed.id == *invoiceId) {
                    selectInvoice(listed.id);
                    break;
                }
        }
    }
    ready_ = true;
    emit changed();
}

// Without a session the list stays as it was. The rows land in a local first, because the
// controller may be destroyed during the read.
QCoro::Task<void> PaymentReceiptController::loadCustomers() {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) co_return;
    QPointer<PaymentReceiptController> self(this);
    std::vector<db::Customer> rows = co_await loadCustomersByName(container_.read(db::dbProvider), session->businessId);
    if (!self) co_return;
    customers_ = std::move(rows);
    emit changed();
}

QCoro::Task<void> PaymentReceiptController::loadBusinessName() {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) co_return;
    QPointer<PaymentReceiptController> self(this);
    QString name = co_await sales::loadReceiptBusinessName(container_.read(db::dbProvider), *session);
    if (!self) co_return;
    businessName_ = std::move(name);
    emit changed();
}

QCoro::Task<void> PaymentReceiptController::loadInvoices(QString customerId) {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) co_return;
    QPointer<PaymentReceiptController> self(this);
    // Each call takes a new number, and a result is stored only while its number is still the
    // latest. If customer A starts run 1 and customer B run 2, A's late answer finds 1 != 2 and is
    // dropped, leaving the loading flag to run 2.
    const int run = ++invoiceRun_;
    invoicesLoading_ = true;
    emit changed();
    sales::UnpaidInvoices loaded =
        co_await sales::loadUnpaidInvoices(container_.read(db::dbProvider), session->businessId, customerId);
    // Only the customer chosen last is shown.
    if (!self || run != invoiceRun_) co_return;
    invoicesLoading_ = false;
    invoices_ = std::move(loaded.invoices);
    totals_ = std::move(loaded.totals);
    paidByInvoice_ = std::move(loaded.paid);
    // The earlier choice belonged to the replaced list, so the invoice, what remained of it and
    // the amount go back to nothing together.
    draft_.invoiceId.reset();
    remaining_ = Money();
    partial_ = false;
    fillAmount(Money());
    emit changed();
}

// Sets the draft's amount and the text shown for it as a pair, and drops the message of a text
// refused earlier, which no longer applies.
void PaymentReceiptController::fillAmount(Money amount) {
    draft_.amount = amount;
    amountText_ = amount.toText();
    amountError_.clear();
}

QString PaymentReceiptController::headerName() const {
    if (!businessName_.isEmpty()) return businessName_;
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    return session ? session->name : QString();
}

QString PaymentReceiptController::email() const {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    return session ? session->email : QString();
}

bool PaymentReceiptController::signedIn() const { return container_.read(sessionProvider).value().has_value(); }

kit::MoneyFigure PaymentReceiptController::paidFor(const db::Invoice& invoice) const {
    // An invoice with no entry in the hash gets a default figure.
    return paidByInvoice_.value(invoice.id, kit::MoneyFigure());
}

// A total of 1000 with 400 paid leaves 600; with 1200 paid the difference is -200 and 0 is
// returned. The range is tested before amount() is dereferenced, because a figure beyond range has
// no amount to read.
kit::MoneyFigure PaymentReceiptController::remainingFor(const db::Invoice& invoice) const {
    const kit::MoneyFigure total = totals_.of(invoice);
    if (!total.inRange()) return total;
    const kit::MoneyFigure left = total - paidFor(invoice);
    if (!left.inRange() || left.amount()->isNegative()) return Money();
    return left;
}

bool PaymentReceiptController::amountEditable() const {
    return draft_.payType == sales::PayType::General || partial_;
}

bool PaymentReceiptController::bankNameShown() const {
    return draft_.paymentMethod == QLatin1String("Bank") || draft_.paymentMethod == QLatin1String("Cheque");
}

QString PaymentReceiptController::amountInWords() const {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    return sales::amountInWords(draft_.amount, session ? session->currency : QStringLiteral("UGX"));
}

QString PaymentReceiptController::money(Money amount) const { return Fmt::of(container_).money(amount); }

QCoro::Task<void> PaymentReceiptController::setPayType(sales::PayType type) {
    draft_.payType = type;
    if (type == sales::PayType::General) {
        // Only the choice of invoice goes; the customer, the loaded list and the amount stay, and
        // amountEditable() now lets the amount be typed.
        draft_.invoiceId.reset();
        emit changed();
        co_return;
    }
    // Announced before the read, so that a view can switch to the invoice form while the list is
    // still loading.
    emit changed();
    if (draft_.customerId) {
        const QString customerId = *draft_.customerId;
        co_await loadInvoices(customerId);
    }
}

QCoro::Task<void> PaymentReceiptController::chooseCustomer(const QString& id) {
    draft_.customerId = id;
    // The name is cleared first, so an id that is not listed cannot keep the previous customer's
    // name.
    draft_.customerName.clear();
    for (const db::Customer& c : customers_)
        if (c.id == id) draft_.customerName = c.name;
    emit changed();
    if (draft_.payType == sales::PayType::Invoice) {
        const QString customerId = id;
        co_await loadInvoices(customerId);
    }
}

// An id that is not in the loaded list changes nothing and emits nothing. A found one starts as a
// full payment of what remains.
void PaymentReceiptController::selectInvoice(const QString& id) {
    for (const db::Invoice& invoice : invoices_) {
        if (invoice.id != id) continue;
        draft_.invoiceId = id;
        remaining_ = remainingFor(invoice);
        partial_ = false;
        // A total beyond range fills nothing: the amount is typed.
        fillAmount(remaining_.amount().value_or(Money()));
        emit changed();
        return;
    }
}

void PaymentReceiptController::setPartial(bool partial) {
    partial_ = partial;
    // Going back to full payment overwrites a typed amount with the remainder. Going to partial
    // keeps the filled amount as the starting point for typing.
    if (!partial) fillAmount(remaining_.amount().value_or(Money()));
    emit changed();
}

void PaymentReceiptController::setAmountText(const QString& text) {
    // The text is kept even when it is refused, so a view that compares it with its field finds
    // them equal and leaves the typing alone.
    amountText_ = text;
    const FieldReading<Money> typed = readAmountField(text, AmountRules{.required = true, .allowZero = false});
    if (typed) {
        draft_.amount = *typed.value;
        amountError_.clear();
    } else {
        amountError_ = typed.message;
    }
    emit changed();
}

void PaymentReceiptController::setPaymentMethod(const QString& method) {
    draft_.paymentMethod = method;
    emit changed();
}

void PaymentReceiptController::setReceiptDate(QDate date) {
    if (!date.isValid()) return;
    draft_.receiptDate = date;
    emit changed();
}

std::optional<QString> PaymentReceiptController::refusal() const {
    // A refused text leaves the draft's amount untouched: with 500 filled in and "abc" typed, the
    // draft still carries 500. Checking the draft alone would miss that, so amountError_ is
    // weighed in below.
    std::optional<QString> refused = sales::receiptRefusal(draft_);
    if (amountError_.isEmpty()) return refused;
    // The customer and the invoice come first; a refused amount text before
    // the amount it left in place.
    if (!draft_.customerId || draft_.customerId->isEmpty()) return refused;
    if (draft_.payType == sales::PayType::Invoice && (!draft_.invoiceId || draft_.invoiceId->isEmpty()))
        return refused;
    return amountError_;
}

QCoro::Task<bool> PaymentReceiptController::save() {
    if (saving_) co_return false;
    if (const std::optional<QString> refused = refusal()) throw Exception(*refused);
    QPointer<PaymentReceiptController> self(this);
    // What the form shows is copied before the wait, so edits made while the save runs reach
    // neither the stored receipt nor the printed one.
    ShownReceipt shown{.draft = draft_,
                       .businessName = headerName(),
                       .userName = {},
                       .email = email(),
                       .invoiceNumber = {},
                       .amountInWords = amountInWords()};
    if (const std::optional<AppSession> session = container_.read(sessionProvider).value())
        shown.userName = session->name;
    if (draft_.invoiceId) {
        for (const db::Invoice& invoice : invoices_)
            if (invoice.id == *draft_.invoiceId) shown.invoiceNumber = invoice.invoiceNumber;
    }
    saving_ = true;
    emit changed();
    sales::ReceiptService service(container_);
    sales::SavedReceipt receipt;
    try {
        const QDateTime now = container_.read(clockProvider).now();
        receipt = co_await service.save(shown.draft, now);
    } catch (...) {
        // The flag is reset before the failure is passed on; left set, it would make later calls
        // return false at the top.
        if (self) {
            saving_ = false;
            emit changed();
        }
        throw;
    }
    // The receipt is stored even though the controller is gone, so the result is true, but saved()
    // is not emitted.
    if (!self) co_return true;
    saving_ = false;
    emit changed();
    emit saved(receipt, shown);
    co_return true;
}

}  // namespace vx
