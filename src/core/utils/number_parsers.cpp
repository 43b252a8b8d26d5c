#include "core/utils/number_parsers.h"

#include <QRegularExpression>

#include <cmath>

namespace vx {

namespace {

// A finite double as Money; none beyond the range of Money.
std::optional<Money> moneyOfFinite(double value) {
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
    kept.remove(other);
    bool ok = false;
    const double value = kept.toDouble(&ok);
    if (!ok) return Money();
    return moneyOfFinite(value).value_or(Money());
}

qint64 quantityValueOf(const QString& text) {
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
    if (!ok) return std::nullopt;
    return moneyOfFinite(value);
}

}  // namespace vx
