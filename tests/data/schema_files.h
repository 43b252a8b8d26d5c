#pragma once

// The checked-in SQL of the schema (tests/data/schema) and a connection of the
// tests' own to a database file, outside the application's.

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <vector>

namespace vx::db::fixtures {

// The text of a file of tests/data/schema: "current.sql", "v12.sql", ...
inline QString schemaSql(const QString& name) {
    QFile file(QString::fromUtf8(VX_SCHEMA_SQL_DIR) + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The CREATE TABLE statements of an SQL text that holds one a line, each
// without its final ";", as sqlite_master keeps them.
inline QStringList creationStatements(const QString& sql) {
    QStringList statements;
    for (QString line : sql.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("CREATE TABLE "))) continue;
        if (line.endsWith(QLatin1Char(';'))) line.chop(1);
        statements << line;
    }
    return statements;
}

// A connection to a file (or ":memory:") of the test's own.
class RawFile {
public:
    explicit RawFile(const QString& path) { sqlite3_open(path.toUtf8().constData(), &handle_); }
    ~RawFile() { sqlite3_close(handle_); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Runs every statement of the text; a failure fails the test.
    void exec(const QString& sql) {
        char* error = nullptr;
        if (sqlite3_exec(handle_, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql.left(200).toStdString() << ": " << error;
            sqlite3_free(error);
        }
    }

    // Each row's values as text (NULL as the empty text).
    std::vector<QStringList> rows(const QString& sql) {
        std::vector<QStringList> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(handle_, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(handle_);
            return out;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
            out.push_back(row);
        }
        sqlite3_finalize(stmt);
        return out;
    }

    int userVersion() { return rows(QStringLiteral("PRAGMA user_version")).front().front().toInt(); }

    // The tables in the order they were created, without SQLite's own.
    QStringList tables() {
        QStringList names;
        for (const auto& row : rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                                   "NOT LIKE 'sqlite_%' ORDER BY rowid")))
            names << row.front();
        return names;
    }

    // The table's columns in their order.
    QStringList columns(const QString& table) {
        QStringList names;
        for (const auto& row : rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) names << row.at(1);
        return names;
    }

    // Every row of the table, in row order, as the SQL literals of the given
    // columns (quote() keeps the kind: 12, 12.0, '12' and NULL differ).
    QStringList literals(const QString& table, const QStringList& columns) {
        QStringList quoted;
        for (const QString& c : columns) quoted << QStringLiteral("quote(\"%1\")").arg(c);
        QStringList out;
        for (const auto& row : rows(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid")
                                        .arg(quoted.join(QStringLiteral(" || ', ' || ")), table)))
            out << row.front();
        return out;
    }

    sqlite3* handle() const { return handle_; }

private:
    sqlite3* handle_ = nullptr;
};

}  // namespace vx::db::fixtures
