/*
 * Computes money figures in whole units and carries an overflow along as a missing amount instead
 * of throwing. Once an operand or a result lacks its amount, sums and differences built on it lack
 * theirs too. The SQL texts sum units exactly, and figureOfUnits() turns the value read back into
 * a figure.
 */
#include "services/kit/money_figure.h"

#include "data/local/sales_rules.h"

#include <ostream>

namespace vx::kit {

MoneyFigure MoneyFigure::product(Money amount, qint64 quantity) {
    qint64 units = 0;
    // The builtin returns true when the exact product does not fit 64 bits, so a wrapped value in
    // `units` is never used.
    if (__builtin_mul_overflow(amount.units(), quantity, &units)) return beyondRange();
    return Money::fromUnits(units);
}

MoneyFigure& MoneyFigure::operator+=(MoneyFigure other) {
    qint64 units = 0;
    // The two presence tests stand first: `||` stops there, so an empty amount is never read.
    if (!amount_ || !other.amount_ || __builtin_add_overflow(amount_->units(), other.amount_->units(), &units)) {
        amount_.reset();
    } else {
        amount_ = Money::fromUnits(units);
    }
    return *this;
}

MoneyFigure& MoneyFigure::operator-=(MoneyFigure other) {
    qint64 units = 0;
    if (!amount_ || !other.amount_ || __builtin_sub_overflow(amount_->units(), other.amount_->units(), &units)) {
        amount_.reset();
    } else {
        amount_ = Money::fromUnits(units);
    }
    return *this;
}

std::ostream& operator<<(std::ostream& out, const MoneyFigure& figure) {
    if (!figure.inRange()) return out << "beyond range";
    return out << *figure.amount();
}

QString beyondRangeText() { return QStringLiteral("\u2014"); }

QString figureText(const MoneyFigure& figure, const std::function<QString(Money)>& format) {
    // `format` is called only with a real amount, so it needs no case for a figure beyond range.
    return figure.inRange() ? format(*figure.amount()) : beyondRangeText();
}

QString figureMoney(const Fmt& fmt, const MoneyFigure& figure) {
    return figureText(figure, [&fmt](Money amount) { return fmt.money(amount); });
}

QString unitsSql(const QString& amountExpression) { return db::sales::unitsSql(amountExpression); }

QString exactSumSql(const QString& unitsExpression) { return QStringLiteral("exact_sum(%1)").arg(unitsExpression); }

QString amountSumSql(const QString& amountExpression) { return exactSumSql(unitsSql(amountExpression)); }

MoneyFigure figureOfUnits(const db::SqlValue& value) {
    if (db::isNull(value)) return Money();
    // Only an integer holds exact units. Any other type left after the NULL test, such as a REAL,
    // falls through to beyond range.
    if (const auto* units = std::get_if<qint64>(&value)) return Money::fromUnits(*units);
    return MoneyFigure::beyondRange();
}

}  // namespace vx::kit
