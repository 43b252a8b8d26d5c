/*
 * Renders column and table descriptions as SQL, joins conditions with their arguments, reads
 * result values by column name and checks values before a write. New tables and added columns both
 * take their text from definitionSql, so a column is declared alike either way. The throwing
 * lookups end in the string_view form of at(), over a map from name to index. checkIntegrity only
 * collects failures; throwIntegrityFailures makes one exception of them.
 */
#include "data/local/table.h"

#include <QStringList>

#include <cstring>
#include <typeinfo>

namespace vx::db {

const char* sqlTypeOf(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Text: return "TEXT";
    case ColumnKind::Real:
    case ColumnKind::Money: return "REAL";
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
    case ColumnKind::DateTime: return "INTEGER";
    }
    return "TEXT";
}

QString ColumnInfo::definitionSql() const {
    QString sql = QStringLiteral("\"") + QString::fromUtf8(sqlName) + QStringLiteral("\" ") +
                  QString::fromLatin1(sqlTypeOf(kind)) +
                  (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    // The default and the constraint are pasted in as they stand, so each must already be valid
    // SQL; a null pointer leaves its clause out.
    if (defaultSql) sql += QStringLiteral(" DEFAULT ") + QString::fromUtf8(defaultSql);
    if (constraint) sql += QStringLiteral(" ") + QString::fromUtf8(constraint);
    return sql;
}

// An empty side gives the other back unchanged, so a condition can be built up from nothing. The
// parentheses keep an OR together when the result is later joined by AND, and b's arguments follow
// a's, as their texts do. No spaces are added around op, so it must bring its own.
Expr Expr::combine(const Expr& a, const QString& op, const Expr& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    std::vector<SqlValue> args = a.args_;
    args.insert(args.end(), b.args_.begin(), b.args_.end());
    return Expr(QStringLiteral("(") + a.sql_ + op + b.sql_ + QStringLiteral(")"), std::move(args));
}

bool ResultRow::has(const QString& name) const {
    const QByteArray utf8 = name.toUtf8();
    return names_->find(std::string_view(utf8.constData(), size_t(utf8.size()))) != names_->end();
}

ResultRow ResultRow::withValue(const QString& name, SqlValue value) const {
    const QByteArray utf8 = name.toUtf8();
    const auto it = names_->find(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (it == names_->end()) throw FormatError(QStringLiteral("No column named ") + name + QStringLiteral(" in the result"));
    ResultRow changed(names_, values_);
    changed.values_[size_t(it->second)] = std::move(value);
    return changed;
}

// An absent column throws instead of reading as null, so a null value here is one the row really
// holds; has() asks without throwing.
const SqlValue& ResultRow::at(std::string_view name) const {
    auto it = names_->find(name);
    if (it == names_->end()) {
        throw FormatError(QStringLiteral("No column named ") + QString::fromUtf8(name.data(), qsizetype(name.size())) +
                          QStringLiteral(" in the result"));
    }
    return values_[size_t(it->second)];
}

const SqlValue& ResultRow::at(const QString& name) const {
    const QByteArray utf8 = name.toUtf8();
    return at(std::string_view(utf8.constData(), size_t(utf8.size())));
}

const SqlValue& ResultRow::at(const QString& prefix, const char* column) const {
    if (prefix.isEmpty()) return at(std::string_view(column));
    // Prefixes are short ASCII aliases ("t."): built on the stack.
    char key[128];
    const std::size_t columnLength = std::strlen(column);
    const auto prefixLength = std::size_t(prefix.size());
    // No terminator is stored, so a key of exactly 128 bytes still fits. A longer one skips the
    // loop and the memcpy, which keeps both inside the buffer.
    bool ascii = prefixLength + columnLength <= sizeof key;
    for (std::size_t i = 0; ascii && i < prefixLength; ++i) {
        const char16_t c = prefix[qsizetype(i)].unicode();
        // Beyond ASCII a character takes several UTF-8 bytes, so copying one byte each would miss
        // the name; the slower path converts it properly.
        if (c > 0x7f) ascii = false;
        key[i] = char(c);
    }
    if (!ascii) return at(prefix + QString::fromUtf8(column));
    std::memcpy(key + prefixLength, column, columnLength);
    return at(std::string_view(key, prefixLength + columnLength));
}

IntegrityFailures checkIntegrity(std::span<const ColumnInfo> columns, const ColumnValues& values, bool isInserting) {
    IntegrityFailures failures;
    // The values come in column order: walk both lists together.
    size_t next = 0;
    for (const ColumnInfo& column : columns) {
        const SqlValue* given = nullptr;
        // The search resumes after the last match, and a column without a value leaves that
        // position alone. With columns id, name, price and values id, price, name finds nothing
        // and price still matches at index 1. Values out of column order would be reported as
        // absent on an insert.
        for (size_t i = next; i < values.size(); ++i) {
            if (qstrcmp(values[i].first, column.sqlName) == 0) {
                given = &values[i].second;
                next = i + 1;
                break;
            }
        }
        if (given) {
            // A null given for a non-nullable column fails on updates too, whereas a missing value
            // counts only on an insert.
            if (isNull(*given) && !column.nullable) {
                failures.push_back({QString::fromUtf8(column.fieldName),
                                    QStringLiteral("This column is not nullable and doesn't have a default value. "
                                                   "Null fields thus can't be inserted.")});
            }
        } else if (isInserting && column.required()) {
            failures.push_back(
                {QString::fromUtf8(column.fieldName), QStringLiteral("This value was required, but isn't present")});
        }
    }
    return failures;
}

void throwIntegrityFailures(const QString& companionText, const IntegrityFailures& failures) {
    QString message = QStringLiteral("Sorry, ") + companionText + QStringLiteral(" cannot be used for that because: \n");
    for (const auto& f : failures) {
        message += QStringLiteral("• ") + f.field + QStringLiteral(": ") + f.reason + QStringLiteral("\n");
    }
    // Throws even for an empty list, so call it only once there are failures.
    throw InvalidDataException(message);
}

QString TableInfo::createTableSql() const {
    QStringList defs;
    bool autoIncrementKey = false;
    for (const ColumnInfo& c : columns()) {
        defs << c.definitionSql();
        autoIncrementKey = autoIncrementKey || c.autoIncrement;
    }
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS \"") + actualTableName() + QStringLiteral("\" (") +
                  defs.join(QStringLiteral(", "));
    // An auto-increment column has to declare the key in its own constraint, as a table takes only
    // one PRIMARY KEY; every other table needs a column named id.
    if (!autoIncrementKey) sql += QStringLiteral(", PRIMARY KEY (\"id\")");
    sql += QStringLiteral(");");
    return sql;
}

const ColumnInfo& TableInfo::columnInfo(const char* sqlName) const {
    for (const ColumnInfo& c : columns()) {
        if (qstrcmp(c.sqlName, sqlName) == 0) return c;
    }
    throw StateError(QStringLiteral("The table ") + actualTableName() + QStringLiteral(" has no column ") +
                     QString::fromUtf8(sqlName));
}

// Unlike the table's creation this has no IF NOT EXISTS, so running it for a column already there
// fails. An unknown name throws before any SQL is built.
QString TableInfo::addColumnSql(const char* sqlName) const {
    return QStringLiteral("ALTER TABLE \"") + actualTableName() + QStringLiteral("\" ADD COLUMN ") +
           columnInfo(sqlName).definitionSql() + QStringLiteral(";");
}

size_t qHash(const TableInfo& table, size_t seed) {
    // Both names count, so one table under two aliases normally hashes differently.
    return qHashMulti(seed, table.aliasedName(), table.actualTableName());
}

}  // namespace vx::db
