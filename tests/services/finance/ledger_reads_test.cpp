// How the transactions ledger is read: a search keeps exactly the lines whose
// texts contain it, whatever the way each source's rows are looked at first;
// a search's windows one after another; the totals of a range as the sum of
// its parts; a read that is stopped.
#include "data/local/sql_functions.h"

#include "ledger_fixture.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace vx {
namespace {

using finance::LedgerEntry;
using finance::LedgerFilter;
using test::runTask;

class LedgerReadsTest : public test::LedgerFixture {
protected:
    // A shop with a line of every kind, several of them showing texts of
    // another row: payments that take their order's number, method,
    // customer, branch or cashier, a return flagged as one, a payment of a
    // live invoice, and rows that give no line.
    void storeShop() {
        branch("br1", "Kampala");
        branch("br2", "Jinja");
        user("u2", "Bob", QString("br1"));
        user("u3", "Cate", QString("br2"));
        customer("c1", "Mary");
        customer("c2", "Peter");
        customer("cx", "Other business's", "b2");

        order("o1", "POS-1", at(1), 10, QString("br1"), QString("c1"), QString("u2"));
        item("o1", 2, 50);
        order("o2", "RET-2", at(2), 0, QString("br2"));
        item("o2", 1, 40);
        order("o3", "POS-3", at(3), 0, std::nullopt, std::nullopt, std::nullopt, "paid", "b1", QString("Cheque"));
        item("o3", 1, 25);
        sql(QStringLiteral("UPDATE orders SET is_return = 1 WHERE id = 'o3'"));  // a return by its flag
        order("o4", "BORD-4", at(4));
        item("o4", 5, 10);
        // Paid by payments that name nothing of their own: the line shows the order's.
        order("o5", "POS-5", at(5), 0, QString("br2"), QString("c2"), QString("u3"), "paid", "b1", QString("Airtel"));
        item("o5", 1, 75);
        money({.id = "t5", .amount = 75, .created = at(5, 11), .order = QString("o5")});
        order("o6", "POS-6", at(6), 0, QString("br1"), QString("c1"), QString("u2"));
        item("o6", 2, 30);
        money({.id = "t6", .amount = 60, .created = at(6, 11), .order = QString("o6"), .method = QString("Bank"),
               .branch = QString("br2"), .user = QString("u3"), .customer = QString("c2")});
        order("o7", "SALE-7", at(7, 12));  // a sale whose number does not say so
        item("o7", 1, 5);
        money({.id = "t7", .amount = 250, .type = "expense", .created = at(7), .method = QString("Cash")});
        money({.id = "t8", .amount = 15, .type = "transfer", .created = at(8)});
        money({.id = "t9", .amount = 20, .created = at(9), .method = QString("Mobile Money"), .customer = QString("c1")});
        invoice("i1", 500, at(10), 20, QString("br1"), QString("u2"));
        money({.id = "p1", .amount = 200, .created = at(11), .invoice = QString("i1"), .method = QString("Cash")});
        money({.id = "p2", .amount = 100, .created = at(12), .invoice = QString("i1"), .method = QString("Bank ")});
        invoice("i2", 80, at(13), 0, std::nullopt, std::nullopt, QString("  "));
        invoice("i3", 60, at(14), 0, QString("br2"), std::nullopt, std::nullopt, "paid");
        quotation("q1", 300, at(18));
        order("x1", "POS-X", at(19), 0, std::nullopt, std::nullopt, std::nullopt, "paid", "b2");
        item("x1", 1, 1000);
    }

