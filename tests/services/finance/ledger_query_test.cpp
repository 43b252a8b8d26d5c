// The transactions ledger over a real database file: which rows give lines,
// with which fields, in which order; its scope, filter, totals and windows.
#include "ledger_fixture.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using finance::EntryType;
using finance::LedgerEntry;
using finance::LedgerFilter;
using test::runTask;

class LedgerQueryTest : public test::LedgerFixture {
protected:
    // A shop of two branches with one line of every kind, and rows that give none.
    void storeShop() {
        branch("br1", "Kampala");
        branch("br2", "Jinja");
        user("u2", "Bob", QString("br1"));
        user("u3", "Cate", QString("br2"));
        user("u4", "Dan", QString("br2"));
        customer("c1", "Mary");
        customer("cx", "Other business's", "b2");

        order("o1", "POS-1", at(1), 10, QString("br1"), QString("c1"), QString("u2"));
        item("o1", 2, 50);
        item("o1", 1, 30);
        order("o2", "RET-2", at(2), 0, QString("br2"));
        item("o2", 1, 40);
        order("o3", "BORD-3", at(3));
        item("o3", 5, 10);
        money({.id = "t3", .amount = 50, .created = at(3), .order = QString("o3")});
        order("o4", "POS-4", at(4), 30);  // items equal to the discount
        item("o4", 3, 10);
        order("o5", "POS-5", at(5));  // no items
        order("o6", "POS-6", at(6));  // its one payment is 0
        item("o6", 1, 99);
        money({.id = "t6", .amount = 0, .created = at(6), .order = QString("o6")});
        order("o7", "POS-7", at(7), 0, QString("br1"), QString("cx"));  // paid by a transaction
        item("o7", 1, 75);
        money({.id = "t7", .amount = 75, .created = at(7, 11), .order = QString("o7")});
        money({.id = "t8", .amount = 250, .type = "expense", .created = at(8), .method = QString("Cash")});
        money({.id = "t9", .amount = 15, .type = "transfer", .created = at(9)});
        invoice("i1", 500, at(10), 20, QString("br1"), QString("u2"));
        money({.id = "p1", .amount = 200, .created = at(11), .invoice = QString("i1"), .method = QString("Cash")});
        money({.id = "p2", .amount = 100, .created = at(12), .invoice = QString("i1"), .method = QString("Bank "),
               .branch = QString("br2"), .user = QString("u3")});
        invoice("i2", 80, at(13), 0, std::nullopt, std::nullopt, QString("  "));
        invoice("i3", 60, at(14), 0, QString("br1"));  // one user in its branch
        invoice("i4", 70, at(15), 0, QString("br2"));  // two users in its branch
        invoice("i5", 40, at(16), 0, std::nullopt, std::nullopt, std::nullopt, "sent", true);
        money({.id = "p5", .amount = 40, .created = at(17), .invoice = QString("i5"), .method = QString("Mobile Money")});
        quotation("q1", 300, at(18));
        quotation("q0", 0, at(18));
        order("x1", "POS-X", at(19), 0, std::nullopt, std::nullopt, std::nullopt, "paid", "b2");
        item("x1", 1, 1000);
    }
};

