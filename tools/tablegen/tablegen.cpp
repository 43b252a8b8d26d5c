// tablegen: turns the table declarations (*.table) into the table, row and
// companion classes of the local database.
//
// Usage: tablegen <output-dir> <schema.list> <download.list> <file.table>...
//
// For every table it writes <sql_name>_table.h and <sql_name>_table.cpp, and
// for the whole schema schema_tables.h and schema_tables.cpp (the accessors of
// every table and the list of tables in creation order) and sync_tables.h and
// sync_tables.cpp (the download's writer of every downloaded table, in the
// order of download.list, the tables whose rows belong to one business, and
// the tables whose rows follow their parent documents).
// A file is rewritten only when its text changes, so that the build recompiles
// only what changed. A bad declaration stops the build with "file:line: message".

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct DeclError : std::runtime_error {
    DeclError(const std::string& where, const std::string& what) : std::runtime_error(where + ": " + what) {}
};

// Money: an amount (prices, totals, discounts, balances, ledger sums), stored
// as REAL like Real but held as vx::Money in the program.
enum class Kind { Text, Integer, Real, Money, Boolean, DateTime };

// How the download turns a server value into a column's value; the names are
// those of the declarations.
enum class Conversion {
    Unstated,
    Text,            // text
    TextOr,          // text_or '<fallback>'
    OptionalText,    // optional_text
    OptionalTextOr,  // optional_text_or '<fallback>'
    Number,          // number
    Money,           // money
    Integer,         // integer
    OptionalInteger, // optional_integer
    Quantity,        // quantity
    Flag,            // flag, flag_or true|false
    AlwaysTrue,      // always_true
    Time,            // time
    OptionalTime,    // optional_time
    TimeIfGiven,     // time_if_given
    NotWritten,      // not_written
    Hook,            // hook
};

struct Download {
    Conversion conversion = Conversion::Unstated;
    std::string fallback;       // TextOr, OptionalTextOr: the text, quotes removed
    bool flagFallback = false;  // Flag
};

struct Column {
    std::string sqlName;
    std::string field;
    Kind kind = Kind::Text;
    bool nullable = false;
    bool hasDefault = false;
    std::string defaultSql;  // the SQL text of the default
    bool unique = false;
    bool autoIncrement = false;
    Download download;
    int line = 0;

    bool required() const { return !nullable && !hasDefault && !autoIncrement; }
};

struct Table {
    std::string sqlName;
    std::string rowClass;
    std::vector<Column> columns;
    std::string file;  // the file name
    std::string path;  // as given, for messages

    // The download: the answer keys that feed the table, in the order written
    // (none for a table that stays on the device), and the hand-written step
    // run on every downloaded row.
    bool downloadStated = false;
    std::vector<std::string> answerKeys;
    std::string downloadHook;
    int downloadLine = 0;

    // The rows belong to one business: by their own business_id, or (item
    // tables) by the document that scopeColumn names in scopeDocument.
    bool businessScoped = false;
    std::string scopeDocument;
    std::string scopeColumn;
    int scopeLine = 0;

    // The rows have no update time of their own and follow their parent
    // documents: each named by a column of the row and downloaded before it.
    struct Parent {
        std::string table;
        std::string column;
        int line = 0;
    };
    std::vector<Parent> parents;

    bool textKey() const { return !columns.empty() && !columns.front().autoIncrement; }
    bool downloaded() const { return !answerKeys.empty(); }
    std::string where(int line) const { return path + ":" + std::to_string(line); }
};

// --- Names -------------------------------------------------------------------

std::vector<std::string> splitSnake(const std::string& s) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == '_') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

std::string upperCamel(const std::string& snake) {
    std::string out;
    for (auto part : splitSnake(snake)) {
        part[0] = char(std::toupper(static_cast<unsigned char>(part[0])));
        out += part;
    }
    return out;
}

std::string lowerCamel(const std::string& snake) {
    std::string out = upperCamel(snake);
    if (!out.empty()) out[0] = char(std::tolower(static_cast<unsigned char>(out[0])));
    return out;
}

bool isSnakeIdentifier(const std::string& s) {
    if (s.empty() || !std::islower(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_';
    });
}

bool isIdentifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

const std::set<std::string>& reservedNames() {
    // C++ keywords that could pass for column names, and the members that the
    // generated classes already have.
    static const std::set<std::string> names = {
        "auto", "bool", "break", "case", "catch", "char", "class", "const", "continue", "default", "delete",
        "do", "double", "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend",
        "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "operator", "private",
        "protected", "public", "register", "return", "short", "signed", "sizeof", "static", "struct",
        "switch", "template", "this", "throw", "true", "try", "typedef", "typename", "union", "unsigned",
        "using", "virtual", "void", "volatile", "while", "and", "or", "not", "xor",
        // members of the generated classes
        "columns", "map", "validateIntegrity", "createAlias", "primaryKey", "aliasedName", "actualTableName",
        "createTableSql", "addColumnSql", "columnInfo", "toJson", "toString", "toColumns", "insert", "rowid",
        "payloadOf", "payloadOfPresent", "overlay",
    };
    return names;
}

// --- Parsing -------------------------------------------------------------------

std::vector<std::string> words(const std::string& line) {
    // Splits on blanks, keeping a single-quoted literal (with doubled quotes) as
    // one word; a word that starts with '#' starts a comment up to the line's end.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size() || line[i] == '#') break;
        std::string w;
        if (line[i] == '\'') {
            w += line[i++];
            for (;;) {
                if (i >= line.size()) throw std::invalid_argument("unterminated text literal");
                if (line[i] == '\'') {
                    if (i + 1 < line.size() && line[i + 1] == '\'') {
                        w += "''";
                        i += 2;
                        continue;
                    }
                    w += line[i++];
                    break;
                }
                w += line[i++];
            }
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) w += line[i++];
        }
        out.push_back(w);
    }
    return out;
}

Kind parseKind(const std::string& w, const std::string& where) {
    if (w == "text") return Kind::Text;
    if (w == "integer") return Kind::Integer;
    if (w == "real") return Kind::Real;
    if (w == "money") return Kind::Money;
    if (w == "boolean") return Kind::Boolean;
    if (w == "datetime") return Kind::DateTime;
    throw DeclError(where, "unknown column kind '" + w + "' (expected text, integer, real, money, boolean or datetime)");
}

const char* kindName(Kind k) {
    switch (k) {
    case Kind::Text: return "text";
    case Kind::Integer: return "integer";
    case Kind::Real: return "real";
    case Kind::Money: return "money";
    case Kind::Boolean: return "boolean";
    case Kind::DateTime: return "datetime";
    }
    return "text";
}

// What each download conversion takes: the kind of column it fills, whether
// that column is nullable, and the value that follows its name.
struct ConversionRule {
    const char* name;
    Conversion conversion;
    bool anyKind;
    Kind kind;
    enum Nulls { NotNull, Nullable, Either } nulls;
    enum Argument { NoArgument, TextArgument, FlagArgument } argument;
};

