#include "data/local/document_texts.h"

#include "data/local/sql_value.h"

#include "core/utils/search_folding.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace vx::db {

namespace {

struct TextIndex {
    const char* name;     // the index's table
    const char* source;   // the table whose rows it holds
    const char* columns;  // the source's columns, in the index's columns' order
};

const TextIndex kIndexes[] = {
    {"order_texts", "orders", "order_number, payment_method, payment_status"},
    {"transaction_texts", "transactions", "transaction_number, payment_method, type"},
};

QStringList columnsOf(const TextIndex& index) { return QString::fromLatin1(index.columns).split(QStringLiteral(", ")); }

QString monthOf(const QString& row);

// What an index holds of a text: the text folded as the search's own
// comparison folds it (folded_text, folded_contains: searchFolded), so that a
// row whose text contains a search is named by every run of the search,
// whatever the letters (FTS5's own folding lowers a few letters otherwise:
// "İ" stays apart from "i", where a search takes "İ", "ı", "I" and "i" for
// one letter).
QString foldedOf(const QString& value) { return QStringLiteral("folded_text(%1)").arg(value); }

// The source's columns of the row `alias`, folded, then its month.
QString heldOf(const TextIndex& index, const QString& alias) {
    QStringList values;
    for (const QString& column : columnsOf(index)) values << foldedOf(QStringLiteral("%1.\"%2\"").arg(alias, column));
    values << monthOf(alias);
    return values.join(QStringLiteral(", "));
}

// The month of a row's time, as the index holds it: one run of three
// characters, "~", the year's letter (its remainder by 26, "a" for 0) and the
// month's ("a" for January), in UTC; none for a time that is no number of
// seconds. (A run of its own for each month, so that a month's rows are one
// list of the index, as long as the month's rows alone.)
QString monthOf(const QString& row) {
    const QString at = QStringLiteral("%1.\"created_at\"").arg(row);
    return QStringLiteral("CASE WHEN strftime('%Y', %1, 'unixepoch') IS NOT NULL THEN '~' || char(97 + "
                          "CAST(strftime('%Y', %1, 'unixepoch') AS INTEGER) % 26) || char(96 + "
                          "CAST(strftime('%m', %1, 'unixepoch') AS INTEGER)) END")
        .arg(at);
}

// The same for a month of the application's.
QString monthRun(QDate month) {
    return QStringLiteral("~") + QChar(u'a' + month.year() % 26) + QChar(u'a' + month.month() - 1);
}

// The source's columns of a row (`row` is "new" or "old"), then its month.
QString valuesOf(const TextIndex& index, const char* row) {
    QStringList values;
    for (const QString& column : columnsOf(index)) values << QStringLiteral("%1.\"%2\"").arg(QLatin1String(row), column);
    values << monthOf(QLatin1String(row));
    return values.join(QStringLiteral(", "));
}

// Notes a row: its rowid, whether the index holds its texts (then given)
// or nothing for it. A row noted already keeps its first note, whose texts
// are the index's. (No conflict clause: in a trigger, the statement that
// fires it would impose its own.)
QString noteSql(const TextIndex& index, const QString& rowid, bool held, const QString& texts) {
    return QStringLiteral("INSERT INTO \"pending_texts\" (\"source\", \"row\", \"held\", \"a\", \"b\", \"c\", "
                          "\"d\") SELECT '%1', %2, %3, %4 WHERE NOT EXISTS (SELECT 1 FROM \"pending_texts\" WHERE "
                          "\"source\" = '%1' AND \"row\" = %2);")
        .arg(QLatin1String(index.source), rowid, held ? QStringLiteral("1") : QStringLiteral("0"), texts);
}

QStringList sqlOf(const TextIndex& index) {
    const QString name = QLatin1String(index.name);
    const QString source = QLatin1String(index.source);
    const QString none = QStringLiteral("NULL, NULL, NULL, NULL");
    QStringList changed{QStringLiteral("old.rowid IS NOT new.rowid"),
                        QStringLiteral("old.\"created_at\" IS NOT new.\"created_at\"")};
    for (const QString& column : columnsOf(index)) changed << QStringLiteral("old.\"%1\" IS NOT new.\"%1\"").arg(column);
    return {
        QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS \"%1\" USING fts5(\"a\", \"b\", \"c\", \"d\", content='', "
                       "detail='none', columnsize=0, tokenize='trigram case_sensitive 0');")
            .arg(name),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_insert\" AFTER INSERT ON \"%2\" BEGIN %3 END;")
            .arg(name, source, noteSql(index, QStringLiteral("new.rowid"), false, none)),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_delete\" AFTER DELETE ON \"%2\" BEGIN %3 END;")
            .arg(name, source, noteSql(index, QStringLiteral("old.rowid"), true, valuesOf(index, "old"))),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_update\" AFTER UPDATE ON \"%2\" WHEN %3 BEGIN %4 %5 END;")
            .arg(name, source, changed.join(QStringLiteral(" OR ")),
                 noteSql(index, QStringLiteral("old.rowid"), true, valuesOf(index, "old")),
                 noteSql(index, QStringLiteral("new.rowid"), false, none)),
    };
}

