/*
 * Turns typed text into numbers, leniently or strictly. The lenient functions fall back to 0 or 1
 * when the text cannot be read, while strictAmountOf and the two field readers refuse it, the
 * readers with a message. moneyValueOf and strictAmountOf go through a double and then
 * moneyOfFinite; the readers use Money::fromText instead. What fromText refuses is examined again
 * by isBeyondMoneysRange, so that a number that is too large gets a different message from text
 * that is no number.
 */
#include "core/utils/number_parsers.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace vx {

namespace {

// A finite double as Money; none beyond the range of Money.
std::optional<Money> moneyOfFinite(double value) {
    // NaN and infinity are stopped before the conversion; a MoneyError also becomes an empty
    // result, so each caller picks its own fallback.
    if (!std::isfinite(value)) return std::nullopt;
    try {
        return Money::fromReal(value);
    } catch (const MoneyError&) {
        return std::nullopt;
    }
}

}  // namespace

double plainNumberOf(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

Money moneyValueOf(const QString& text) {
    static const QRegularExpression other(QStringLiteral("[^0-9.\\-]"));
    QString kept = text;
    // Only the listed characters survive, wherever they stand: "1e3" loses its "e" and reads as
    // 13, while "5-3" stays as it is, does not parse and gives 0.
    kept.remove(other);
    bool ok = false;
    const double value = kept.toDouble(&ok);
    if (!ok) return Money();
    return moneyOfFinite(value).value_or(Money());
}

qint64 quantityValueOf(const QString& text) {
    // Rounding comes first, so the integer division has nothing left to drop; dividing 2.5
    // directly would give 2 instead of 3.
    const qint64 whole = moneyValueOf(text).roundedToWhole().units() / Money::kUnitsPerWhole;
    return whole < 1 ? 1 : whole;
}

std::optional<Money> strictAmountOf(const QString& text) {
    static const QRegularExpression strict(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString t = text.trimmed();
    if (!strict.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    // A well-formed number can still overflow a double: "1e400" passes the pattern and is refused
    // here.
    if (!ok) return std::nullopt;
    return moneyOfFinite(value);
}

}  // namespace vx

namespace vx {

namespace {

// Gives the free functions below a tr() whose translations are looked up under the context
// "NumberFields".
struct ParserText {
    Q_DECLARE_TR_FUNCTIONS(NumberFields)
};

QString groupedWhole(qint64 whole) { return QLocale(QLocale::English).toString(whole); }

// Whether a text that Money::fromText refused is an amount in form, only
// one beyond what Money holds: digits, grouped or not, with any decimals,
// whose value cut to four decimals Money still cannot hold. From
// 922,337,203,685,478 up, fifteen digits among them.
bool isBeyondMoneysRange(const QString& trimmed) {
    static const QRegularExpression amount(
        QStringLiteral("^(-?)([0-9]+|[0-9]{1,3}(?:,[0-9]{3})+)(?:\\.([0-9]+))?$"));
    const QRegularExpressionMatch m = amount.match(trimmed);
    if (!m.hasMatch()) return false;
    QString cut = m.captured(1) + m.captured(2);
    // Cutting the decimals keeps their number from causing the refusal: "1.23456" is retried as
    // "1.2345", which fits, so the answer is false and the caller reports a malformed number
    // instead of a large one.
    if (m.hasCaptured(3)) cut += QLatin1Char('.') + m.captured(3).left(4);
    try {
        Money::fromText(cut);
    } catch (const MoneyError&) {
        return true;
    }
    return false;
}

}  // namespace

QString amountNotANumberMessage() { return ParserText::tr("Enter an amount in digits, such as 1500 or 1,500.50"); }

QString amountTooLargeMessage() {
    return ParserText::tr("The amount cannot be more than %1")
        .arg(groupedWhole(kMaxEnteredAmount.units() / Money::kUnitsPerWhole));
}

QString quantityTooLargeMessage() {
    return ParserText::tr("The quantity cannot be more than %1").arg(groupedWhole(kMaxQuantity));
}

QString amountNegativeMessage() { return ParserText::tr("The amount cannot be negative"); }

QString quantityNegativeMessage() { return ParserText::tr("The quantity cannot be negative"); }

FieldReading<Money> readAmountField(const QString& text, AmountRules rules) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        if (!rules.required) return {Money(), {}};
        return {std::nullopt, ParserText::tr("Enter an amount")};
    }
    Money value;
    try {
        value = Money::fromText(t);
    } catch (const MoneyError&) {
        if (isBeyondMoneysRange(t)) return {std::nullopt, amountTooLargeMessage()};
        return {std::nullopt, amountNotANumberMessage()};
    }
    // The sign is tested before the size, so where negatives are refused, -2,000,000,000,000 is
    // reported as negative and not as too large.
    if (value.isNegative() && !rules.allowNegative) return {std::nullopt, amountNegativeMessage()};
    if (value > kMaxEnteredAmount || value < -kMaxEnteredAmount) return {std::nullopt, amountTooLargeMessage()};
    if (value.isZero() && !rules.allowZero) return {std::nullopt, ParserText::tr("Enter an amount above 0")};
    return {value, {}};
}

FieldReading<qint64> readQuantityField(const QString& text, QuantityRules rules) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        // A blank optional field gives the minimum, which is 1 unless the rules set another, and
        // not 0.
        if (!rules.required) return {rules.minimum, {}};
        return {std::nullopt, ParserText::tr("Enter a quantity")};
    }
    Money value;
    try {
        value = Money::fromText(t);
    } catch (const MoneyError&) {
        if (isBeyondMoneysRange(t)) return {std::nullopt, quantityTooLargeMessage()};
        return {std::nullopt, ParserText::tr("Enter a whole number, such as 12")};
    }
    // Units carry the decimals, so 2.5 leaves a remainder and is refused, while 2.00 leaves none
    // and reads as 2.
    if (value.units() % Money::kUnitsPerWhole != 0)
        return {std::nullopt, ParserText::tr("Enter a whole number, such as 12")};
    const qint64 whole = value.units() / Money::kUnitsPerWhole;
    if (whole > rules.maximum) {
        return {std::nullopt,
                rules.maximum == kMaxQuantity
                    ? quantityTooLargeMessage()
                    : ParserText::tr("The quantity cannot be more than %1").arg(groupedWhole(rules.maximum))};
    }
    if (whole < rules.minimum) {
        // With a minimum of 0 or less, anything under it is negative and can be called so. With a
        // minimum of 1, both 0 and -3 are told "at least 1".
        if (rules.minimum <= 0) return {std::nullopt, quantityNegativeMessage()};
        return {std::nullopt, ParserText::tr("The quantity must be at least %1").arg(groupedWhole(rules.minimum))};
    }
    return {whole, {}};
}

}  // namespace vx
