// The application's own SQL functions, on every connection it opens.
#include "database_test.h"

#include "core/utils/search_folding.h"
#include "data/local/sql_value.h"

#include <QFile>
#include <QStringList>

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <algorithm>
#include <variant>

namespace vx::db {
namespace {

using test::runTask;

class SqlFunctionsTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }

    // folded_contains(text, needle) as the connection answers it.
    qint64 foldedContains(SqlValue text, const QString& needle) {
        return runTask(db->run([text, needle](Executor& ex) {
            return readValue<qint64>(ex.query(QStringLiteral("SELECT folded_contains(?1, ?2)"), {text, needle})
                                         .front()
                                         .at(0));
        }));
    }
};

// The lists' searches fold as the screens do (searchFolded: lower-cased in
// every script, the Turkish I's one letter): SQLite's own lower() and LIKE
// fold ASCII letters alone.
TEST_F(SqlFunctionsTest, FoldedContainsLowersTheTextAsTheScreensDo) {
    struct Case {
        SqlValue text;
        QString needle;  // as typed: folded by the function too
        qint64 expected;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Fresh Milk"), QStringLiteral("milk"), 1},
        {QStringLiteral("Fresh Milk"), QStringLiteral("sh m"), 1},
        {QStringLiteral("Fresh Milk"), QStringLiteral("Milk"), 1},
        {QStringLiteral("Fresh Milk"), QStringLiteral("milks"), 0},
        {QStringLiteral("Nakit"), QStringLiteral("NAKİT"), 1},
        {QStringLiteral("KREDİ KARTI"), QStringLiteral("kartı"), 1},
        {QStringLiteral("KREDI KARTI"), QStringLiteral("dİ k"), 1},
        {QStringLiteral("İSTANBUL"), QStringLiteral("i\u0307stanbul"), 1},
        {QStringLiteral("ışık"), QStringLiteral("ISIK"), 0},  // "ş" is not "s"
        {QStringLiteral("ÉCLAIR AU CAFÉ"), QStringLiteral("éclair"), 1},
        {QStringLiteral("ÉCLAIR AU CAFÉ"), QStringLiteral("café"), 1},
        {QStringLiteral("ΜΈΛΙ"), QStringLiteral("μέλι"), 1},
        {QStringLiteral("Milk"), QStringLiteral("é"), 0},
        {QStringLiteral("Milk"), QString(), 1},
        {SqlValue(), QString(), 1},
        {SqlValue(), QStringLiteral("a"), 0},
        {QString(300, QLatin1Char('A')) + QStringLiteral("B"), QStringLiteral("ab"), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(foldedContains(c.text, c.needle), c.expected)
            << sqlValueText(c.text).toStdString() << " / " << c.needle.toStdString();
        if (std::holds_alternative<QString>(c.text)) {
            EXPECT_EQ(searchFoldedContains(std::get<QString>(c.text), searchFolded(c.needle)), c.expected == 1);
        }
    }
    // A needle of each row's own, folded for each row.
    const auto perRow = runTask(db->run([](Executor& ex) {
        QStringList found;
        ex.forEachRow(QStringLiteral("SELECT folded_contains(column1, column2) FROM (VALUES ('Nakit', 'NAKİT'), "
                                     "('KREDİ KARTI', 'ı k'), ('Milk', 'İ'), ('Fresh Milk', 'SH'), ('ÖZ', 'oz'))"),
                      {}, [&](ResultRow&& r) { found << QString::number(readValue<qint64>(r.at(0))); });
        return found;
    }));
    EXPECT_EQ(perRow, (QStringList{"1", "1", "1", "1", "0"}));
}

// The text indexes' texts are folded as the screens fold them, in every
// script (a letter may lower to two, "İ" to "i" and a dot above, which then
// stands as "i").
TEST_F(SqlFunctionsTest, FoldedTextLowersTheTextAsTheScreensDo) {
    const std::vector<SqlValue> texts{QStringLiteral("POS-1001"), QStringLiteral("KREDİ KARTI"), QStringLiteral("ışık"),
                                      QStringLiteral("ÉCLAIR ΜΈΛΙ Straße"), QStringLiteral("Pay \U0001F600 NOW"),
                                      QString(), qint64(42), SqlValue()};
    for (const SqlValue& text : texts) {
        SCOPED_TRACE(sqlValueText(text).toStdString());
        const SqlValue folded = runTask(db->run([text](Executor& ex) {
            return ex.query(QStringLiteral("SELECT folded_text(?1)"), {text}).front().at(0);
        }));
        if (isNull(text)) {
            EXPECT_TRUE(isNull(folded));
        } else {
            EXPECT_EQ(readText(folded), searchFolded(sqlValueText(text)));
        }
    }
}

// A product's rows fold by their SKU, or by their name without one, each
// lower-cased and trimmed as the screens do it.
TEST_F(SqlFunctionsTest, ProductFoldKeyIsTheTrimmedLowerCasedSkuElseName) {
    struct Case {
        SqlValue sku;
        QString name;
        QString expected;
    };
    const std::vector<Case> cases{
        {QStringLiteral(" AB1 "), QStringLiteral("Pen"), QStringLiteral("sab1")},
        {QStringLiteral("\tab1\n"), QStringLiteral("Pen"), QStringLiteral("sab1")},
        {SqlValue(), QStringLiteral(" Pen "), QStringLiteral("npen")},
        {QStringLiteral("   "), QStringLiteral("ÉCLAIR\u00a0"), QStringLiteral("néclair")},
        {QStringLiteral("ÀB-Ω"), QStringLiteral("x"), QStringLiteral("sàb-ω")},
        {QString(), QString(), QStringLiteral("n")},
    };
    for (const Case& c : cases) {
        const QString key = runTask(db->run([c](Executor& ex) {
            return readValue<QString>(
                ex.query(QStringLiteral("SELECT product_fold_key(?1, ?2)"), {c.sku, c.name}).front().at(0));
        }));
        EXPECT_EQ(key, c.expected) << c.name.toStdString();
    }
}

// The lists order by the lower-cased name code unit by code unit, as
// QStringView::compare does, in every script (an emoji before a full-width
// letter, which SQLite's own order of the UTF-8 bytes would reverse).
TEST_F(SqlFunctionsTest, FoldedOrderSortsAsTheLowerCasedTextsCompare) {
    QStringList names{QStringLiteral("banana"), QStringLiteral("Apple"), QStringLiteral("éclair"),
                      QStringLiteral("Zebra"), QString::fromUtf8("\xf0\x9f\x98\x80 smile"),
                      QString::fromUtf8("\xef\xbd\x9a wide"), QStringLiteral("ÄPFEL"), QStringLiteral("apple pie")};
    const QStringList sorted = runTask(db->run([names](Executor& ex) {
        ex.execute(QStringLiteral("CREATE TEMP TABLE n (name TEXT)"));
        for (const QString& name : names) ex.execute(QStringLiteral("INSERT INTO n VALUES (?1)"), {name});
        QStringList out;
        for (const ResultRow& r : ex.query(QStringLiteral("SELECT name FROM n ORDER BY folded_order(name)")))
            out << readValue<QString>(r.at(0));
        return out;
    }));
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QStringView(a.toLower()).compare(QStringView(b.toLower())) < 0;
    });
    EXPECT_EQ(sorted, names);
    EXPECT_LT(sorted.indexOf(QString::fromUtf8("\xf0\x9f\x98\x80 smile")),
              sorted.indexOf(QString::fromUtf8("\xef\xbd\x9a wide")));
}