TEST_F(LedgerQueryTest, EachSourceGivesItsLineNewestFirstWithItsFields) {
    storeShop();
    const std::vector<LedgerEntry> all = lines();
    const struct {
        const char* doc;
        const char* label;
        EntryType type;
        double amount;
        double discount;
        const char* customer;
        const char* branch;
        const char* cashier;
        const char* method;
        const char* status;
    } expected[] = {
        {"QUO-q1", "QUOTATION", EntryType::Quotation, 300, 0, "", "", "", "", "draft"},
        {"TXN-p5", "RECEIPT", EntryType::Transaction, 40, 0, "", "", "Ann Okello", "Mobile Money", "income"},
        {"INV-i4", "INVOICE", EntryType::Invoice, 70, 0, "", "Jinja", "Ann Okello", "Credit", "sent"},
        {"INV-i3", "INVOICE", EntryType::Invoice, 60, 0, "", "Kampala", "Bob", "Credit", "sent"},
        {"INV-i2", "INVOICE", EntryType::Invoice, 80, 0, "", "Main Branch", "Ann Okello", "Credit", "sent"},
        {"INV-i1", "INVOICE", EntryType::Invoice, 500, 20, "", "Jinja", "Cate", "Bank, Cash", "sent"},
        {"TXN-t9", "TRANSFER", EntryType::Transaction, 15, 0, "", "", "Ann Okello", "", "transfer"},
        {"TXN-t8", "EXPENSE", EntryType::Transaction, 250, 0, "", "", "Ann Okello", "Cash", "expense"},
        {"POS-7", "POS", EntryType::Transaction, 75, 0, "", "Kampala", "Ann Okello", "Cash", "income"},
        {"RET-2", "RETURN", EntryType::Transaction, 40, 0, "", "Jinja", "Ann Okello", "Cash", "paid"},
        {"POS-1", "POS", EntryType::Transaction, 120, 10, "Mary", "Kampala", "Bob", "Cash", "paid"},
    };
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(expected[i].doc);
        const LedgerEntry& e = all[i];
        EXPECT_EQ(e.docNo, expected[i].doc);
        EXPECT_EQ(e.label, expected[i].label);
        EXPECT_EQ(e.type, expected[i].type);
        EXPECT_EQ(e.amount, Money::fromReal(expected[i].amount));
        EXPECT_EQ(e.discount, Money::fromReal(expected[i].discount));
        EXPECT_EQ(e.customerName.value_or(""), expected[i].customer);
        EXPECT_EQ(e.branchName.value_or(""), expected[i].branch);
        EXPECT_EQ(e.cashierName.value_or(""), expected[i].cashier);
        EXPECT_EQ(e.paymentMethod.value_or(""), expected[i].method);
        EXPECT_EQ(e.status, expected[i].status);
    }
    // The order paid by a transaction stands as the order, with the payment and every id.
    const LedgerEntry& paid = all[8];
    EXPECT_EQ(paid.id, "o7");
    ASSERT_TRUE(paid.tx);
    EXPECT_EQ(paid.tx->id, "t7");
    EXPECT_EQ(paid.orderId, "o7");
    EXPECT_EQ(paid.transactionId, "t7");
    EXPECT_EQ(paid.color, 0xFF8B5CF6u);
    EXPECT_EQ(all[6].color, 0xCCFFFFFFu);
    EXPECT_EQ(all[10].date, QDateTime::fromSecsSinceEpoch(at(1)));
    EXPECT_FALSE(all[10].tx);
    EXPECT_EQ(all[10].customerId, "c1");
    EXPECT_EQ(all[5].invoiceId, "i1");
    EXPECT_EQ(all[0].quotationId, "q1");
    EXPECT_EQ(all[1].invoiceId, "i5");  // a payment of a deleted invoice keeps its invoice id
}

TEST_F(LedgerQueryTest, ABranchUserSeesItsBranchsOrdersAndMoneyButEveryInvoice) {
    storeShop();
    const AppSession clerk = test::anAdmin().role("employee").branch(QString("br2")).named("Eve");
    const std::vector<LedgerEntry> all = lines({}, finance::ledgerScopeOf(clerk));
    QStringList docs;
    for (const LedgerEntry& e : all) docs << e.docNo;
    // i1's payment of br1 is not the clerk's: its latest payment of the scope is p2 still.
    EXPECT_EQ(docs, QStringList({"QUO-q1", "INV-i4", "INV-i3", "INV-i2", "INV-i1", "RET-2"}));
    EXPECT_EQ(all[3].branchName, "Jinja");  // no branch of its own: the session's
    EXPECT_EQ(all[3].cashierName, "Eve");
    // The totals read the same lines, with and without a search.
    EXPECT_EQ(totals({}, finance::ledgerScopeOf(clerk)).lines, 6);
    EXPECT_EQ(totals({.search = "jinja"}, finance::ledgerScopeOf(clerk)).lines, 4);
}

TEST_F(LedgerQueryTest, TheSearchAndTheDatesAreAppliedToEveryField) {
    storeShop();
    auto docsOf = [&](const LedgerFilter& filter) {
        QStringList docs;
        for (const LedgerEntry& e : lines(filter)) docs << e.docNo;
        EXPECT_EQ(totals(filter).lines, docs.size());
        return docs;
    };
    EXPECT_EQ(docsOf({.search = "inv"}), QStringList({"INV-i4", "INV-i3", "INV-i2", "INV-i1"}));
    EXPECT_EQ(docsOf({.search = "INCOME"}), QStringList({"TXN-p5", "POS-7"}));
    EXPECT_EQ(docsOf({.search = "bank, c"}), QStringList({"INV-i1"}));
    EXPECT_EQ(docsOf({.search = "jinja"}), QStringList({"INV-i4", "INV-i1", "RET-2"}));
    EXPECT_EQ(docsOf({.search = "Other business"}), QStringList());  // a name of another business is no name
    EXPECT_EQ(docsOf({.search = " mary"}), QStringList());           // used as typed
    // The last day counts up to 23:59:59; the first from 00:00.
    sql(QStringLiteral("UPDATE orders SET created_at = ?1 WHERE id = 'o1'"),
        {QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59)).toSecsSinceEpoch()});
    EXPECT_EQ(docsOf({.from = QDate(2026, 3, 1), .to = QDate(2026, 3, 1)}), QStringList({"POS-1"}));
    EXPECT_EQ(docsOf({.from = QDate(2026, 3, 2), .to = QDate(2026, 3, 7)}), QStringList({"POS-7", "RET-2"}));
    EXPECT_EQ(docsOf({.from = QDate(2026, 3, 9), .to = QDate(2026, 3, 2)}), QStringList());
}

