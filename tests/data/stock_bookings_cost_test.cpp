// What a write costs follows what it wrote, never the length of the history
// the file holds: the steps before its commit (the stock bookings, the sales
// totals, the text indexes) read the rows the write noted, and find what
// they need of the rest by its keys. Told by SQLite's own count of the rows
// its statements stepped through in a full scan of a table, which a longer
// history must leave as it was.
#include "data/local/executor.h"

#include "database_test.h"

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <string>

namespace vx::db {
namespace {

using test::runTask;

// A fixed present keeps the stamps of every run the same. The measured writes are stamped with it,
// or 60 seconds after it, and the history lies whole days before it.
constexpr qint64 kCostToday = 1781942400;  // 20 June 2026, 09:00 UTC
constexpr qint64 kCostDay = 86400;

// Measures what a write costs by how many rows SQLite steps through in full scans. SetUp makes the
// products that the later rows name, addHistory lengthens the past, scanned runs one write in a
// transaction and returns its count, and writes collects these counts by name. The test calls
// writes on a short and then on a longer history and compares the two maps.
class StockBookingsCostTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
        runTask(db->transaction([](Executor& ex) {
            // The shop's three products have no branch, while 'p1-br' is the branch's own row for
            // Rice. A branch request takes stock from 'p1', and its approval adds to 'p1-br', so
            // both rows must exist before writes runs.
            ex.execute(QStringLiteral(
                "INSERT INTO products (id, business_id, branch_id, name, quantity, created_at, updated_at) VALUES "
                "('p1', 'b1', NULL, 'Rice', 900000, 1, 1), ('p2', 'b1', NULL, 'Soap', 900000, 1, 1), ('p3', 'b1', "
                "NULL, 'Oil', 900000, 1, 1), ('p1-br', 'b1', 'br1', 'Rice', 10, 1, 1)"));
        }));
    }