// newest_name(at, name): the name of the greatest time, of equal times the
// greatest name, whatever order the rows come in; a row without a time is
// older than any with one; NULL for no rows.
TEST_F(SqlFunctionsTest, NewestNameTakesTheNewestRowsNameAndOfEqualTimesTheGreatest) {
    struct Case {
        const char* what;
        std::vector<std::pair<SqlValue, SqlValue>> rows;  // time, name
        SqlValue expected;
    };
    const QString e = QStringLiteral("\u00e9clair");  // bytes C3 A9 ...: after "z"
    const std::vector<Case> cases{
        {"the newest", {{qint64(1), QStringLiteral("b")}, {qint64(2), QStringLiteral("a")}}, QStringLiteral("a")},
        {"equally new",
         {{qint64(2), QStringLiteral("Soap")}, {qint64(2), QStringLiteral("Soap bar")}, {qint64(1), QStringLiteral("Zinc")}},
         QStringLiteral("Soap bar")},
        {"as stored, byte by byte", {{qint64(5), QStringLiteral("zebra")}, {qint64(5), e}}, e},
        {"a time as a real", {{3.5, QStringLiteral("a")}, {qint64(3), QStringLiteral("b")}}, QStringLiteral("a")},
        {"without a time", {{SqlValue(), QStringLiteral("z")}, {qint64(1), QStringLiteral("a")}}, QStringLiteral("a")},
        {"none with a time", {{SqlValue(), QStringLiteral("a")}, {SqlValue(), QStringLiteral("b")}}, QStringLiteral("b")},
        {"a name missing", {{qint64(1), SqlValue()}, {qint64(1), QStringLiteral("a")}}, QStringLiteral("a")},
        {"no rows", {}, SqlValue()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* order : {"ASC", "DESC"}) {
            const SqlValue got = runTask(db->run([&c, order](Executor& ex) {
                ex.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS r (k INTEGER, at, name)"));
                ex.execute(QStringLiteral("DELETE FROM r"));
                qint64 k = 0;
                for (const auto& [at, name] : c.rows)
                    ex.execute(QStringLiteral("INSERT INTO r VALUES (?1, ?2, ?3)"), {SqlValue(k++), at, name});
                return ex
                    .query(QStringLiteral("SELECT newest_name(at, name) FROM (SELECT * FROM r ORDER BY k %1)")
                               .arg(QLatin1String(order)))
                    .front()
                    .at(0);
            }));
            EXPECT_EQ(got, c.expected) << order;
        }
    }
}

