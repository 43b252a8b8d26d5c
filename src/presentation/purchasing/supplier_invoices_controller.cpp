/*
 * Keeps the state for listing, viewing and editing supplier invoices, and passes reads and writes
 * to purchasing::SupplierInvoiceService. The list controller holds the invoices as read plus a
 * filtered selection, which the search and the totals work on. Payments and deletions run under a
 * busy flag, then read the list again. The editor keeps quantities and costs as text, parses them
 * on demand and builds one edit for the service after its checks. A controller can be destroyed
 * during a wait, so the list methods and the busy guard check a QPointer afterwards.
 */
#include "presentation/purchasing/supplier_invoices_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "presentation/kit/widgets/money_figures.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace vx {

namespace {

const QString kSupplierDateFormat = QStringLiteral("yyyy-MM-dd");

// Clears a controller's busy flag when the action ends, also by a failure.
template <class Controller>
class BusyFlagGuard {
public:
    // Listeners connected directly see the flag already set, before the guarded action starts. The
    // member pointer lets one class serve both busy_ and saving_.
    BusyFlagGuard(Controller* controller, bool Controller::*flag) : controller_(controller), flag_(flag) {
        controller_->*flag_ = true;
        emit controller_->changed();
    }
    ~BusyFlagGuard() {
        // The guard lives in the coroutine's frame and can outlive the controller, in which case
        // there is no flag left to clear.
        if (!controller_) return;
        controller_.data()->*flag_ = false;
        emit controller_->changed();
    }
    // A copy would clear the flag when it went out of scope, while the action was still running.
    BusyFlagGuard(const BusyFlagGuard&) = delete;
    BusyFlagGuard& operator=(const BusyFlagGuard&) = delete;

private:
    QPointer<Controller> controller_;
    bool Controller::*flag_;
};

}  // namespace

// --- The list --------------------------------------------------------------------

SupplierInvoicesController::SupplierInvoicesController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {}

SupplierInvoicesController::~SupplierInvoicesController() = default;

void SupplierInvoicesController::setSearchText(const QString& text) {
    if (text == search_) return;
    search_ = text;
    filter();
    emit changed();
}

// Adds up the filtered invoices only, so the total follows the search.
kit::MoneyFigure SupplierInvoicesController::shownTotal() const {
    kit::MoneyFigure sum;
    for (const db::SupplierInvoice& invoice : shown_) sum += invoice.totalAmount;
    return sum;
}

// True if the sum or any single shown invoice's remaining amount is out of range. Each invoice is
// tested as well because the sum covers total amounts, not remaining ones.
bool SupplierInvoicesController::anyFigureBeyondRange() const {
    return !shownTotal().inRange() || std::any_of(shown_.begin(), shown_.end(), [](const db::SupplierInvoice& invoice) {
               return !remainingOf(invoice).inRange();
           });
}

QString SupplierInvoicesController::supplierTextOf(const db::SupplierInvoice& invoice) const {
    const auto it = list_.supplierNames.constFind(invoice.supplierId);
    return it == list_.supplierNames.constEnd() ? QStringLiteral("-") : *it;
}

bool SupplierInvoicesController::canDelete() const {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    return session && session->isAdmin();
}

// Drops the fraction instead of rounding: 1500.99 gives "1,500" and -0.50 gives "0". The fixed
// English locale keeps the grouping the same whatever the system's language.
QString SupplierInvoicesController::wholeNumber(Money amount) {
    const qint64 whole = amount.units() / Money::kUnitsPerWhole;  // truncated toward zero
    return QLocale(QLocale::English).toString(whole);
}

QString SupplierInvoicesController::wholeNumber(const kit::MoneyFigure& amount) {
    return figureText(amount, [](Money value) { return wholeNumber(value); });
}

// An empty search matches everything. Number and supplier name are compared without regard to
// case; a supplier missing from the names is not found by the "-" shown in its place.
bool SupplierInvoicesController::matches(const db::SupplierInvoice& invoice, const QString& supplierName,
                                         bool supplierKnown, const QString& search) {
    if (search.isEmpty()) return true;
    if (invoice.invoiceNumber.contains(search, Qt::CaseInsensitive)) return true;
    if (supplierKnown && supplierName.contains(search, Qt::CaseInsensitive)) return true;
    // The total as a floating-point text: 1500 reads "1500.0", 12.5 "12.5".
    QString plain = invoice.totalAmount.toText();
    // With the suffix added, searching "0.0" finds a total of 1500, while "1,500" does not, as the
    // text has no grouping.
    if (!plain.contains(QLatin1Char('.'))) plain += QStringLiteral(".0");
    return plain.contains(search);
}

// Rebuilds shown_ from list_ in the same order. It must run after each change of list_ or search_,
// and it leaves emitting changed() to the caller.
void SupplierInvoicesController::filter() {
    shown_.clear();
    for (const db::SupplierInvoice& invoice : list_.invoices) {
        const auto it = list_.supplierNames.constFind(invoice.supplierId);
        const bool known = it != list_.supplierNames.constEnd();
        if (matches(invoice, known ? *it : QString(), known, search_)) shown_.push_back(invoice);
    }
}

