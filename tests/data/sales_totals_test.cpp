// The sales totals kept by the database: after every kind of change to the
// orders, the invoices and their items, by the application or by another
// program, the stored totals are those worked out whole from the rows; marks
// left by writes outside a transaction wait for the next reader; a change of
// the time zone works the days out anew. Every test of the kept days runs
// under UTC, a zone east of it and one west of it, both with daylight saving,
// and a zone of rules alone, without a history of its own.
#include "data/local/sales_totals.h"

#include "data/local/migrations.h"
#include "data/local/sales_rules.h"
#include "data/local/sql_functions.h"
#include "data/local/tables/schema_tables.h"

#include "database_test.h"
#include "param_names.h"
#include "query_plan_guard.h"
#include "schema_files.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <map>
#include <optional>
#include <set>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace vx::db {
namespace {

using test::runTask;

// Monday 11 May 2026 at 09:00 UTC, in stored seconds.
constexpr qint64 kMonday = 1778490000;
constexpr qint64 kDay = 86400;

QString orderSql(const QString& id, const QString& number, qint64 at, double discount,
                 const QString& branch = QStringLiteral("NULL"), const QString& business = QStringLiteral("b1")) {
    return QStringLiteral("INSERT INTO orders (id, business_id, branch_id, order_number, status, payment_status, "
                          "discount, created_at) VALUES ('%1', '%2', %3, '%4', 'completed', 'paid', %5, %6)")
        .arg(id, business, branch, number)
        .arg(discount)
        .arg(at);
}

QString itemSql(const QString& id, const QString& order, const QString& product, qint64 quantity, double price,
                double cost) {
    return QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price, "
                          "cost_price) VALUES ('%1', '%2', '%3', 'Item %3', %4, %5, %6)")
        .arg(id, order, product)
        .arg(quantity)
        .arg(price)
        .arg(cost);
}

QString invoiceSql(const QString& id, qint64 at, double grandTotal, double discount, const QString& branch = "NULL",
                   const QString& status = QStringLiteral("sent")) {
    return QStringLiteral("INSERT INTO invoices (id, business_id, branch_id, invoice_number, issue_date, grand_total, "
                          "discount_amount, status, created_at) VALUES ('%1', 'b1', %2, 'INV-%1', '2026-05-11', %3, "
                          "%4, '%5', %6)")
        .arg(id, branch)
        .arg(grandTotal)
        .arg(discount)
        .arg(status)
        .arg(at);
}

QString invoiceItemSql(const QString& id, const QString& invoice, const QString& product, qint64 quantity) {
    return QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, description, quantity, unit_price, "
                          "total) VALUES ('%1', '%2', %3, 'Line', %4, 10, 10)")
        .arg(id, invoice, product)
        .arg(quantity);
}

