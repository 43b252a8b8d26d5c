// The text indexes of the orders and the transactions: after every kind of
// write they name exactly the rows whose texts hold a search's runs of three
// characters, and a file whose index lost a trigger gets it made again from
// the rows.
#include "data/local/document_texts.h"

#include "core/utils/search_folding.h"
#include "database_test.h"
#include "schema_files.h"

#include <QSet>

namespace vx::db {
namespace {

using test::runTask;

class DocumentTextsTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        test::DatabaseTest::SetUp();
        open();
    }

    void write(const QStringList& statements) {
        runTask(db->transaction([statements](Executor& ex) {
            for (const QString& s : statements) ex.execute(s);
        }));
    }

    // The numbers of the orders the index names for the search.
    QSet<QString> named(const QString& search, const char* index = "order_texts", const char* table = "orders",
                        const char* number = "order_number",
                        std::optional<std::pair<qint64, qint64>> seconds = std::nullopt) {
        const std::optional<QString> query = documentTextsQuery(search, seconds);
        if (!query) return {QStringLiteral("(no query)")};
        const QString sql = QStringLiteral("SELECT s.%3 FROM %1 t JOIN %2 s ON s.rowid = t.rowid WHERE %1 MATCH ?1")
                                .arg(QLatin1String(index), QLatin1String(table), QLatin1String(number));
        return runTask(db->run([q = *query, sql](Executor& ex) {
            QSet<QString> numbers;
            ex.forEachRow(sql, {q}, [&](ResultRow&& r) { numbers.insert(readText(r.at(0))); });
            return numbers;
        }));
    }
    QSet<QString> namedTransactions(const QString& search, std::optional<std::pair<qint64, qint64>> seconds = {}) {
        return named(search, "transaction_texts", "transactions", "transaction_number", seconds);
    }
};

QString orderSql(const QString& id, const QString& number, const QString& method, const QString& status) {
    return QStringLiteral("INSERT INTO orders (id, business_id, order_number, payment_method, payment_status) "
                          "VALUES ('%1', 'b1', '%2', %3, '%4')")
        .arg(id, number, method, status);
}

