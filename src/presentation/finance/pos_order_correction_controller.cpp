/*
 * Turns a stored sale into editable text fields and sends the corrected values back to the finance
 * service. load() fills the lines, discount and payment method, and save() refuses to run until it
 * has finished. Each setter keeps the text as typed beside the value parsed from it, and setters
 * that touch an amount recheck the discount before changed() is emitted. Subtotal and total are
 * computed on demand from the parsed values, so they hold no state of their own. Both coroutines
 * guard against the controller being destroyed while they wait.
 */
#include "presentation/finance/pos_order_correction_controller.h"

#include "core/platform/clock.h"
#include "core/utils/exceptions.h"
#include "core/utils/formatters.h"
#include "core/utils/number_parsers.h"
#include "presentation/finance/ledger_corrections_controller.h"
#include "services/finance/ledger_corrections.h"
#include "services/kit/payment_methods.h"

#include <QCoreApplication>
#include <QPointer>

namespace vx {

namespace {

struct PosFormText {
    Q_DECLARE_TR_FUNCTIONS(PosOrderCorrection)
};

// Zero is accepted because it is how an item is cancelled, while a blank text is refused.
constexpr QuantityRules kPosLineQuantity{.required = true, .minimum = 0, .maximum = kMaxQuantity};
constexpr AmountRules kPosLineAmount{.required = true, .allowZero = true, .allowNegative = false};

}  // namespace

// The tests ask whether a value is present, not whether it is zero: 3 at 1,500 gives 4,500, and a
// cancelled line gives a zero total rather than none.
std::optional<kit::MoneyFigure> PosOrderLineForm::total() const {
    if (!quantity || !unitPrice) return std::nullopt;
    return kit::MoneyFigure::product(*unitPrice, *quantity);
}

PosOrderCorrectionController::PosOrderCorrectionController(ProviderContainer& container, QString orderId,
                                                           QObject* parent)
    : QObject(parent),
      container_(container),
      orderId_(std::move(orderId)),
      currency_(Fmt::of(container).currency().code) {}

QCoro::Task<void> PosOrderCorrectionController::load() {
    // The controller may be destroyed during the wait, so after it only locals are used until this
    // pointer has been checked.
    const QPointer<PosOrderCorrectionController> self(this);
    finance::PosOrderCorrection correction(container_);
    std::optional<finance::PosOrderToCorrect> sale;
    std::exception_ptr failure;
    try {
        QCoro::Task<finance::PosOrderToCorrect> reading = correction.load(orderId_);
        sale = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    // Thrown outside the catch block and before the check of self, so the caller hears of a failed
    // read even when the controller is gone.
    if (failure) throw Exception(userMessageOf(failure));
    if (!self) co_return;

    order_ = std::move(sale->order);
    lines_.clear();
    for (db::OrderItem& item : sale->items) {
        PosOrderLineForm line;
        line.nameText = item.productName;
        line.quantityText = QString::number(item.quantity);
        line.priceText = item.unitPrice.toText();
        line.quantity = item.quantity;
        line.unitPrice = item.unitPrice;
        // Moved last, since the fields above are copied out of the item first.
        line.stored = std::move(item);
        lines_.push_back(std::move(line));
    }
    discountText_ = order_.discount.toText();
    // A sale stored without a payment method opens as cash.
    method_ = kit::paymentMethodForm(order_.paymentMethod.value_or(QLatin1String(kit::kCashMethod)));
    // Needs the lines and the discount text in place, because it compares the discount with their
    // subtotal.
    readDiscount();
    ready_ = true;
    emit changed();
}

QString PosOrderCorrectionController::title() const { return PosFormText::tr("Edit ") + order_.orderNumber; }

const QStringList& PosOrderCorrectionController::methods() const { return finance::correctionPaymentMethods(); }

int PosOrderCorrectionController::methodIndex() const { return static_cast<int>(methods().indexOf(method_)); }

std::optional<kit::MoneyFigure> PosOrderCorrectionController::subtotal() const {
    kit::MoneyFigure sum;
    for (const PosOrderLineForm& line : lines_) {
        const std::optional<kit::MoneyFigure> lineTotal = line.total();
        // One unreadable line voids the whole sum.
        if (!lineTotal) return std::nullopt;
        sum += *lineTotal;
    }
    return sum;
}

std::optional<kit::MoneyFigure> PosOrderCorrectionController::total() const {
    const std::optional<kit::MoneyFigure> sub = subtotal();
    if (!sub || !discount_ || !discountError_.isEmpty()) return std::nullopt;
    kit::MoneyFigure left = *sub - kit::MoneyFigure(*discount_);
    // The range is checked before amount() is dereferenced; a remainder below zero becomes an
    // empty figure.
    if (left.inRange() && left.amount()->isNegative()) return kit::MoneyFigure();
    return left;
}

QString PosOrderCorrectionController::money(const std::optional<kit::MoneyFigure>& figure) const {
    if (!figure) return kit::beyondRangeText();
    return kit::figureMoney(Fmt::of(container_), *figure);
}

// An index outside the lines is ignored without a signal. A name affects no amount, so the
// discount is not reread.
void PosOrderCorrectionController::setName(int line, const QString& text) {
    if (line < 0 || line >= static_cast<int>(lines_.size())) return;
    lines_[line].nameText = text;
    emit changed();
}

void PosOrderCorrectionController::setQuantityText(int line, const QString& text) {
    if (line < 0 || line >= static_cast<int>(lines_.size())) return;
    PosOrderLineForm& form = lines_[line];
    form.quantityText = text;
    const FieldReading<qint64> reading = readQuantityField(text, kPosLineQuantity);
    form.quantity = reading.value;
    form.quantityError = reading.message;
    // A new quantity moves the subtotal, which can make an unchanged discount too large or
    // acceptable again.
    readDiscount();
    emit changed();
}

void PosOrderCorrectionController::setPriceText(int line, const QString& text) {
    if (line < 0 || line >= static_cast<int>(lines_.size())) return;
    PosOrderLineForm& form = lines_[line];
    form.priceText = text;
    const FieldReading<Money> reading = readAmountField(text, kPosLineAmount);
    form.unitPrice = reading.value;
    form.priceError = reading.message;
    readDiscount();
    emit changed();
}

// Goes through the text setter so that the text, value, error and discount check stay in step.
void PosOrderCorrectionController::cancelItem(int line) { setQuantityText(line, QStringLiteral("0")); }

void PosOrderCorrectionController::setDiscountText(const QString& text) {
    discountText_ = text;
    readDiscount();
    emit changed();
}

void PosOrderCorrectionController::readDiscount() {
    // A blank discount is none.
    const FieldReading<Money> reading = readAmountField(discountText_, AmountRules{.required = false});
    discount_ = reading.value;
    discountError_ = reading.message;
    // With 2 at 1,500 a discount of 3,500 exceeds 3,000 and is refused; raising the quantity to 3
    // gives 4,500 and clears the message. The comparison is skipped while the subtotal is missing
    // or beyond range.
    const std::optional<kit::MoneyFigure> sub = subtotal();
    if (discount_ && sub && sub->inRange() && *discount_ > *sub->amount())
        discountError_ = finance::discountAboveSubtotal();
}

void PosOrderCorrectionController::chooseMethod(int index) {
    if (index < 0 || index >= methods().size()) return;
    method_ = methods().at(index);
    emit changed();
}

QCoro::Task<bool> PosOrderCorrectionController::save() {
    if (saving_ || !ready_) co_return false;
    // A quantity of 0 passes, so cancelled lines are sent to the service with the rest.
    for (const PosOrderLineForm& line : lines_)
        if (!line.quantity || !line.unitPrice) co_return false;
    if (!discount_ || !discountError_.isEmpty()) co_return false;

    finance::PosOrderChange change;
    change.discount = *discount_;
    change.paymentMethod = method_;
    for (const PosOrderLineForm& line : lines_)
        change.lines.push_back({line.stored.id, line.nameText, *line.quantity, *line.unitPrice});

    const QPointer<PosOrderCorrectionController> self(this);
    // Set before the wait, so a second save() started meanwhile returns false.
    saving_ = true;
    emit changed();
    const QDateTime now = container_.read(clockProvider).now();
    finance::PosOrderCorrection correction(container_);
    std::exception_ptr failure;
    try {
        QCoro::Task<finance::PosOrderCorrected> write = correction.correct(orderId_, std::move(change), now);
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
    // Comes after saving_ is reset, so the user can try again with the values still in the form.
    if (failure) throw Exception(correctionFailureText(failure));
    co_return true;
}

}  // namespace vx