QCoro::Task<void> SupplierInvoicesController::load() {
    QPointer<SupplierInvoicesController> self(this);
    purchasing::SupplierInvoiceService service(container_);
    std::optional<purchasing::SupplierInvoiceList> read;
    QString failure;
    // The message is made inside the handler, while the exception is still current, and is stored
    // only once the controller is known to be alive.
    try {
        read = co_await service.list();
    } catch (const std::exception&) {
        failure = userMessageOf(std::current_exception());
    }
    if (!self) co_return;
    loading_ = false;
    if (read) {
        list_ = std::move(*read);
        error_.clear();
    } else {
        // The previous list_ stays in place, so a failed reload keeps the earlier invoices beside
        // the error.
        error_ = failure;
    }
    filter();
    emit changed();
}

FieldReading<Money> SupplierInvoicesController::readPayment(const QString& text) {
    return readAmountField(text, AmountRules{.allowZero = false});
}

// Returns false without calling the service when another action is running or the amount is not
// above zero. A failure thrown by the service reaches the caller, and the list is then not read
// again.
QCoro::Task<bool> SupplierInvoicesController::pay(QString invoiceId, Money amount) {
    if (busy_) co_return false;
    if (amount.isNegative() || amount.isZero()) co_return false;
    QPointer<SupplierInvoicesController> self(this);
    const QDateTime now = container_.read(clockProvider).now();
    purchasing::SupplierInvoiceService service(container_);
    bool paid = false;
    {
        BusyFlagGuard<SupplierInvoicesController> busy(this, &SupplierInvoicesController::busy_);
        paid = co_await service.pay(invoiceId, amount, now);
    }
    if (self && paid) co_await self->load();
    co_return paid;
}

QCoro::Task<void> SupplierInvoicesController::deleteInvoice(QString invoiceId) {
    if (busy_) co_return;
    QPointer<SupplierInvoicesController> self(this);
    const QDateTime now = container_.read(clockProvider).now();
    purchasing::SupplierInvoiceService service(container_);
    {
        BusyFlagGuard<SupplierInvoicesController> busy(this, &SupplierInvoicesController::busy_);
        co_await service.deleteInvoice(invoiceId, now);
    }
    // Reached only if the deletion did not throw; the controller may have gone during the wait.
    if (self) co_await self->load();
}

// --- One invoice -----------------------------------------------------------------

SupplierInvoiceViewController::SupplierInvoiceViewController(ProviderContainer& container, QString invoiceId,
                                                             QObject* parent)
    : QObject(parent), container_(container), invoiceId_(std::move(invoiceId)) {}

SupplierInvoiceViewController::~SupplierInvoiceViewController() = default;

QString SupplierInvoiceViewController::supplierText() const {
    const auto& d = detail();
    return d && d->supplier ? d->supplier->name : QStringLiteral("-");
}

QString SupplierInvoiceViewController::heading() const {
    const auto& d = detail();
    if (!d || d->businessName.isEmpty()) return tr("Supplier Invoice");
    return d->businessName;
}

// Zero before the invoice is loaded, and never negative: a total of 100 with 120 paid gives 0, not
// -20.
Money SupplierInvoiceViewController::remaining() const {
    const auto& d = detail();
    if (!d) return {};
    const Money left = d->invoice.totalAmount - d->invoice.paidAmount;
    return left.isNegative() ? Money() : left;
}

QCoro::Task<void> SupplierInvoiceViewController::load() {
    // The service is a local of the coroutine, so it lasts until the wait on its task is over.
    purchasing::SupplierInvoiceService service(container_);
    if (co_await detail_.load(this, service.load(invoiceId_))) emit changed();
}

// --- The edit --------------------------------------------------------------------

FieldReading<qint64> SupplierInvoiceEditController::Item::quantity() const { return readQuantityField(quantityText); }

// Also checks the line's product, and reports an excessive one as an error of the cost. If the
// quantity cannot be read, the cost's own reading is returned and the product is not checked.
FieldReading<Money> SupplierInvoiceEditController::Item::unitCost() const {
    FieldReading<Money> cost = readAmountField(unitCostText);
    const FieldReading<qint64> count = quantity();
    if (!cost.ok() || !count.ok()) return cost;
    bool tooLarge = false;
    try {
        tooLarge = *cost.value * *count.value > kMaxEnteredAmount;
    } catch (const MoneyError&) {
        tooLarge = true;
    }
    if (tooLarge) return {std::nullopt, amountTooLargeMessage()};
    return cost;
}