TEST(DocumentTextsQuery, IsEveryRunOfThreeLowerCasedCharactersQuotedAndNoneForShortSearches) {
    EXPECT_EQ(documentTextsQuery(QStringLiteral("TXN-49")), QStringLiteral("\"txn\" \"xn-\" \"n-4\" \"-49\""));
    EXPECT_EQ(documentTextsQuery(QStringLiteral("aaaa")), QStringLiteral("\"aaa\""));
    EXPECT_EQ(documentTextsQuery(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(documentTextsQuery(QStringLiteral("ab")), std::nullopt);
    // Any script, folded as the screens fold it, cut by characters.
    EXPECT_EQ(documentTextsQuery(QStringLiteral("CAFÉ")), QStringLiteral("\"caf\" \"afé\""));
    EXPECT_EQ(documentTextsQuery(QStringLiteral("DİK")), QStringLiteral("\"dik\""));  // "İ", "ı", "I", "i": "i"
    EXPECT_EQ(documentTextsQuery(QStringLiteral("ışı")), QStringLiteral("\"işi\""));
    EXPECT_EQ(documentTextsQuery(QStringLiteral("Dİ")), std::nullopt);  // two characters, folded
    EXPECT_EQ(documentTextsQuery(QStringLiteral("a\U0001F600b")), QStringLiteral("\"a\U0001F600b\""));
    EXPECT_EQ(documentTextsQuery(QStringLiteral("a\U0001F600")), std::nullopt);  // two characters
    EXPECT_EQ(documentTextsQuery(QStringLiteral("ab") + QChar(0xD83D)), std::nullopt);  // half a character
    EXPECT_EQ(documentTextsQuery(QStringLiteral("ab") + QChar(0)), std::nullopt);
    // The months of the times (in UTC), none past two years.
    const qint64 june30 = 1782777600;  // 30 June 2026, 00:00 UTC
    EXPECT_EQ(documentTextsQuery(QStringLiteral("abc"), std::make_pair(june30, june30 + 86400)),
              QStringLiteral("\"abc\" AND (\"~yf\" OR \"~yg\")"));  // 2026 % 26 = 24: "y"; June "f", July "g"
    EXPECT_EQ(documentTextsQuery(QStringLiteral("abc"), std::make_pair(june30 - 800 * 86400, june30)),
              QStringLiteral("\"abc\""));
}

TEST_F(DocumentTextsTest, NamesTheOrdersWhoseTextsHoldTheSearchAfterEveryKindOfWrite) {
    write({orderSql(QStringLiteral("o1"), QStringLiteral("POS-1001"), QStringLiteral("'Cash'"), QStringLiteral("paid")),
           orderSql(QStringLiteral("o2"), QStringLiteral("POS-2002"), QStringLiteral("'Mobile Money'"),
                    QStringLiteral("unpaid")),
           orderSql(QStringLiteral("o3"), QStringLiteral("RET-1001"), QStringLiteral("NULL"), QStringLiteral("paid"))});
    EXPECT_EQ(named(QStringLiteral("pos-")), (QSet<QString>{QStringLiteral("POS-1001"), QStringLiteral("POS-2002")}));
    EXPECT_EQ(named(QStringLiteral("1001")), (QSet<QString>{QStringLiteral("POS-1001"), QStringLiteral("RET-1001")}));
    EXPECT_EQ(named(QStringLiteral("MONEY")), QSet<QString>{QStringLiteral("POS-2002")});
    EXPECT_EQ(named(QStringLiteral("npa")), QSet<QString>{QStringLiteral("POS-2002")});

    // A new number, method and status; a write of another column; a row replaced whole; a delete.
    write({QStringLiteral("UPDATE orders SET order_number = 'POS-3003', payment_method = 'Bank', payment_status = "
                          "'paid' WHERE id = 'o2'"),
           QStringLiteral("UPDATE orders SET notes = 'checked' WHERE id = 'o1'"),
           QStringLiteral("INSERT OR REPLACE INTO orders (id, business_id, order_number, payment_status) "
                          "VALUES ('o3', 'b1', 'RET-7007', 'paid')"),
           QStringLiteral("DELETE FROM orders WHERE id = 'o1'")});
    EXPECT_EQ(named(QStringLiteral("pos-")), QSet<QString>{QStringLiteral("POS-3003")});
    EXPECT_EQ(named(QStringLiteral("1001")), QSet<QString>{});
    EXPECT_EQ(named(QStringLiteral("money")), QSet<QString>{});
    EXPECT_EQ(named(QStringLiteral("bank")), QSet<QString>{QStringLiteral("POS-3003")});
    EXPECT_EQ(named(QStringLiteral("7007")), QSet<QString>{QStringLiteral("RET-7007")});
    EXPECT_EQ(named(QStringLiteral("paid")), (QSet<QString>{QStringLiteral("POS-3003"), QStringLiteral("RET-7007")}));

    // Upserts as a download writes them.
    write({QStringLiteral("INSERT INTO orders (id, business_id, order_number) VALUES ('o2', 'b1', 'POS-4004') "
                          "ON CONFLICT (id) DO UPDATE SET order_number = excluded.order_number")});
    EXPECT_EQ(named(QStringLiteral("3003")), QSet<QString>{});
    EXPECT_EQ(named(QStringLiteral("4004")), QSet<QString>{QStringLiteral("POS-4004")});

    // The transactions' index, by number, method and type.
    write({QStringLiteral("INSERT INTO transactions (id, business_id, transaction_number, type, amount, payment_method, "
                          "transaction_date) "
                          "VALUES ('t1', 'b1', 'TXN-11', 'income', 5, 'Cash', '2026-05-11'), ('t2', 'b1', 'TXN-22', 'expense', 5, "
                          "NULL, '2026-05-11')"),
           QStringLiteral("UPDATE transactions SET payment_method = 'Bank' WHERE id = 't2'")});
    EXPECT_EQ(namedTransactions(QStringLiteral("txn-")), (QSet<QString>{QStringLiteral("TXN-11"), QStringLiteral("TXN-22")}));
    EXPECT_EQ(namedTransactions(QStringLiteral("BANK")), QSet<QString>{QStringLiteral("TXN-22")});
    EXPECT_EQ(namedTransactions(QStringLiteral("expens")), QSet<QString>{QStringLiteral("TXN-22")});
    write({QStringLiteral("DELETE FROM transactions WHERE id = 't1'")});
    EXPECT_EQ(namedTransactions(QStringLiteral("cash")), QSet<QString>{});

    // With the months of their times: a payment of 3 June 2026 (UTC) is named
    // for the days around it, and for no others once it moves to July.
    const qint64 june3 = 1780444800;
    write({QStringLiteral("UPDATE transactions SET created_at = %1 WHERE id = 't2'").arg(june3)});
    EXPECT_EQ(namedTransactions(QStringLiteral("txn-"), std::make_pair(june3, june3)), QSet<QString>{QStringLiteral("TXN-22")});
    EXPECT_EQ(namedTransactions(QStringLiteral("txn-"), std::make_pair(june3 - 40 * 86400, june3 - 3 * 86400)),
              QSet<QString>{});
    write({QStringLiteral("UPDATE transactions SET created_at = %1 WHERE id = 't2'").arg(june3 + 40 * 86400)});
    EXPECT_EQ(namedTransactions(QStringLiteral("txn-"), std::make_pair(june3, june3)), QSet<QString>{});
    EXPECT_EQ(namedTransactions(QStringLiteral("txn-"), std::make_pair(june3 + 39 * 86400, june3 + 41 * 86400)),
              QSet<QString>{QStringLiteral("TXN-22")});
}

// The index folds a text as the screens' comparison does (searchFolded,
// folded_contains): every row whose text, folded, holds the search, folded,
// is named, in any script. (FTS5 folds "İ" on its own to another letter than
// "i"; the screens take it for "i".)
TEST_F(DocumentTextsTest, NamesEveryRowTheScreensComparisonKeepsInAnyScript) {
    const QStringList methods{QStringLiteral("KREDİ KARTI"),  QStringLiteral("İSTANBUL Pay"),
                              QStringLiteral("ÉCOLE"),        QStringLiteral("ΣΟΦΊΑ Card"),
                              QStringLiteral("Straße Bank"),  QStringLiteral("Pay \U0001F600 Now"),
                              QStringLiteral("Mobile Money"), QStringLiteral("ǅemal")};
    QStringList rows;
    for (qsizetype k = 0; k < methods.size(); ++k)
        rows << orderSql(QStringLiteral("o%1").arg(k), QStringLiteral("POS-%1").arg(k),
                         QStringLiteral("'%1'").arg(methods[k]), QStringLiteral("paid"));
    write(rows);
    const QStringList searches{QStringLiteral("kredi"),     QStringLiteral("KREDİ"),  QStringLiteral("edİ k"),
                               QStringLiteral("i\u0307st"), QStringLiteral("éco"),    QStringLiteral("ÉCOLE"),
                               QStringLiteral("σοφ"),       QStringLiteral("ΦΊΑ"),    QStringLiteral("straße"),
                               QStringLiteral("\U0001F600 n"), QStringLiteral("ǆem"), QStringLiteral("\u01C4EM"),
                               QStringLiteral("ney")};
    for (const QString& search : searches) {
        SCOPED_TRACE(search.toStdString());
        QSet<QString> kept;
        for (qsizetype k = 0; k < methods.size(); ++k)
            if (searchFoldedContains(methods[k], searchFolded(search))) kept.insert(QStringLiteral("POS-%1").arg(k));
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_EQ(named(search), kept);
    }
    // And after a change of the text, the old one goes as it was held.
    write({QStringLiteral("UPDATE orders SET payment_method = 'Nakit' WHERE id = 'o0'")});
    EXPECT_EQ(named(QStringLiteral("kredi")), QSet<QString>{});
    EXPECT_EQ(named(QStringLiteral("NAKİT")), QSet<QString>{QStringLiteral("POS-0")});
    EXPECT_EQ(named(QStringLiteral("nakit")), QSet<QString>{QStringLiteral("POS-0")});
}

// The Turkish I's, typed either way: the capital dotted "İ" (lower-cased, an
// "i" and a dot above), the dotless "ı", "I" and "i" are one letter to the
// search. The index names exactly the rows the comparison of the search
// (folded_contains, given the search as typed) keeps, and those are the rows
// that hold the search so folded; other letters with marks stay apart.
TEST_F(DocumentTextsTest, NamesTheRowsTheComparisonKeepsWhateverTheTurkishI) {
    const struct {
        const char* typed;
        const char* stored;
        bool found;
    } cases[] = {
        {"NAKİT", "Nakit", true},
        {"nakit", "NAKİT", true},
        {"Nakit", "NAKİT", true},
        {"kartı", "KREDİ KARTI", true},
        {"KARTI", "kredi kartı", true},
        {"dİ kar", "KREDI KARTI", true},
        {"IŞIK", "ışık", true},
        {"ışık", "IŞIK", true},
        {"ısık", "ISIK", true},
        {"ISIK", "ışık", false},  // "ş" is not "s"
        {"istanbul", "İSTANBUL", true},
        {"İSTANBUL", "istanbul", true},
        {"i\u0307stanbul", "Istanbul", true},  // "İ" as lower-casing writes it
        {"ışık", "işik", true},
        {"KÖY", "koy", false},
        {"nakıt", "NAKDİ", false},
    };
    QStringList rows;
    for (int k = 0; k < int(std::size(cases)); ++k)
        rows << orderSql(QStringLiteral("o%1").arg(k), QStringLiteral("POS-%1").arg(k),
                         QStringLiteral("'%1'").arg(QString::fromUtf8(cases[k].stored)), QStringLiteral("paid"));
    write(rows);
    for (int k = 0; k < int(std::size(cases)); ++k) {
        const QString typed = QString::fromUtf8(cases[k].typed);
        SCOPED_TRACE(typed.toStdString() + " / " + cases[k].stored);
        const QSet<QString> kept = runTask(db->run([typed](Executor& ex) {
            QSet<QString> numbers;
            ex.forEachRow(QStringLiteral("SELECT order_number FROM orders WHERE folded_contains(payment_method, ?1)"),
                          {typed}, [&](ResultRow&& r) { numbers.insert(readText(r.at(0))); });
            return numbers;
        }));
        EXPECT_EQ(kept.contains(QStringLiteral("POS-%1").arg(k)), cases[k].found);
        EXPECT_EQ(named(typed), kept);
    }
}

// A write outside a transaction (or by another program) leaves its rows
// noted, with the texts the index holds; the next transaction's commit brings
// the index up to date, whatever the rows went through meanwhile.
TEST_F(DocumentTextsTest, RowsWrittenOutsideATransactionAreNotedUntilTheNextCommit) {
    write({orderSql(QStringLiteral("o1"), QStringLiteral("POS-1001"), QStringLiteral("'Cash'"), QStringLiteral("paid")),
           orderSql(QStringLiteral("o2"), QStringLiteral("POS-2002"), QStringLiteral("'Cash'"), QStringLiteral("paid"))});
    auto noted = [this] {
        return runTask(db->run([](Executor& ex) {
            QSet<QString> numbers;
            ex.forEachRow(QStringLiteral("SELECT order_number FROM orders WHERE ") + notedRowsSql("orders"), {},
                          [&](ResultRow&& r) { numbers.insert(readText(r.at(0))); });
            return numbers;
        }));
    };
    runTask(db->run([](Executor& ex) {
        ex.execute(QStringLiteral("UPDATE orders SET order_number = 'POS-1111' WHERE id = 'o1'"));
        ex.execute(QStringLiteral("UPDATE orders SET order_number = 'POS-1112' WHERE id = 'o1'"));
        ex.execute(QStringLiteral("DELETE FROM orders WHERE id = 'o2'"));
        ex.execute(orderSql(QStringLiteral("o3"), QStringLiteral("POS-3003"), QStringLiteral("NULL"),
                            QStringLiteral("paid")));
    }));
    EXPECT_EQ(noted(), (QSet<QString>{QStringLiteral("POS-1112"), QStringLiteral("POS-3003")}));
    EXPECT_EQ(named(QStringLiteral("1001")), QSet<QString>{QStringLiteral("POS-1112")});  // as it held it

    write({QStringLiteral("UPDATE orders SET notes = 'seen' WHERE id = 'o3'")});
    EXPECT_EQ(noted(), QSet<QString>{});
    EXPECT_EQ(named(QStringLiteral("1001")), QSet<QString>{});
    EXPECT_EQ(named(QStringLiteral("pos-")), (QSet<QString>{QStringLiteral("POS-1112"), QStringLiteral("POS-3003")}));
    EXPECT_EQ(named(QStringLiteral("cash")), QSet<QString>{QStringLiteral("POS-1112")});
}

TEST_F(DocumentTextsTest, AnIndexThatLostATriggerIsMadeAgainFromTheRowsAtTheNextStart) {
    write({orderSql(QStringLiteral("o1"), QStringLiteral("POS-1001"), QStringLiteral("'Cash'"), QStringLiteral("paid"))});
    db.reset();
    {
        fixtures::RawFile file(databasePath());
        file.exec(QStringLiteral("DROP TRIGGER order_texts_update; UPDATE orders SET order_number = 'POS-5005';"));
    }
    open();
    EXPECT_EQ(named(QStringLiteral("1001")), QSet<QString>{});
    EXPECT_EQ(named(QStringLiteral("5005")), QSet<QString>{QStringLiteral("POS-5005")});
    write({QStringLiteral("UPDATE orders SET order_number = 'POS-6006'")});
    EXPECT_EQ(named(QStringLiteral("5005")), QSet<QString>{});
    EXPECT_EQ(named(QStringLiteral("6006")), QSet<QString>{QStringLiteral("POS-6006")});
}

}  // namespace
}  // namespace vx::db