// A search finds a text in any script as the screen compares it (folded:
// lower-cased by QString::toLower, the Turkish I's one letter): "KREDİ KARTI"
// holds "kredi", whichever text index, if any, found the row first.
TEST_F(LedgerQueryTest, TheSearchFindsTextsOfAnyScriptAsTheScreenComparesThem) {
    storeShop();
    order("k1", "POS-K1", at(20), 0, std::nullopt, std::nullopt, std::nullopt, "paid", "b1", QString("KREDİ KARTI"));
    item("k1", 1, 25);
    order("k2", "POS-K2", at(21));
    item("k2", 1, 30);
    money({.id = "k2p", .amount = 30, .created = at(21, 11), .order = QString("k2"), .method = QString("Kredİ Kartı")});
    money({.id = "k3", .amount = 12, .type = "expense", .created = at(22), .method = QString("ΚΆΡΤΑ")});
    const struct {
        const char* search;
        QStringList docs;
    } cases[] = {
        {"kredi", {"POS-K2", "POS-K1"}},
        {"KREDİ", {"POS-K2", "POS-K1"}},
        {"dİ kar", {"POS-K2", "POS-K1"}},
        {"di kar", {"POS-K2", "POS-K1"}},  // "İ", "ı", "I" and "i" are one letter to a search
        {"karti", {"POS-K2", "POS-K1"}},
        {"κάρ", {"TXN-k3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        QStringList docs;
        for (const LedgerEntry& e : lines({.search = c.search})) docs << e.docNo;
        EXPECT_EQ(docs, c.docs);
        EXPECT_EQ(totals({.search = c.search}).lines, c.docs.size());
    }
}

// Turkish texts: the capital dotted "İ", the dotless "ı", "I" and "i" are
// one letter to the search, typed either way, in the texts the indexes name
// (an order's payment method, a payment's), in a customer's name and in a
// label every line of a kind shows.
TEST_F(LedgerQueryTest, TheSearchTakesEveryTurkishIForTheSameLetter) {
    customer("c1", "Işıl Tekstil");
    order("n1", "POS-N1", at(20), 0, std::nullopt, std::nullopt, std::nullopt, "paid", "b1", QString("Nakit"));
    item("n1", 1, 25);
    order("k1", "POS-K1", at(21), 0, std::nullopt, std::nullopt, std::nullopt, "paid", "b1", QString("KREDİ KARTI"));
    item("k1", 1, 30);
    order("c1", "POS-C1", at(22), 0, std::nullopt, QString("c1"));
    item("c1", 1, 40);
    money({.id = "x1", .amount = 12, .type = "expense", .created = at(23), .method = QString("ışık bankası")});
    invoice("i1", 70, at(24));
    const struct {
        const char* search;
        QStringList docs;
    } cases[] = {
        {"NAKİT", {"POS-N1"}},
        {"nakıt", {"POS-N1"}},
        {"kartı", {"POS-K1"}},
        {"KREDI KARTI", {"POS-K1"}},
        {"IŞIK", {"TXN-x1"}},
        {"ışık", {"TXN-x1"}},
        {"İŞIK BANKASI", {"TXN-x1"}},
        {"ışıl", {"POS-C1"}},
        {"IŞİL", {"POS-C1"}},
        {"TEKSTİL", {"POS-C1"}},
        {"İnvoİce", {"INV-i1"}},
        {"ISIK", {}},  // "ş" is not "s"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        QStringList docs;
        for (const LedgerEntry& e : lines({.search = c.search})) docs << e.docNo;
        EXPECT_EQ(docs, c.docs);
        EXPECT_EQ(totals({.search = c.search}).lines, c.docs.size());
    }
}

TEST_F(LedgerQueryTest, TotalsCountSalesByTheOneDefinitionAndExpensesApart) {
    storeShop();
    // A second payment of the paid order: its net counts once.
    money({.id = "t7b", .amount = 5, .created = at(7, 12), .order = QString("o7"), .method = QString("mobile money")});
    // A cancelled invoice and an unpaid sale are no sales.
    invoice("i6", 1000, at(20), 0, std::nullopt, std::nullopt, QString("Bank"), "cancelled");
    order("o8", "POS-8", at(21), 0, std::nullopt, std::nullopt, std::nullopt, "unpaid");
    item("o8", 1, 7);
    const finance::LedgerTotals t = totals();
    EXPECT_EQ(t.lines, 14);
    // POS-1 120 + POS-7 75 (once) + invoices 500 + 80 + 60 + 70.
    EXPECT_EQ(t.sales, Money::fromWhole(905));
    EXPECT_EQ(t.expenses, Money::fromWhole(250));
    EXPECT_EQ(t.discount, Money::fromWhole(30));
    // Cash: POS-1 120, RET-2 40, POS-7 75, the expense 250, POS-8 7; "mobile money" is Mobile Money: 40 + 5.
    EXPECT_EQ(t.cash, Money::fromWhole(492));
    EXPECT_EQ(t.mobile, Money::fromWhole(45));
    EXPECT_EQ(t.bank, Money::fromWhole(1000));
}

// A method counts in its chip whatever its letter case and the blanks around
// it, as the cash, bank and mobile money ledgers take it: a sale that arrived
// paid "cash" is cash. An invoice's payments name each method once.
TEST_F(LedgerQueryTest, EachChipTakesItsMethodInAnyLetterCase) {
    const Money sale = Money::fromCents(50250);
    const struct {
        const char* name;
        QString orderMethod;
        bool paid;  // by a payment of its own
        std::optional<QString> paymentMethod;
        Money cash, mobile, bank;
    } cases[] = {
        {"as written", "Cash", true, QString("Cash"), sale, {}, {}},
        {"downloaded in lower case", "cash", true, QString("cash"), sale, {}, {}},
        {"the order's method, the payment having none", "CASH ", true, std::nullopt, sale, {}, {}},
        {"an order without a payment", " mobile money", false, std::nullopt, {}, sale, {}},
        {"bank", "BANK", true, QString("bank\t"), {}, {}, sale},
        {"another method", "Cash on delivery", true, QString("Cash on delivery"), {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"transactions", "order_items", "orders"})
            sql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        order("o1", "POS-1", at(1), 0, std::nullopt, std::nullopt, std::nullopt, "paid", "b1", c.orderMethod);
        item("o1", 1, 502.5);
        if (c.paid)
            money({.id = "t1", .amount = 502.5, .created = at(1, 11), .order = QString("o1"), .method = c.paymentMethod});
        const finance::LedgerTotals t = totals();
        EXPECT_EQ(t.lines, 1);
        EXPECT_EQ(t.cash, c.cash);
        EXPECT_EQ(t.mobile, c.mobile);
        EXPECT_EQ(t.bank, c.bank);
    }

    // An invoice paid "cash" and "Cash ": one method, its chip's.
    sql(QStringLiteral("DELETE FROM transactions"));
    sql(QStringLiteral("DELETE FROM orders"));
    invoice("i1", 300, at(2));
    money({.id = "p1", .amount = 100, .created = at(3), .invoice = QString("i1"), .method = QString("cash")});
    money({.id = "p2", .amount = 200, .created = at(4), .invoice = QString("i1"), .method = QString("Cash ")});
    const std::vector<LedgerEntry> all = lines();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].paymentMethod, QString("Cash"));
    EXPECT_EQ(totals().cash, Money::fromWhole(300));
    EXPECT_EQ(lines({.search = "h, c"}).size(), 0u);
}