    // The lines of the whole ledger whose texts contain the search, as the
    // screen's search was first written: any field lower-cased.
    static QStringList docsMatching(const std::vector<LedgerEntry>& all, const QString& search) {
        const QString needle = search.toLower();
        QStringList docs;
        for (const LedgerEntry& e : all) {
            const std::optional<QString> texts[] = {e.docNo,      e.customerName, e.label,  e.branchName,
                                                    e.cashierName, e.paymentMethod, e.status};
            for (const std::optional<QString>& text : texts) {
                if (text && !text->isEmpty() && text->toLower().contains(needle)) {
                    docs << e.docNo;
                    break;
                }
            }
        }
        return docs;
    }
    static QStringList docsOf(const std::vector<LedgerEntry>& lines) {
        QStringList docs;
        for (const LedgerEntry& e : lines) docs << e.docNo;
        return docs;
    }
    // The lines of the filter read a window of `size` at a time.
    std::vector<LedgerEntry> windows(const LedgerFilter& filter, qint64 size) {
        const finance::LedgerScope sc = scope();
        return runTask(db->run([sc, filter, size](db::Executor& ex) {
            std::vector<LedgerEntry> rows;
            for (qint64 offset = 0;; offset += size) {
                std::vector<LedgerEntry> window = finance::ledgerWindow(ex, sc, filter, offset, size);
                for (LedgerEntry& e : window) rows.push_back(std::move(e));
                if (qint64(window.size()) < size) return rows;
            }
        }));
    }
};

// Each search, in the letter case typed, keeps the lines whose texts contain
// it and no other, read whole, a window at a time and counted.
TEST_F(LedgerReadsTest, ASearchKeepsExactlyTheLinesWhoseTextsContainIt) {
    storeShop();
    const std::vector<LedgerEntry> all = lines();
    ASSERT_EQ(all.size(), 13u);
    const char* searches[] = {
        "pos",    "PO",      "ret",    "return",     "receipt", "exp",     "EXPENSE", "transf", "invoice", "quot",
        "main",   "credit",  "ann",    "okello",     "mary",    "peter",   "kampala", "jinja",  "bob",     "cate",
        "cash",   "bank",    "bank,",  "bank, c",    "mobile",  "airtel",  "cheque",  "paid",   "income",  "sent",
        "draft",  "inv-i1",  "pos-5",  "txn-t7",     "txn-t5",  "sale",    "a",       "o",      "-",       " ",
        "zzz",
        "other",  "business"};
    // Written outside a transaction, the rows are still noted for the text
    // indexes; a transaction's commit brings the indexes up to date.
    for (const char* state : {"rows noted", "rows in the text indexes"}) {
        SCOPED_TRACE(state);
        for (const char* search : searches) {
            SCOPED_TRACE(search);
            const LedgerFilter filter{.search = QString::fromUtf8(search)};
            const QStringList expected = docsMatching(all, filter.search);
            EXPECT_EQ(docsOf(lines(filter)), expected);
            EXPECT_EQ(docsOf(windows(filter, 3)), expected);
            EXPECT_EQ(totals(filter).lines, expected.size());
        }
        runTask(db->transaction([](db::Executor&) {}));
    }
    // The payments that name nothing of their own are found by their order's texts.
    EXPECT_EQ(docsOf(lines({.search = "airtel"})), QStringList({"POS-5"}));
    EXPECT_EQ(docsOf(lines({.search = "peter"})), QStringList({"POS-6", "POS-5"}));
    EXPECT_EQ(docsOf(lines({.search = "return"})), QStringList({"POS-3", "RET-2"}));
    EXPECT_EQ(docsOf(lines({.search = "pos"})), QStringList({"SALE-7", "POS-6", "POS-5", "POS-3", "POS-1"}));
}

// However many customers a search names, their lines are found: past a
// couple of thousand, the statements find the names themselves.
TEST_F(LedgerReadsTest, ASearchFindsTheLinesOfEveryCustomerItNames) {
    runTask(db->run([](db::Executor& ex) {
        ex.transaction([&] {
            for (int i = 0; i < 2'100; ++i)
                ex.execute(QStringLiteral("INSERT INTO customers (id, business_id, name) VALUES (?1, 'b1', ?2)"),
                           {QStringLiteral("k%1").arg(i), QStringLiteral("Client %1").arg(i)});
        });
    }));
    order("o1", "POS-1", at(1), 0, std::nullopt, QString("k7"));
    item("o1", 1, 10);
    order("o2", "POS-2", at(2), 0, std::nullopt, QString("k2099"));
    item("o2", 1, 10);
    money({.id = "t3", .amount = 5, .created = at(3), .order = QString("o2")});  // the order's customer
    money({.id = "t4", .amount = 5, .created = at(4), .customer = QString("k1500")});
    for (const char* search : {"client", "client 1", "client 7", "client 2099"}) {
        SCOPED_TRACE(search);
        const LedgerFilter filter{.search = QString::fromUtf8(search)};
        const QStringList expected = docsMatching(lines(), filter.search);
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(docsOf(lines(filter)), expected);
        EXPECT_EQ(docsOf(windows(filter, 2)), expected);
        EXPECT_EQ(totals(filter).lines, expected.size());
    }
}

// A search's window is read a span of time at a time, newest first: windows
// of every size and offset give the lines of the whole in their order, over
// spans of days with lines and days without, and within dates.
TEST_F(LedgerReadsTest, ASearchsWindowsFollowOneAnotherAcrossDaysAndDates) {
    runTask(db->run([](db::Executor& ex) {
        ex.transaction([&] {
            for (int i = 0; i < 90; ++i) {
                // Two sales a day on most days of three months, and a payment on some.
                const qint64 day = QDateTime(QDate(2026, 1, 1).addDays(i * 29 % 90), QTime(9, i % 7)).toSecsSinceEpoch();
                for (int k = 0; k < 2; ++k) {
                    const QString id = QStringLiteral("o%1-%2").arg(i).arg(k);
                    ex.execute(QStringLiteral("INSERT INTO orders (id, business_id, order_number, created_at, "
                                              "payment_status, payment_method) VALUES (?1, 'b1', ?2, ?3, 'paid', ?4)"),
                               {id, QStringLiteral("POS-%1-%2").arg(i).arg(k), day + k * 60,
                                k == 0 ? QStringLiteral("Cash") : QStringLiteral("Bank")});
                    ex.execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, "
                                              "quantity, unit_price) VALUES (?1, ?1, 'p', 'Soap', 1, 2.5)"),
                               {id});
                }
                if (i % 3 == 0)
                    ex.execute(QStringLiteral("INSERT INTO transactions (id, business_id, transaction_number, type, "
                                              "amount, created_at, transaction_date, payment_method) VALUES "
                                              "(?1, 'b1', ?2, 'income', 10, ?3, '2026-01-01', 'Cash')"),
                               {QStringLiteral("t%1").arg(i), QStringLiteral("TXN-%1").arg(i), day + 30});
            }
        });
    }));
    const LedgerFilter filters[] = {{.search = "cash"},
                                    {.search = "bank"},
                                    {.search = "pos-8"},
                                    {.search = "cash", .from = QDate(2026, 1, 20), .to = QDate(2026, 2, 20)},
                                    {.search = "txn", .to = QDate(2026, 3, 1)},
                                    {.search = "nothing"}};
    for (const LedgerFilter& filter : filters) {
        SCOPED_TRACE(filter.search.toStdString());
        const QStringList whole = docsOf(lines(filter));
        EXPECT_EQ(whole, docsMatching(lines({.from = filter.from, .to = filter.to}), filter.search));
        for (const qint64 size : {1, 7, 100}) EXPECT_EQ(docsOf(windows(filter, size)), whole) << size;
    }
}

