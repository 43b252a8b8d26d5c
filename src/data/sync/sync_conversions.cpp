/*
 * Each reader turns the value under one key of a server row into a local value in two steps. First
 * given() folds an absent key, a null and a row that is no object into nullptr, for which the
 * reader has its own result. Then the JSON kind decides: numbers convert directly with range
 * checks, while texts go through parseWholeNumber, parseDecimalNumber or parseIsoDateTime, which
 * report failure instead of guessing. The reader turns such a failure into its fallback, but a
 * time or an amount out of range throws. No call depends on an earlier one.
 */
#include "data/sync/sync_conversions.h"

#include "core/utils/exceptions.h"
#include "data/local/sql_value.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace vx {

using json = nlohmann::ordered_json;

namespace {

// The furthest instants, in milliseconds either side of the epoch, that a
// downloaded time may name.
constexpr qint64 kMaxEpochMilliseconds = 8'640'000'000'000'000;

// The value under the key, or nullptr when it is missing (absent or null).
const json* given(const json& row, const char* key) {
    // A row that is not an object reads as one without keys. The pointer returned below leads into
    // the row itself, so it must not outlive the row.
    if (!row.is_object()) return nullptr;
    const auto it = row.find(key);
    if (it == row.end() || it->is_null()) return nullptr;
    return &*it;
}

// Takes ASCII digits only, as digitValue works by code unit; QChar::isDigit would also let through
// the digits of other scripts.
bool isDigitIn(QChar c, int base) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return true;
    if (base == 16) return (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    return false;
}

// Needs a character that isDigitIn accepted: whatever is neither 0-9 nor a-f is worked out as if
// it were A-F.
int digitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return u - u'A' + 10;
}

[[noreturn]] void throwTimeOutOfRange(const json& value) {
    throw Exception(QStringLiteral("Time out of range: %1 milliseconds since 1970 (the limit is %2 either way)")
                        .arg(jsonValueText(value))
                        .arg(kMaxEpochMilliseconds));
}

// A JSON number as the time it names; throws when it is out of range.
QDateTime timeOfNumber(const json& v) {
    qint64 ms = 0;
    if (v.is_number_unsigned()) {
        const auto u = v.get<quint64>();
        // Compared while still unsigned, since a value from 2^63 up would turn negative in the
        // cast and could pass for an early time.
        if (u > quint64(kMaxEpochMilliseconds)) throwTimeOutOfRange(v);
        ms = qint64(u);
    } else if (v.is_number_integer()) {
        ms = v.get<qint64>();
        if (ms > kMaxEpochMilliseconds || ms < -kMaxEpochMilliseconds) throwTimeOutOfRange(v);
    } else {
        const double d = std::trunc(v.get<double>());
        // Written as a negated "within", so that a NaN, which fails every comparison, throws too.
        // The check must come before the cast, which is undefined for a double beyond qint64. The
        // limit lies below 2^53, so a double holds it exactly.
        if (!(std::fabs(d) <= double(kMaxEpochMilliseconds))) throwTimeOutOfRange(v);
        ms = qint64(d);
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The time a value names, or none (invalid) when it names none.
QDateTime givenTimeOf(const json& v) {
    // A flag, an array or an object matches neither test and gives the invalid time, the same
    // answer as an unreadable text.
    if (v.is_number()) return timeOfNumber(v);
    if (v.is_string()) return parseIsoDateTime(std::string_view(v.get_ref<const std::string&>()));
    return {};
}

}  // namespace

// --- Single values ---------------------------------------------------------------

QString jsonValueText(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return {};
    case json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string&>());
    case json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case json::value_t::number_float:
        return db::realText(value.get<double>());
    default:
        return QString::fromStdString(value.dump());
    }
}

std::optional<qint64> parseWholeNumber(const QString& text) {
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    // The prefix is looked for after the sign, so "-0x10" reads as -16. The test needs a character
    // after the 0, which leaves a lone "0" to the decimal digits.
    if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Nothing is left after the sign or the prefix in "", "-" and "0x", and none of them names a
    // number.
    if (i >= s.size()) return std::nullopt;
    // Accumulated as a magnitude, so that the most negative number reads too.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (; i < s.size(); ++i) {
        if (!isDigitIn(s[i], base)) return std::nullopt;
        const quint64 digit = quint64(digitValue(s[i]));
        // Tests before multiplying, so the magnitude never wraps. For a positive number whose
        // first 18 digits are 922337203685477580, a last digit 7 gives a quotient of
        // 922337203685477580 and passes; an 8 gives 922337203685477579 and is refused. With a
        // minus the limit is one higher, and the 8 passes.
        if (magnitude > (limit - digit) / quint64(base)) return std::nullopt;
        magnitude = magnitude * quint64(base) + digit;
    }
    // The magnitude 2^63 has no positive qint64 to negate, so the lowest number is returned by
    // name.
    if (negative) return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
}

