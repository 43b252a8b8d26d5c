// tablegen: turns the table declarations (*.table) into the table, row and
// companion classes of the local database.
//
// Usage: tablegen <output-dir> <schema.list> <file.table>...
//
// For every table it writes <sql_name>_table.h and <sql_name>_table.cpp, and
// for the whole schema schema_tables.h and schema_tables.cpp: the accessors of
// every table and the list of tables in creation order. A file is rewritten
// only when its text changes, so that the build recompiles only what changed.
// A bad declaration stops the build with "file:line: message".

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

enum class Kind { Text, Integer, Real, Boolean, DateTime };

struct Column {
    std::string sqlName;
    std::string field;
    Kind kind = Kind::Text;
    bool nullable = false;
    bool hasDefault = false;
    std::string defaultSql;  // the SQL text of the default
    bool unique = false;
    bool autoIncrement = false;
    int line = 0;

    bool required() const { return !nullable && !hasDefault && !autoIncrement; }
};

struct Table {
    std::string sqlName;
    std::string rowClass;
    std::vector<Column> columns;
    std::string file;

    bool textKey() const { return !columns.empty() && !columns.front().autoIncrement; }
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
    };
    return names;
}

// --- Parsing -------------------------------------------------------------------

std::vector<std::string> words(const std::string& line) {
    // Splits on blanks, keeping a single-quoted literal (with doubled quotes) as one word.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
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
    if (w == "boolean") return Kind::Boolean;
    if (w == "datetime") return Kind::DateTime;
    throw DeclError(where, "unknown column kind '" + w + "' (expected text, integer, real, boolean or datetime)");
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

Table parseTable(const fs::path& path) {
    std::ifstream in(path);
    if (!in) throw DeclError(path.string(), "cannot be read");
    Table t;
    t.file = path.filename().string();
    std::string line;
    int lineNo = 0;
    std::set<std::string> sqlNames, fields;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string where = path.string() + ":" + std::to_string(lineNo);
        if (auto hash = line.find('#'); hash != std::string::npos && line.find('\'') == std::string::npos) {
            line.erase(hash);
        }
        std::vector<std::string> w;
        try {
            w = words(line);
        } catch (const std::invalid_argument& e) {
            throw DeclError(where, e.what());
        }
        if (w.empty() || w[0].rfind("#", 0) == 0) continue;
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
                } else {
                    throw DeclError(where, "unknown column option '" + opt + "'");
                }
            }
            if (c.autoIncrement && (c.kind != Kind::Integer || c.sqlName != "id"))
                throw DeclError(where, "only an integer column 'id' can be autoincrement");
            if (c.autoIncrement && (c.nullable || c.hasDefault))
                throw DeclError(where, "an autoincrement key takes neither null nor a default");
            if (!sqlNames.insert(c.sqlName).second) throw DeclError(where, "column '" + c.sqlName + "' declared twice");
            if (!fields.insert(c.field).second) throw DeclError(where, "field name '" + c.field + "' used twice");
            if (reservedNames().count(c.field))
                throw DeclError(where, "field name '" + c.field + "' is reserved; give another with 'field <name>'");
            t.columns.push_back(c);
        } else {
            throw DeclError(where, "unknown statement '" + stmt + "' (expected table, row or column)");
        }
    }
    const std::string where = path.string();
    if (t.sqlName.empty()) throw DeclError(where, "no 'table' statement");
    if (t.rowClass.empty()) throw DeclError(where, "no 'row' statement");
    if (t.columns.empty() || t.columns.front().sqlName != "id")
        throw DeclError(where, "the first column must be the key 'id'");
    if (t.columns.front().nullable || t.columns.front().hasDefault)
        throw DeclError(where, "the key 'id' takes neither null nor a default");
    return t;
}

// --- Output --------------------------------------------------------------------

const char* cppType(Kind k) {
    switch (k) {
    case Kind::Text: return "QString";
    case Kind::Integer: return "qint64";
    case Kind::Real: return "double";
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
    case Kind::Boolean: return "ColumnKind::Boolean";
    case Kind::DateTime: return "ColumnKind::DateTime";
    }
    return "ColumnKind::Text";
}

