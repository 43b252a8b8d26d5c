/*
 * Turns values as SQLite holds them into program types and into text. Each read function picks its
 * conversion by the alternative the variant holds, and throws FormatError for NULL or for text it
 * cannot parse. Booleans and date-times go through readInteger and so take over its rules, while
 * isAmountBeyondRange starts from a failure of readMoney. No state is kept between calls.
 */
#include "data/local/sql_value.h"

#include "data/local/errors.h"

#include <charconv>
#include <cstdio>

namespace vx::db {

QString realText(double v) {
    // NaN and the infinities must leave before the ".0" step: to_chars writes "nan" and "inf",
    // which would end as "nan.0" and "inf.0".
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    QString s = QString::fromLatin1(buf, int(end - buf));
    // 5.0 arrives here as "5" and becomes "5.0", so it still reads as a real; "1e+20" stays as it
    // is.
    if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u'E')) s += QStringLiteral(".0");
    return s;
}

QString sqlValueText(const SqlValue& v) {
    return std::visit(
        [](const auto& x) -> QString {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>) return QStringLiteral("null");
            else if constexpr (std::is_same_v<X, qint64>) return QString::number(x);
            else if constexpr (std::is_same_v<X, double>) return realText(x);
            else return x;
        },
        v);
}

QString readText(const SqlValue& v) {
    if (auto s = std::get_if<QString>(&v)) return *s;
    if (auto i = std::get_if<qint64>(&v)) return QString::number(*i);
    if (auto d = std::get_if<double>(&v)) return realText(*d);
    throw FormatError(QStringLiteral("Unexpected null value"));
}

qint64 readInteger(const SqlValue& v) {
    if (auto i = std::get_if<qint64>(&v)) return *i;
    // The fraction is dropped toward zero, 2.9 giving 2 and -2.9 giving -2, whereas the text "2.9"
    // fails below.
    if (auto d = std::get_if<double>(&v)) return qint64(*d);
    if (auto s = std::get_if<QString>(&v)) {
        bool ok = false;
        qint64 n = s->trimmed().toLongLong(&ok, 10);
        if (!ok) throw FormatError(QStringLiteral("Invalid radix-10 number: ") + *s);
        return n;
    }
    throw FormatError(QStringLiteral("Unexpected null value"));
}

double readReal(const SqlValue& v) {
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto i = std::get_if<qint64>(&v)) return double(*i);
    if (auto s = std::get_if<QString>(&v)) {
        bool ok = false;
        double d = s->trimmed().toDouble(&ok);
        if (!ok) throw FormatError(QStringLiteral("Invalid double: ") + *s);
        return d;
    }
    throw FormatError(QStringLiteral("Unexpected null value"));
}

// A real such as 0.5 is cut to 0 first and reads as false; the text "true" throws.
bool readBoolean(const SqlValue& v) { return readInteger(v) != 0; }

Money readMoney(const SqlValue& v) {
    try {
        if (auto d = std::get_if<double>(&v)) return Money::fromReal(*d);
        if (auto i = std::get_if<qint64>(&v)) return Money::fromWhole(*i);
        if (auto s = std::get_if<QString>(&v)) return Money::fromText(*s);
    } catch (const MoneyError& e) {
        // Rethrown as FormatError because isAmountBeyondRange catches that type alone.
        throw FormatError(QStringLiteral("Invalid amount: ") + e.message());
    }
    throw FormatError(QStringLiteral("Unexpected null value"));
}

bool isAmountBeyondRange(const SqlValue& v) {
    // NULL leaves first, as readMoney would throw on it and the std::get of a text at the end
    // would too.
    if (isNull(v)) return false;
    try {
        readMoney(v);
        return false;
    } catch (const FormatError&) {
    }
    // Only the range fails a whole number; a real also when it is no number.
    if (std::holds_alternative<qint64>(v)) return true;
    if (auto d = std::get_if<double>(&v)) return !std::isnan(*d);
    // A text: of the typed form, or a number written by a program ("1e20").
    bool ok = false;
    const double d = std::get<QString>(v).trimmed().toDouble(&ok);
    // "1e20" passes and "abc" does not parse; a small number that failed only for its form stays
    // under the bound.
    return ok && std::fabs(d) >= 9e14;
}

QDateTime readDateTime(const SqlValue& v) {
    return QDateTime::fromSecsSinceEpoch(readInteger(v), Qt::LocalTime);
}

QString textOf(const QString& v) { return v; }
QString textOf(qint64 v) { return QString::number(v); }
QString textOf(double v) { return realText(v); }
QString textOf(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString textOf(const QDateTime& v) { return v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }
QString textOf(const Money& v) { return v.toText(); }

}  // namespace vx::db