// Sets the process's time zone (TZ), and sets back the one it found at its end.
class ZoneSetting {
public:
    ZoneSetting() {
        if (qEnvironmentVariableIsSet("TZ")) saved_ = qgetenv("TZ");
    }
    ~ZoneSetting() {
        if (saved_) {
            qputenv("TZ", *saved_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    ZoneSetting(const ZoneSetting&) = delete;
    ZoneSetting& operator=(const ZoneSetting&) = delete;

    static void set(const char* zone) {
        qputenv("TZ", zone);
        tzset();
    }

private:
    std::optional<QByteArray> saved_;
};

// Each test runs under the zone of its parameter: in May, UTC, Athens three
// hours ahead of it, New York four hours behind, and a zone of rules alone
// (TZ's own form) three hours ahead, whose clocks change in the weeks
// Athens's do, on Sundays at 01:00 UTC.
class SalesTotalsTest : public test::DatabaseTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        zone_.emplace();
        ZoneSetting::set(GetParam());
        test::DatabaseTest::SetUp();
        open();
    }
    void TearDown() override {
        test::DatabaseTest::TearDown();
        zone_.reset();
    }

    // The stored time of a local date and time under the test's zone.
    static qint64 localTime(QDate date, QTime time) {
        return QDateTime(date, time, QTimeZone(QByteArray(GetParam()))).toSecsSinceEpoch();
    }

    // The statements in one transaction of the application's.
    void write(const QStringList& statements) {
        runTask(db->transaction([statements](Executor& ex) {
            for (const QString& s : statements) ex.execute(s);
        }));
    }
    // Each statement committed by itself, outside any transaction.
    void writeLoose(const QStringList& statements) {
        runTask(db->run([statements](Executor& ex) {
            for (const QString& s : statements) ex.execute(s);
        }));
    }

    std::vector<QStringList> rows(const QString& sql) {
        return runTask(db->run([sql](Executor& ex) {
            std::vector<QStringList> out;
            for (const ResultRow& row : ex.query(sql)) {
                QStringList cells;
                for (size_t i = 0; i < row.size(); ++i) {
                    const SqlValue& v = row.at(int(i));
                    cells << (isNull(v) ? QStringLiteral("NULL") : sqlValueText(v));
                }
                out.push_back(cells);
            }
            return out;
        }));
    }

    // Every stored total, in order, without the rows' ids.
    std::vector<QStringList> stored() {
        std::vector<QStringList> all = rows(QStringLiteral(
            "SELECT 'day', business_id, branch_id, day, sale_orders, quote(order_sales), quote(order_discounts), "
            "quote(counted_discounts), quote(returns), quote(own_cost), invoices, sale_invoices, quote(invoice_sales), "
            "quote(invoice_discounts) FROM sales_days ORDER BY business_id, branch_id, day"));
        for (const QString& sql :
             {QStringLiteral("SELECT 'cost', business_id, branch_id, day, product_id, quantity FROM sales_day_costs "
                             "ORDER BY business_id, branch_id, day, product_id"),
              QStringLiteral("SELECT 'product', business_id, branch_id, product_id, quantity FROM sales_product_costs "
                             "ORDER BY business_id, branch_id, product_id")}) {
            for (QStringList& row : rows(sql)) all.push_back(std::move(row));
        }
        return all;
    }

    // The totals worked out whole from the rows (they then stand stored).
    std::vector<QStringList> rebuilt() {
        runTask(db->transaction([](Executor& ex) { rebuildSalesTotals(ex); }));
        return stored();
    }

    qint64 marks() { return rows(QStringLiteral("SELECT COUNT(*) FROM sales_dirty_days")).front().front().toLongLong(); }

    // A small trade over three days and two branches: sales with items that
    // carry a cost and some that do not, a return, rows that are no sale, and
    // invoices with and without products.
    QStringList smallTrade() {
        return {orderSql("o1", "POS-1", kMonday, 20),
                itemSql("o1-a", "o1", "p1", 2, 100, 60),
                itemSql("o1-b", "o1", "p2", 1, 50, 0),
                orderSql("o2", "POS-2", kMonday + kDay, 150, "'br-1'"),
                itemSql("o2-a", "o2", "p1", 1, 100, 60),
                orderSql("o3", "RET-3", kMonday, 0),
                "UPDATE orders SET is_return = 1 WHERE id = 'o3'",
                itemSql("o3-a", "o3", "p2", 1, 50, 0),
                orderSql("o4", "BORD-4", kMonday, 0),
                itemSql("o4-a", "o4", "p1", 5, 100, 60),
                orderSql("o5", "POS-5", kMonday, 0),
                "UPDATE orders SET payment_status = 'unpaid' WHERE id = 'o5'",
                itemSql("o5-a", "o5", "p1", 5, 100, 60),
                orderSql("o6", "POS-6", kMonday + 2 * kDay, 0, "'br-2'"),
                itemSql("o6-a", "o6", "p3", 3, 0.57, 0.19),
                orderSql("o7", "POS-7", kMonday, 0, "NULL", "b2"),
                itemSql("o7-a", "o7", "p1", 1, 100, 0),
                invoiceSql("i1", kMonday, 300, 30),
                invoiceItemSql("i1-a", "i1", "'p1'", 2),
                invoiceItemSql("i1-b", "i1", "NULL", 4),
                invoiceSql("i2", kMonday + kDay, 500, 5, "'br-1'", QStringLiteral("cancelled")),
                invoiceItemSql("i2-a", "i2", "'p2'", 3)};
    }

private:
    std::optional<ZoneSetting> zone_;
};

// Each change, committed in a transaction of the application's, leaves the
// totals that a whole working out gives, and no mark behind.
TEST_P(SalesTotalsTest, EveryChangeOfASourceRowKeepsTheTotalsThoseOfTheRows) {
    struct Step {
        const char* what;
        QStringList statements;
    };
    const Step steps[] = {
        {"the first trade", smallTrade()},
        // (Tuesday's of branch br-1 and Monday's of none, each day's rows
        // found by time from its bounds in UTC.)
        {"sales and invoices in the first and the last half hour of a local day",
         {orderSql("e1", "POS-e1", localTime(QDate(2026, 5, 12), QTime(0, 30)), 0, "'br-1'"),
          itemSql("e1-a", "e1", "p1", 1, 7, 0),
          orderSql("e2", "POS-e2", localTime(QDate(2026, 5, 12), QTime(23, 30)), 0, "'br-1'"),
          itemSql("e2-a", "e2", "p2", 2, 8, 1),
          orderSql("e3", "POS-e3", localTime(QDate(2026, 5, 11), QTime(0, 30)), 0),
          itemSql("e3-a", "e3", "p1", 3, 9, 0),
          orderSql("e4", "POS-e4", localTime(QDate(2026, 5, 11), QTime(23, 30)), 0),
          itemSql("e4-a", "e4", "p3", 4, 6, 2),
          invoiceSql("e5", localTime(QDate(2026, 5, 11), QTime(0, 30)), 40, 4),
          invoiceItemSql("e5-a", "e5", "'p4'", 2),
          invoiceSql("e6", localTime(QDate(2026, 5, 11), QTime(23, 30)), 60, 6),
          invoiceItemSql("e6-a", "e6", "'p4'", 3)}},
        {"those days worked out again",
         {"UPDATE orders SET discount = 140 WHERE id = 'o2'", "UPDATE orders SET discount = 10 WHERE id = 'o1'",
          "UPDATE invoices SET discount_amount = 25 WHERE id = 'i1'"}},
        {"an item added to a sale", {itemSql("o1-c", "o1", "p3", 4, 10, 2)}},
        {"an item's quantity, price and cost changed",
         {"UPDATE order_items SET quantity = 7, unit_price = 12.5, cost_price = 0 WHERE id = 'o1-c'"}},
        {"an item moved to a sale of another day and branch", {"UPDATE order_items SET order_id = 'o2' WHERE id = 'o1-b'"}},
        {"an item deleted", {"DELETE FROM order_items WHERE id = 'o1-c'"}},
        {"a sale rewritten in place by an upsert, as a download writes it",
         {QStringLiteral("INSERT INTO orders (id, business_id, order_number, created_at, discount) VALUES ('o1', 'b1', "
                         "'POS-1', %1, 5) ON CONFLICT (id) DO UPDATE SET discount = excluded.discount")
              .arg(kMonday)}},
        {"a discount past the items' total", {"UPDATE orders SET discount = 1000 WHERE id = 'o1'"}},
        {"a sale cancelled", {"UPDATE orders SET status = 'cancelled' WHERE id = 'o2'"}},
        {"a sale paid later", {"UPDATE orders SET payment_status = 'paid' WHERE id = 'o5'"}},
        {"a sale deleted", {"UPDATE orders SET is_deleted = 1 WHERE id = 'o6'"}},
        {"a sale moved to another day and branch",
         {"UPDATE orders SET created_at = created_at + 3 * 86400, branch_id = 'br-2' WHERE id = 'o5'"}},
        {"a sale renumbered as a return", {"UPDATE orders SET order_number = 'RET-5' WHERE id = 'o5'"}},
        {"a return's flag taken back", {"UPDATE orders SET is_return = 0, order_number = 'POS-3' WHERE id = 'o3'"}},
        {"a sale deleted with its items",
         {"DELETE FROM order_items WHERE order_id = 'o2'", "DELETE FROM orders WHERE id = 'o2'"}},
        {"a sale of another business moved to this one", {"UPDATE orders SET business_id = 'b1' WHERE id = 'o7'"}},
        {"an invoice cancelled, another made a sale again",
         {"UPDATE invoices SET status = 'cancelled' WHERE id = 'i1'",
          "UPDATE invoices SET status = 'paid' WHERE id = 'i2'"}},
        {"an invoice's total, discount and day changed",
         {"UPDATE invoices SET grand_total = 450.25, discount_amount = 0, created_at = created_at - 86400 WHERE "
          "id = 'i2'"}},
        {"an invoice's lines changed",
         {"UPDATE invoice_items SET product_id = 'p3', quantity = 9 WHERE id = 'i2-a'",
          "UPDATE invoice_items SET invoice_id = 'i2' WHERE id = 'i1-b'", invoiceItemSql("i2-b", "i2", "'p1'", 1),
          "DELETE FROM invoice_items WHERE id = 'i1-a'"}},
        {"an invoice deleted", {"UPDATE invoices SET is_deleted = 1 WHERE id = 'i1'"}},
        {"an invoice removed with its lines",
         {"DELETE FROM invoice_items WHERE invoice_id = 'i2'", "DELETE FROM invoices WHERE id = 'i2'"}},
        {"a sale written, changed and given an older sale's item in one transaction",
         {orderSql("o20", "POS-20", kMonday + kDay, 3, "'br-1'"), itemSql("o20-a", "o20", "p1", 2, 40, 0),
          itemSql("o20-b", "o20", "p2", 1, 9, 3), "UPDATE orders SET discount = 4, created_at = created_at + 60 WHERE id = 'o20'",
          "DELETE FROM order_items WHERE id = 'o20-b'", "UPDATE order_items SET order_id = 'o20' WHERE id = 'o1-a'"}},
        {"a sale written on a day whose other sale changes in the same transaction",
         {orderSql("o22", "POS-22", kMonday + 3600, 0), itemSql("o22-a", "o22", "p1", 1, 25, 0),
          "UPDATE orders SET discount = 2 WHERE id = 'o1'"}},
        {"a sale written and deleted in one transaction",
         {orderSql("o21", "POS-21", kMonday, 0), itemSql("o21-a", "o21", "p1", 1, 10, 0),
          "DELETE FROM orders WHERE id = 'o21'"}},
        {"an invoice written with its lines and cancelled in one transaction",
         {invoiceSql("i20", kMonday + 2 * kDay, 70, 7, "'br-2'"), invoiceItemSql("i20-a", "i20", "'p4'", 6),
          "UPDATE invoices SET status = 'cancelled' WHERE id = 'i20'"}},
        {"a sale replaced whole on another day",
         {QStringLiteral("INSERT OR REPLACE INTO orders (id, business_id, branch_id, order_number, status, "
                         "payment_status, discount, created_at) VALUES ('o20', 'b1', 'br-2', 'POS-20', 'completed', "
                         "'paid', 1, %1)")
              .arg(kMonday + 4 * kDay)}},
        {"items written before their sale (a download's order)",
         {itemSql("o9-a", "o9", "p1", 2, 30, 0), orderSql("o9", "POS-9", kMonday + 5 * kDay, 0, "'br-1'")}},
        {"a sale that lost its last line to a deletion in the same transaction",
         {"DELETE FROM order_items WHERE order_id = 'o9'", "UPDATE orders SET discount = 1 WHERE id = 'o9'"}},
        {"a sale brought back as it was by a download, then deleted and written anew on another day",
         {QStringLiteral("INSERT INTO orders (id, business_id, branch_id, order_number, status, payment_status, "
                         "discount, created_at) VALUES ('o9', 'b1', 'br-1', 'POS-9', 'completed', 'paid', 1, %1) "
                         "ON CONFLICT (id) DO UPDATE SET updated_at = 7")
              .arg(kMonday + 5 * kDay),
          "DELETE FROM orders WHERE id = 'o9'", orderSql("o9", "POS-9", kMonday + 6 * kDay, 0, "'br-2'")}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        write(step.statements);
        EXPECT_EQ(marks(), 0);
        const std::vector<QStringList> kept = stored();
        EXPECT_EQ(kept, rebuilt());
    }
    EXPECT_FALSE(stored().empty());
}

// The figures stored for the small trade, worked out by hand.
TEST_P(SalesTotalsTest, TheStoredFiguresAreThoseOfTheRulesOfSales) {
    write(smallTrade());
    const auto days = rows(QStringLiteral(
        "SELECT business_id, branch_id, day, sale_orders, order_sales, order_discounts, counted_discounts, returns, "
        "own_cost, invoices, sale_invoices, invoice_sales, invoice_discounts FROM sales_days "
        "ORDER BY business_id, day, branch_id"));
    const std::vector<QStringList> expected{
        // Monday, no branch: sale o1 (2 x 100 + 50 less 20), return o3 (50),
        // the invoice i1 (300 after 30 off); the unpaid and BORD orders count nowhere.
        {"b1", "", "2026-05-11", "1", "2300000", "200000", "200000", "500000", "1200000", "1", "1", "3000000",
         "300000"},
        // Tuesday, br-1: o2's discount takes its whole net (its discount is
        // counted by the profit and loss, not by the dashboard); the
        // cancelled invoice is a document, no sale.
        {"b1", "br-1", "2026-05-12", "1", "0", "1500000", "0", "0", "600000", "1", "0", "0", "0"},
        {"b1", "br-2", "2026-05-13", "1", "17100", "0", "0", "0", "5700", "0", "0", "0", "0"},
        {"b2", "", "2026-05-11", "1", "1000000", "0", "0", "0", "0", "0", "0", "0", "0"},
    };
    EXPECT_EQ(days, expected);
    // At the product's price: o1's p2 sold, o3's p2 returned, i1's two p1 (its
    // line without product costs nothing), b2's p1 without a cost.
    EXPECT_EQ(rows(QStringLiteral("SELECT business_id, branch_id, product_id, quantity FROM sales_product_costs "
                                  "ORDER BY business_id, branch_id, product_id")),
              (std::vector<QStringList>{{"b1", "", "p1", "2"}, {"b2", "", "p1", "1"}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT day, product_id, quantity FROM sales_day_costs WHERE business_id = 'b1'")),
              (std::vector<QStringList>{{"2026-05-11", "p1", "2"}}));
}

// A write outside a transaction (another program's, or a statement run by
// itself) commits its rows and leaves the days marked: the next reader works
// them out before it reads. A change of a column no figure reads marks nothing.
TEST_P(SalesTotalsTest, MarksLeftOutsideATransactionAreWorkedOutBeforeTheTotalsAreRead) {
    write(smallTrade());
    writeLoose({"UPDATE orders SET is_synced = 1, notes = 'seen', updated_at = 5", "UPDATE invoices SET is_synced = 1"});
    EXPECT_EQ(marks(), 0);
    // Nor does a download's upsert that brings a sale and its line back as they were.
    writeLoose({QStringLiteral("INSERT INTO orders (id, business_id, order_number, status, payment_status, discount, "
                               "created_at) VALUES ('o1', 'b1', 'POS-1', 'completed', 'paid', 20, %1) ON CONFLICT (id) "
                               "DO UPDATE SET updated_at = 6")
                    .arg(kMonday),
                "INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price, cost_price) "
                "VALUES ('o1-a', 'o1', 'p1', 'Item p1', 2, 100, 60) ON CONFLICT (id) DO UPDATE SET discount = 0"});
    EXPECT_EQ(marks(), 0);
    writeLoose({"UPDATE orders SET discount = 0 WHERE id = 'o1'", itemSql("o1-z", "o1", "p9", 1, 1, 0)});
    EXPECT_EQ(marks(), 1);
    const std::vector<QStringList> before = stored();
    runTask(db->run([](Executor& ex) { ensureSalesTotals(ex); }));
    EXPECT_EQ(marks(), 0);
    const std::vector<QStringList> after = stored();
    EXPECT_NE(after, before);
    EXPECT_EQ(after, rebuilt());
}

// A download that touches most of a business's days works the business out
// whole; a full resynchronisation asks for it; both give the totals of the rows.
TEST_P(SalesTotalsTest, ManyMarkedDaysAndAFullResynchronisationWorkTheBusinessOutWhole) {
    write(smallTrade());
    QStringList download;
    for (int d = 0; d < 300; ++d) {
        const QString id = QStringLiteral("d%1").arg(d);
        download << orderSql(id, "POS-" + id, kMonday - d * kDay, d % 3, d % 2 ? "'br-1'" : "NULL")
                 << itemSql(id + "-a", id, QStringLiteral("p%1").arg(d % 7), 1 + d % 4, 10 + d, d % 5);
    }
    write(download);
    EXPECT_EQ(marks(), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM sales_days WHERE business_id = 'b1'")).front().front(),
              QStringLiteral("302"));  // the download's first day is the trade's Monday
    std::vector<QStringList> kept = stored();
    EXPECT_EQ(kept, rebuilt());

    // Totals gone wrong by hand are put right by a resynchronisation's mark.
    writeLoose({"UPDATE sales_days SET order_sales = 1 WHERE business_id = 'b1'",
                "DELETE FROM sales_product_costs WHERE business_id = 'b1'"});
    runTask(db->transaction([](Executor& ex) { markSalesTotalsForRebuild(ex, QStringLiteral("b1")); }));
    EXPECT_EQ(marks(), 0);
    EXPECT_EQ(stored(), kept);
}

// The products of a month, worked out when a period first needs them: units,
// takings and the newest line's name; a write to one of its days drops the
// month (to be worked out again), a write to another month leaves it.
TEST_P(SalesTotalsTest, AMonthsProductsStayWorkedOutUntilAWriteChangesTheMonth) {
    write(smallTrade());
    const QString months = QStringLiteral(
        "SELECT business_id, month, product_id, quantity, quote(takings), name FROM sales_product_months "
        "ORDER BY business_id, month, product_id");
    const auto workOut = [this] {
        runTask(db->transaction([](Executor& ex) {
            workOutProductMonths(ex, QStringLiteral("b1"), QDate(2026, 4, 1), QDate(2026, 5, 1));
        }));
    };
    workOut();
    // April holds nothing; May the sales' lines (the return's, the unpaid and
    // the branch request's are none) and the sale invoice's line with a product.
    const std::vector<QStringList> worked{
        {"b1", "2026-04", "", "0", "NULL", ""},
        {"b1", "2026-05", "", "0", "NULL", ""},
        {"b1", "2026-05", "p1", "5", "3200000", "Item p1"},
        {"b1", "2026-05", "p2", "1", "500000", "Item p2"},
        {"b1", "2026-05", "p3", "3", "17100", "Item p3"},
    };
    EXPECT_EQ(rows(months), worked);
    write({orderSql("x", "POS-x", kMonday - 40 * kDay, 0), itemSql("x-1", "x", "p1", 1, 1, 1)});  // 1 April
    EXPECT_EQ(rows(months), (std::vector<QStringList>(worked.begin() + 1, worked.end())));
    write({"UPDATE order_items SET quantity = 9 WHERE id = 'o1-a'"});
    EXPECT_TRUE(rows(months).empty());
    workOut();
    ASSERT_EQ(rows(months).size(), 6u);
    EXPECT_EQ(rows(months)[1], (QStringList{"b1", "2026-04", "p1", "1", "10000", "Item p1"}));
    EXPECT_EQ(rows(months)[3], (QStringList{"b1", "2026-05", "p1", "12", "10200000", "Item p1"}));
}

// The first days of a month, worked out as the current month's up to
// yesterday: a write to a later day leaves them, a write to one of them
// drops them, a part to another day replaces them, and the month worked out
// whole drops its part.
TEST_P(SalesTotalsTest, AMonthsFirstDaysStayWorkedOutUntilAWriteChangesOneOfThem) {
    write(smallTrade());
    const QString parts = QStringLiteral(
        "SELECT month, product_id, quantity, quote(takings), name FROM sales_product_months "
        "WHERE business_id = 'b1' ORDER BY month, product_id");
    const auto workOutTo = [this](QDate day) {
        runTask(db->transaction([day](Executor& ex) { workOutProductMonthPart(ex, QStringLiteral("b1"), day); }));
    };
    // Monday 11 and Tuesday 12 May: not Wednesday's p3.
    workOutTo(QDate(2026, 5, 12));
    const std::vector<QStringList> toTuesday{
        {"2026-05~", "", "0", "NULL", "2026-05-12"},
        {"2026-05~", "p1", "5", "3200000", "Item p1"},
        {"2026-05~", "p2", "1", "500000", "Item p2"},
    };
    EXPECT_EQ(rows(parts), toTuesday);
    write({orderSql("y", "POS-y", kMonday + 2 * kDay, 0), itemSql("y-1", "y", "p1", 1, 1, 1)});  // Wednesday
    EXPECT_EQ(rows(parts), toTuesday);
    write({"UPDATE order_items SET quantity = 9 WHERE id = 'o2-a'"});  // Tuesday
    EXPECT_TRUE(rows(parts).empty());
    workOutTo(QDate(2026, 5, 12));
    EXPECT_EQ(rows(parts)[1], (QStringList{"2026-05~", "p1", "13", "11200000", "Item p1"}));

    // To Wednesday: Wednesday's lines added to the part to Tuesday, the
    // same as the three days worked out afresh.
    workOutTo(QDate(2026, 5, 13));
    const std::vector<QStringList> toWednesday = rows(parts);
    ASSERT_EQ(toWednesday.size(), 4u);
    EXPECT_EQ(toWednesday[0], (QStringList{"2026-05~", "", "0", "NULL", "2026-05-13"}));
    EXPECT_EQ(toWednesday[1], (QStringList{"2026-05~", "p1", "14", "11210000", "Item p1"}));
    EXPECT_EQ(toWednesday[3], (QStringList{"2026-05~", "p3", "3", "17100", "Item p3"}));
    writeLoose({"DELETE FROM sales_product_months"});
    workOutTo(QDate(2026, 5, 13));
    EXPECT_EQ(rows(parts), toWednesday);
    // Back to Tuesday: worked out afresh.
    workOutTo(QDate(2026, 5, 12));
    EXPECT_EQ(rows(parts).size(), 3u);
    EXPECT_EQ(rows(parts)[1], (QStringList{"2026-05~", "p1", "13", "11200000", "Item p1"}));
    workOutTo(QDate(2026, 5, 13));

    runTask(db->transaction(
        [](Executor& ex) { workOutProductMonths(ex, QStringLiteral("b1"), QDate(2026, 5, 1), QDate(2026, 5, 1)); }));
    for (const QStringList& row : rows(parts)) EXPECT_EQ(row.front(), QStringLiteral("2026-05"));
}

// A sum past 64 bits is stored as none: the figure is beyond range however
// it is summed, and the others stand.
TEST_P(SalesTotalsTest, ADaysSumBeyondRangeIsStoredAsNone) {
    write({invoiceSql("x1", kMonday, 800'000'000'000'000.0, 0), invoiceSql("x2", kMonday, 800'000'000'000'000.0, 0),
           invoiceSql("x3", kMonday + kDay, 5, 1)});
    const auto sums = rows(QStringLiteral("SELECT typeof(%1), typeof(%2), %2 FROM sales_days")
                               .arg(salesTotalSql(QStringLiteral("invoice_sales")),
                                    salesTotalSql(QStringLiteral("invoice_discounts"))));
    EXPECT_EQ(sums, (std::vector<QStringList>{{"real", "integer", "10000"}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT day, quote(invoice_sales) FROM sales_days ORDER BY day")),
              (std::vector<QStringList>{{"2026-05-11", "NULL"}, {"2026-05-12", "50000"}}));
}

// The days are local days: moved to a zone 10 hours ahead, a sale of Monday
// 09:00 UTC belongs to Monday, one of 20:00 to Tuesday; the next reader
// finds the zone's offsets changed and works every day out anew.
TEST_P(SalesTotalsTest, AChangeOfTheTimeZoneWorksTheDaysOutAnew) {
    write({orderSql("a", "POS-a", kMonday, 0), itemSql("a-1", "a", "p1", 1, 10, 1),
           orderSql("b", "POS-b", kMonday + 11 * 3600, 0), itemSql("b-1", "b", "p1", 1, 20, 1)});
    const QString days = QStringLiteral("SELECT day, order_sales FROM sales_days ORDER BY day");
    EXPECT_EQ(rows(days), (std::vector<QStringList>{{"2026-05-11", "300000"}}));

    ZoneSetting::set("XYZ-10");
    runTask(db->run([](Executor& ex) { ensureSalesTotals(ex); }));
    EXPECT_EQ(rows(days), (std::vector<QStringList>{{"2026-05-11", "100000"}, {"2026-05-12", "200000"}}));
    // A write under the new zone keeps to its days.
    write({orderSql("c", "POS-c", kMonday + 11 * 3600, 0), itemSql("c-1", "c", "p1", 1, 5, 1)});
    EXPECT_EQ(rows(days), (std::vector<QStringList>{{"2026-05-11", "100000"}, {"2026-05-12", "250000"}}));

    ZoneSetting::set(GetParam());
    runTask(db->run([](Executor& ex) { ensureSalesTotals(ex); }));
    EXPECT_EQ(rows(days), (std::vector<QStringList>{{"2026-05-11", "350000"}}));
}

// A zone set without the C library told (TZ changed, tzset() not yet called)
// is the zone the totals are worked out for at the next read, and stays
// theirs once the C library is told: what a read learns of the zone is never
// what the C library answered before.
TEST_P(SalesTotalsTest, AZoneSetBeforeTheCLibraryIsToldIsTheOneTheDaysFollow) {
    const QString days = QStringLiteral("SELECT day, order_sales FROM sales_days ORDER BY day");
    write({orderSql("a", "POS-a", kMonday, 0), itemSql("a-1", "a", "p1", 1, 10, 1),
           orderSql("b", "POS-b", kMonday + 11 * 3600, 0), itemSql("b-1", "b", "p1", 1, 20, 1)});
    EXPECT_EQ(rows(days), (std::vector<QStringList>{{"2026-05-11", "300000"}}));

    qputenv("TZ", "XYZ-10");
    runTask(db->run([](Executor& ex) { ensureSalesTotals(ex); }));
    tzset();
    runTask(db->run([](Executor& ex) { ensureSalesTotals(ex); }));
    write({orderSql("c", "POS-c", kMonday + 11 * 3600, 0), itemSql("c-1", "c", "p1", 1, 5, 1)});
    EXPECT_EQ(rows(days), (std::vector<QStringList>{{"2026-05-11", "100000"}, {"2026-05-12", "250000"}}));
    EXPECT_EQ(stored(), rebuilt());
}

// Zones whose clocks change in the same week still differ in the days they
// give. Asia/Beirut leaves summer time at midnight of Sunday 25 October
// 2026, 21:00 UTC; Europe/Athens at 04:00 of the same Sunday, 01:00 UTC: a
// sale of 21:30 UTC on Saturday lies on the 24th at Beirut, on the 25th at
// Athens. Two zones of rules alone, without a history of their own, do the
// same at the same hours; their changes lie between the weeks sampled. The
// same zone under another name works nothing out again.
TEST_P(SalesTotalsTest, AMoveBetweenZonesWhoseClocksChangeInTheSameWeekWorksTheDaysOutAnew) {
    const qint64 saturdayEvening = 1792877400;  // 2026-10-24 21:30 UTC
    struct Case {
        const char* name;
        const char* earlier;  // leaves summer time at 21:00 UTC: the sale on the 24th
        const char* later;    // at 01:00 UTC: on the 25th
        const char* laterNamedAgain;
    };
    const Case cases[] = {
        {"the time zone database's", "Asia/Beirut", "Europe/Athens", ":/usr/share/zoneinfo/Europe/Athens"},
        {"rules alone", "AAA-2BBB,M3.5.0/0,M10.5.0/0", "AAA-2BBB,M3.5.0/3,M10.5.0/4",
         "AAA-2BBB-3,M3.5.0/03:00,M10.5.0/04:00:00"},
    };
    const QString days = QStringLiteral("SELECT day, order_sales FROM sales_days ORDER BY day");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLoose({"DELETE FROM order_items", "DELETE FROM orders"});
        ZoneSetting::set(c.earlier);
        runTask(db->run([](Executor& ex) { ensureSalesTotals(ex); }));
        write({orderSql("a", "POS-a", saturdayEvening, 0), itemSql("a-1", "a", "p1", 1, 10, 1)});
        EXPECT_EQ(rows(days), (std::vector<QStringList>{{"2026-10-24", "100000"}}));

        ZoneSetting::set(c.later);
        runTask(db->run([](Executor& ex) { ensureSalesTotals(ex); }));
        EXPECT_EQ(rows(days), (std::vector<QStringList>{{"2026-10-25", "100000"}}));

        // The same zone under another name: nothing is worked out again.
        writeLoose({"UPDATE sales_days SET order_sales = 1"});
        ZoneSetting::set(c.laterNamedAgain);
        runTask(db->run([](Executor& ex) { ensureSalesTotals(ex); }));
        EXPECT_EQ(rows(days), (std::vector<QStringList>{{"2026-10-25", "1"}}));

        ZoneSetting::set(c.earlier);
        runTask(db->run([](Executor& ex) { ensureSalesTotals(ex); }));
        EXPECT_EQ(rows(days), (std::vector<QStringList>{{"2026-10-24", "100000"}}));
    }
}

// A month's products are those of its local days: a line of the first and
// of the last half hour of May is May's, one a minute outside it is not.
TEST_P(SalesTotalsTest, AMonthsProductsAreThoseOfItsLocalDays) {
    write({orderSql("m1", "POS-m1", localTime(QDate(2026, 5, 1), QTime(0, 30)), 0),
           itemSql("m1-a", "m1", "p1", 1, 10, 0),
           orderSql("m2", "POS-m2", localTime(QDate(2026, 5, 31), QTime(23, 30)), 0),
           itemSql("m2-a", "m2", "p1", 2, 10, 0),
           orderSql("m3", "POS-m3", localTime(QDate(2026, 4, 30), QTime(23, 59)), 0),
           itemSql("m3-a", "m3", "p1", 4, 10, 0),
           orderSql("m4", "POS-m4", localTime(QDate(2026, 6, 1), QTime(0, 1)), 0),
           itemSql("m4-a", "m4", "p1", 8, 10, 0),
           invoiceSql("m5", localTime(QDate(2026, 5, 1), QTime(0, 30)), 10, 0),
           invoiceItemSql("m5-a", "m5", "'p2'", 1),
           invoiceSql("m6", localTime(QDate(2026, 6, 1), QTime(0, 1)), 10, 0),
           invoiceItemSql("m6-a", "m6", "'p2'", 2)});
    runTask(db->transaction([](Executor& ex) {
        workOutProductMonths(ex, QStringLiteral("b1"), QDate(2026, 5, 1), QDate(2026, 5, 1));
        workOutProductMonthPart(ex, QStringLiteral("b1"), QDate(2026, 6, 1));
    }));
    EXPECT_EQ(rows(QStringLiteral("SELECT month, product_id, quantity FROM sales_product_months WHERE product_id <> "
                                  "'' ORDER BY month, product_id")),
              (std::vector<QStringList>{{"2026-05", "p1", "3"}, {"2026-05", "p2", "1"}, {"2026-06~", "p1", "8"},
                                        {"2026-06~", "p2", "2"}}));
}

// A month's products follow a change of a line's name or price alone: a
// till line renamed by a correction, an invoice line whose price a download
// changed, an invoice line described anew.
TEST_P(SalesTotalsTest, AMonthsProductsFollowALinesNameAndPrice) {
    struct Case {
        const char* what;
        QStringList change;
        QStringList product;  // its month's row: product, units, takings, name
    };
    const Case cases[] = {
        {"a till line renamed, its quantity and price as they were",
         {"UPDATE order_items SET product_name = 'Rice 5kg' WHERE id = 'r1-a'"},
         {"rice", "2", "200000", "Rice 5kg"}},
        {"an invoice line's price changed alone by a download",
         {"INSERT INTO invoice_items (id, invoice_id, product_id, description, quantity, unit_price, total) VALUES "
          "('r2-a', 'r2', 'beans', 'Beans', 4, 25, 100) ON CONFLICT (id) DO UPDATE SET unit_price = "
          "excluded.unit_price, total = excluded.total"},
         {"beans", "4", "1000000", "Beans"}},
        {"an invoice line described anew", {"UPDATE invoice_items SET description = 'Beans 1kg' WHERE id = 'r2-a'"},
         {"beans", "4", "800000", "Beans 1kg"}},
    };
    const auto product = [this](const QStringList& row) {
        return rows(QStringLiteral("SELECT product_id, quantity, quote(takings), name FROM sales_product_months WHERE "
                                   "month = '2026-04' AND product_id = '%1'")
                        .arg(row.front()));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeLoose({"DELETE FROM order_items", "DELETE FROM orders", "DELETE FROM invoice_items",
                    "DELETE FROM invoices"});
        write({orderSql("r1", "POS-r1", kMonday - 30 * kDay, 0),  // 11 April
               "INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price) VALUES "
               "('r1-a', 'r1', 'rice', 'Rice', 2, 10)",
               invoiceSql("r2", kMonday - 30 * kDay, 80, 0),
               "INSERT INTO invoice_items (id, invoice_id, product_id, description, quantity, unit_price, total) "
               "VALUES ('r2-a', 'r2', 'beans', 'Beans', 4, 20, 80)"});
        const auto workOutApril = [this] {
            runTask(db->transaction([](Executor& ex) {
                workOutProductMonths(ex, QStringLiteral("b1"), QDate(2026, 4, 1), QDate(2026, 4, 1));
            }));
        };
        workOutApril();
        ASSERT_EQ(product({"rice"}), (std::vector<QStringList>{{"rice", "2", "200000", "Rice"}}));
        ASSERT_EQ(product({"beans"}), (std::vector<QStringList>{{"beans", "4", "800000", "Beans"}}));
        write(c.change);
        workOutApril();
        EXPECT_EQ(product(c.product), std::vector<QStringList>{c.product});
    }
}

// Another program's writes, through a connection of SQLite's defaults (no
// recursive triggers, none of the application's SQL functions): a row that
// INSERT OR REPLACE replaces is deleted without its delete trigger there. The
// totals, once read, are those of the rows.
TEST_P(SalesTotalsTest, ARowAnotherProgramReplacesIsCountedOnce) {
    struct Case {
        const char* what;
        QString sql;
        // The day's sales and their count, as the rows give them (Monday, no branch).
        QStringList monday;
    };
    const QString order =
        QStringLiteral("INSERT OR REPLACE INTO orders (id, business_id, order_number, status, payment_status, "
                       "discount, created_at) VALUES ('x1', 'b1', 'POS-x1', 'completed', 'paid', %1, %2)");
    const Case cases[] = {
        {"an order replaced with a discount", order.arg(5).arg(kMonday), {"1", "150000"}},
        {"an order replaced as it was", order.arg(0).arg(kMonday), {"1", "200000"}},
        {"an order replaced on another day", order.arg(0).arg(kMonday + kDay), {}},
        {"an order replaced as a return", order.arg(0).arg(kMonday).replace("'POS-x1'", "'RET-x1'"), {}},
        {"an invoice replaced on another day",
         QStringLiteral("INSERT OR REPLACE INTO invoices (id, business_id, invoice_number, issue_date, grand_total, "
                        "status, created_at) VALUES ('y1', 'b1', 'INV-y1', '2026-05-12', 70, 'sent', %1)")
             .arg(kMonday + kDay),
         {"1", "200000"}},
        {"an invoice line replaced into another invoice of another day",
         QStringLiteral("INSERT OR REPLACE INTO invoice_items (id, invoice_id, product_id, description, quantity, "
                        "unit_price, total) VALUES ('y1-a', 'y2', 'p1', 'Line', 3, 10, 30)"),
         {"1", "200000"}},
        {"an order replaced in a transaction of the other program's",
         QStringLiteral("BEGIN; %1; COMMIT").arg(order.arg(2).arg(kMonday)), {"1", "180000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeLoose({"DELETE FROM order_items", "DELETE FROM orders", "DELETE FROM invoice_items",
                    "DELETE FROM invoices"});
        write({orderSql("x1", "POS-x1", kMonday, 0), itemSql("x1-a", "x1", "p1", 2, 10, 0),
               invoiceSql("y1", kMonday, 50, 0), invoiceItemSql("y1-a", "y1", "'p1'", 3),
               invoiceSql("y2", kMonday + 2 * kDay, 20, 0)});
        {
            fixtures::RawFile other(databasePath());
            other.exec(c.sql);
        }
        runTask(db->run([](Executor& ex) { ensureSalesTotals(ex); }));
        EXPECT_EQ(marks(), 0);
        const std::vector<QStringList> kept = stored();
        EXPECT_EQ(kept, rebuilt());
        const auto monday = rows(QStringLiteral(
            "SELECT sale_orders, quote(order_sales) FROM sales_days WHERE day = '2026-05-11' AND sale_orders > 0"));
        EXPECT_EQ(monday, c.monday.isEmpty() ? std::vector<QStringList>{} : std::vector<QStringList>{c.monday});
    }
}

// A new sale moved to another business in the transaction that works a
// business out whole (a full resynchronisation's) counts once, in the
// business it ends in, whichever of the two is worked out.
TEST_P(SalesTotalsTest, ANewSaleMovedToAnotherBusinessCountsOnceWhereItEnds) {
    for (const char* whole : {"b1", "b2"}) {
        SCOPED_TRACE(whole);
        writeLoose({"DELETE FROM order_items", "DELETE FROM orders"});
        write({orderSql("z0", "POS-z0", kMonday, 0, "NULL", "b2"), itemSql("z0-a", "z0", "p1", 1, 5, 0)});
        const QString business = QString::fromLatin1(whole);
        runTask(db->transaction([business](Executor& ex) {
            ex.execute(orderSql("z1", "POS-z1", kMonday, 0));
            ex.execute(itemSql("z1-a", "z1", "p1", 2, 10, 0));
            ex.execute(QStringLiteral("UPDATE orders SET business_id = 'b2' WHERE id = 'z1'"));
            markSalesTotalsForRebuild(ex, business);
        }));
        const std::vector<QStringList> kept = stored();
        EXPECT_EQ(kept, rebuilt());
        EXPECT_EQ(rows(QStringLiteral("SELECT business_id, sale_orders, order_sales FROM sales_days ORDER BY "
                                      "business_id")),
                  (std::vector<QStringList>{{"b2", "2", "250000"}}));
    }
}

// The columns the triggers watch are those the figures read: every column of
// the orders, the invoices and their items that a statement working out the
// totals or the products' months reads is one of the list beside the rules
// (sales_rules.h), and a change of each column of that list marks its day.
class SalesFigureColumnsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &handle_), SQLITE_OK);
        addSqlFunctions(handle_);
        ex_ = std::make_unique<Executor>(handle_);
        createSchema(*ex_, SchemaTables());
    }
    void TearDown() override {
        ex_.reset();
        sqlite3_close(handle_);
    }

    // Writes a small trade of Monday and Tuesday, and works its totals out.
    void writeTrade() {
        for (const QString& sql :
             {orderSql("o1", "POS-1", kMonday, 1), itemSql("o1-a", "o1", "p1", 2, 10, 4),
              itemSql("o1-b", "o1", "p2", 1, 5, 0), orderSql("o2", "RET-2", kMonday + kDay, 0, "'br-1'"),
              itemSql("o2-a", "o2", "p2", 1, 5, 0), invoiceSql("i1", kMonday, 30, 3),
              invoiceItemSql("i1-a", "i1", "'p1'", 2)}) {
            ex_->execute(sql);
        }
        flushSalesTotals(*ex_);
    }

    sqlite3* handle_ = nullptr;
    std::unique_ptr<Executor> ex_;
};

// What a statement does, as SQLite's authorizer is told when it is prepared.
struct StatementAccess {
    bool writesTotals = false;                  // writes a table of the totals
    std::set<std::pair<QString, QString>> reads;  // the table and column of each read outside triggers
};

int noteAccess(void* self, int action, const char* first, const char* second, const char*, const char* trigger) {
    auto* access = static_cast<StatementAccess*>(self);
    const QString table = QString::fromUtf8(first ? first : "");
    if ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && !trigger &&
        table.startsWith(QLatin1String("sales_"))) {
        access->writesTotals = true;
    }
    if (action == SQLITE_READ && !trigger) access->reads.insert({table, QString::fromUtf8(second ? second : "")});
    return SQLITE_OK;
}

