#include "query_plan_guard.h"

#include "data/local/executor.h"
#include "data/local/migrations.h"
#include "data/local/sql_functions.h"
#include "data/local/sql_value.h"
#include "data/local/tables/schema_tables.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace vx::test {

namespace {

// The columns by which a payment, an item or a line belongs to its invoice,
// order or customer.
const QStringList& linkColumns() {
    static const QStringList columns{QStringLiteral("invoice_id"), QStringLiteral("order_id"),
                                     QStringLiteral("customer_id")};
    return columns;
}

QMutex recordMutex;
QSet<QString> recorded;

void keepPrepared(const QString& sql) {
    const QMutexLocker lock(&recordMutex);
    recorded.insert(sql);
}

// Whether the statement names a link column at all: the others are not read.
bool namesALink(const QString& sql) {
    for (const QString& column : linkColumns()) {
        if (sql.contains(column, Qt::CaseInsensitive)) return true;
    }
    return false;
}

// Words that may follow a table's name in FROM or JOIN where no alias is given.
const QSet<QString>& wordsAfterATable() {
    static const QSet<QString> words{
        QStringLiteral("where"),  QStringLiteral("on"),        QStringLiteral("join"),     QStringLiteral("left"),
        QStringLiteral("right"),  QStringLiteral("full"),      QStringLiteral("inner"),    QStringLiteral("cross"),
        QStringLiteral("natural"), QStringLiteral("outer"),    QStringLiteral("order"),    QStringLiteral("group"),
        QStringLiteral("limit"),  QStringLiteral("union"),     QStringLiteral("except"),   QStringLiteral("intersect"),
        QStringLiteral("set"),    QStringLiteral("using"),     QStringLiteral("indexed"),  QStringLiteral("not"),
        QStringLiteral("window"), QStringLiteral("having"),    QStringLiteral("values"),   QStringLiteral("returning"),
        QStringLiteral("offset"), QStringLiteral("default")};
    return words;
}

struct PlanStep {
    int id;
    int parent;
    QString detail;
};

// Whether the text at `at` is one alternative of an OR: some group of
// brackets around it, up to the SELECT it belongs to, joins its terms with OR
// at its own level. Such a comparison cannot find the rows alone (the
// other alternatives need them all), so it is no route to them.
bool isAlternative(const QString& sql, qsizetype at) {
    static const QRegularExpression orWord(QStringLiteral(R"re(\bOR\b)re"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression selectStart(QStringLiteral(R"re(^\(\s*SELECT\b)re"),
                                                QRegularExpression::CaseInsensitiveOption);
    qsizetype open = at;
    for (;;) {
        // The bracket that opens the group around `open`.
        int depth = 0;
        qsizetype start = -1;
        for (qsizetype i = open - 1; i >= 0; --i) {
            const QChar c = sql.at(i);
            if (c == u')') ++depth;
            else if (c == u'(') {
                if (depth == 0) {
                    start = i;
                    break;
                }
                --depth;
            }
        }
        if (start < 0) return false;
        // The group's own level: its text with its inner groups left out.
        QString level;
        depth = 0;
        for (qsizetype i = start + 1; i < sql.size(); ++i) {
            const QChar c = sql.at(i);
            if (c == u'(') ++depth;
            else if (c == u')') {
                if (depth == 0) break;
                --depth;
            } else if (depth == 0) level += c;
        }
        if (orWord.match(level).hasMatch()) return true;
        if (selectStart.match(sql.mid(start, 16)).hasMatch()) return false;
        open = start;
    }
}

bool isLoop(const PlanStep& step) {
    return step.detail.startsWith(QLatin1String("SCAN ")) || step.detail.startsWith(QLatin1String("SEARCH ")) ||
           step.detail.startsWith(QLatin1String("MULTI-INDEX OR"));
}

}  // namespace

void recordPreparedStatements() {
    {
        const QMutexLocker lock(&recordMutex);
        recorded.clear();
    }
    db::Executor::observePrepares(&keepPrepared);
}

QStringList takePreparedStatements() {
    const QMutexLocker lock(&recordMutex);
    QStringList statements(recorded.begin(), recorded.end());
    recorded.clear();
    return statements;
}

struct LinkedRowPlans::State {
    sqlite3* handle = nullptr;
    std::unique_ptr<db::Executor> ex;
    QHash<QString, QString> tableOfIndex;
    QSet<QString> businessIndexes;           // those that lead with business_id
    QHash<QString, QStringList> linksOfTable;  // the link columns some index of the table leads with

    ~State() {
        ex.reset();
        if (handle) sqlite3_close_v2(handle);
    }

    // The statement's plan, or none when it does not prepare here.
    std::vector<PlanStep> plan(const QString& sql) {
        const QByteArray text = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
        sqlite3_stmt* stmt = nullptr;
        std::vector<PlanStep> steps;
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return steps;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            steps.push_back({sqlite3_column_int(stmt, 0), sqlite3_column_int(stmt, 1),
                             QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)))});
        }
        sqlite3_finalize(stmt);
        return steps;
    }
};

