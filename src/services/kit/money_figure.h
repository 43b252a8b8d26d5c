#pragma once

// Money figures computed over stored rows: a stock value, a ledger's revenue,
// the total of a list. Downloaded rows may carry any amount Money holds, so a
// sum over many of them can pass Money's range. Such a figure is not a
// failure of the page that shows it: the figure alone is "beyond range" and
// the page shows every other figure. Sums are exact, in Money's units, never
// in floating point.
//
// In SQL an amount column becomes its units with unitsSql(), and the units
// are summed with exactSumSql(), whose value figureOfUnits() reads. In C++,
// a MoneyFigure adds Money values without throwing. A figure beyond range is
// written "—" where its amount would be (on screen, in exports and prints).

#include "core/utils/formatters.h"
#include "core/utils/money.h"
#include "data/local/sql_value.h"

#include <QString>

#include <functional>
#include <iosfwd>
#include <optional>

namespace vx::kit {

// An exact amount, or none when the figure lies beyond Money's range.
// Arithmetic on figures never throws: a result beyond the range, or any
// operand beyond it, is beyond range.
class MoneyFigure {
public:
    // The figure 0.
    constexpr MoneyFigure() = default;
    // The figure of an amount.
    constexpr MoneyFigure(Money amount) : amount_(amount) {}  // NOLINT: an amount is a figure
    static constexpr MoneyFigure beyondRange() {
        MoneyFigure figure;
        figure.amount_.reset();
        return figure;
    }
    // The figure of amount x quantity.
    static MoneyFigure product(Money amount, qint64 quantity);

    bool inRange() const { return amount_.has_value(); }
    // The amount; none when beyond range.
    const std::optional<Money>& amount() const { return amount_; }

    MoneyFigure& operator+=(MoneyFigure other);
    MoneyFigure& operator-=(MoneyFigure other);
    friend MoneyFigure operator+(MoneyFigure a, MoneyFigure b) { return a += b; }
    friend MoneyFigure operator-(MoneyFigure a, MoneyFigure b) { return a -= b; }

    bool operator==(const MoneyFigure&) const = default;

private:
    std::optional<Money> amount_ = Money();
};

// Whether any of the figures is beyond range.
template <class... Figures>
bool anyBeyondRange(const Figures&... figures) {
    return (!figures.inRange() || ...);
}

// For test output: the amount's plain form, or "beyond range".
std::ostream& operator<<(std::ostream& out, const MoneyFigure& figure);

// "—", what a figure beyond range shows.
QString beyondRangeText();
// The figure as `format` writes its amount, or "—" beyond range.
QString figureText(const MoneyFigure& figure, const std::function<QString(Money)>& format);
// The figure as fmt.money() writes it, or "—" beyond range.
QString figureMoney(const Fmt& fmt, const MoneyFigure& figure);

// The SQL of a stored amount's units (ten-thousandths) as an exact integer:
// ROUND((<amount>) * 10000) as an INTEGER, the amount rounded as Money reads
// it back; an amount whose units lie past 64 bits (1e15 and more) stays a
// REAL, never cut to the largest integer. Multiplied by an INTEGER column it
// stays exact, or becomes a REAL beyond 64 bits (SQLite's own check of an
// integer product), which exactSumSql() and figureOfUnits() report as beyond
// range. The expression is written twice: give a column or a small expression.
QString unitsSql(const QString& amountExpression);

// The SQL of the exact sum of units: "exact_sum(<units>)", the aggregate of
// the query layer that never fails a statement (data/local/executor.h). Its
// value is read by figureOfUnits().
QString exactSumSql(const QString& unitsExpression);

// exactSumSql(unitsSql(column)): the exact sum of a stored amount column.
QString amountSumSql(const QString& amountExpression);

// A value of units as a figure: an INTEGER is that many units; NULL (no rows
// to sum) is 0; a REAL (a sum or a product beyond 64 bits, or an amount that
// was no integer of units) is beyond range.
MoneyFigure figureOfUnits(const db::SqlValue& value);

}  // namespace vx::kit
