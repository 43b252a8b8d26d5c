#include "data/local/document_texts.h"

#include "data/local/sql_value.h"

#include <QSet>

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

// The source's columns of a row (`row` is "new" or "old"), after its rowid.
QString valuesOf(const TextIndex& index, const char* row) {
    QStringList values{QStringLiteral("%1.rowid").arg(QLatin1String(row))};
    for (const QString& column : QString::fromLatin1(index.columns).split(QStringLiteral(", ")))
        values << QStringLiteral("%1.\"%2\"").arg(QLatin1String(row), column);
    return values.join(QStringLiteral(", "));
}

QStringList sqlOf(const TextIndex& index) {
    const QString name = QLatin1String(index.name);
    const QString source = QLatin1String(index.source);
    const QString into = QStringLiteral("INSERT INTO \"%1\"(rowid, \"a\", \"b\", \"c\")").arg(name);
    // (An index that holds no copy of its texts takes a row's texts back
    // when it is given them again.)
    const QString takeBack = QStringLiteral("INSERT INTO \"%1\"(\"%1\", rowid, \"a\", \"b\", \"c\") VALUES ('delete', %2);")
                                 .arg(name, valuesOf(index, "old"));
    QStringList changed{QStringLiteral("old.rowid IS NOT new.rowid")};
    for (const QString& column : QString::fromLatin1(index.columns).split(QStringLiteral(", ")))
        changed << QStringLiteral("old.\"%1\" IS NOT new.\"%1\"").arg(column);
    return {
        QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS \"%1\" USING fts5(\"a\", \"b\", \"c\", content='', "
                       "detail='none', columnsize=0, tokenize='trigram case_sensitive 0');")
            .arg(name),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_insert\" AFTER INSERT ON \"%2\" BEGIN %3 VALUES (%4); END;")
            .arg(name, source, into, valuesOf(index, "new")),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_delete\" AFTER DELETE ON \"%2\" BEGIN %3 END;")
            .arg(name, source, takeBack),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_update\" AFTER UPDATE ON \"%2\" WHEN %3 BEGIN %4 %5 "
                       "VALUES (%6); END;")
            .arg(name, source, changed.join(QStringLiteral(" OR ")), takeBack, into, valuesOf(index, "new")),
    };
}

QStringList namesOf(const TextIndex& index) {
    const QString name = QLatin1String(index.name);
    return {name, name + QStringLiteral("_insert"), name + QStringLiteral("_delete"), name + QStringLiteral("_update")};
}

}  // namespace

const QStringList& documentTextsSql() {
    static const QStringList statements = [] {
        QStringList all;
        for (const TextIndex& index : kIndexes) all << sqlOf(index);
        return all;
    }();
    return statements;
}

const QStringList& documentTextsNames() {
    static const QStringList names = [] {
        QStringList all;
        for (const TextIndex& index : kIndexes) all << namesOf(index);
        return all;
    }();
    return names;
}

void ensureDocumentTexts(Executor& ex) {
    QSet<QString> present;
    ex.forEachRow(QStringLiteral("SELECT \"name\" FROM sqlite_master WHERE \"type\" IN ('table', 'trigger')"), {},
                  [&](ResultRow&& r) { present.insert(readText(r.at(0))); });
    for (const TextIndex& index : kIndexes) {
        const QStringList names = namesOf(index);
        bool whole = true;
        for (const QString& name : names) whole = whole && present.contains(name);
        if (whole) continue;
        for (qsizetype k = 1; k < names.size(); ++k) ex.execute(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\";").arg(names[k]));
        ex.execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\";").arg(names[0]));
        for (const QString& statement : sqlOf(index)) ex.execute(statement);
        ex.execute(QStringLiteral("INSERT INTO \"%1\"(rowid, \"a\", \"b\", \"c\") SELECT rowid, %2 FROM \"%3\";")
                       .arg(names[0], QLatin1String(index.columns), QLatin1String(index.source)));
    }
}

std::optional<QString> documentTextsQuery(const QString& search) {
    if (search.size() < 3) return std::nullopt;
    for (const QChar c : search) {
        if (c.unicode() >= 0x80 || c.unicode() == 0) return std::nullopt;
    }
    // Every run of three characters, each a string of its own: the index
    // names the rows whose texts hold them all.
    QStringList runs;
    for (qsizetype k = 0; k + 3 <= search.size(); ++k) {
        QString run = search.mid(k, 3);
        run.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        run = QLatin1Char('"') + run + QLatin1Char('"');
        if (!runs.contains(run)) runs << run;
    }
    return runs.join(QLatin1Char(' '));
}

}  // namespace vx::db