constexpr ConversionRule kConversions[] = {
    {"text", Conversion::Text, false, Kind::Text, ConversionRule::NotNull, ConversionRule::NoArgument},
    {"text_or", Conversion::TextOr, false, Kind::Text, ConversionRule::NotNull, ConversionRule::TextArgument},
    {"optional_text", Conversion::OptionalText, false, Kind::Text, ConversionRule::Nullable, ConversionRule::NoArgument},
    {"optional_text_or", Conversion::OptionalTextOr, false, Kind::Text, ConversionRule::NotNull,
     ConversionRule::TextArgument},
    {"number", Conversion::Number, false, Kind::Real, ConversionRule::NotNull, ConversionRule::NoArgument},
    {"money", Conversion::Money, false, Kind::Money, ConversionRule::NotNull, ConversionRule::NoArgument},
    {"integer", Conversion::Integer, false, Kind::Integer, ConversionRule::NotNull, ConversionRule::NoArgument},
    {"optional_integer", Conversion::OptionalInteger, false, Kind::Integer, ConversionRule::Nullable,
     ConversionRule::NoArgument},
    {"quantity", Conversion::Quantity, false, Kind::Integer, ConversionRule::NotNull, ConversionRule::NoArgument},
    {"flag", Conversion::Flag, false, Kind::Boolean, ConversionRule::NotNull, ConversionRule::NoArgument},
    {"flag_or", Conversion::Flag, false, Kind::Boolean, ConversionRule::NotNull, ConversionRule::FlagArgument},
    {"always_true", Conversion::AlwaysTrue, false, Kind::Boolean, ConversionRule::NotNull, ConversionRule::NoArgument},
    {"time", Conversion::Time, false, Kind::DateTime, ConversionRule::NotNull, ConversionRule::NoArgument},
    {"optional_time", Conversion::OptionalTime, false, Kind::DateTime, ConversionRule::Nullable,
     ConversionRule::NoArgument},
    {"time_if_given", Conversion::TimeIfGiven, false, Kind::DateTime, ConversionRule::NotNull,
     ConversionRule::NoArgument},
    {"not_written", Conversion::NotWritten, true, Kind::Text, ConversionRule::Either, ConversionRule::NoArgument},
    {"hook", Conversion::Hook, true, Kind::Text, ConversionRule::Either, ConversionRule::NoArgument},
};

// Reads "download <conversion> [argument]" from w[i] on (w[i] is the word
// after "download"); leaves i on the last word read.
Download parseDownload(const std::vector<std::string>& w, size_t& i, const Column& c, const std::string& where) {
    if (i >= w.size()) throw DeclError(where, "'download' needs a conversion");
    const std::string& name = w[i];
    const ConversionRule* rule = nullptr;
    for (const auto& r : kConversions)
        if (name == r.name) rule = &r;
    if (!rule) {
        std::string known;
        for (const auto& r : kConversions) known += std::string(known.empty() ? "" : ", ") + r.name;
        throw DeclError(where, "unknown download conversion '" + name + "' (expected " + known + ")");
    }
    if (!rule->anyKind && rule->kind != c.kind) {
        throw DeclError(where, "download conversion '" + name + "' does not suit a " + kindName(c.kind) +
                                   " column: it fills " + kindName(rule->kind) + " columns");
    }
    if (rule->nulls == ConversionRule::Nullable && !c.nullable)
        throw DeclError(where, "download conversion '" + name + "' gives NULL, but the column is not nullable");
    if (rule->nulls == ConversionRule::NotNull && c.nullable)
        throw DeclError(where, "download conversion '" + name + "' never gives NULL: the column is nullable");
    if (rule->conversion == Conversion::TimeIfGiven && !c.hasDefault)
        throw DeclError(where, "'time_if_given' needs a column with a default, which a new row without a time takes");
    if (rule->conversion == Conversion::NotWritten && c.required())
        throw DeclError(where, "the column cannot be 'not_written': it has neither a default nor NULL for a new row");

    Download d;
    d.conversion = rule->conversion;
    if (rule->argument == ConversionRule::TextArgument) {
        if (++i >= w.size()) throw DeclError(where, "'" + name + "' needs a text in single quotes");
        const std::string& lit = w[i];
        if (lit.size() < 2 || lit.front() != '\'' || lit.back() != '\'')
            throw DeclError(where, "'" + name + "' needs a text in single quotes, not " + lit);
        for (size_t k = 1; k + 1 < lit.size(); ++k) {
            d.fallback += lit[k];
            if (lit[k] == '\'') ++k;  // a doubled quote stands for one
        }
    } else if (rule->argument == ConversionRule::FlagArgument) {
        if (++i >= w.size() || (w[i] != "true" && w[i] != "false"))
            throw DeclError(where, "'" + name + "' needs true or false");
        d.flagFallback = w[i] == "true";
    }
    return d;
}

