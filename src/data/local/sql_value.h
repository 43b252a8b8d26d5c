#pragma once

#include "core/utils/money.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cmath>
#include <optional>
#include <variant>

namespace vx::db {

// One value as SQLite stores it: NULL, an integer, a real or a text.
using SqlValue = std::variant<std::monostate, qint64, double, QString>;

inline bool isNull(const SqlValue& v) { return std::holds_alternative<std::monostate>(v); }

// The text of a value for messages and debugging.
QString sqlValueText(const SqlValue& v);

// --- Conversions between program values and stored values -----------------
// Booleans are stored as 1 or 0, date-times as whole seconds since the epoch
// (the fraction dropped toward zero), and read back as local date-times.
// Amounts of Money are stored as REAL (Money::toReal) and read back through
// Money::fromReal; these are the only places where an amount and a stored
// double meet.

inline SqlValue toSql(const QString& v) { return v; }
inline SqlValue toSql(const char* v) { return QString::fromUtf8(v); }
inline SqlValue toSql(qint64 v) { return v; }
inline SqlValue toSql(int v) { return qint64(v); }
inline SqlValue toSql(double v) { return v; }
inline SqlValue toSql(bool v) { return qint64(v ? 1 : 0); }
inline SqlValue toSql(const QDateTime& v) { return qint64(v.toMSecsSinceEpoch() / 1000); }
inline SqlValue toSql(const Money& v) { return v.toReal(); }
inline SqlValue toSql(std::nullopt_t) { return SqlValue{}; }
template <class T>
SqlValue toSql(const std::optional<T>& v) {
    return v ? toSql(*v) : SqlValue{};
}

// Thrown when a stored value cannot be read as the column's kind.
class FormatError;

QString readText(const SqlValue& v);
qint64 readInteger(const SqlValue& v);
double readReal(const SqlValue& v);
bool readBoolean(const SqlValue& v);
QDateTime readDateTime(const SqlValue& v);
// A REAL as Money::fromReal reads it, an INTEGER as that many whole units, a
// text as Money::fromText reads it; what is no amount fails with FormatError.
Money readMoney(const SqlValue& v);
// Whether the value is a number that Money cannot hold: a REAL, an INTEGER
// or a text of digits past its range (about 922 trillion either way), or an
// infinite REAL, as another writer (the server) may store. readMoney() fails
// on it as on any other value that is no amount; a list may tell it apart, to
// show that one amount beyond range instead of failing.
bool isAmountBeyondRange(const SqlValue& v);

template <class T>
T readValue(const SqlValue& v);
template <> inline QString readValue<QString>(const SqlValue& v) { return readText(v); }
template <> inline qint64 readValue<qint64>(const SqlValue& v) { return readInteger(v); }
template <> inline double readValue<double>(const SqlValue& v) { return readReal(v); }
template <> inline bool readValue<bool>(const SqlValue& v) { return readBoolean(v); }
template <> inline QDateTime readValue<QDateTime>(const SqlValue& v) { return readDateTime(v); }
template <> inline Money readValue<Money>(const SqlValue& v) { return readMoney(v); }

// --- Text forms used by the row and companion classes ----------------------

QString textOf(const QString& v);
QString textOf(qint64 v);
QString textOf(double v);
QString textOf(bool v);
QString textOf(const QDateTime& v);
QString textOf(const Money& v);
template <class T>
QString textOf(const std::optional<T>& v) {
    return v ? textOf(*v) : QStringLiteral("null");
}

// The shortest decimal form of a real that reads back to the same number,
// always with a decimal point or exponent ("0.0", "1.5", "1e+100").
QString realText(double v);

}  // namespace vx::db