std::string fieldType(const Column& c) {
    return c.nullable ? "std::optional<" + std::string(cppType(c.kind)) + ">" : cppType(c.kind);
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
      << "#include \"data/local/table.h\"\n\n"
      << "#include <QDateTime>\n#include <QSet>\n#include <QString>\n\n"
      << "#include <nlohmann/json.hpp>\n\n#include <optional>\n#include <span>\n\n"
      << "namespace vx::db {\n\n";

    // Row class.
    o << "// One stored row of \"" << t.sqlName << "\".\n";
    o << "struct " << n.row << " {\n";
    for (const auto& c : t.columns) o << "    " << fieldType(c) << " " << c.field << ";\n";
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
      << "    " << n.table << " createAlias(const QString& alias) const { return " << n.table << "(alias); }\n"
      << "};\n\n"
      << "}  // namespace vx::db\n";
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

    o << "QString " << n.companion << "::toString() const {\n"
      << "    return QStringLiteral(\"" << n.companion << "(\")";
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const auto& c = t.columns[i];
        o << "\n           + QStringLiteral(\"" << (i ? ", " : "") << c.field << ": \") + " << c.field << ".text()";
    }
    if (t.textKey()) o << "\n           + QStringLiteral(\", rowid: \") + rowid.text()";
    o << "\n           + QStringLiteral(\")\");\n}\n\n";

    o << "}  // namespace vx::db\n";
    return o.str();
}

std::string schemaHeader(const std::vector<Table>& tables) {
    std::ostringstream o;
    o << "// Generated by tablegen from schema.list. Do not edit: change the declarations and rebuild.\n"
      << "#pragma once\n\n";
    for (const auto& t : tables) o << "#include \"data/local/tables/" << t.sqlName << "_table.h\"\n";
    o << "\n#include <vector>\n\nnamespace vx::db {\n\n"
      << "// Every table of the local database, one accessor each.\n"
      << "class SchemaTables {\n"
      << "public:\n"
      << "    static constexpr int kTableCount = " << tables.size() << ";\n\n";
    for (const auto& t : tables) {
        const Names n = namesOf(t);
        o << "    const " << n.table << "& " << n.accessor << "() const { return " << n.accessor << "_; }\n";
    }
    o << "\n    // The tables in creation order.\n"
      << "    std::vector<const TableInfo*> allSchemaEntities() const;\n\n"
      << "private:\n";
    for (const auto& t : tables) {
        const Names n = namesOf(t);
        o << "    " << n.table << " " << n.accessor << "_;\n";
    }
    o << "};\n\n}  // namespace vx::db\n";
    return o.str();
}

std::string schemaSource(const std::vector<Table>& tables) {
    std::ostringstream o;
    o << "// Generated by tablegen from schema.list. Do not edit: change the declarations and rebuild.\n"
      << "#include \"data/local/tables/schema_tables.h\"\n\n"
      << "namespace vx::db {\n\n"
      << "std::vector<const TableInfo*> SchemaTables::allSchemaEntities() const {\n"
      << "    return {\n";
    for (const auto& t : tables) o << "        &" << namesOf(t).accessor << "_,\n";
    o << "    };\n}\n\n}  // namespace vx::db\n";
    return o.str();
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

std::vector<std::string> readSchemaList(const fs::path& path) {
    std::ifstream in(path);
    if (!in) throw DeclError(path.string(), "cannot be read");
    std::vector<std::string> names;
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
        names.push_back(w[0]);
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: tablegen <output-dir> <schema.list> <file.table>...\n";
        return 2;
    }
    try {
        const fs::path outDir = argv[1];
        const fs::path listPath = argv[2];
        std::map<std::string, Table> byName;
        for (int i = 3; i < argc; ++i) {
            Table t = parseTable(argv[i]);
            if (byName.count(t.sqlName)) throw DeclError(argv[i], "table '" + t.sqlName + "' declared twice");
            byName.emplace(t.sqlName, std::move(t));
        }
        std::vector<Table> ordered;
        std::set<std::string> rowClasses;
        for (const auto& name : readSchemaList(listPath)) {
            auto it = byName.find(name);
            if (it == byName.end()) throw DeclError(listPath.string(), "table '" + name + "' has no declaration");
            if (!rowClasses.insert(it->second.rowClass).second)
                throw DeclError(it->second.file, "row class '" + it->second.rowClass + "' used by two tables");
            ordered.push_back(it->second);
            byName.erase(it);
        }
        if (!byName.empty())
            throw DeclError(byName.begin()->second.file, "table '" + byName.begin()->first + "' is missing from " +
                                                             listPath.filename().string());
        fs::create_directories(outDir);
        for (const auto& t : ordered) {
            writeIfChanged(outDir / (t.sqlName + "_table.h"), header(t));
            writeIfChanged(outDir / (t.sqlName + "_table.cpp"), source(t));
        }
        writeIfChanged(outDir / "schema_tables.h", schemaHeader(ordered));
        writeIfChanged(outDir / "schema_tables.cpp", schemaSource(ordered));
    } catch (const std::exception& e) {
        std::cerr << "tablegen: error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