std::string defaultSqlOf(Kind kind, const std::string& lit, const std::string& where) {
    auto bad = [&](const std::string& expected) {
        return DeclError(where, "default '" + lit + "' does not suit the column's kind: expected " + expected);
    };
    switch (kind) {
    case Kind::Text:
        if (lit.size() < 2 || lit.front() != '\'' || lit.back() != '\'') throw bad("a text in single quotes");
        return lit;
    case Kind::Integer: {
        size_t start = (lit[0] == '-') ? 1 : 0;
        if (lit.size() == start || !std::all_of(lit.begin() + long(start), lit.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            throw bad("a whole number");
        return lit;
    }
    case Kind::Real: {
        bool digits = std::any_of(lit.begin(), lit.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        bool ok = digits && lit.find('.') != std::string::npos &&
                  std::all_of(lit.begin(), lit.end(), [](char c) {
                      return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-';
                  });
        if (!ok) throw bad("a number with a decimal point, such as 0.0");
        return lit;
    }
    case Kind::Money: {
        // Written as a REAL literal, and one that an amount holds exactly: an
        // optional "-", digits, a point and one to four decimals.
        auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
        const size_t start = !lit.empty() && lit[0] == '-' ? 1 : 0;
        const size_t point = lit.find('.');
        const size_t decimals = point == std::string::npos ? 0 : lit.size() - point - 1;
        const bool ok = point != std::string::npos && point > start && decimals >= 1 && decimals <= 4 &&
                        std::all_of(lit.begin() + long(start), lit.begin() + long(point), isDigit) &&
                        std::all_of(lit.begin() + long(point) + 1, lit.end(), isDigit);
        if (!ok) throw bad("an amount with a decimal point and at most four decimals, such as 0.0");
        return lit;
    }
    case Kind::Boolean:
        if (lit == "true") return "1";
        if (lit == "false") return "0";
        throw bad("true or false");
    case Kind::DateTime:
        if (lit == "now") return "(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))";
        throw bad("now");
    }
    return lit;
}

const Column* findColumn(const Table& t, const std::string& sqlName) {
    for (const auto& c : t.columns)
        if (c.sqlName == sqlName) return &c;
    return nullptr;
}

// Every column of a downloaded table says how the download writes it, so that
// a column added to a declaration cannot be left out of the download unnoticed.
void checkDownload(const Table& t) {
    if (!t.downloadStated) {
        throw DeclError(t.path, "no 'download' statement: name the answer keys that feed the table "
                                "(download <answer_key>...), or say 'download never'");
    }
    const bool hasHookColumn = std::any_of(t.columns.begin(), t.columns.end(), [](const Column& c) {
        return c.download.conversion == Conversion::Hook;
    });
    if (!t.downloaded()) {
        if (!t.downloadHook.empty()) throw DeclError(t.where(t.downloadLine), "a table never downloaded takes no hook");
        for (const auto& c : t.columns) {
            if (c.download.conversion != Conversion::Unstated) {
                throw DeclError(t.where(c.line),
                                "column '" + c.sqlName + "' states a download conversion, but the table is never downloaded");
            }
        }
        return;
    }
    if (!t.textKey()) throw DeclError(t.where(t.downloadLine), "a table with an autoincrement key cannot be downloaded");
    for (const auto& c : t.columns) {
        if (c.download.conversion == Conversion::Unstated) {
            throw DeclError(t.where(c.line), "column '" + c.sqlName +
                                                 "' states no download conversion: add 'download <conversion>', "
                                                 "or 'download not_written' for a column the download leaves alone");
        }
    }
    if (t.columns.front().download.conversion != Conversion::Text)
        throw DeclError(t.where(t.columns.front().line), "the key 'id' must be downloaded as 'text'");
    if (hasHookColumn && t.downloadHook.empty()) {
        throw DeclError(t.where(t.downloadLine), "a column is written by the download hook, but the table names none "
                                                 "(download hook <functionName>)");
    }
}

void checkScope(const Table& t) {
    if (!t.businessScoped) return;
    if (t.scopeDocument.empty()) {
        const Column* businessId = findColumn(t, "business_id");
        if (!businessId || businessId->kind != Kind::Text)
            throw DeclError(t.where(t.scopeLine), "'scope business' needs a text column 'business_id'");
    } else {
        const Column* key = findColumn(t, t.scopeColumn);
        if (!key || key->kind != Kind::Text)
            throw DeclError(t.where(t.scopeLine), "the table has no text column '" + t.scopeColumn + "'");
        if (t.scopeDocument == t.sqlName) throw DeclError(t.where(t.scopeLine), "a table is not its own document");
    }
}

// The column that stamps a row's last change: "updated_at", a time that the
// download writes from the server's value. A downloaded row whose stamp is
// older than the local row's leaves that row alone (DownloadRun::upsert).
const Column* stampColumn(const Table& t) {
    for (const auto& c : t.columns) {
        if (c.sqlName != "updated_at" || c.kind != Kind::DateTime) continue;
        if (c.download.conversion == Conversion::Time || c.download.conversion == Conversion::TimeIfGiven) return &c;
    }
    return nullptr;
}

// A row follows its parents only when it has no update time of its own, and
// the column naming a parent holds the server's id as the download reads it.
// The parents themselves are checked with the download order (checkSync).
void checkParents(const Table& t) {
    if (t.parents.empty()) return;
    const int line = t.parents.front().line;
    if (!t.downloaded()) throw DeclError(t.where(line), "a table never downloaded follows no parent");
    if (stampColumn(t))
        throw DeclError(t.where(line), "the rows have an update time of their own ('updated_at'): they follow no parent");
    if (t.answerKeys.size() != 1) throw DeclError(t.where(line), "a table that follows a parent is fed by one answer key");
    for (const auto& parent : t.parents) {
        if (parent.table == t.sqlName) throw DeclError(t.where(parent.line), "a table does not follow itself");
        const Column* c = findColumn(t, parent.column);
        if (!c || c->kind != Kind::Text) {
            throw DeclError(t.where(parent.line), "the table has no text column '" + parent.column + "'");
        }
        const Conversion read = c->download.conversion;
        if (read != Conversion::Text && read != Conversion::TextOr && read != Conversion::OptionalText &&
            read != Conversion::OptionalTextOr) {
            throw DeclError(t.where(parent.line), "the column '" + parent.column +
                                                      "' naming the parent must be downloaded as a text");
        }
    }
}

Table parseTable(const fs::path& path) {
    std::ifstream in(path);
    if (!in) throw DeclError(path.string(), "cannot be read");
    Table t;
    t.file = path.filename().string();
    t.path = path.string();
    std::string line;
    int lineNo = 0;
    std::set<std::string> sqlNames, fields;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string where = path.string() + ":" + std::to_string(lineNo);
        std::vector<std::string> w;
        try {
            w = words(line);
        } catch (const std::invalid_argument& e) {
            throw DeclError(where, e.what());
        }
        if (w.empty()) continue;
        const std::string& stmt = w[0];
        if (stmt == "table") {
            if (!t.sqlName.empty()) throw DeclError(where, "a file declares one table only");
            if (w.size() != 2 || !isSnakeIdentifier(w[1])) throw DeclError(where, "expected: table <snake_case_name>");
            t.sqlName = w[1];
            if (path.stem().string() != t.sqlName)
                throw DeclError(where, "the table '" + t.sqlName + "' must be declared in " + t.sqlName + ".table");
        } else if (stmt == "row") {
            if (t.sqlName.empty()) throw DeclError(where, "'row' before 'table'");
            if (w.size() != 2 || !isIdentifier(w[1]) || !std::isupper(static_cast<unsigned char>(w[1][0])))
                throw DeclError(where, "expected: row <UpperCamelClassName>");
            t.rowClass = w[1];
        } else if (stmt == "column") {
            if (t.sqlName.empty()) throw DeclError(where, "'column' before 'table'");
            if (w.size() < 3) throw DeclError(where, "expected: column <sql_name> <kind> [options]");
            Column c;
            c.line = lineNo;
            c.sqlName = w[1];
            if (!isSnakeIdentifier(c.sqlName)) throw DeclError(where, "column name '" + c.sqlName + "' is not snake case");
            c.kind = parseKind(w[2], where);
            c.field = lowerCamel(c.sqlName);
            size_t downloadAt = 0;  // the word after "download"; read once every other option is known
            for (size_t i = 3; i < w.size(); ++i) {
                const std::string& opt = w[i];
                if (opt == "null") {
                    c.nullable = true;
                } else if (opt == "unique") {
                    c.unique = true;
                } else if (opt == "autoincrement") {
                    c.autoIncrement = true;
                } else if (opt == "default") {
                    if (++i >= w.size()) throw DeclError(where, "'default' needs a value");
                    c.hasDefault = true;
                    c.defaultSql = defaultSqlOf(c.kind, w[i], where);
                } else if (opt == "field") {
                    if (++i >= w.size() || !isIdentifier(w[i])) throw DeclError(where, "'field' needs a name");
                    c.field = w[i];
                } else if (opt == "download") {
                    if (downloadAt) throw DeclError(where, "'download' given twice");
                    downloadAt = ++i;
                    // Skips the conversion's own value, if it takes one.
                    if (i < w.size() && (w[i] == "text_or" || w[i] == "optional_text_or" || w[i] == "flag_or")) ++i;
                } else {
                    throw DeclError(where, "unknown column option '" + opt + "'");
                }
            }
            if (downloadAt) c.download = parseDownload(w, downloadAt, c, where);
            if (c.autoIncrement && (c.kind != Kind::Integer || c.sqlName != "id"))
                throw DeclError(where, "only an integer column 'id' can be autoincrement");
            if (c.autoIncrement && (c.nullable || c.hasDefault))
                throw DeclError(where, "an autoincrement key takes neither null nor a default");
            if (!sqlNames.insert(c.sqlName).second) throw DeclError(where, "column '" + c.sqlName + "' declared twice");
            if (!fields.insert(c.field).second) throw DeclError(where, "field name '" + c.field + "' used twice");
            if (reservedNames().count(c.field))
                throw DeclError(where, "field name '" + c.field + "' is reserved; give another with 'field <name>'");
            t.columns.push_back(c);
        } else if (stmt == "download") {
            if (t.sqlName.empty()) throw DeclError(where, "'download' before 'table'");
            if (w.size() == 3 && w[1] == "hook") {
                if (!t.downloadHook.empty()) throw DeclError(where, "the download hook is named twice");
                if (!isIdentifier(w[2])) throw DeclError(where, "expected: download hook <functionName>");
                t.downloadHook = w[2];
                continue;
            }
            if (t.downloadStated) throw DeclError(where, "the download is stated twice");
            if (w.size() < 2) throw DeclError(where, "expected: download <answer_key>... or download never");
            t.downloadStated = true;
            t.downloadLine = lineNo;
            if (w.size() == 2 && w[1] == "never") continue;
            for (size_t i = 1; i < w.size(); ++i) {
                if (!isSnakeIdentifier(w[i]) || w[i] == "never" || w[i] == "hook")
                    throw DeclError(where, "answer key '" + w[i] + "' is not a snake-case name");
                if (std::find(t.answerKeys.begin(), t.answerKeys.end(), w[i]) != t.answerKeys.end())
                    throw DeclError(where, "answer key '" + w[i] + "' given twice");
                t.answerKeys.push_back(w[i]);
            }
        } else if (stmt == "scope") {
            if (t.sqlName.empty()) throw DeclError(where, "'scope' before 'table'");
            if (t.businessScoped) throw DeclError(where, "the scope is stated twice");
            t.scopeLine = lineNo;
            if (w.size() == 2 && w[1] == "business") {
                t.businessScoped = true;
            } else if (w.size() == 4 && w[1] == "business" && w[2] == "through") {
                const auto dot = w[3].find('.');
                t.scopeDocument = dot == std::string::npos ? std::string() : w[3].substr(0, dot);
                t.scopeColumn = dot == std::string::npos ? std::string() : w[3].substr(dot + 1);
                if (!isSnakeIdentifier(t.scopeDocument) || !isSnakeIdentifier(t.scopeColumn))
                    throw DeclError(where, "expected: scope business through <document_table>.<column>");
                t.businessScoped = true;
            } else {
                throw DeclError(where, "expected: scope business, or scope business through <document_table>.<column>");
            }
        } else if (stmt == "follows") {
            if (t.sqlName.empty()) throw DeclError(where, "'follows' before 'table'");
            const auto dot = w.size() == 2 ? w[1].find('.') : std::string::npos;
            Table::Parent parent;
            parent.table = dot == std::string::npos ? std::string() : w[1].substr(0, dot);
            parent.column = dot == std::string::npos ? std::string() : w[1].substr(dot + 1);
            parent.line = lineNo;
            if (!isSnakeIdentifier(parent.table) || !isSnakeIdentifier(parent.column))
                throw DeclError(where, "expected: follows <parent_table>.<column>");
            for (const auto& known : t.parents) {
                if (known.table == parent.table && known.column == parent.column)
                    throw DeclError(where, "the parent '" + w[1] + "' is named twice");
            }
            t.parents.push_back(parent);
        } else {
            throw DeclError(where, "unknown statement '" + stmt +
                                       "' (expected table, row, column, download, scope or follows)");
        }
    }
    const std::string where = path.string();
    if (t.sqlName.empty()) throw DeclError(where, "no 'table' statement");
    if (t.rowClass.empty()) throw DeclError(where, "no 'row' statement");
    if (t.columns.empty() || t.columns.front().sqlName != "id")
        throw DeclError(where, "the first column must be the key 'id'");
    if (t.columns.front().nullable || t.columns.front().hasDefault)
        throw DeclError(where, "the key 'id' takes neither null nor a default");
    checkDownload(t);
    checkScope(t);
    checkParents(t);
    return t;
}

// --- Output --------------------------------------------------------------------

const char* cppType(Kind k) {
    switch (k) {
    case Kind::Text: return "QString";
    case Kind::Integer: return "qint64";
    case Kind::Real: return "double";
    case Kind::Money: return "Money";
    case Kind::Boolean: return "bool";
    case Kind::DateTime: return "QDateTime";
    }
    return "QString";
}

const char* kindEnum(Kind k) {
    switch (k) {
    case Kind::Text: return "ColumnKind::Text";
    case Kind::Integer: return "ColumnKind::Integer";
    case Kind::Real: return "ColumnKind::Real";
    case Kind::Money: return "ColumnKind::Money";
    case Kind::Boolean: return "ColumnKind::Boolean";
    case Kind::DateTime: return "ColumnKind::DateTime";
    }
    return "ColumnKind::Text";
}

std::string fieldType(const Column& c) {
    return c.nullable ? "std::optional<" + std::string(cppType(c.kind)) + ">" : cppType(c.kind);
}

// The initial value of a row's field whose type has no constructor of its
// own (a number or a flag), so that a row built without values holds defined
// ones; other fields start empty.
std::string fieldInitialiser(const Column& c) {
    if (c.nullable) return {};
    switch (c.kind) {
    case Kind::Integer: return " = 0";
    case Kind::Real: return " = 0.0";
    case Kind::Boolean: return " = false";
    case Kind::Text:
    case Kind::Money:
    case Kind::DateTime: return {};
    }
    return {};
}

std::string cString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string constraintOf(const Column& c) {
    if (c.kind == Kind::Boolean) return "CHECK (\"" + c.sqlName + "\" IN (0, 1))";
    if (c.unique) return "UNIQUE";
    if (c.autoIncrement) return "PRIMARY KEY AUTOINCREMENT";
    return {};
}

std::string banner(const Table& t) {
    return "// Generated by tablegen from " + t.file +
           ". Do not edit: change the declaration and rebuild.\n";
}

struct Names {
    std::string base;       // Users
    std::string table;      // UsersTable
    std::string companion;  // UsersCompanion
    std::string row;        // User
    std::string accessor;   // users
};

Names namesOf(const Table& t) {
    Names n;
    n.base = upperCamel(t.sqlName);
    n.table = n.base + "Table";
    n.companion = n.base + "Companion";
    n.row = t.rowClass;
    n.accessor = lowerCamel(t.sqlName);
    return n;
}

std::string header(const Table& t) {
    const Names n = namesOf(t);
    std::ostringstream o;
    o << banner(t) << "#pragma once\n\n"
      << "#include \"data/local/row_support.h\"\n"
      << "#include \"data/local/table.h\"\n";
    if (t.downloaded()) o << "#include \"data/sync/sync_payload.h\"\n";
    o << "\n"
      << "#include <QDateTime>\n#include <QSet>\n#include <QString>\n\n"
      << "#include <nlohmann/json.hpp>\n\n#include <optional>\n#include <span>\n\n"
      << "namespace vx::db {\n\n";

    // Row class.
    o << "// One stored row of \"" << t.sqlName << "\".\n";
    o << "struct " << n.row << " {\n";
    for (const auto& c : t.columns) o << "    " << fieldType(c) << " " << c.field << fieldInitialiser(c) << ";\n";
    o << "\n    // Field names to values; date-times as milliseconds since the epoch.\n"
      << "    nlohmann::ordered_json toJson() const;\n"
      << "    // \"" << n.row << "(" << t.columns.front().field << ": ..., ...)\"\n"
      << "    QString toString() const;\n"
      << "    bool operator==(const " << n.row << "& other) const = default;\n"
      << "};\n\n"
      << "size_t qHash(const " << n.row << "& row, size_t seed = 0);\n\n";

    // Companion.
    std::vector<const Column*> required;
    for (const auto& c : t.columns)
        if (c.required()) required.push_back(&c);
    o << "// The values of an insert or an update of \"" << t.sqlName
      << "\": an absent value leaves its column alone.\n";
    o << "struct " << n.companion << " {\n";
    for (const auto& c : t.columns) o << "    Value<" << fieldType(c) << "> " << c.field << ";\n";
    if (t.textKey()) o << "    Value<qint64> rowid;\n";
    o << "\n    // A new row: the columns without a default are required; every other\n"
      << "    // value is taken from `optional` (absent unless given).\n"
      << "    static " << n.companion << " insert(";
    for (size_t i = 0; i < required.size(); ++i) {
        o << cppType(required[i]->kind) << " " << required[i]->field << ", ";
    }
    o << n.companion << " optional = {});\n\n"
      << "    // SQL column names to bound values, present values only, in column order.\n"
      << "    ColumnValues toColumns() const;\n"
      << "    // Takes every value present in `other` in place of its own.\n"
      << "    void overlay(const " << n.companion << "& other);\n"
      << "    QString toString() const;\n"
      << "    bool operator==(const " << n.companion << "& other) const = default;\n"
      << "};\n\n";

    // Table class.
    o << "// The table \"" << t.sqlName << "\" and its columns.\n";
    o << "class " << n.table << " : public TableInfo {\n"
      << "public:\n"
      << "    using Row = " << n.row << ";\n"
      << "    using Companion = " << n.companion << ";\n\n"
      << "    static constexpr const char* kSqlName = " << cString(t.sqlName) << ";\n\n"
      << "    explicit " << n.table << "(QString alias = {}) : TableInfo(kSqlName, std::move(alias)) {}\n\n";
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const auto& c = t.columns[i];
        o << "    Column<" << cppType(c.kind) << "> " << c.field << "() const { return {&columns()[" << i
          << "], aliasedName()}; }\n";
    }
    o << "\n    std::span<const ColumnInfo> columns() const override;\n"
      << "    QSet<QString> primaryKey() const { return {QStringLiteral(\"id\")}; }\n\n"
      << "    IntegrityFailures validateIntegrity(const " << n.companion
      << "& companion, bool isInserting = false) const {\n"
      << "        return checkIntegrity(columns(), companion.toColumns(), isInserting);\n"
      << "    }\n\n"
      << "    // The row read from a result row, each column under \"prefix.column\" when a prefix is given.\n"
      << "    " << n.row << " map(const ResultRow& row, const QString& tablePrefix = {}) const;\n\n"
      << "    " << n.table << " createAlias(const QString& alias) const { return " << n.table << "(alias); }\n";
    if (t.downloaded()) {
        o << "\n    // The payload of a queued change: the named columns under their SQL names,\n"
          << "    // in the order given; of a row every one (NULL as null), of a companion\n"
          << "    // its present values only.\n"
          << "    SyncPayload<" << n.table << "> payloadOf(const " << n.row << "& row, PayloadColumns keys) const;\n"
          << "    SyncPayload<" << n.table << "> payloadOf(const " << n.companion
          << "& values, PayloadColumns keys) const;\n"
          << "    // Every present value of the companion, in the table's column order.\n"
          << "    SyncPayload<" << n.table << "> payloadOfPresent(const " << n.companion << "& values) const;\n";
    }
    o << "};\n\n"
      << "}  // namespace vx::db\n";
    return o.str();
}

// The payload building of a downloaded table: one switch from a column's
// position to its field, shared by rows and companions.
std::string payloadSource(const Table& t) {
    const Names n = namesOf(t);
    const std::string add = "add" + n.base + "PayloadValue";
    std::ostringstream o;
    o << "namespace {\n\n"
      << "// Adds the value of the column at `index` of a row or a companion to the payload.\n"
      << "template <class Values>\n"
      << "void " << add << "(nlohmann::ordered_json& payload, size_t index, const Values& values) {\n"
      << "    const char* key = k" << n.base << "Columns[index].sqlName;\n"
      << "    switch (index) {\n";
    for (size_t i = 0; i < t.columns.size(); ++i) {
        o << "    case " << i << ": addPayloadValue(payload, key, values." << t.columns[i].field << "); break;\n";
    }
    o << "    }\n}\n\n}  // namespace\n\n";
    for (const std::string& source : {n.row + "& row", n.companion + "& values"}) {
        const std::string arg = source.substr(source.rfind(' ') + 1);
        o << "SyncPayload<" << n.table << "> " << n.table << "::payloadOf(const " << source
          << ", PayloadColumns keys) const {\n"
          << "    nlohmann::ordered_json payload = nlohmann::ordered_json::object();\n"
          << "    for (const PayloadColumn& key : keys) " << add << "(payload, payloadColumnIndex(*this, key), " << arg
          << ");\n"
          << "    return SyncPayload<" << n.table << ">(std::move(payload));\n"
          << "}\n";
        o << "\n";
    }
    o << "SyncPayload<" << n.table << "> " << n.table << "::payloadOfPresent(const " << n.companion
      << "& values) const {\n"
      << "    nlohmann::ordered_json payload = nlohmann::ordered_json::object();\n"
      << "    for (size_t index = 0; index < " << t.columns.size() << "; ++index) " << add
      << "(payload, index, values);\n"
      << "    return SyncPayload<" << n.table << ">(std::move(payload));\n"
      << "}\n";
    return o.str();
}

std::string source(const Table& t) {
    const Names n = namesOf(t);
    std::ostringstream o;
    o << banner(t) << "#include \"data/local/tables/" << t.sqlName << "_table.h\"\n\n"
      << "namespace vx::db {\n\n";

    // Column descriptors.
    o << "namespace {\n\n"
      << "// name, field, kind, nullable, default, constraint, auto-increment\n"
      << "constexpr ColumnInfo k" << n.base << "Columns[] = {\n";
    for (const auto& c : t.columns) {
        const std::string constraint = constraintOf(c);
        o << "    {" << cString(c.sqlName) << ", " << cString(c.field) << ", " << kindEnum(c.kind) << ", "
          << (c.nullable ? "true" : "false") << ", " << (c.hasDefault ? cString(c.defaultSql) : "nullptr") << ", "
          << (constraint.empty() ? "nullptr" : cString(constraint)) << ", " << (c.autoIncrement ? "true" : "false")
          << "},\n";
    }
    o << "};\n\n}  // namespace\n\n";

    o << "std::span<const ColumnInfo> " << n.table << "::columns() const { return k" << n.base << "Columns; }\n\n";

    // map
    o << n.row << " " << n.table << "::map(const ResultRow& row, const QString& tablePrefix) const {\n"
      << "    const QString p = tablePrefix.isEmpty() ? QString() : tablePrefix + u'.';\n"
      << "    return " << n.row << "{\n";
    for (const auto& c : t.columns) {
        o << "        ." << c.field << " = " << (c.nullable ? "readNullableColumn<" : "readColumn<") << cppType(c.kind)
          << ">(row, p, " << cString(c.sqlName) << "),\n";
    }
    o << "    };\n}\n\n";

    // Row: toJson, toString, qHash
    o << "nlohmann::ordered_json " << n.row << "::toJson() const {\n"
      << "    nlohmann::ordered_json json = nlohmann::ordered_json::object();\n";
    for (const auto& c : t.columns) o << "    json[" << cString(c.field) << "] = jsonOf(" << c.field << ");\n";
    o << "    return json;\n}\n\n";

    o << "QString " << n.row << "::toString() const {\n"
      << "    return QStringLiteral(\"" << n.row << "(\")";
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const auto& c = t.columns[i];
        o << "\n           + QStringLiteral(\"" << (i ? ", " : "") << c.field << ": \") + textOf(" << c.field << ")";
    }
    o << "\n           + QStringLiteral(\")\");\n}\n\n";

    o << "size_t qHash(const " << n.row << "& row, size_t seed) {\n"
      << "    return hashAll(seed";
    for (const auto& c : t.columns) o << ", row." << c.field;
    o << ");\n}\n\n";

    // Companion: insert, toColumns, toString
    o << n.companion << " " << n.companion << "::insert(";
    for (const auto& c : t.columns)
        if (c.required()) o << cppType(c.kind) << " " << c.field << ", ";
    o << n.companion << " optional) {\n";
    for (const auto& c : t.columns)
        if (c.required()) o << "    optional." << c.field << " = std::move(" << c.field << ");\n";
    o << "    return optional;\n}\n\n";

    o << "ColumnValues " << n.companion << "::toColumns() const {\n"
      << "    ColumnValues values;\n"
      << "    values.reserve(" << t.columns.size() + (t.textKey() ? 1 : 0) << ");\n";
    for (const auto& c : t.columns)
        o << "    addIfPresent(values, " << cString(c.sqlName) << ", " << c.field << ");\n";
    if (t.textKey()) o << "    addIfPresent(values, \"rowid\", rowid);\n";
    o << "    return values;\n}\n\n";

    o << "void " << n.companion << "::overlay(const " << n.companion << "& other) {\n";
    for (const auto& c : t.columns)
        o << "    if (other." << c.field << ".present()) " << c.field << " = other." << c.field << ";\n";
    if (t.textKey()) o << "    if (other.rowid.present()) rowid = other.rowid;\n";
    o << "}\n\n";

    o << "QString " << n.companion << "::toString() const {\n"
      << "    return QStringLiteral(\"" << n.companion << "(\")";
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const auto& c = t.columns[i];
        o << "\n           + QStringLiteral(\"" << (i ? ", " : "") << c.field << ": \") + " << c.field << ".text()";
    }
    if (t.textKey()) o << "\n           + QStringLiteral(\", rowid: \") + rowid.text()";
    o << "\n           + QStringLiteral(\")\");\n}\n";

    if (t.downloaded()) o << "\n" << payloadSource(t);

    o << "\n}  // namespace vx::db\n";
    return o.str();
}