// Past the most payments the index names within the dates, those of the
// newest months are named and the older ones read by time: a window that
// runs from the ones into the others keeps the lines of the whole, and so
// do the totals.
TEST_F(LedgerReadsTest, ASearchsWindowRunsFromTheNewestMonthsNamedIntoTheOlderOnesReadByTime) {
    runTask(db->run([](db::Executor& ex) {
        ex.transaction([&] {
            auto pay = [&](const QString& id, const QString& number, QDate day, int minute) {
                ex.execute(QStringLiteral("INSERT INTO transactions (id, business_id, transaction_number, type, amount, "
                                          "created_at, transaction_date, payment_method) VALUES "
                                          "(?1, 'b1', ?2, 'income', 10, ?3, '2026-01-01', 'Cash')"),
                           {id, number, QDateTime(day, QTime(9, 0)).addSecs(minute * 60).toSecsSinceEpoch()});
            };
            // January: more payments of the search than the index names at once.
            for (int i = 0; i < 10'050; ++i) pay(QStringLiteral("j%1").arg(i), QStringLiteral("TXN-A%1").arg(i), QDate(2026, 1, 10 + i % 12), i / 12);
            // March and April: a few of the search's among others.
            for (int i = 0; i < 12; ++i) {
                pay(QStringLiteral("m%1").arg(i), i % 3 == 0 ? QStringLiteral("TXN-A-M%1").arg(i) : QStringLiteral("TXN-B%1").arg(i),
                    QDate(2026, 3 + i % 2, 5 + i), 0);
            }
        });
    }));
    const LedgerFilter filter{.search = "txn-a", .from = QDate(2026, 1, 1), .to = QDate(2026, 4, 30)};
    const QStringList whole = docsOf(lines(filter));
    ASSERT_EQ(whole.size(), 10'050 + 4);
    EXPECT_EQ(whole.mid(0, 4), (QStringList{"TXN-A-M9", "TXN-A-M3", "TXN-A-M6", "TXN-A-M0"}));
    const finance::LedgerScope sc = scope();
    for (const auto& [offset, size] : {std::pair<qint64, qint64>{0, 3}, {0, 20}, {3, 5}, {2, 100}, {10'000, 100}}) {
        SCOPED_TRACE(offset);
        const std::vector<LedgerEntry> window = runTask(db->run([sc, filter, offset, size](db::Executor& ex) {
            return finance::ledgerWindow(ex, sc, filter, offset, size);
        }));
        EXPECT_EQ(docsOf(window), whole.mid(offset, size));
    }
    EXPECT_EQ(totals(filter).lines, whole.size());
}

// The totals of a range are the sum of its parts' totals, days never counted
// twice nor left out, with a search and without.
TEST_F(LedgerReadsTest, TheTotalsOfARangeAreTheSumOfItsParts) {
    storeShop();
    const finance::LedgerScope sc = scope();
    for (const LedgerFilter& filter : {LedgerFilter{}, LedgerFilter{.search = "a"},
                                       LedgerFilter{.from = QDate(2026, 3, 3), .to = QDate(2026, 3, 12)}}) {
        SCOPED_TRACE(filter.search.toStdString());
        const std::optional<std::pair<QDate, QDate>> days =
            runTask(db->run([sc, filter](db::Executor& ex) { return finance::ledgerDays(ex, sc, filter); }));
        ASSERT_TRUE(days);
        finance::LedgerTotalsParts parts(filter, days->first, days->second);
        finance::LedgerTotals sum;
        int read = 0;
        // Parts of a week, then of about four times as many days, then of fewer.
        for (const qint64 took : {10, 80, 160, 5, 5, 5}) {
            const std::optional<LedgerFilter> part = parts.next();
            if (!part) break;
            sum += totals(*part);
            parts.read(took);
            ++read;
        }
        EXPECT_FALSE(parts.next());
        EXPECT_GE(read, 2);
        EXPECT_EQ(sum, totals(filter));
    }
}

TEST(LedgerTotalsPartsTest, PartsCoverTheDaysNewestFirstSizedByTheTimeTheLastOneTook) {
    const QDate first(2025, 1, 1);
    const QDate last(2025, 12, 31);
    finance::LedgerTotalsParts parts({.search = "x"}, first, last);
    constexpr qint64 aim = finance::LedgerTotalsParts::kPartMs;
    const struct {
        qint64 took;  // how long the part took
        int days;     // the days of the part
    } steps[] = {{aim, 7}, {aim / 4, 7}, {aim, 28}, {10 * aim, 28}, {0, 7}, {1, 28}, {1, 112}};
    QDate end = last;
    for (const auto& step : steps) {
        const std::optional<LedgerFilter> part = parts.next();
        ASSERT_TRUE(part);
        EXPECT_EQ(part->search, "x");
        EXPECT_EQ(part->to, end);
        EXPECT_EQ(part->from, end.addDays(1 - step.days));
        end = end.addDays(-step.days);
        parts.read(step.took);
    }
    // The last part stops at the first day; then nothing is left.
    std::optional<LedgerFilter> part = parts.next();
    ASSERT_TRUE(part);
    EXPECT_EQ(part->from, first);
    EXPECT_EQ(part->to, end);
    parts.read(1);
    EXPECT_FALSE(parts.next());
    // A part is a day at least and a year at most.
    finance::LedgerTotalsParts slow({}, first, last);
    for (int i = 0; i < 5; ++i) slow.read(100'000);
    EXPECT_EQ(slow.next()->from, slow.next()->to);
    finance::LedgerTotalsParts quick({}, QDate(2000, 1, 1), last);
    for (int i = 0; i < 8; ++i) quick.read(0);
    EXPECT_EQ(quick.next()->from->daysTo(*quick.next()->to) + 1, finance::LedgerTotalsParts::kMostDays);
}

TEST_F(LedgerReadsTest, TheDaysOfTheLedgerAreThoseOfItsRowsWithinTheDates) {
    storeShop();
    const finance::LedgerScope sc = scope();
    auto days = [&](const LedgerFilter& filter) {
        return runTask(db->run([sc, filter](db::Executor& ex) { return finance::ledgerDays(ex, sc, filter); }));
    };
    using Days = std::optional<std::pair<QDate, QDate>>;
    // Another business's order (x1, day 19) is not the ledger's; the quotation of day 18 is.
    EXPECT_EQ(days({}), Days(std::make_pair(QDate(2026, 3, 1), QDate(2026, 3, 18))));
    EXPECT_EQ(days({.from = QDate(2026, 3, 4), .to = QDate(2026, 3, 9)}),
              Days(std::make_pair(QDate(2026, 3, 4), QDate(2026, 3, 9))));
    EXPECT_EQ(days({.from = QDate(2026, 3, 15), .to = QDate(2026, 3, 17)}), Days());
    EXPECT_EQ(days({.from = QDate(2026, 4, 1)}), Days());
}

// Sets the read's flag the first time the search is compared, then compares
// as the application does.
void stopAtFirstCompare(sqlite3_context* context, int count, sqlite3_value** args) {
    static_cast<std::atomic<bool>*>(sqlite3_user_data(context))->store(true);
    sqlite3_result_int(context, 0);
    (void)count;
    (void)args;
}

TEST_F(LedgerReadsTest, AStoppedReadEndsAtOnceAndLeavesTheConnectionAsItWas) {
    runTask(db->run([](db::Executor& ex) {
        ex.transaction([&] {
            for (int i = 0; i < 3000; ++i) {
                ex.execute(QStringLiteral("INSERT INTO orders (id, business_id, order_number, created_at, "
                                          "payment_status) VALUES (?1, 'b1', ?2, ?3, 'paid')"),
                           {QStringLiteral("o%1").arg(i), QStringLiteral("POS-%1").arg(i), at(1) + i});
                ex.execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, "
                                          "quantity, unit_price) VALUES (?1, ?1, 'p', 'Soap', 1, 2.5)"),
                           {QStringLiteral("o%1").arg(i)});
            }
        });
    }));
    const finance::LedgerScope sc = scope();
    const LedgerFilter search{.search = "pos-29"};

    // Stopped before it starts: it does not start.
    finance::LedgerStop stop = finance::newLedgerStop();
    stop->store(true);
    EXPECT_THROW(runTask(db->run([sc, search, stop](db::Executor& ex) { return finance::ledgerTotals(ex, sc, search, stop); })),
                 finance::LedgerReadStopped);
    EXPECT_THROW(
        runTask(db->run([sc, search, stop](db::Executor& ex) { return finance::ledgerWindow(ex, sc, search, 0, 100, stop); })),
        finance::LedgerReadStopped);

    // Stopped while its statement runs (the flag set by the first comparison of a row).
    stop = finance::newLedgerStop();
    const bool stopped = runTask(db->run([sc, search, stop](db::Executor& ex) {
        sqlite3_create_function_v2(ex.handle(), "folded_contains", 2, SQLITE_UTF8, stop.get(), &stopAtFirstCompare,
                                   nullptr, nullptr, nullptr);
        bool thrown = false;
        try {
            ex.reading([&] { return finance::ledgerTotals(ex, sc, search, stop); });
        } catch (const finance::LedgerReadStopped&) {
            thrown = true;
        }
        db::addSqlFunctions(ex.handle());
        return thrown;
    }));
    EXPECT_TRUE(stopped);

    // The connection reads on as before: no read is stopped without its flag.
    EXPECT_EQ(totals(search).lines, 111);  // POS-29, POS-290 .. POS-299, POS-2900 .. POS-2999
    EXPECT_EQ(lines(search).size(), 111u);
    const finance::LedgerStop unset = finance::newLedgerStop();
    EXPECT_EQ(runTask(db->run([sc, search, unset](db::Executor& ex) { return finance::ledgerTotals(ex, sc, search, unset); }))
                  .lines,
              111);
}

}  // namespace
}  // namespace vx
