#pragma once

// The conversions of downloaded server values into local column values. The
// download's writers, generated from the table declarations (each column names
// its conversion there), and its hand-written hooks read a server row only
// through these, so that one server value always becomes the same local value
// whatever the table.
//
// A value is missing when the row has no such key or holds null there; both
// give the same result. A JSON number written without fraction and exponent
// is a whole number, any other a decimal number (the parser keeps 5.0 apart
// from 5). Apart from the times and the amounts beyond range, none of them
// fails: a value of an unexpected kind falls back as described.

#include "core/utils/money.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace vx {

// The text form of one JSON value: a text unchanged; a whole number its
// decimal digits; a decimal number with at least one digit after the point
// ("5.0", "2.75"; very large or small ones with an exponent); a flag "true" or
// "false"; null the empty text; an array or an object its compact JSON text.
QString jsonValueText(const nlohmann::ordered_json& value);

// Missing: the empty text. Otherwise the value's text form; the empty text stays.
QString asText(const nlohmann::ordered_json& row, const char* key);

// As asText, except that a missing value gives the fallback (the empty text stays empty).
QString asTextOr(const nlohmann::ordered_json& row, const char* key, const QString& fallback);

// Missing or the empty text: none. Otherwise the text form (blanks stay blanks).
std::optional<QString> asOptionalText(const nlohmann::ordered_json& row, const char* key);

// A number its value; a text that reads as a decimal number (surrounding white
// space, a sign, a fraction and an exponent allowed) that number; anything
// else, missing included, 0.0.
double asNumber(const nlohmann::ordered_json& row, const char* key);

// An amount, read where the server's value meets the program: a whole number
// exactly; a decimal number as Money::fromReal reads it (0.30000000000000004
// is 0.3); a text that asNumber reads, by its own digits when it has at most
// four decimals and no exponent ("0.3", "-12.5"), otherwise through the number
// it reads as; anything else, missing included, 0. Throws MoneyError, naming
// the key and the value, for an amount beyond the range of Money (about ±922
// trillion).
Money asMoney(const nlohmann::ordered_json& row, const char* key);

// A whole number itself; a decimal number cut towards zero; a text that reads
// as a whole number (surrounding white space and a sign allowed; after "0x"
// hexadecimal digits) that number; anything else, "2.5" and missing included, 0.
qint64 asInteger(const nlohmann::ordered_json& row, const char* key);

// Missing: none. Otherwise as asInteger, so an unreadable text gives 0.
std::optional<qint64> asOptionalInteger(const nlohmann::ordered_json& row, const char* key);

// As asInteger where the value reads as a whole number (0 and a negative
// value included: a line corrected to none stays none); missing, or a value
// that asInteger would read as 0 for want of a number ("abc", "2.5", a flag),
// gives 1.
qint64 asQuantity(const nlohmann::ordered_json& row, const char* key);

// A flag itself; a number true unless 0; a text true only when exactly "true",
// "1" or "yes"; missing, an array or an object give `def`.
bool asFlag(const nlohmann::ordered_json& row, const char* key, bool def = false);

// A text that reads as an ISO-8601 date or date-time (below) that time; a
// number the instant that many milliseconds after the epoch (a decimal number
// cut towards zero first); anything else, missing and the empty text included,
// `now` (the download's current time, from the application's clock). Throws
// vx::Exception for a number beyond ±8,640,000,000,000,000 milliseconds.
//
// Accepted texts: "yyyy-MM-dd", optionally followed by "T" or a blank and
// "HH:mm", optional ":ss", an optional fraction after "." or ",", and an
// optional zone ("Z", "+03", "+0300", "+03:00"), which may follow a blank.
// With a zone the text names that instant; without one it is a local time.
QDateTime asTime(const nlohmann::ordered_json& row, const char* key, const QDateTime& now);

// Missing: none. Otherwise as asTime (an unreadable text gives `now`).
std::optional<QDateTime> asOptionalTime(const nlohmann::ordered_json& row, const char* key, const QDateTime& now);

// The time that the value names, or none when it names none: missing, a text
// that does not read as a date or date-time, or a value of another kind. A
// number beyond the range throws as in asTime. For columns that keep their
// local value rather than take the current time when the server sends none.
std::optional<QDateTime> asGivenTime(const nlohmann::ordered_json& row, const char* key);

// The parts of the conversions that take a single value rather than a row's key.
QDateTime parseIsoDateTime(const QString& text);  // invalid when the text is no date
QDateTime parseIsoDateTime(std::string_view text);
std::optional<qint64> parseWholeNumber(const QString& text);
std::optional<double> parseDecimalNumber(const QString& text);

}  // namespace vx