std::string schemaHeader(const std::vector<Table>& tables) {
    std::ostringstream o;
    o << "// Generated by tablegen from schema.list. Do not edit: change the declarations and rebuild.\n"
      << "#pragma once\n\n"
      << "#include <vector>\n\nnamespace vx::db {\n\n"
      << "class TableInfo;\n";
    for (const auto& t : tables) o << "class " << namesOf(t).table << ";\n";
    o << "\n// Every table of the local database, one accessor each. The tables are\n"
      << "// declared only: a caller includes the header of each table it uses,\n"
      << "// \"data/local/tables/<sql name>_table.h\".\n"
      << "class SchemaTables {\n"
      << "public:\n"
      << "    static constexpr int kTableCount = " << tables.size() << ";\n\n";
    for (const auto& t : tables) {
        const Names n = namesOf(t);
        o << "    const " << n.table << "& " << n.accessor << "() const;\n";
    }
    o << "\n    // The tables in creation order.\n"
      << "    std::vector<const TableInfo*> allSchemaEntities() const;\n"
      << "};\n\n}  // namespace vx::db\n";
    return o.str();
}

std::string schemaSource(const std::vector<Table>& tables) {
    std::ostringstream o;
    o << "// Generated by tablegen from schema.list. Do not edit: change the declarations and rebuild.\n"
      << "#include \"data/local/tables/schema_tables.h\"\n\n";
    for (const auto& t : tables) o << "#include \"data/local/tables/" << t.sqlName << "_table.h\"\n";
    o << "\nnamespace vx::db {\n\n"
      << "// Each table object is a constant, made at its first use.\n";
    for (const auto& t : tables) {
        const Names n = namesOf(t);
        o << "const " << n.table << "& SchemaTables::" << n.accessor << "() const {\n"
          << "    static const " << n.table << " table;\n"
          << "    return table;\n"
          << "}\n";
    }
    o << "\nstd::vector<const TableInfo*> SchemaTables::allSchemaEntities() const {\n"
      << "    return {\n";
    for (const auto& t : tables) o << "        &" << namesOf(t).accessor << "(),\n";
    o << "    };\n}\n\n}  // namespace vx::db\n";
    return o.str();
}