    // Orders, invoices and supplier receipts of days gone by, numbered from
    // `from` to `to`, each of its own day.
    void addHistory(int from, int to) {
        // The range leaves out `to`, so calls for 0 to 50 and 50 to 500 meet without a gap and
        // without inserting an id twice. The whole batch goes in as one transaction and is never
        // measured, because scanned is not involved.
        runTask(db->transaction([from, to](Executor& ex) {
            for (int i = from; i < to; ++i) {
                const QString n = QString::number(i);
                // The + 1 keeps the history off the measured day: row 0 lies one day before
                // kCostToday and row 499 lies 500 days before it.
                const qint64 at = kCostToday - kCostDay * (i + 1);
                ex.execute(QStringLiteral("INSERT INTO orders (id, business_id, order_number, status, payment_status, "
                                          "created_at, updated_at) VALUES (?1, 'b1', 'POS-' || ?1, 'completed', 'paid', "
                                          "?2, ?2)"),
                           {QStringLiteral("o") + n, at});
                // Each order sells one of each product, so order_items grows three times as fast
                // as orders: 50 orders bring 150 lines, with ids such as 'o0p1'. The history
                // leaves the products' quantities alone.
                for (const char* p : {"p1", "p2", "p3"}) {
                    ex.execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, "
                                              "quantity, unit_price) VALUES (?1 || ?2, ?1, ?2, 'Item', 1, 10)"),
                               {QStringLiteral("o") + n, QString::fromLatin1(p)});
                }
                ex.execute(QStringLiteral("INSERT INTO invoices (id, business_id, invoice_number, issue_date, "
                                          "total_amount, status, created_at, updated_at) VALUES (?1, 'b1', ?1, "
                                          "'2026-01-01', 10, 'paid', ?2, ?2)"),
                           {QStringLiteral("i") + n, at});
                ex.execute(QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, description, "
                                          "quantity, unit_price, total) VALUES (?1 || '-1', ?1, 'p2', 'Soap', 1, 10, "
                                          "10)"),
                           {QStringLiteral("i") + n});
                ex.execute(QStringLiteral("INSERT INTO supplier_invoices (id, business_id, supplier_id, "
                                          "invoice_number, invoice_date, created_at) VALUES (?1, 'b1', 's1', ?1, "
                                          "'2026-01-01', ?2)"),
                           {QStringLiteral("s") + n, at});
                ex.execute(QStringLiteral("INSERT INTO supplier_invoice_items (id, supplier_invoice_id, product_id, "
                                          "description, quantity, unit_cost) VALUES (?1 || '-1', ?1, 'p3', 'Oil', 2, "
                                          "5)"),
                           {QStringLiteral("s") + n});
            }
        }));
    }

    // The rows stepped through in full scans while the write and its
    // commit ran.
    qint64 scanned(std::function<void(Executor&)> write) {
        // The trace callback is a plain function pointer and can capture nothing, so the counter
        // has to be static. Being shared by all calls, it must be set back to 0 at the start of
        // each one, and being atomic, it may be added to on whichever thread runs the statement.
        static std::atomic<qint64> steps{0};
        steps = 0;
        runTask(db->run([](Executor& ex) {
            // (What the statements counted before.)
            for (sqlite3_stmt* s = sqlite3_next_stmt(ex.handle(), nullptr); s; s = sqlite3_next_stmt(ex.handle(), s))
                sqlite3_stmt_status(s, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
            // SQLite calls a profile trace as each statement finishes, so statements run by the
            // commit's own steps are counted along with those the write names. The trace belongs
            // to this connection and stays set until it is cleared below.
            sqlite3_trace_v2(
                ex.handle(), SQLITE_TRACE_PROFILE,
                [](unsigned, void*, void* stmt, void*) {
                    // The last argument, 1, resets the statement's counter as it is read. A
                    // prepared statement that runs again then adds its new steps alone, not its
                    // earlier ones a second time.
                    steps += sqlite3_stmt_status(static_cast<sqlite3_stmt*>(stmt), SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
                    return 0;
                },
                nullptr);
        }));
        // The trace must be in place before this and removed after it: the transaction has to end,
        // commit included, before the total is read.
        runTask(db->transaction(std::move(write)));
        runTask(db->run([](Executor& ex) { sqlite3_trace_v2(ex.handle(), 0, nullptr, nullptr); }));
        return steps.load();
    }

    // Each kind of write, once, on a history as it stands.
    std::map<std::string, qint64> writes(const QString& tag) {
        // The tag goes into every new id, so a second round inserts fresh rows instead of meeting
        // the first round's keys. Each kind of write has a transaction of its own, which keeps the
        // cost of one commit out of another's number.
        std::map<std::string, qint64> cost;
        cost["a sale of three lines"] = scanned([tag](Executor& ex) {
            ex.execute(QStringLiteral("INSERT INTO orders (id, business_id, order_number, status, payment_status, "
                                      "created_at, updated_at) VALUES (?1, 'b1', 'POS-' || ?1, 'completed', 'paid', "
                                      "?2, ?2)"),
                       {QStringLiteral("sale-") + tag, kCostToday});
            for (const char* p : {"p1", "p2", "p3"}) {
                ex.execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, "
                                          "unit_price) VALUES (?1 || ?2, ?1, ?2, 'Item', 2, 10)"),
                           {QStringLiteral("sale-") + tag, QString::fromLatin1(p)});
                ex.execute(QStringLiteral("UPDATE products SET quantity = quantity - 2, updated_at = ?2 WHERE id = ?1"),
                           {QString::fromLatin1(p), kCostToday});
            }
        });
        // Here the 40 pieces come with the new product row itself; no order or supplier invoice
        // accounts for them.
        cost["a product made with its stock"] = scanned([tag](Executor& ex) {
            ex.execute(QStringLiteral("INSERT INTO products (id, business_id, name, quantity, created_at, updated_at) "
                                      "VALUES (?1, 'b1', ?1, 40, ?2, ?2)"),
                       {QStringLiteral("new-") + tag, kCostToday});
        });
        cost["a supplier's invoice"] = scanned([tag](Executor& ex) {
            ex.execute(QStringLiteral("INSERT INTO supplier_invoices (id, business_id, supplier_id, invoice_number, "
                                      "invoice_date, created_at) VALUES (?1, 'b1', 's1', ?1, '2026-06-20', ?2)"),
                       {QStringLiteral("buy-") + tag, kCostToday});
            ex.execute(QStringLiteral("INSERT INTO supplier_invoice_items (id, supplier_invoice_id, product_id, "
                                      "description, quantity, unit_cost) VALUES (?1 || '-1', ?1, 'p3', 'Oil', 5, 5)"),
                       {QStringLiteral("buy-") + tag});
            ex.execute(QStringLiteral("UPDATE products SET quantity = quantity + 5, updated_at = ?1 WHERE id = 'p3'"),
                       {kCostToday});
        });
        // The branch's order is pending with its stock reserved, and the 4 pieces leave the shop's
        // 'p1' at once. The next write finds this order by its id, so the two must stay in this
        // sequence.
        cost["a branch's request asked"] = scanned([tag](Executor& ex) {
            ex.execute(QStringLiteral("INSERT INTO orders (id, business_id, branch_id, order_number, status, "
                                      "stock_reserved, created_at, updated_at) VALUES (?1, 'b1', 'br1', 'BORD-' || ?1, "
                                      "'pending', 1, ?2, ?2)"),
                       {QStringLiteral("req-") + tag, kCostToday});
            ex.execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, quantity) "
                                      "VALUES (?1 || '-1', ?1, 'p1', 'Rice', 4)"),
                       {QStringLiteral("req-") + tag});
            ex.execute(QStringLiteral("UPDATE products SET quantity = quantity - 4, updated_at = ?1 WHERE id = 'p1'"),
                       {kCostToday});
        });
        // The approval ends the reservation and gives the 4 pieces to the branch's row: 'p1-br'
        // goes from 10 to 14 in the first round and to 18 in the second. It inserts nothing, so it
        // measures a commit that follows updates alone.
        cost["the request approved"] = scanned([tag](Executor& ex) {
            ex.execute(QStringLiteral("UPDATE orders SET status = 'completed', stock_reserved = 0, updated_at = ?2 "
                                      "WHERE id = ?1"),
                       {QStringLiteral("req-") + tag, kCostToday + 60});
            ex.execute(QStringLiteral("UPDATE products SET quantity = quantity + 4, updated_at = ?1 WHERE id = "
                                      "'p1-br'"),
                       {kCostToday + 60});
        });
        return cost;
    }
};

TEST_F(StockBookingsCostTest, AWriteReadsNoMoreOfALongerHistory) {
    // The first round meets 50 past orders, the second 500 and what the first round wrote. A step
    // that scanned the orders in full would pass about 50 rows and then about 500, and the numbers
    // would differ.
    addHistory(0, 50);
    const std::map<std::string, qint64> shorter = writes(QStringLiteral("a"));
    addHistory(50, 500);
    const std::map<std::string, qint64> longer = writes(QStringLiteral("b"));
    // The costs must be equal, not zero: a scan of something that does not grow is allowed.
    // Comparing whole maps also names the kind of write that differs when the test fails.
    EXPECT_EQ(longer, shorter);
}

}  // namespace
}  // namespace vx::db
