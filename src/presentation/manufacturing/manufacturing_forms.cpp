#include "presentation/manufacturing/manufacturing_forms.h"

#include <QCoreApplication>

namespace vx::mfg {

namespace {

QString formsMfgTr(const char* text) { return QCoreApplication::translate("ManufacturingForms", text); }

}  // namespace

QString validNumberMessage() { return formsMfgTr("Enter a valid number"); }

QString aboveZeroMessage() { return formsMfgTr("Enter a number above zero"); }

FieldReading<Money> readNotNegative(const QString& text) {
    FieldReading<Money> read = readAmountField(text, AmountRules{.required = true, .allowZero = true});
    if (!read.ok()) return {std::nullopt, validNumberMessage()};
    return read;
}

FieldReading<Money> readAboveZero(const QString& text) {
    FieldReading<Money> read = readAmountField(text, AmountRules{.required = true, .allowZero = false});
    if (!read.ok()) return {std::nullopt, aboveZeroMessage()};
    return read;
}

FieldReading<qint64> readWholeQuantity(const QString& text) {
    FieldReading<qint64> read = readQuantityField(text, QuantityRules{.required = true, .minimum = 0});
    if (read.ok()) return read;
    // Past the ceiling the reader's own words say what the limit is.
    if (read.message == quantityTooLargeMessage()) return read;
    return {std::nullopt, validNumberMessage()};
}

}  // namespace vx::mfg