// --- What the synchronisation knows of the tables ------------------------------------------

const char* kSyncBanner =
    "// Generated by tablegen from the table declarations and download.list. Do not edit:\n"
    "// change the declarations and rebuild.\n";

// The statement that fills one value of the companion `c` from the server row
// `row`, or a comment for a column that the download leaves alone.
std::string conversionStatement(const Column& c, const std::string& hook) {
    const std::string key = cString(c.sqlName);
    const std::string target = "c." + c.field + " = ";
    switch (c.download.conversion) {
    case Conversion::Text: return target + "asText(row, " + key + ");";
    case Conversion::TextOr:
        return target + "asTextOr(row, " + key + ", QStringLiteral(" + cString(c.download.fallback) + "));";
    case Conversion::OptionalText: return target + "asOptionalText(row, " + key + ");";
    case Conversion::OptionalTextOr:
        return target + "asOptionalText(row, " + key + ").value_or(QStringLiteral(" + cString(c.download.fallback) +
               "));";
    case Conversion::Number: return target + "asNumber(row, " + key + ");";
    case Conversion::Money: return target + "asMoney(row, " + key + ");";
    case Conversion::Integer: return target + "asInteger(row, " + key + ");";
    case Conversion::OptionalInteger: return target + "asOptionalInteger(row, " + key + ");";
    case Conversion::Quantity: return target + "asQuantity(row, " + key + ");";
    case Conversion::Flag:
        return target + "asFlag(row, " + key + (c.download.flagFallback ? ", true" : "") + ");";
    case Conversion::AlwaysTrue: return target + "true;";
    case Conversion::Time: return target + "asTime(row, " + key + ", run.now());";
    case Conversion::OptionalTime: return target + "asOptionalTime(row, " + key + ", run.now());";
    case Conversion::TimeIfGiven:
        // A new row without a time takes the download's (the application's
        // clock), never the column's default (SQLite's clock).
        return "if (auto time = asGivenTime(row, " + key + ")) {\n        c." + c.field +
               " = *time;\n    } else if (!holdsRow(ex, table.sqlName(), c.id.value())) {\n        c." + c.field +
               " = run.now();\n    }";
    case Conversion::NotWritten: return "// " + c.sqlName + ": not written";
    case Conversion::Hook: return "// " + c.sqlName + ": written by " + hook;
    case Conversion::Unstated: break;
    }
    return {};
}