QStringList namesOf(const TextIndex& index) {
    const QString name = QLatin1String(index.name);
    return {name, name + QStringLiteral("_insert"), name + QStringLiteral("_delete"), name + QStringLiteral("_update")};
}

const QString& pendingSql() {
    static const QString sql = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"pending_texts\" (\"source\" TEXT NOT NULL, \"row\" INTEGER NOT NULL, "
        "\"held\" INTEGER NOT NULL, \"a\", \"b\", \"c\", \"d\", PRIMARY KEY (\"source\", \"row\")) WITHOUT ROWID;");
    return sql;
}

}  // namespace

const QStringList& documentTextsSql() {
    static const QStringList statements = [] {
        QStringList all{pendingSql()};
        for (const TextIndex& index : kIndexes) all << sqlOf(index);
        return all;
    }();
    return statements;
}

const QStringList& documentTextsNames() {
    static const QStringList names = [] {
        QStringList all{QStringLiteral("pending_texts")};
        for (const TextIndex& index : kIndexes) all << namesOf(index);
        return all;
    }();
    return names;
}

void ensureDocumentTexts(Executor& ex) {
    QSet<QString> present;
    ex.forEachRow(QStringLiteral("SELECT \"name\" FROM sqlite_master WHERE \"type\" IN ('table', 'trigger')"), {},
                  [&](ResultRow&& r) { present.insert(readText(r.at(0))); });
    ex.execute(pendingSql());
    for (const TextIndex& index : kIndexes) {
        const QStringList names = namesOf(index);
        bool whole = present.contains(QStringLiteral("pending_texts"));
        for (const QString& name : names) whole = whole && present.contains(name);
        if (whole) continue;
        for (qsizetype k = 1; k < names.size(); ++k) ex.execute(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\";").arg(names[k]));
        ex.execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\";").arg(names[0]));
        ex.execute(QStringLiteral("DELETE FROM \"pending_texts\" WHERE \"source\" = ?1;"), {QString::fromLatin1(index.source)});
        for (const QString& statement : sqlOf(index)) ex.execute(statement);
        ex.execute(QStringLiteral("INSERT INTO \"%1\"(rowid, \"a\", \"b\", \"c\", \"d\") SELECT rowid, %2 FROM \"%3\";")
                       .arg(names[0], heldOf(index, QLatin1String(index.source)), QLatin1String(index.source)));
    }
}

void dropDocumentTexts(Executor& ex) {
    for (const TextIndex& index : kIndexes) {
        const QStringList names = namesOf(index);
        for (qsizetype k = 1; k < names.size(); ++k) ex.execute(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\";").arg(names[k]));
        ex.execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\";").arg(names[0]));
    }
    ex.execute(QStringLiteral("DROP TABLE IF EXISTS \"pending_texts\";"));
}