TEST_F(LedgerQueryTest, WindowsOneAfterAnotherListEveryLineWithoutACap) {
    runTask(db->run([](db::Executor& ex) {
        ex.transaction([&] {
            for (int i = 0; i < 620; ++i) {
                ex.execute(QStringLiteral("INSERT INTO orders (id, business_id, order_number, created_at, "
                                          "payment_status) VALUES (?1, 'b1', ?2, ?3, 'paid')"),
                           {QStringLiteral("o%1").arg(i), QStringLiteral("POS-%1").arg(i), at(1) + i / 3});
                ex.execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, "
                                          "quantity, unit_price) VALUES (?1, ?2, 'p', 'Soap', 1, 1.25)"),
                           {QStringLiteral("it%1").arg(i), QStringLiteral("o%1").arg(i)});
            }
        });
    }));
    const std::vector<LedgerEntry> all = lines();
    ASSERT_EQ(all.size(), 620u);
    const finance::LedgerScope sc = scope();
    const std::vector<LedgerEntry> windows = runTask(db->run([sc](db::Executor& ex) {
        std::vector<LedgerEntry> rows;
        for (qint64 offset = 0; offset < 620; offset += 100)
            for (LedgerEntry& e : finance::ledgerWindow(ex, sc, {}, offset, 100)) rows.push_back(std::move(e));
        return rows;
    }));
    EXPECT_EQ(windows, all);
    EXPECT_EQ(totals().sales, Money::fromCents(77500));
}