std::string writerName(const Table& t) { return "write" + upperCamel(t.sqlName) + "Row"; }

// The statement of the stamp column, which reads the time given once.
std::string stampStatement(const Column& c) {
    if (c.download.conversion == Conversion::TimeIfGiven) return "if (stamp) c." + c.field + " = *stamp;";
    // A row that names no update time keeps the local row's (a new row takes
    // the time it was made, where the server names it): a time made up here
    // never outranks a change made on another device.
    return "c." + c.field + " = stamp ? *stamp : run.unstampedTime(ex, table.sqlName(), asText(row, \"id\"), "
           "asGivenTime(row, \"created_at\"));";
}

std::string joinQuoted(const std::vector<std::string>& words) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i) out += i + 1 == words.size() ? " and " : ", ";
        out += "\"" + words[i] + "\"";
    }
    return out;
}

std::string syncHeader() {
    std::ostringstream o;
    o << kSyncBanner << "#pragma once\n\n"
      << "#include \"data/sync/table_sync.h\"\n\n"
      << "#include <span>\n\n"
      << "namespace vx::db {\n\n"
      << "// The answer keys of the download in the order in which they are written\n"
      << "// (download.list), each with the writer of its table. Keys outside this\n"
      << "// list are not downloaded.\n"
      << "std::span<const DownloadTable> downloadTables();\n\n"
      << "// The tables whose rows belong to one business: the item tables, which\n"
      << "// belong to it through their documents, first, then the others; each group\n"
      << "// in creation order.\n"
      << "std::span<const BusinessScopedTable> businessScopedTables();\n\n"
      << "// The tables whose rows have no update time of their own and follow their\n"
      << "// parent documents, one entry per parent, in the order of download.list.\n"
      << "std::span<const FollowingTable> followingTables();\n\n"
      << "}  // namespace vx::db\n";
    return o.str();
}

