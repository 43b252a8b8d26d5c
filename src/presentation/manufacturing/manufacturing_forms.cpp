#include "presentation/manufacturing/manufacturing_forms.h"

#include <QCoreApplication>

namespace vx::mfg {

namespace {

struct FormsMfgText {
    Q_DECLARE_TR_FUNCTIONS(ManufacturingForms)
};

// A decimal quantity as the amount reader reads it, held to the stock
// ceiling; `otherwise` for a text that is no number (or 0 when refused).
FieldReading<Money> readDecimalQuantity(const QString& text, bool allowZero, const QString& otherwise) {
    const FieldReading<Money> read = readAmountField(text, AmountRules{.required = true, .allowZero = allowZero});
    if (read.ok()) {
        if (*read.value > Money::fromWhole(kMaxQuantity)) return {std::nullopt, quantityTooLargeMessage()};
        return read;
    }
    if (read.message == amountNegativeMessage()) return {std::nullopt, quantityNegativeMessage()};
    if (read.message == amountTooLargeMessage()) return {std::nullopt, quantityTooLargeMessage()};
    return {std::nullopt, otherwise};
}

}  // namespace

QString validNumberMessage() { return FormsMfgText::tr("Enter a valid number"); }

QString aboveZeroMessage() { return FormsMfgText::tr("Enter a number above zero"); }

FieldReading<Money> readNotNegative(const QString& text) {
    FieldReading<Money> read = readAmountField(text, AmountRules{.required = true, .allowZero = true});
    if (read.ok()) return read;
    // A negative or too large amount in the reader's own words.
    if (read.message == amountNegativeMessage() || read.message == amountTooLargeMessage()) return read;
    return {std::nullopt, validNumberMessage()};
}

FieldReading<Money> readQuantityNotNegative(const QString& text) {
    return readDecimalQuantity(text, true, validNumberMessage());
}

FieldReading<Money> readAboveZero(const QString& text) { return readDecimalQuantity(text, false, aboveZeroMessage()); }

FieldReading<qint64> readWholeQuantity(const QString& text) {
    FieldReading<qint64> read = readQuantityField(text, QuantityRules{.required = true, .minimum = 0});
    if (read.ok()) return read;
    // Negative or past the ceiling: the reader's own words say so.
    if (read.message == quantityTooLargeMessage() || read.message == quantityNegativeMessage()) return read;
    return {std::nullopt, validNumberMessage()};
}

}  // namespace vx::mfg
