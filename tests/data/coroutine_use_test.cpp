// The ways callers write database calls inside their own coroutines. GCC 12
// destroys some temporaries of a co_await expression twice; these are the
// forms the code base uses, each checked under AddressSanitizer, and no
// co_await of the sources holds a lambda or a braced value.
#include "database_test.h"

#include "data/local/tables/users_table.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace vx::db {
namespace {

using test::runTask;

class CoroutineUseTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }
};

const QString kName = QStringLiteral("a name long enough to live on the heap");

QCoro::Task<qsizetype> namedTask(AppDatabase* db) {
    const QString name = kName;
    const auto users = db->users();
    QCoro::Task<qsizetype> counting = db->run([name, users](Executor& ex) { return name.size() + ex.count(users); });
    co_return co_await std::move(counting);
}

QCoro::Task<qsizetype> namedQuery(AppDatabase* db) {
    const Query q{.where = db->users().name().equals(kName)};
    auto rows = co_await db->select(db->users(), q);
    co_return qsizetype(rows.size());
}

QCoro::Task<qsizetype> namedLambda(AppDatabase* db) {
    const QString name = kName;
    auto job = [name](Executor&) { return name.size(); };
    co_return co_await db->run(job);
}

TEST_F(CoroutineUseTest, FormsUsedInsideCoroutinesAreSafe) {
    EXPECT_EQ(runTask(namedTask(db.get())), kName.size());
    EXPECT_EQ(runTask(namedQuery(db.get())), 0);
    EXPECT_EQ(runTask(namedLambda(db.get())), kName.size());
}

// The text with its comments and the insides of its literals blanked out,
// lines kept.
QString codeOf(const QString& text) {
    QString out = text;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto blank = [&out](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            if (out[k] != QLatin1Char('\n')) out[k] = QLatin1Char(' ');
    };
    while (i < n) {
        const QChar c = text[i];
        if (text.mid(i, 2) == QLatin1String("//")) {
            qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            if (end < 0) end = n;
            blank(i, end);
            i = end;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            qsizetype end = text.indexOf(QLatin1String("*/"), i);
            end = end < 0 ? n : end + 2;
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('"') && i > 0 && text[i - 1] == QLatin1Char('R')) {
            // A raw literal: R"delimiter( ... )delimiter"
            const qsizetype open = text.indexOf(QLatin1Char('('), i);
            const QString close = QLatin1Char(')') + text.mid(i + 1, open - i - 1) + QLatin1Char('"');
            qsizetype end = text.indexOf(close, open);
            end = end < 0 ? n : end + close.size();
            blank(i + 1, end - 1);
            i = end;
        } else if (c == QLatin1Char('\'') && i > 0 && text[i - 1].isDigit()) {
            ++i;  // a digit separator
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype end = i + 1;
            while (end < n && text[end] != c) end += text[end] == QLatin1Char('\\') ? 2 : 1;
            blank(i + 1, end);
            i = end + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// Whether the expression holds a lambda: a capture list (a bracket that
// follows no name, call or subscript) with a body.
bool holdsLambda(const QString& expr) {
    static const QRegularExpression lambda(
        QStringLiteral(R"((^|[^\w\s)\]])\s*\[[^\[\]]*\]\s*(\([^()]*(\([^()]*\)[^()]*)*\))?\s*(mutable\s*)?(->[^{;]*)?\{)"));
    return lambda.match(expr).hasMatch();
}

// "file:line" of every co_await whose expression (up to its semicolon) holds
// a lambda or a braced value with designated members.
QStringList awaitsOfTemporaries(const QString& root) {
    static const QRegularExpression designated(QStringLiteral(R"(\{\s*\.\w+\s*=)"));
    static const QRegularExpression coAwait(QStringLiteral(R"(\bco_await\b)"));
    QStringList found;
    QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            found << path + QStringLiteral(": unreadable");
            continue;
        }
        const QString code = codeOf(QString::fromUtf8(file.readAll()));
        for (auto it = coAwait.globalMatch(code); it.hasNext();) {
            const qsizetype start = it.next().capturedStart();
            qsizetype end = start;
            int depth = 0;
            for (; end < code.size(); ++end) {
                const QChar c = code[end];
                if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) ++depth;
                if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
                    if (--depth < 0) break;
                }
                if (c == QLatin1Char(';') && depth == 0) break;
            }
            const QString expr = code.mid(start, end - start);
            if (holdsLambda(expr) || designated.match(expr).hasMatch()) {
                found << QStringLiteral("%1:%2").arg(path).arg(code.left(start).count(QLatin1Char('\n')) + 1);
            }
        }
    }
    return found;
}

TEST(CoroutineSources, TheScanFindsALambdaOrADesignatedValueInsideACoAwait) {
    EXPECT_TRUE(holdsLambda(QStringLiteral("co_await s.attempt(c->save(), [self] { self->refresh(); })")));
    EXPECT_TRUE(holdsLambda(QStringLiteral("co_await db.run([id](Executor& ex) -> int { return 1; })")));
    EXPECT_FALSE(holdsLambda(QStringLiteral("co_await db.select(tables[i], q)")));
    EXPECT_FALSE(holdsLambda(QStringLiteral("co_await load(rows[0]).then(x)")));
}

TEST(CoroutineSources, NoCoAwaitHoldsALambdaOrABracedValue) {
    // Name the task in a statement of its own, then co_await std::move(task).
    const QStringList found = awaitsOfTemporaries(QString::fromUtf8(VX_SOURCE_DIR));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace vx::db
