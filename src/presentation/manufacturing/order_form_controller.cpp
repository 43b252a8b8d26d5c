/*
 * Holds the choices behind the form for a new manufacturing, unbuild or scrap order and turns
 * them, with the typed texts, into a stored order. load() has to finish first, because the
 * proposed reference in initialTexts() and the lookups in chooseSourceOrder() and chooseLot() read
 * what it fetched. The choose methods keep product, source order and lot consistent with each
 * other. save() goes through orderOf(), which goes through check(), so an order with a message
 * against it is not created.
 */
#include "presentation/manufacturing/order_form_controller.h"

#include "core/platform/clock.h"
#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "presentation/manufacturing/manufacturing_forms.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>
#include <utility>

namespace vx {

namespace {

// Gives tr() to code that is not a QObject. The context name is part of the translation lookup, so
// changing it would lose the existing translations of these texts.
struct OrderFormText {
    Q_DECLARE_TR_FUNCTIONS(OrderDialog)
};

// A quantity or a duration typed: a finite number above zero, at most the
// stock ceiling; the field's message otherwise (a negative or too large
// number in the shared reader's words).
std::pair<std::optional<double>, QString> positiveNumberOf(const QString& text) {
    const FieldReading<Money> reading = mfg::readAboveZero(text);
    if (!reading) {
        // The reader's general above-zero message is swapped for the one of the orders service.
        // The match is made on the text itself, so both sides must come from
        // mfg::aboveZeroMessage().
        return {std::nullopt, reading.message == mfg::aboveZeroMessage()
                                  ? manufacturing::ManufacturingOrders::positiveNumberMessage()
                                  : reading.message};
    }
    return {reading.value->toReal(), QString()};
}

}  // namespace

OrderFormController::OrderFormController(ProviderContainer& container, QString operationType,
                                         std::vector<db::Product> finished)
    : container_(container), type_(std::move(operationType)), finished_(std::move(finished)) {
    // Preselects the first finished product; with an empty list the id stays empty. The member is
    // read here because the parameter has already been moved from.
    if (!finished_.empty()) productId_ = finished_.front().id;
}

QString OrderFormController::title() const {
    if (isUnbuild()) return OrderFormText::tr("New Unbuild Order");
    if (isScrap()) return OrderFormText::tr("Record Scrap");
    return OrderFormText::tr("New Manufacturing Order");
}

// Writes into a member after the await, so the controller must stay alive until the reading ends.
QCoro::Task<void> OrderFormController::load() {
    manufacturing::ManufacturingOrders orders(container_);
    QCoro::Task<manufacturing::OrderChoices> reading = orders.choices(type_);
    choices_ = co_await std::move(reading);
}

// An unbuild runs backwards, so its two locations are those of production reversed. The locations
// are translated, while "Manual" is a fixed word and stays the same in each language.
OrderFormTexts OrderFormController::initialTexts() const {
    OrderFormTexts t;
    t.reference = choices_.proposedReference;
    t.sourceLocation = isUnbuild() ? OrderFormText::tr("Production Output") : OrderFormText::tr("Raw Materials");
    t.destinationLocation = isUnbuild() ? OrderFormText::tr("Raw Materials") : OrderFormText::tr("Production");
    t.quantity = QStringLiteral("1");
    t.duration = QStringLiteral("1");
    t.source = QStringLiteral("Manual");
    return t;
}

// Ignored once an unbuild has its source order, since the product must remain the one that order
// made. Nothing reports the refusal; a caller sees it by reading productId() again.
void OrderFormController::chooseProduct(const QString& productId) {
    if (productFixed()) return;
    productId_ = productId;
}

// An id that is not among the loaded choices changes nothing. For an unbuild the lot and the
// quantity come from the source order too; for other types only the product follows, and the empty
// result tells the caller to leave the quantity text alone.
std::optional<QString> OrderFormController::chooseSourceOrder(const QString& orderId) {
    for (const manufacturing::SourceOrderChoice& s : choices_.sourceOrders) {
        if (s.id != orderId) continue;
        sourceOrderId_ = s.id;
        productId_ = s.productId;
        if (isUnbuild()) {
            lotRecordId_ = s.lotRecordId;
            return numberText(s.quantity);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Passing none clears the lot but keeps the product. The product follows the lot only for scrap
// aimed at a batch, and only when the record names a product.
void OrderFormController::chooseLot(const std::optional<QString>& recordId) {
    lotRecordId_ = recordId;
    if (!recordId || !isScrap() || scrapTarget_ != QLatin1String("batch")) return;
    for (const db::ManufacturingRecord& r : choices_.lots)
        if (r.id == *recordId && r.productId) productId_ = *r.productId;
}

// Drops both earlier picks, so that a source order chosen for one target cannot end up in an order
// for another. The product stays.
void OrderFormController::chooseScrapTarget(const QString& target) {
    scrapTarget_ = target;
    sourceOrderId_.reset();
    lotRecordId_.reset();
}

QString OrderFormController::sourceOrderLabel(const manufacturing::SourceOrderChoice& order) {
    return order.reference + QStringLiteral(" · ") + order.productName.value_or(OrderFormText::tr("Product"));
}

// Tests the fields independently, so several messages can show at once. Locations, next activity
// and notes have no rule here and may be empty. The map is sorted by the order of the Field
// values, which save() relies on.
std::map<OrderFormController::Field, QString> OrderFormController::check(const OrderFormTexts& texts) const {
    std::map<Field, QString> messages;
    if (texts.reference.trimmed().isEmpty())
        messages[Field::Reference] = manufacturing::ManufacturingOrders::requiredMessage();
    if (isUnbuild() && !sourceOrderId_)
        messages[Field::SourceOrder] = OrderFormText::tr("Select the manufacturing order to reverse");
    if (isScrap() && scrapTarget_ == QLatin1String("built_order") && !sourceOrderId_)
        messages[Field::SourceOrder] = OrderFormText::tr("Select a built order");
    if (isScrap() && scrapTarget_ == QLatin1String("batch") && !lotRecordId_)
        messages[Field::Batch] = OrderFormText::tr("Select a batch");
    if (const auto [value, message] = positiveNumberOf(texts.quantity); !value) messages[Field::Quantity] = message;
    if (const auto [value, message] = positiveNumberOf(texts.duration); !value) messages[Field::Duration] = message;
    if (texts.source.trimmed().isEmpty()) messages[Field::Source] = manufacturing::ManufacturingOrders::requiredMessage();
    return messages;
}

// Runs check() first, so both numbers are known to be readable when they are dereferenced below.
// Next activity and notes are kept exactly as typed, while the other texts are trimmed.
std::optional<manufacturing::NewOrder> OrderFormController::orderOf(const OrderFormTexts& texts) const {
    if (!check(texts).empty()) return std::nullopt;
    manufacturing::NewOrder o;
    o.operationType = type_;
    o.reference = texts.reference.trimmed();
    o.productId = productId_;
    o.sourceOrderId = sourceOrderId_;
    o.lotRecordId = lotRecordId_;
    o.scrapTargetType = scrapTarget_;
    o.sourceLocation = texts.sourceLocation.trimmed();
    o.destinationLocation = texts.destinationLocation.trimmed();
    o.quantity = *positiveNumberOf(texts.quantity).first;
    // A duration in whole units; one with a fraction (1.5) counts as none.
    const double duration = *positiveNumberOf(texts.duration).first;
    // Typed "2" equals its floor and gives 2; "1.5" has the floor 1 and gives 0. A typed zero was
    // refused earlier, so 0 here can only come from a fraction.
    o.durationValue = std::floor(duration) == duration ? qint64(duration) : 0;
    o.durationUnit = durationUnit;
    o.nextActivity = texts.nextActivity;
    o.source = texts.source.trimmed();
    o.componentStatus = componentStatus;
    o.status = status;
    o.assignedUserId = assignedUserId;
    o.notes = texts.notes;
    return o;
}

// Takes the texts by value, so they live in the coroutine across its awaits.
QCoro::Task<OrderFormSaved> OrderFormController::save(OrderFormTexts texts) {
    const std::optional<manufacturing::NewOrder> order = orderOf(texts);
    // Throws only the first message in Field order: with a blank reference and a quantity of 0,
    // the one about the reference.
    if (!order) throw Exception(check(texts).begin()->second);
    // One moment serves both the creation and the completion.
    const QDateTime now = container_.read(clockProvider).now();
    manufacturing::ManufacturingOrders orders(container_);
    QCoro::Task<manufacturing::CreatedOrder> creating = orders.create(*order, now);
    const manufacturing::CreatedOrder created = co_await std::move(creating);
    OrderFormSaved saved{created.id, std::nullopt};
    if (created.completeNow) {
        // The order is stored: a completion that cannot run leaves it in
        // progress with its completion offered, and says why.
        manufacturing::ManufacturingStock stock(container_);
        QCoro::Task<manufacturing::StockOutcome> completing = stock.complete(created.id, now);
        try {
            // An exception from the completion surfaces at this await, so it is caught here and
            // not passed on. Letting it out would make a stored order look like a failed save.
            saved.completion = co_await std::move(completing);
        } catch (const std::exception&) {
            saved.completion =
                manufacturing::StockOutcome{false, userMessageOf(std::current_exception()), manufacturing::Tone::Refusal};
        }
    }
    co_return saved;
}

// Writes the fewest digits that read back as the same double, so 0.1 becomes "0.1" and not a long
// tail of digits.
QString OrderFormController::numberText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

}  // namespace vx