// `ordered`: every table in creation order; `downloadOrder`: the downloaded
// ones in the order of download.list.
std::string syncSource(const std::vector<Table>& ordered, const std::vector<const Table*>& downloadOrder) {
    std::ostringstream o;
    o << kSyncBanner << "//\n"
      << "// One writer per downloaded table: each converts one server row into the\n"
      << "// table's companion, column by column as the declaration says, and writes it\n"
      << "// through the run's one insert-or-update on the id (DownloadRun::upsert). A\n"
      << "// column that is not written keeps its local value in an existing row and\n"
      << "// takes its default in a new one. A row whose change waits in the outbox,\n"
      << "// or whose local update time is later than the server's (for a document\n"
      << "// that rows follow, not earlier), stays as it is; a row without an update\n"
      << "// time of its own stays as it is where its parent does, or comes without it\n"
      << "// after the device sent a change of it (DownloadRun::leftWithParent).\n"
      << "#include \"data/local/tables/sync_tables.h\"\n\n"
      << "#include \"data/local/executor.h\"\n"
      << "#include \"data/local/tables/schema_tables.h\"\n";
    const bool hooks = std::any_of(ordered.begin(), ordered.end(), [](const Table& t) { return !t.downloadHook.empty(); });
    // Each writer's table, whatever else a unity batch puts before this file.
    for (const Table* t : downloadOrder) o << "#include \"data/local/tables/" << t->sqlName << "_table.h\"\n";
    if (hooks) o << "#include \"data/sync/download_hooks.h\"\n";
    o << "#include \"data/sync/download_run.h\"\n"
      << "#include \"data/sync/sync_conversions.h\"\n\n"
      << "namespace vx::db {\n\n"
      << "namespace {\n\n"
      << "using json = nlohmann::ordered_json;\n";

    for (const Table* t : downloadOrder) {
        const Names n = namesOf(*t);
        o << "\n// \"" << t->sqlName << "\", from the answer key" << (t->answerKeys.size() > 1 ? "s " : " ")
          << joinQuoted(t->answerKeys) << ".\n"
          << "void " << writerName(*t)
          << "(Executor& ex, const SchemaTables& tables, const json& row, DownloadRun& run) {\n"
          << "    const " << n.table << "& table = tables." << n.accessor << "();\n"
          << "    " << n.companion << " c;\n";
        const Column* stamp = stampColumn(*t);
        if (stamp) o << "    const std::optional<QDateTime> stamp = asGivenTime(row, " << cString(stamp->sqlName) << ");\n";
        for (const auto& c : t->columns)
            o << "    " << (&c == stamp ? stampStatement(c) : conversionStatement(c, t->downloadHook)) << "\n";
        if (!t->parents.empty()) {
            // Without a time of its own, the row stays as it is where its parent does.
            std::vector<std::string> names;
            for (const auto& parent : t->parents) names.push_back(parent.table);
            o << "    // No update time of its own: the row stays as it is where its parent in " << joinQuoted(names)
              << " does.\n"
              << "    if (run.leftWithParent(ex, table.sqlName(), c.id.value(), {";
            for (size_t i = 0; i < t->parents.size(); ++i) {
                const Column* column = findColumn(*t, t->parents[i].column);
                o << (i ? ", " : "") << "{" << cString(t->parents[i].table) << ", parentIdOf(c." << column->field
                  << ")}";
            }
            o << "})) {\n"
              << "        return;\n"
              << "    }\n";
        }
        if (!t->downloadHook.empty()) {
            // The hook's work is not done for a row that the download leaves alone.
            o << "    if (!run.admits(ex, table.sqlName(), c.id.value())) {\n"
              << "        run.leaveWaiting(ex, table, c, " << (stamp ? "stamp.has_value()" : "false") << ");\n"
              << "        return;\n"
              << "    }\n"
              << "    " << t->downloadHook << "(ex, table, row, c, run.now());\n";
        }
        if (stamp) {
            o << "    run.upsert(ex, table, c, stamp ? " << cString(stamp->sqlName) << " : nullptr);\n";
        } else {
            o << "    run.upsert(ex, table, c);\n";
        }
        o << "}\n";
    }
    o << "\n}  // namespace\n\n";

    o << "std::span<const DownloadTable> downloadTables() {\n";
    size_t keys = 0;
    for (const Table* t : downloadOrder) keys += t->answerKeys.size();
    if (keys == 0) {
        o << "    return {};\n";
    } else {
        o << "    static constexpr DownloadTable kTables[] = {\n";
        for (const Table* t : downloadOrder) {
            for (const auto& key : t->answerKeys) {
                o << "        {" << cString(key) << ", " << cString(t->sqlName) << ", &" << writerName(*t) << "},\n";
            }
        }
        o << "    };\n    return kTables;\n";
    }
    o << "}\n\n";

    std::vector<const Table*> following;
    for (const Table* t : downloadOrder)
        if (!t->parents.empty()) following.push_back(t);
    o << "std::span<const FollowingTable> followingTables() {\n";
    if (following.empty()) {
        o << "    return {};\n";
    } else {
        o << "    static constexpr FollowingTable kTables[] = {\n";
        for (const Table* t : following) {
            for (const auto& parent : t->parents) {
                o << "        {" << cString(t->sqlName) << ", " << cString(parent.column) << ", "
                  << cString(parent.table) << "},\n";
            }
        }
        o << "    };\n    return kTables;\n";
    }
    o << "}\n\n";

    std::vector<const Table*> scoped;
    for (bool items : {true, false}) {
        for (const auto& t : ordered)
            if (t.businessScoped && items == !t.scopeDocument.empty()) scoped.push_back(&t);
    }
    o << "std::span<const BusinessScopedTable> businessScopedTables() {\n";
    if (scoped.empty()) {
        o << "    return {};\n";
    } else {
        o << "    // Each table; an item table also names its document table and its own column naming the document.\n"
          << "    static constexpr BusinessScopedTable kTables[] = {\n";
        for (const Table* t : scoped) {
            o << "        {" << cString(t->sqlName);
            if (!t->scopeDocument.empty()) o << ", " << cString(t->scopeDocument) << ", " << cString(t->scopeColumn);
            o << "},\n";
        }
        o << "    };\n    return kTables;\n";
    }
    o << "}\n\n}  // namespace vx::db\n";
    return o.str();
}

