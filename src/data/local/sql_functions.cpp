#include "data/local/sql_functions.h"

#include "core/utils/search_folding.h"

#include <QString>

#ifdef VX_SQLITE_LOADABLE_EXTENSION
// Built into the loadable extension as well (tools/sql_extension): there
// SQLite's routines are those of the program that loads it.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#include <string>
#include <string_view>

namespace vx::db {

namespace {

std::string_view sqlArgumentText(sqlite3_value* value) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return bytes ? std::string_view(bytes, std::size_t(sqlite3_value_bytes(value))) : std::string_view();
}

bool isAsciiText(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The blanks QString::trimmed() removes that ASCII holds.
bool isAsciiBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

QString qtText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The text folded as a search compares it (searchFolded), as UTF-8.
std::string searchFoldedText(std::string_view text) {
    if (isAsciiText(text)) {
        std::string folded(text);
        for (char& c : folded) c = asciiLower(c);
        return folded;
    }
    return searchFolded(qtText(text)).toStdString();
}

// The needle folded, made once for a statement's needle (a bound value or a
// literal), kept with it by SQLite.
const std::string& foldedNeedle(sqlite3_context* context, sqlite3_value* value) {
    if (auto* kept = static_cast<const std::string*>(sqlite3_get_auxdata(context, 1))) return *kept;
    std::string folded = searchFoldedText(sqlArgumentText(value));
    sqlite3_set_auxdata(context, 1, new std::string(folded), [](void* p) { delete static_cast<std::string*>(p); });
    if (auto* kept = static_cast<const std::string*>(sqlite3_get_auxdata(context, 1))) return *kept;
    // Not kept (a needle that changes from row to row): this row's alone.
    static thread_local std::string unkept;
    unkept = std::move(folded);
    return unkept;
}

// Most names are ASCII: those are lowered byte by byte into a buffer on the
// stack (the same as searchFolded for them) and searched as UTF-8 bytes,
// which match where the characters match.
void foldedContains(sqlite3_context* context, int, sqlite3_value** args) {
    const std::string_view needle = foldedNeedle(context, args[1]);
    if (needle.empty()) {
        sqlite3_result_int(context, 1);
        return;
    }
    const std::string_view text = sqlArgumentText(args[0]);
    if (text.size() < needle.size() && isAsciiText(text)) {
        sqlite3_result_int(context, 0);
        return;
    }
    constexpr std::size_t kOnStack = 256;
    if (text.size() <= kOnStack && isAsciiText(text)) {
        char lowered[kOnStack];
        for (std::size_t i = 0; i < text.size(); ++i) lowered[i] = asciiLower(text[i]);
        sqlite3_result_int(context, std::string_view(lowered, text.size()).find(needle) != std::string_view::npos);
        return;
    }
    sqlite3_result_int(context, searchFoldedContains(qtText(text), qtText(needle)));
}

void foldedText(sqlite3_context* context, int, sqlite3_value** args) {
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const std::string folded = searchFoldedText(sqlArgumentText(args[0]));
    sqlite3_result_text(context, folded.data(), int(folded.size()), SQLITE_TRANSIENT);
}

void foldedOrder(sqlite3_context* context, int, sqlite3_value** args) {
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const std::string_view text = sqlArgumentText(args[0]);
    std::string units;
    if (isAsciiText(text)) {
        units.resize(text.size() * 2);
        for (std::size_t i = 0; i < text.size(); ++i) {
            units[2 * i] = '\0';
            units[2 * i + 1] = asciiLower(text[i]);
        }
    } else {
        const QString folded = qtText(text).toLower();
        units.resize(std::size_t(folded.size()) * 2);
        for (qsizetype i = 0; i < folded.size(); ++i) {
            const char16_t unit = folded.at(i).unicode();
            units[std::size_t(2 * i)] = char(unit >> 8);
            units[std::size_t(2 * i + 1)] = char(unit & 0xff);
        }
    }
    sqlite3_result_blob(context, units.data(), int(units.size()), SQLITE_TRANSIENT);
}

// The lower-cased, trimmed text after its kind's letter; empty when the text
// is blank.
std::string foldedKeyText(std::string_view text) {
    if (isAsciiText(text)) {
        std::size_t first = 0;
        std::size_t end = text.size();
        while (first < end && isAsciiBlank(text[first])) ++first;
        while (end > first && isAsciiBlank(text[end - 1])) --end;
        std::string key(text.substr(first, end - first));
        for (char& c : key) c = asciiLower(c);
        return key;
    }
    return qtText(text).toLower().trimmed().toStdString();
}

void productFoldKey(sqlite3_context* context, int, sqlite3_value** args) {
    std::string key;
    if (sqlite3_value_type(args[0]) != SQLITE_NULL) key = foldedKeyText(sqlArgumentText(args[0]));
    char kind = 's';
    if (key.empty()) {
        kind = 'n';
        key = foldedKeyText(sqlArgumentText(args[1]));
    }
    key.insert(key.begin(), kind);
    sqlite3_result_text(context, key.data(), int(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

void addSqlFunctions(sqlite3* handle) {
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(handle, "folded_contains", 2, flags, nullptr, &foldedContains, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(handle, "folded_text", 1, flags, nullptr, &foldedText, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "folded_order", 1, flags, nullptr, &foldedOrder, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "product_fold_key", 2, flags, nullptr, &productFoldKey, nullptr, nullptr,
                               nullptr);
}

}  // namespace vx::db