TEST_F(SalesFigureColumnsTest, EveryColumnAFigureReadsIsWatched) {
    // Every way the totals are worked out: new documents, marked days, a
    // business and every business whole, a month's products and the first
    // days of a month, worked out afresh and added to.
    test::recordPreparedStatements();
    writeTrade();
    ex_->execute(QStringLiteral("UPDATE orders SET discount = 2 WHERE id = 'o1'"));
    flushSalesTotals(*ex_);
    markSalesTotalsForRebuild(*ex_, QStringLiteral("b1"));
    flushSalesTotals(*ex_);
    rebuildSalesTotals(*ex_);
    workOutProductMonths(*ex_, QStringLiteral("b1"), QDate(2026, 5, 1), QDate(2026, 5, 1));
    workOutProductMonthPart(*ex_, QStringLiteral("b1"), QDate(2026, 6, 11));
    workOutProductMonthPart(*ex_, QStringLiteral("b1"), QDate(2026, 6, 12));
    const QStringList prepared = test::takePreparedStatements();

    std::map<QString, std::set<QString>> read;
    int statements = 0;
    for (const QString& sql : prepared) {
        StatementAccess access;
        sqlite3_set_authorizer(handle_, &noteAccess, &access);
        sqlite3_stmt* stmt = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(handle_, utf8.constData(), int(utf8.size()), &stmt, nullptr);
        sqlite3_finalize(stmt);
        sqlite3_set_authorizer(handle_, nullptr, nullptr);
        ASSERT_EQ(rc, SQLITE_OK) << sql.toStdString();
        if (!access.writesTotals) continue;
        ++statements;
        for (const auto& [table, column] : access.reads) {
            if (!sales::figureColumnsOf(table).isEmpty()) read[table].insert(column);
        }
    }
    EXPECT_GE(statements, 10);
    for (const sales::ReadColumns& listed : sales::figureColumns()) {
        const QString table = QString::fromLatin1(listed.table);
        SCOPED_TRACE(listed.table);
        EXPECT_FALSE(read[table].empty());
        for (const QString& column : read[table]) {
            EXPECT_TRUE(listed.columns.contains(column)) << column.toStdString() << " is read but not watched";
        }
    }

    // A change of each listed column of a stored row marks its document's day.
    for (const sales::ReadColumns& listed : sales::figureColumns()) {
        for (const QString& column : listed.columns) {
            SCOPED_TRACE((QLatin1String(listed.table) + QLatin1Char('.') + column).toStdString());
            ex_->execute(QStringLiteral("SAVEPOINT changing"));
            ex_->execute(QStringLiteral("UPDATE %1 SET %2 = CASE typeof(%2) WHEN 'integer' THEN 1 - %2 WHEN 'real' "
                                        "THEN %2 + 1 WHEN 'text' THEN %2 || '~' ELSE 'x' END WHERE rowid = (SELECT "
                                        "MIN(rowid) FROM %1)")
                             .arg(QLatin1String(listed.table), column));
            EXPECT_GT(readInteger(ex_->query(QStringLiteral("SELECT COUNT(*) FROM sales_dirty_days")).front().at(0)),
                      0);
            ex_->execute(QStringLiteral("ROLLBACK TO changing"));
            ex_->execute(QStringLiteral("RELEASE changing"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, SalesTotalsTest,
                         ::testing::Values("UTC", "Europe/Athens", "America/New_York", "AAA-2BBB,M3.5.0/3,M10.5.0/4"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return test::testNameOf(info.param);
                         });

}  // namespace
}  // namespace vx::db