// Checks what concerns several tables: the download order, the answer keys and
// the documents of the item tables.
std::vector<const Table*> checkSync(const std::vector<Table>& ordered,
                                    const std::vector<std::pair<std::string, int>>& downloadList,
                                    const fs::path& listPath) {
    std::map<std::string, const Table*> byName;
    for (const auto& t : ordered) byName[t.sqlName] = &t;

    std::vector<const Table*> downloadOrder;
    for (const auto& [name, line] : downloadList) {
        const std::string where = listPath.string() + ":" + std::to_string(line);
        auto it = byName.find(name);
        if (it == byName.end()) throw DeclError(where, "table '" + name + "' has no declaration");
        if (!it->second->downloaded())
            throw DeclError(where, "table '" + name + "' is listed, but its declaration says 'download never'");
        downloadOrder.push_back(it->second);
    }
    std::map<std::string, const Table*> keyOwners;
    for (const auto& t : ordered) {
        if (!t.downloaded()) continue;
        if (std::find(downloadOrder.begin(), downloadOrder.end(), &t) == downloadOrder.end()) {
            throw DeclError(t.where(t.downloadLine), "table '" + t.sqlName + "' is downloaded but missing from " +
                                                         listPath.filename().string());
        }
        for (const auto& key : t.answerKeys) {
            auto [owner, fresh] = keyOwners.emplace(key, &t);
            if (!fresh) {
                throw DeclError(t.where(t.downloadLine),
                                "answer key '" + key + "' already feeds '" + owner->second->sqlName + "'");
            }
        }
    }
    for (const Table* t : downloadOrder) {
        for (const auto& parent : t->parents) {
            auto it = byName.find(parent.table);
            const auto listed = [&](const Table* table) {
                return std::find(downloadOrder.begin(), downloadOrder.end(), table) - downloadOrder.begin();
            };
            if (it == byName.end() || !it->second->downloaded() || !stampColumn(*it->second) ||
                listed(it->second) > listed(t)) {
                throw DeclError(t->where(parent.line), "the parent table '" + parent.table +
                                                           "' must be downloaded before '" + t->sqlName +
                                                           "', with an update time ('updated_at' downloaded as a time)");
            }
        }
    }
    for (const auto& t : ordered) {
        if (t.scopeDocument.empty()) continue;
        auto it = byName.find(t.scopeDocument);
        if (it == byName.end() || !it->second->businessScoped || !it->second->scopeDocument.empty()) {
            throw DeclError(t.where(t.scopeLine), "the document table '" + t.scopeDocument +
                                                      "' must be declared with 'scope business'");
        }
    }
    return downloadOrder;
}

void writeIfChanged(const fs::path& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::stringstream old;
        old << in.rdbuf();
        if (old.str() == text) return;
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error(path.string() + ": cannot be written");
}

// The table names of a list file, one a line, each with its line number.
std::vector<std::pair<std::string, int>> readNameList(const fs::path& path) {
    std::ifstream in(path);
    if (!in) throw DeclError(path.string(), "cannot be read");
    std::vector<std::pair<std::string, int>> names;
    std::string line;
    int lineNo = 0;
    std::set<std::string> seen;
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        auto w = words(line);
        if (w.empty()) continue;
        const std::string where = path.string() + ":" + std::to_string(lineNo);
        if (w.size() != 1 || !isSnakeIdentifier(w[0])) throw DeclError(where, "expected one table name a line");
        if (!seen.insert(w[0]).second) throw DeclError(where, "table '" + w[0] + "' listed twice");
        names.emplace_back(w[0], lineNo);
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: tablegen <output-dir> <schema.list> <download.list> <file.table>...\n";
        return 2;
    }
    try {
        const fs::path outDir = argv[1];
        const fs::path listPath = argv[2];
        const fs::path downloadListPath = argv[3];
        std::map<std::string, Table> byName;
        for (int i = 4; i < argc; ++i) {
            Table t = parseTable(argv[i]);
            if (byName.count(t.sqlName)) throw DeclError(argv[i], "table '" + t.sqlName + "' declared twice");
            byName.emplace(t.sqlName, std::move(t));
        }
        std::vector<Table> ordered;
        std::set<std::string> rowClasses;
        for (const auto& [name, line] : readNameList(listPath)) {
            auto it = byName.find(name);
            if (it == byName.end()) {
                throw DeclError(listPath.string() + ":" + std::to_string(line),
                                "table '" + name + "' has no declaration");
            }
            if (!rowClasses.insert(it->second.rowClass).second)
                throw DeclError(it->second.file, "row class '" + it->second.rowClass + "' used by two tables");
            ordered.push_back(it->second);
            byName.erase(it);
        }
        if (!byName.empty())
            throw DeclError(byName.begin()->second.file, "table '" + byName.begin()->first + "' is missing from " +
                                                             listPath.filename().string());
        const std::vector<const Table*> downloadOrder = checkSync(ordered, readNameList(downloadListPath), downloadListPath);
        fs::create_directories(outDir);
        for (const auto& t : ordered) {
            writeIfChanged(outDir / (t.sqlName + "_table.h"), header(t));
            writeIfChanged(outDir / (t.sqlName + "_table.cpp"), source(t));
        }
        writeIfChanged(outDir / "schema_tables.h", schemaHeader(ordered));
        writeIfChanged(outDir / "schema_tables.cpp", schemaSource(ordered));
        writeIfChanged(outDir / "sync_tables.h", syncHeader());
        writeIfChanged(outDir / "sync_tables.cpp", syncSource(ordered, downloadOrder));
    } catch (const std::exception& e) {
        std::cerr << "tablegen: error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