std::optional<Money> SupplierInvoiceEditController::Item::total() const {
    const FieldReading<qint64> count = quantity();
    const FieldReading<Money> cost = unitCost();
    if (!count.ok() || !cost.ok()) return std::nullopt;
    // Multiplying again cannot overflow here, because unitCost() is only ok when this same product
    // passed its check.
    return *cost.value * *count.value;
}

SupplierInvoiceEditController::SupplierInvoiceEditController(ProviderContainer& container,
                                                             const purchasing::SupplierInvoiceDetail& detail,
                                                             QString supplierText, QObject* parent)
    : QObject(parent),
      supplierName(std::move(supplierText)),
      invoiceNumber(detail.invoice.invoiceNumber),
      container_(container),
      invoiceId_(detail.invoice.id),
      storedNumber_(detail.invoice.invoiceNumber) {
    invoiceDate_ = QDate::fromString(detail.invoice.invoiceDate, kSupplierDateFormat);
    // An unreadable stored date shows as today, but datePicked_ stays false, so save() does not
    // send that substitute.
    if (!invoiceDate_.isValid()) invoiceDate_ = container_.read(clockProvider).now().toLocalTime().date();
    for (const db::SupplierInvoiceItem& stored : detail.items) {
        Item item;
        item.itemId = stored.id;
        item.description = stored.description;
        item.quantityText = QString::number(stored.quantity);
        item.unitCostText = stored.unitCost.toText();
        if (stored.expiryDate) {
            const QDate expiry = QDate::fromString(*stored.expiryDate, kSupplierDateFormat);
            // An unreadable expiry date is left empty, and save() sends none unless the user picks
            // one.
            if (expiry.isValid()) item.expiryDate = expiry;
        }
        items_.push_back(std::move(item));
    }
}

SupplierInvoiceEditController::~SupplierInvoiceEditController() = default;

void SupplierInvoiceEditController::pickInvoiceDate(QDate date) {
    invoiceDate_ = date;
    // Marks the date as picked even if it equals the old one; save() sends the date only with this
    // mark.
    datePicked_ = true;
    emit changed();
}

void SupplierInvoiceEditController::pickExpiry(std::size_t item, QDate date) {
    // An index past the end is ignored and changed() is not emitted.
    if (item >= items_.size()) return;
    items_[item].expiryDate = date;
    items_[item].expiryPicked = true;
    emit changed();
}

// Empty as soon as one line cannot be read, or when the sum overflows although each line is within
// its limit. With no items the total is zero.
std::optional<Money> SupplierInvoiceEditController::total() const {
    Money sum;
    try {
        for (const Item& item : items_) {
            const std::optional<Money> line = item.total();
            if (!line) return std::nullopt;
            sum += *line;
        }
    } catch (const MoneyError&) {
        return std::nullopt;
    }
    return sum;
}

// save() depends on this check before it dereferences each item's quantity and unit cost.
bool SupplierInvoiceEditController::fieldsRead() const {
    for (const Item& item : items_) {
        if (!item.quantity().ok() || !item.unitCost().ok()) return false;
    }
    return true;
}

QString SupplierInvoiceEditController::refusedMessage() { return tr("Correct the marked quantities and prices"); }

// Text of spaces only counts as missing. The trimming is for this test alone; save() passes the
// texts on as typed.
bool SupplierInvoiceEditController::complete() const {
    if (supplierName.trimmed().isEmpty() || invoiceNumber.trimmed().isEmpty()) return false;
    for (const Item& item : items_) {
        if (item.description.trimmed().isEmpty()) return false;
    }
    return true;
}

QCoro::Task<void> SupplierInvoiceEditController::save() {
    if (saving_) co_return;
    // Missing texts are reported before unreadable numbers. Both checks throw before the guard
    // exists, so saving_ stays false and changed() is not emitted.
    if (!complete()) throw Exception(purchasing::SupplierInvoiceService::requiredMessage());
    if (!fieldsRead()) throw Exception(refusedMessage());
    // The values are taken once, before the first wait.
    purchasing::SupplierInvoiceEdit edit;
    edit.invoiceId = invoiceId_;
    edit.supplierName = supplierName;
    edit.invoiceNumber = invoiceNumber;
    if (datePicked_) edit.invoiceDate = invoiceDate_;
    for (const Item& item : items_) {
        purchasing::SupplierInvoiceItemEdit line;
        line.itemId = item.itemId;
        line.description = item.description;
        line.quantity = *item.quantity().value;
        line.unitCost = *item.unitCost().value;
        if (item.expiryPicked) line.expiryDate = item.expiryDate;
        edit.items.push_back(std::move(line));
    }
    edit.now = container_.read(clockProvider).now();
    purchasing::SupplierInvoiceService service(container_);
    // Lasts to the end of the coroutine, so saving_ is cleared on success and also when the
    // service throws, before the caller receives the exception.
    BusyFlagGuard<SupplierInvoiceEditController> busy(this, &SupplierInvoiceEditController::saving_);
    co_await service.edit(std::move(edit));
}

}  // namespace vx