LinkedRowPlans::LinkedRowPlans() : state_(std::make_unique<State>()) {
    if (sqlite3_open_v2(":memory:", &state_->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw std::runtime_error("no database in memory for the plans");
    db::addSqlFunctions(state_->handle);
    state_->ex = std::make_unique<db::Executor>(state_->handle);
    const db::SchemaTables tables;
    db::createSchema(*state_->ex, tables);
    for (const db::ResultRow& row : state_->ex->query(QStringLiteral(
             "SELECT m.tbl_name, m.name, (SELECT c.name FROM pragma_index_info(m.name) c WHERE c.seqno = 0) "
             "FROM sqlite_master m WHERE m.type = 'index'"))) {
        const QString table = db::readText(row.at(0));
        const QString index = db::readText(row.at(1));
        const QString first = db::isNull(row.at(2)) ? QString() : db::readText(row.at(2));
        state_->tableOfIndex.insert(index, table);
        if (first == QLatin1String("business_id")) state_->businessIndexes.insert(index);
        if (linkColumns().contains(first) && !state_->linksOfTable.value(table).contains(first))
            state_->linksOfTable[table] << first;
    }
}

LinkedRowPlans::~LinkedRowPlans() = default;

QStringList LinkedRowPlans::faultsOf(const QString& sql) {
    if (!namesALink(sql) || sql.trimmed().startsWith(QLatin1String("EXPLAIN"), Qt::CaseInsensitive)) return {};
    // A statement that binds nothing (the sales totals worked out whole for
    // every business) reads every row by design: only reads of chosen rows are judged.
    if (!sql.contains(u'?')) return {};
    const std::vector<PlanStep> steps = state_->plan(sql);
    if (steps.empty()) return {};

    // The tables each name of the statement stands for: its aliases, and
    // every table under its own name.
    QHash<QString, QSet<QString>> tablesOf;
    static const QRegularExpression named(
        QStringLiteral(R"re(\b(?:FROM|JOIN|UPDATE)\s+"?(\w+)"?(?:\s+(?:AS\s+)?"?(\w+)"?)?)re"),
        QRegularExpression::CaseInsensitiveOption);
    // The names of subqueries read as tables ("(SELECT ...) o"): a scan of
    // one reads the subquery's rows, whatever table the name stands for
    // inside it.
    QSet<QString> subqueries;
    static const QRegularExpression subquery(
        QStringLiteral(R"re(\)\s+(?:AS\s+)?"?(\w+)"?\s+(?:LEFT|JOIN|WHERE|CROSS|INNER|ON)\b)re"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = subquery.globalMatch(sql); it.hasNext();) subqueries.insert(it.next().captured(1).toLower());
    for (auto it = named.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString table = m.captured(1).toLower();
        const QString alias = m.captured(2).toLower();
        tablesOf[table].insert(table);
        if (!alias.isEmpty() && !wordsAfterATable().contains(alias)) tablesOf[alias].insert(table);
    }

    // How the statement names the link column of the alias: its reference
    // (qualified by the alias, or by no table at all) compared with "=" or
    // "IN (...)", not as one alternative of an OR; `given` only when compared
    // with a parameter, a value or a list, which a step run once can search by.
    auto namesLink = [&sql](const QString& alias, const QString& column, bool given) {
        const QString a = QRegularExpression::escape(alias);
        const QString ref =
            QStringLiteral(R"re((?:(?<![\w"])"?%1"?\s*\.\s*"?%2"?|(?<![\w."])(?<!\.")"?%2"?)(?![\w"]))re")
                .arg(a, column);
        const QString value = QStringLiteral(R"re((?:\?\d*|[:@$]\w+|'[^']*'|-?\d+(?:\.\d+)?))re");
        const QString pattern =
            given ? QStringLiteral(R"re(%1\s*==?\s*%2|(?<![<>!=])%2\s*==?\s*%1|%1\s+IN\s*\()re").arg(ref, value)
                  : QStringLiteral(R"re(%1\s*==?(?!=)|(?<![<>!=])==?\s*%1|%1\s+IN\s*\()re").arg(ref);
        const QRegularExpression comparison(pattern, QRegularExpression::CaseInsensitiveOption);
        for (auto it = comparison.globalMatch(sql); it.hasNext();) {
            if (!isAlternative(sql, it.next().capturedStart())) return true;
        }
        return false;
    };

    std::map<int, const PlanStep*> byId;
    for (const PlanStep& step : steps) byId[step.id] = &step;
    // Whether a step runs again for each row of another: it or a loop above it
    // follows an earlier loop of its query, or it is part of a correlated subquery.
    auto repeated = [&](const PlanStep& step) {
        for (const PlanStep* at = &step; at;) {
            if (at->detail.startsWith(QLatin1String("CORRELATED "))) return true;
            if (isLoop(*at)) {
                for (const PlanStep& other : steps) {
                    if (other.parent == at->parent && other.id < at->id && isLoop(other)) return true;
                }
            }
            const auto up = byId.find(at->parent);
            at = up == byId.end() ? nullptr : up->second;
        }
        return false;
    };

    static const QRegularExpression loop(QStringLiteral(R"re(^(SCAN|SEARCH) (\S+))re"));
    static const QRegularExpression usingIndex(QStringLiteral(R"re( USING (?:COVERING )?INDEX (\S+))re"));
    QStringList faults;
    for (const PlanStep& step : steps) {
        const QRegularExpressionMatch m = loop.match(step.detail);
        if (!m.hasMatch() || step.detail.contains(QLatin1String(" USING AUTOMATIC "))) continue;
        const bool scan = m.captured(1) == QLatin1String("SCAN");
        const QString alias = m.captured(2).toLower();
        const QString index = usingIndex.match(step.detail).captured(1);
        const bool byBusiness = !scan && state_->businessIndexes.contains(index);
        if (!scan && !byBusiness) continue;
        if (scan && subqueries.contains(alias)) continue;

        QSet<QString> tables = tablesOf.value(alias, {alias});
        if (state_->tableOfIndex.contains(index)) tables = {state_->tableOfIndex.value(index)};
        const bool again = repeated(step);
        for (const QString& table : tables) {
            QStringList links;
            for (const QString& column : state_->linksOfTable.value(table)) {
                if (namesLink(alias, column, false) && (again || scan || namesLink(alias, column, true)))
                    links << alias + QLatin1Char('.') + column;
            }
            if (links.isEmpty()) continue;
            faults << QStringLiteral("%1: %2, where %3 finds them%4")
                          .arg(step.detail,
                               scan ? QStringLiteral("reads every row of ") + table
                                    : QStringLiteral("searches %1 by the business's index %2").arg(table, index),
                               links.join(QStringLiteral(" or ")),
                               again ? QStringLiteral(" (for each row of another)") : QString());
        }
    }
    return faults;
}

void expectRowsFoundThroughTheirLink() {
    // A statement's plan depends on the schema alone: one check a process.
    static QSet<QString> checked;
    QStringList fresh;
    for (const QString& sql : takePreparedStatements()) {
        if (checked.contains(sql)) continue;
        checked.insert(sql);
        if (namesALink(sql)) fresh << sql;
    }
    if (fresh.isEmpty()) return;
    LinkedRowPlans plans;
    for (const QString& sql : fresh) {
        const QStringList faults = plans.faultsOf(sql);
        if (faults.isEmpty()) continue;
        ADD_FAILURE() << "A statement reads payments, items or lines past their invoice, order or customer (compare "
                         "the business on the rows found, e.g. \"+t.business_id = ?1\"):\n"
                      << sql.toStdString() << "\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
    }
}

}  // namespace vx::test
