#pragma once

#include "data/local/errors.h"
#include "data/local/sql_value.h"
#include "data/local/value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vx::db {

// Money is an amount of vx::Money, stored as REAL like Real and read back
// through Money::fromReal (see sql_value.h).
enum class ColumnKind { Text, Integer, Real, Boolean, DateTime, Money };

// The SQL type of a column kind.
const char* sqlTypeOf(ColumnKind kind);

// The SQL default of a date-time column declared with "now".
inline constexpr const char* kCurrentTimestampDefault =
    "(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))";

// The static description of one column, as its table declares it.
struct ColumnInfo {
    const char* sqlName;
    const char* fieldName;
    ColumnKind kind;
    bool nullable;
    const char* defaultSql;  // the SQL text of the default, or nullptr
    const char* constraint;  // e.g. CHECK ("is_active" IN (0, 1)), or nullptr
    bool autoIncrement;

    // NOT NULL, no default and not auto-increment: an insert must give it.
    bool required() const { return !nullable && !defaultSql && !autoIncrement; }

    // The column definition as it stands in CREATE TABLE and ALTER TABLE.
    QString definitionSql() const;
};

// --- Expressions -----------------------------------------------------------

// A piece of SQL with its bound values. The SQL text is built only from
// identifiers and fixed operators; every value travels as a bound parameter.
class Expr {
public:
    Expr() = default;
    Expr(QString sql, std::vector<SqlValue> args = {}) : sql_(std::move(sql)), args_(std::move(args)) {}

    const QString& sql() const { return sql_; }
    const std::vector<SqlValue>& args() const { return args_; }
    bool empty() const { return sql_.isEmpty(); }

    friend Expr operator&&(const Expr& a, const Expr& b) { return combine(a, QStringLiteral(" AND "), b); }
    friend Expr operator||(const Expr& a, const Expr& b) { return combine(a, QStringLiteral(" OR "), b); }
    friend Expr operator!(const Expr& a) { return Expr(QStringLiteral("NOT (") + a.sql_ + QStringLiteral(")"), a.args_); }

private:
    static Expr combine(const Expr& a, const QString& op, const Expr& b);

    QString sql_;
    std::vector<SqlValue> args_;
};

struct OrderingTerm {
    QString sql;
};

// A column of a table object: builds conditions and orderings. T is the
// program value type of the column's kind (QString, qint64, double, bool,
// QDateTime, Money).
template <class T>
class Column {
public:
    Column(const ColumnInfo* info, QString tableAlias) : info_(info), tableAlias_(std::move(tableAlias)) {}

    const ColumnInfo& info() const { return *info_; }
    const char* name() const { return info_->sqlName; }

    // "alias"."column"
    QString qualifiedSql() const {
        return QStringLiteral("\"") + tableAlias_ + QStringLiteral("\".\"") + QString::fromUtf8(info_->sqlName) +
               QStringLiteral("\"");
    }

    Expr equals(const T& v) const { return binary(QStringLiteral(" = ?"), v); }
    // The same comparison, made on the rows that another term's index found:
    // "+" keeps this column's indexes out of SQLite's choice (a business's
    // index, beside an invoice's or a customer's, would read all its rows).
    Expr equalsOnRowsFound(const T& v) const {
        return Expr(QStringLiteral("+") + qualifiedSql() + QStringLiteral(" = ?"), {toSql(v)});
    }
    Expr notEquals(const T& v) const { return binary(QStringLiteral(" != ?"), v); }
    Expr isBiggerOrEqualValue(const T& v) const { return binary(QStringLiteral(" >= ?"), v); }
    Expr isSmallerOrEqualValue(const T& v) const { return binary(QStringLiteral(" <= ?"), v); }
    Expr isSmallerThanValue(const T& v) const { return binary(QStringLiteral(" < ?"), v); }
    Expr isBiggerThanValue(const T& v) const { return binary(QStringLiteral(" > ?"), v); }
    Expr like(const QString& pattern) const
        requires std::same_as<T, QString>
    {
        return Expr(qualifiedSql() + QStringLiteral(" LIKE ?"), {SqlValue(pattern)});
    }
    Expr isNull() const { return Expr(qualifiedSql() + QStringLiteral(" IS NULL")); }
    Expr isNotNull() const { return Expr(qualifiedSql() + QStringLiteral(" IS NOT NULL")); }
    Expr isIn(const std::vector<T>& values) const {
        if (values.empty()) return Expr(QStringLiteral("0"));  // nothing is in the empty list
        QStringList marks;
        std::vector<SqlValue> args;
        for (const auto& v : values) {
            marks << QStringLiteral("?");
            args.push_back(toSql(v));
        }
        return Expr(qualifiedSql() + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                    std::move(args));
    }

    OrderingTerm asc() const { return {qualifiedSql() + QStringLiteral(" ASC")}; }
    OrderingTerm desc() const { return {qualifiedSql() + QStringLiteral(" DESC")}; }

private:
    Expr binary(const QString& op, const T& v) const { return Expr(qualifiedSql() + op, {toSql(v)}); }

    const ColumnInfo* info_;
    QString tableAlias_;
};