TEST_F(LedgerQueryTest, AnOrderOfAnotherBusinessIsNotRead) {
    storeShop();
    const finance::PosOrderDetail mine =
        runTask(db->run([](db::Executor& ex) { return finance::posOrderDetail(ex, "b1", "o1"); }));
    ASSERT_TRUE(mine.order);
    EXPECT_EQ(mine.items.size(), 2u);
    const finance::PosOrderDetail theirs =
        runTask(db->run([](db::Executor& ex) { return finance::posOrderDetail(ex, "b1", "x1"); }));
    EXPECT_FALSE(theirs.order);
    EXPECT_TRUE(theirs.items.empty());
}

TEST_F(LedgerQueryTest, AUserWithAnEmptyBranchSeesEveryBranchAsTheMainBranch) {
    storeShop();
    const AppSession clerk = test::anEmployee().branch(QString("")).named("Eve");
    const finance::LedgerScope scope = finance::ledgerScopeOf(clerk);
    EXPECT_FALSE(scope.branchId);
    QStringList docs, every;
    for (const LedgerEntry& e : lines({}, scope)) docs << e.docNo;
    for (const LedgerEntry& e : lines()) every << e.docNo;
    EXPECT_EQ(docs, every);
    EXPECT_EQ(totals({}, scope).lines, totals().lines);
}

TEST_F(LedgerQueryTest, AnAmountBeyondRangeShowsDashOnItsLineAndTheRestList) {
    storeShop();
    // A line of 999,999 x 999,999,999,999 (a product past what Money holds),
    // a server's payment of 1e15 and an invoice's discount of 1e16.
    order("big", "POS-BIG", at(20));
    item("big", 999999, 999999999999.0);
    money({.id = "huge", .amount = 1e15, .created = at(21), .method = QString("Cash")});
    order("paid", "POS-PAID", at(22));
    item("paid", 1, 10);
    money({.id = "pp", .amount = 10, .created = at(22, 11), .order = QString("paid")});
    invoice("iz", 500, at(23), 1e16);

    const std::vector<LedgerEntry> all = lines();
    ASSERT_EQ(all.size(), 15u);  // the eleven of the shop and the four
    EXPECT_EQ(all[0].docNo, "INV-iz");
    EXPECT_EQ(all[0].amount, Money::fromWhole(500));
    EXPECT_FALSE(all[0].discount.inRange());
    EXPECT_TRUE(all[0].hasDiscount());
    EXPECT_EQ(all[1].docNo, "POS-PAID");
    EXPECT_EQ(all[1].amount, Money::fromWhole(10));
    ASSERT_TRUE(all[1].tx);
    EXPECT_EQ(all[2].docNo, "TXN-huge");
    EXPECT_FALSE(all[2].amount.inRange());
    EXPECT_FALSE(all[2].tx);  // its row cannot be read as a transaction; the line lists all the same
    EXPECT_EQ(all[2].transactionId, "huge");
    EXPECT_EQ(all[3].docNo, "POS-BIG");
    EXPECT_FALSE(all[3].amount.inRange());
    EXPECT_EQ(all[14].docNo, "POS-1");
    EXPECT_EQ(all[14].amount, Money::fromWhole(120));

    // The totals: the figures those lines reach are beyond range, the others stand.
    const finance::LedgerTotals t = totals();
    EXPECT_EQ(t.lines, 15);
    EXPECT_FALSE(t.sales.inRange());
    EXPECT_FALSE(t.cash.inRange());
    EXPECT_FALSE(t.discount.inRange());
    EXPECT_EQ(t.expenses, Money::fromWhole(250));
    EXPECT_EQ(t.mobile, Money::fromWhole(40));
    EXPECT_TRUE(t.anyBeyondRange());
}

}  // namespace
}  // namespace vx