// The indexes and a trigger of the products and the till's lines are built on
// these functions, so a program that opens the file without them cannot check
// it (nor write those rows): the loadable extension built from the same
// sources (tools/sql_extension) gives the sqlite3 shell, or any program on
// SQLite, the same functions.
TEST_F(SqlFunctionsTest, TheLoadableExtensionLetsPlainSqliteCheckAndWriteTheFile) {
    runTask(db->run([](Executor& ex) {
        ex.execute(QStringLiteral(
            "INSERT INTO products (id, business_id, branch_id, name, sku, quantity) VALUES ('p1', 'b1', NULL, "
            "' Éclair ', 'EC-1', 5), ('p2', 'b1', NULL, 'ISTANBUL Tea', NULL, 3)"));
        ex.execute(QStringLiteral("INSERT INTO orders (id, business_id, order_number, status) VALUES ('o1', 'b1', "
                                  "'POS-1', 'completed')"));
        ex.execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, quantity) "
                                  "VALUES ('i1', 'o1', 'p2', 'İstanbul tea', 1)"));
        ex.execute(QStringLiteral("UPDATE products SET name = 'Istanbul Tea' WHERE id = 'p2'"));
    }));
    db.reset();

    // What a plain connection answers: the check's result, else its error.
    const auto check = [](sqlite3* handle, const char* sql) {
        sqlite3_stmt* statement = nullptr;
        QString answer;
        if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) != SQLITE_OK) {
            answer = QString::fromUtf8(sqlite3_errmsg(handle));
        } else {
            int rc = SQLITE_ROW;
            QStringList rows;
            while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
                rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            answer = rc == SQLITE_DONE ? rows.join(u'\n') : QString::fromUtf8(sqlite3_errmsg(handle));
        }
        sqlite3_finalize(statement);
        return answer;
    };
    const QByteArray path = QFile::encodeName(databasePath());
    const char* const writeRows =
        "INSERT INTO products (id, business_id, name, sku) VALUES ('p3', 'b1', 'Soap', 'SO-1')";

    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.constData(), &plain, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_THAT(check(plain, "PRAGMA integrity_check").toStdString(), testing::HasSubstr("product_fold_key"));
    EXPECT_THAT(check(plain, writeRows).toStdString(), testing::HasSubstr("product_fold_key"));
    sqlite3_close(plain);

    ASSERT_EQ(sqlite3_open_v2(path.constData(), &plain, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_db_config(plain, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
    char* error = nullptr;
    // The default entry point, as the shell's ".load <path>" finds it.
    ASSERT_EQ(sqlite3_load_extension(plain, VX_SQL_EXTENSION, nullptr, &error), SQLITE_OK) << (error ? error : "");
    EXPECT_EQ(check(plain, "PRAGMA integrity_check"), QStringLiteral("ok"));
    EXPECT_EQ(check(plain, writeRows), QString());
    EXPECT_EQ(check(plain, "PRAGMA integrity_check"), QStringLiteral("ok"));
    // The same functions: the keys of the application's rules.
    EXPECT_EQ(check(plain, "SELECT group_concat(id) FROM products WHERE product_fold_key(sku, name) IN ('sec-1', "
                           "'nistanbul tea')"),
              QStringLiteral("p1,p2"));
    EXPECT_EQ(check(plain, "SELECT folded_contains('KREDİ KARTI', 'kartı') || folded_text('NAKİT') || "
                           "hex(folded_order('Ab'))"),
              QStringLiteral("1nakit00610062"));
    sqlite3_close(plain);
}

}  // namespace
}  // namespace vx::db