void flushDocumentTexts(Executor& ex) {
    if (ex.query(QStringLiteral("SELECT 1 FROM \"pending_texts\" LIMIT 1;")).empty()) return;
    for (const TextIndex& index : kIndexes) {
        const QString name = QLatin1String(index.name);
        const std::vector<SqlValue> source{QString::fromLatin1(index.source)};
        // What the index holds of each noted row goes, then what the row
        // holds now comes (a row deleted since, nothing).
        // (A note keeps the texts as the row held them; the index, folded.)
        ex.execute(QStringLiteral("INSERT INTO \"%1\"(\"%1\", rowid, \"a\", \"b\", \"c\", \"d\") SELECT 'delete', \"row\", "
                                  "%2, %3, %4, \"d\" FROM \"pending_texts\" WHERE \"source\" = ?1 AND \"held\" = 1;")
                       .arg(name, foldedOf(QStringLiteral("\"a\"")), foldedOf(QStringLiteral("\"b\"")),
                            foldedOf(QStringLiteral("\"c\""))),
                   source);
        ex.execute(QStringLiteral("INSERT INTO \"%1\"(rowid, \"a\", \"b\", \"c\", \"d\") SELECT s.rowid, %2 FROM "
                                  "\"pending_texts\" p JOIN \"%3\" s ON s.rowid = p.\"row\" WHERE p.\"source\" = ?1;")
                       .arg(name, heldOf(index, QStringLiteral("s")), QLatin1String(index.source)),
                   source);
    }
    ex.execute(QStringLiteral("DELETE FROM \"pending_texts\";"));
}

namespace {

// Every run of three characters (code points, as the index cuts its texts)
// of the text, each a string of its own (all of them: the rows whose texts
// hold them all).
QString runsOf(const QList<uint>& characters) {
    QStringList runs;
    for (qsizetype k = 0; k + 3 <= characters.size(); ++k) {
        QString run = QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData() + k), 3);
        run.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        run = QLatin1Char('"') + run + QLatin1Char('"');
        if (!runs.contains(run)) runs << run;
    }
    return runs.join(QLatin1Char(' '));
}

}  // namespace

std::optional<QString> documentTextsQuery(const QString& search, std::optional<std::pair<qint64, qint64>> seconds) {
    // Folded as the texts are: a row whose folded text holds the folded
    // search holds each of its runs. (A half of a pair of surrogates could
    // match half of a character, which no run tells.)
    const QString folded = searchFolded(search);
    if (!QStringView(folded).isValidUtf16() || folded.contains(QChar(0))) return std::nullopt;
    const QList<uint> characters = folded.toUcs4();
    if (characters.size() < 3) return std::nullopt;
    const QString runs = runsOf(characters);
    if (!seconds || seconds->first > seconds->second) return runs;
    // The months of the times, in UTC as the index holds them; past two
    // years, none.
    const QDate first = QDateTime::fromSecsSinceEpoch(seconds->first, QTimeZone::utc()).date();
    const QDate last = QDateTime::fromSecsSinceEpoch(seconds->second, QTimeZone::utc()).date();
    QStringList months;
    for (QDate month(first.year(), first.month(), 1); month <= last && months.size() <= 24; month = month.addMonths(1))
        months << QLatin1Char('"') + monthRun(month) + QLatin1Char('"');
    if (months.size() > 24) return runs;
    return QStringLiteral("%1 AND (%2)").arg(runs, months.join(QStringLiteral(" OR ")));
}

std::vector<std::pair<qint64, qint64>> documentTextMonths(qint64 first, qint64 last) {
    std::vector<std::pair<qint64, qint64>> months;
    if (first > last) return months;
    const QDate newest = QDateTime::fromSecsSinceEpoch(last, QTimeZone::utc()).date();
    for (QDate month(newest.year(), newest.month(), 1);; month = month.addMonths(-1)) {
        const qint64 start = QDateTime(month, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
        const qint64 end = QDateTime(month.addMonths(1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch() - 1;
        months.emplace_back(std::max(start, first), std::min(end, last));
        if (start <= first) break;
    }
    return months;
}

QString notedRowsSql(const char* table) {
    return QStringLiteral("rowid IN (SELECT \"row\" FROM \"pending_texts\" WHERE \"source\" = '%1')")
        .arg(QLatin1String(table));
}

}  // namespace vx::db