std::optional<double> parseDecimalNumber(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    const QString s = text.trimmed();
    if (!pattern.match(s).hasMatch()) return std::nullopt;
    bool ok = false;
    const double d = s.toDouble(&ok);
    // A text can fit the pattern and still be too large for a double, such as "1e999"; it counts
    // as unreadable, not as infinity.
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

namespace {

// These two overloads let parseIso read UTF-16 text and UTF-8 bytes with the same code. The
// unsigned cast keeps bytes from 0x80 up positive, so they match no ASCII character.
int unit(QChar c) { return c.unicode(); }
int unit(char c) { return static_cast<unsigned char>(c); }

// Reads "yyyy-MM-dd", then optionally "T" or a blank and "HH:mm", optional
// ":ss", an optional fraction after "." or ",", and an optional zone ("Z",
// "+03", "+0300", "+03:00"), which may follow a blank. Written out by hand:
// a download reads one or two of these per row.
template <class Text>
QDateTime parseIso(const Text& s) {
    const qsizetype n = qsizetype(s.size());
    // The one reading position, which the helpers below move. take() moves it only on a match, but
    // number() may stop halfway through its digits, so a failed number() must end the parse.
    qsizetype i = 0;
    auto digit = [&](qsizetype at) { return at < n && unit(s[at]) >= '0' && unit(s[at]) <= '9'; };
    auto number = [&](qsizetype count, int& out) {
        out = 0;
        for (qsizetype k = 0; k < count; ++k) {
            if (!digit(i)) return false;
            out = out * 10 + (unit(s[i]) - '0');
            ++i;
        }
        return true;
    };
    auto take = [&](char c) {
        if (i < n && unit(s[i]) == c) {
            ++i;
            return true;
        }
        return false;
    };

    int year = 0, month = 0, day = 0;
    if (!number(4, year) || !take('-') || !number(2, month) || !take('-') || !number(2, day)) return {};
    const QDate date(year, month, day);
    // Refuses days that the calendar lacks, such as 2024-02-30, which the digit counts alone let
    // through.
    if (!date.isValid()) return {};
    if (i == n) return QDateTime(date, QTime(0, 0), Qt::LocalTime);

    if (!take('T') && !take(' ')) return {};
    int hour = 0, minute = 0, second = 0, ms = 0;
    if (!number(2, hour) || !take(':') || !number(2, minute)) return {};
    if (take(':')) {
        if (!number(2, second)) return {};
        if (take('.') || take(',')) {
            if (!digit(i)) return {};
            int kept = 0;
            // Digits after the third are read but dropped, not rounded: ".1239" gives 123
            // milliseconds. The loop after it fills up short fractions, so ".5" gives 500 and not
            // 5.
            for (; digit(i); ++i) {
                if (kept < 3) {
                    ms = ms * 10 + (unit(s[i]) - '0');
                    ++kept;
                }
            }
            for (; kept < 3; ++kept) ms *= 10;
        }
    }
    const QTime time(hour, minute, second, ms);
    if (!time.isValid()) return {};
    if (i == n) return QDateTime(date, time, Qt::LocalTime);

    // The blank may only introduce a zone: a text that ends with it finds none below and is
    // refused.
    take(' ');
    if (take('Z') || take('z')) return i == n ? QDateTime(date, time, Qt::UTC) : QDateTime();
    int sign = 0;
    if (take('+')) sign = 1;
    else if (take('-')) sign = -1;
    else return {};
    int hours = 0, minutes = 0;
    if (!number(2, hours)) return {};
    // The minutes may be left out only when the text ends after the hours; "+03:" has a colon
    // without minutes and fails.
    if (i < n) {
        take(':');
        if (!number(2, minutes) || i != n) return {};
    }
    if (minutes > 59) return {};
    // The offset says how far the local clock is ahead of UTC, so it is taken off: 10:30+03:00
    // becomes 10:30 less 10800 seconds, 07:30 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-sign * (hours * 3600 + minutes * 60));
}

}  // namespace

QDateTime parseIsoDateTime(const QString& text) { return parseIso(QStringView(text)); }

QDateTime parseIsoDateTime(std::string_view text) { return parseIso(text); }

// --- Values of a row -----------------------------------------------------------

QString asText(const json& row, const char* key) {
    const json* v = given(row, key);
    return v ? jsonValueText(*v) : QString();
}

QString asTextOr(const json& row, const char* key, const QString& fallback) {
    const json* v = given(row, key);
    return v ? jsonValueText(*v) : fallback;
}

std::optional<QString> asOptionalText(const json& row, const char* key) {
    const json* v = given(row, key);
    if (!v) return std::nullopt;
    QString text = jsonValueText(*v);
    if (text.isEmpty()) return std::nullopt;
    return text;
}

double asNumber(const json& row, const char* key) {
    const json* v = given(row, key);
    if (!v) return 0.0;
    if (v->is_number()) return v->get<double>();
    if (v->is_string()) return parseDecimalNumber(QString::fromStdString(v->get<std::string>())).value_or(0.0);
    return 0.0;
}

namespace {

// The amount a text names that parseDecimalNumber read as `number`: by its own
// digits when Money can read them (no exponent, at most four decimals), so
// that no digit goes through a double; otherwise the number's amount.
Money moneyOfText(const QString& text, double number) {
    QStringView s = QStringView(text).trimmed();
    if (s.startsWith(u'+')) s = s.mid(1);
    const qsizetype point = s.indexOf(u'.');
    const qsizetype decimals = point < 0 ? 0 : s.size() - point - 1;
    const bool exponent = s.contains(u'e') || s.contains(u'E');
    // "12.5" goes by its digits; "12." (no decimals), "1.23456" (five) and "1e3" go through the
    // double.
    if (!exponent && (point < 0 || (decimals >= 1 && decimals <= 4))) return Money::fromText(s);
    return Money::fromReal(number);
}

}  // namespace

Money asMoney(const json& row, const char* key) {
    const json* v = given(row, key);
    if (!v) return Money();
    try {
        if (v->is_number()) return Money::fromJson(*v);
        if (v->is_string()) {
            const QString text = QString::fromStdString(v->get_ref<const std::string&>());
            // Parsed first only to learn whether the text is a number at all; moneyOfText then
            // chooses between the digits and this double.
            const std::optional<double> number = parseDecimalNumber(text);
            return number ? moneyOfText(text, *number) : Money();
        }
    } catch (const MoneyError&) {
        // Thrown anew because the error caught here comes from a conversion that was given the
        // value without its key.
        throw MoneyError(QStringLiteral("Amount out of range in \"%1\": %2")
                             .arg(QString::fromUtf8(key), jsonValueText(*v)));
    }
    return Money();
}

qint64 asInteger(const json& row, const char* key) {
    const json* v = given(row, key);
    if (!v) return 0;
    if (v->is_number_unsigned()) {
        const auto u = v->get<quint64>();
        // Held at the largest qint64, since a plain cast would turn 18446744073709551615 into -1.
        return u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    if (v->is_number_integer()) return v->get<qint64>();
    if (v->is_number_float()) {
        // Cut towards zero; beyond the range of a whole number, the nearest end of it.
        const double d = std::trunc(v->get<double>());
        // The constant is 2^63, one more than the largest qint64, so ">=" is needed: casting 2^63
        // itself would be undefined.
        if (d >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
        if (d <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    if (v->is_string()) return parseWholeNumber(QString::fromStdString(v->get<std::string>())).value_or(0);
    return 0;
}

std::optional<qint64> asOptionalInteger(const json& row, const char* key) {
    // Missing has to be settled here, because asInteger answers 0 for it and that cannot be told
    // from a real 0.
    if (!given(row, key)) return std::nullopt;
    return asInteger(row, key);
}

qint64 asQuantity(const json& row, const char* key) {
    const json* v = given(row, key);
    if (!v) return 1;
    // Every JSON number counts as given, so 0.4 is cut to 0 and does not become 1.
    if (v->is_number()) return asInteger(row, key);
    // Parses the text itself instead of calling asInteger, whose 0 would not tell "0" from "abc".
    if (v->is_string()) return parseWholeNumber(QString::fromStdString(v->get<std::string>())).value_or(1);
    return 1;
}

bool asFlag(const json& row, const char* key, bool def) {
    const json* v = given(row, key);
    if (!v) return def;
    if (v->is_boolean()) return v->get<bool>();
    // Must stand before the general number test, which decimals pass too: there 0.5 would be cut
    // to 0 and read as false.
    if (v->is_number_float()) return v->get<double>() != 0.0;
    if (v->is_number()) return v->get<qint64>() != 0;  // unsigned ones are never 0 as signed either
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        // Any other text is false even when def is true, "TRUE" and " 1" included.
        return s == "true" || s == "1" || s == "yes";
    }
    return def;
}

QDateTime asTime(const json& row, const char* key, const QDateTime& now) {
    const json* v = given(row, key);
    if (v) {
        QDateTime t = givenTimeOf(*v);
        // An unreadable value falls through to the same answer as a missing one.
        if (t.isValid()) return t;
    }
    return now;
}

std::optional<QDateTime> asOptionalTime(const json& row, const char* key, const QDateTime& now) {
    if (!given(row, key)) return std::nullopt;
    return asTime(row, key, now);
}

std::optional<QDateTime> asGivenTime(const json& row, const char* key) {
    const json* v = given(row, key);
    if (!v) return std::nullopt;
    QDateTime t = givenTimeOf(*v);
    // Unlike asTime, an unreadable value ends as none here, so the caller can tell that no time
    // was named.
    if (!t.isValid()) return std::nullopt;
    return t;
}

}  // namespace vx