// What a select reads: a condition, an ordering, an optional limit.
struct Query {
    std::optional<Expr> where;
    std::vector<OrderingTerm> orderBy;
    std::optional<qint64> limit;
    qint64 offset = 0;
};

// --- Companion values --------------------------------------------------------

// The present values of a companion, in column order, keyed by SQL column name.
using ColumnValues = std::vector<std::pair<const char*, SqlValue>>;

template <class T>
void addIfPresent(ColumnValues& out, const char* column, const Value<T>& value) {
    if (value.present()) out.emplace_back(column, toSql(value.value()));
}

// --- Result rows -----------------------------------------------------------

class Executor;

// One row of a result: values looked up by (optionally prefixed) column name.
// The rows of one result share its names, kept as the UTF-8 that SQLite gives,
// so that a lookup by a column's name builds no string.
class ResultRow {
public:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    using Names = std::unordered_map<std::string, int, NameHash, std::equal_to<>>;

    ResultRow(std::shared_ptr<const Names> names, std::vector<SqlValue> values)
        : names_(std::move(names)), values_(std::move(values)) {}

    bool has(const QString& name) const;
    // The same row with the value under the name replaced (a missing name is
    // a failure of the read).
    ResultRow withValue(const QString& name, SqlValue value) const;
    // The value under the name; a missing name is a failure of the read.
    const SqlValue& at(const QString& name) const;
    // The value under prefix + column, e.g. "t." and "price".
    const SqlValue& at(const QString& prefix, const char* column) const;
    const SqlValue& at(int index) const { return values_.at(size_t(index)); }
    size_t size() const { return values_.size(); }

private:
    // The executor fills one row in place for each step of a statement.
    friend class Executor;

    const SqlValue& at(std::string_view name) const;

    std::shared_ptr<const Names> names_;
    std::vector<SqlValue> values_;
};

// Reads one column of a result row under prefix + name, by the column's kind.
template <class T>
T readColumn(const ResultRow& row, const QString& prefix, const char* column) {
    const SqlValue& v = row.at(prefix, column);
    if (isNull(v)) {
        throw FormatError(QStringLiteral("Null value read for the non-nullable column ") + prefix +
                          QString::fromUtf8(column));
    }
    return readValue<T>(v);
}

template <class T>
std::optional<T> readNullableColumn(const ResultRow& row, const QString& prefix, const char* column) {
    const SqlValue& v = row.at(prefix, column);
    if (isNull(v)) return std::nullopt;
    return readValue<T>(v);
}

// The row as `table` maps it, except that an amount (a Money column) that
// Money cannot hold (isAmountBeyondRange: as the server may send) reads as 0
// and its SQL name is added to `beyondRange`. For lists, where such a row
// still lists with "—" in place of that amount; any other value that cannot
// be read fails as map() fails.
template <class Table>
typename Table::Row mapAmountsInRange(const Table& table, const ResultRow& row, QStringList& beyondRange) {
    // Rows are read as they are; only a row that fails is looked at again.
    try {
        return table.map(row);
    } catch (const FormatError&) {
    }
    std::optional<ResultRow> kept;
    for (const ColumnInfo& column : table.columns()) {
        if (column.kind != ColumnKind::Money) continue;
        const QString name = QString::fromUtf8(column.sqlName);
        if (!row.has(name) || !isAmountBeyondRange(row.at(name))) continue;
        kept = (kept ? *kept : row).withValue(name, SqlValue(0.0));
        beyondRange << name;
    }
    return table.map(kept ? *kept : row);
}

// --- Integrity check ---------------------------------------------------------

struct IntegrityFailure {
    QString field;
    QString reason;
};
using IntegrityFailures = std::vector<IntegrityFailure>;

// Checks the present values (in column order) against the columns: a NULL for a NOT NULL column
// is refused; on insert, a required column that is absent is refused.
IntegrityFailures checkIntegrity(std::span<const ColumnInfo> columns, const ColumnValues& values, bool isInserting);

// Throws the invalid-data error for the failures, naming the companion by its text form.
[[noreturn]] void throwIntegrityFailures(const QString& companionText, const IntegrityFailures& failures);

// --- Table objects -----------------------------------------------------------

// What every generated table class has in common.
class TableInfo {
public:
    TableInfo(const char* sqlName, QString alias) : sqlName_(sqlName), alias_(std::move(alias)) {}
    virtual ~TableInfo() = default;

    QString actualTableName() const { return QString::fromUtf8(sqlName_); }
    QString aliasedName() const { return alias_.isEmpty() ? actualTableName() : alias_; }

    virtual std::span<const ColumnInfo> columns() const = 0;

    // The SQL name as the declaration holds it.
    const char* sqlName() const { return sqlName_; }

    // CREATE TABLE IF NOT EXISTS with every column of the current declaration.
    QString createTableSql() const;
    // ALTER TABLE ... ADD COLUMN with the named column's current definition.
    QString addColumnSql(const char* sqlName) const;
    const ColumnInfo& columnInfo(const char* sqlName) const;

    bool operator==(const TableInfo& other) const {
        return typeid(*this) == typeid(other) && aliasedName() == other.aliasedName();
    }

protected:
    const char* sqlName_;
    QString alias_;
};

size_t qHash(const TableInfo& table, size_t seed = 0);

}  // namespace vx::db
