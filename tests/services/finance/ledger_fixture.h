/*
 * Fills a database with ledger rows one call at a time and reads them back through the ledger's
 * own queries. The writers all go through sql(), which waits for its statement to finish, so a row
 * is stored before the test goes on. lines() and totals() then run the query under a scope, the
 * administrator's unless another is given. The writers take amounts as plain doubles and times as
 * seconds, which at() makes from a day of the month.
 */
#pragma once

// A signed-in administrator of business "b1" over a real database file, with
// short writers of the rows the transactions ledger is merged from.

#include "data/local/app_database.h"
#include "services/finance/ledger_query.h"
#include "signed_in_device_test.h"
#include "test_support.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace vx::test {

// The member db and the namespace db share a name: before "::" the compiler looks for a namespace
// or type, so db->run and db::Executor can stand in one line.
class LedgerFixture : public SignedInDeviceTest {
protected:
    // 10:00 local time on the given day of March 2026, as stored seconds.
    static qint64 at(int day, int hour = 10) {
        // With no time zone given, the time is local, so the seconds differ between machines while
        // the calendar day stays the same. at(3, 23) is 23:00 on the third.
        return QDateTime(QDate(2026, 3, day), QTime(hour, 0)).toSecsSinceEpoch();
    }

    void sql(const QString& statement, std::vector<db::SqlValue> args = {}) {
        // The statement and its values are copied into the lambda, so the work does not depend on
        // the caller's variables.
        runTask(db->run([statement, args](db::Executor& ex) { ex.execute(statement, args); }));
    }

    // The defaults make a paid cash sale of b1. No total is written: what was sold goes in through
    // item(), called with the same order id. The status is fixed to 'completed', while the payment
    // status can be chosen.
    void order(const QString& id, const QString& number, qint64 created, double discount = 0,
               std::optional<QString> branch = std::nullopt, std::optional<QString> customer = std::nullopt,
               std::optional<QString> user = std::nullopt, QString paymentStatus = QStringLiteral("paid"),
               QString business = QStringLiteral("b1"), std::optional<QString> method = QStringLiteral("Cash")) {
        sql(QStringLiteral("INSERT INTO orders (id, business_id, order_number, created_at, discount, branch_id, "
                           "customer_id, user_id, payment_status, payment_method, status) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 'completed')"),
            {id, business, number, created, discount, db::toSql(branch), db::toSql(customer), db::toSql(user),
             paymentStatus, db::toSql(method)});
    }
    void item(const QString& orderId, int quantity, double price, QString name = QStringLiteral("Soap"),
              std::optional<QString> batch = std::nullopt, std::optional<QString> expiry = std::nullopt) {
        // The counter is shared by all tests of the program and does not start again, so item ids
        // do not clash, but a test cannot count on a particular one.
        static int next = 0;
        sql(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price, "
                           "batch_number, expiry_date) VALUES (?1, ?2, 'p1', ?3, ?4, ?5, ?6, ?7)"),
            {QStringLiteral("item%1").arg(++next), orderId, name, qint64(quantity), price, db::toSql(batch),
             db::toSql(expiry)});
    }
    // A struct, so that a test can name just the fields it needs. A created time left at 0 means
    // the start of 1970, so a test that looks at dates or order has to set it.
    struct Money_ {
        QString id;
        double amount = 0;
        QString type = QStringLiteral("income");
        qint64 created = 0;
        std::optional<QString> order;
        std::optional<QString> invoice;
        std::optional<QString> method;
        std::optional<QString> branch;
        std::optional<QString> user;
        std::optional<QString> customer;
        QString business = QStringLiteral("b1");
    };
    // The transaction date is fixed to 2 March whatever the created time is: a row created at(5)
    // has two different days, which shows which of them a query uses. The number is built from the
    // id, so "t1" is found as "TXN-t1".
    void money(const Money_& m) {
        sql(QStringLiteral("INSERT INTO transactions (id, business_id, transaction_number, type, amount, created_at, "
                           "order_id, invoice_id, payment_method, branch_id, user_id, customer_id, transaction_date) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, '2026-03-02')"),
            {m.id, m.business, QStringLiteral("TXN-") + m.id, m.type, m.amount, m.created, db::toSql(m.order),
             db::toSql(m.invoice), db::toSql(m.method), db::toSql(m.branch), db::toSql(m.user),
             db::toSql(m.customer)});
    }
    // The total is stored as given and the discount beside it, with nothing subtracted here. The
    // issue date is fixed, so a test moves an invoice in time through its created seconds.
    void invoice(const QString& id, double total, qint64 created, double discount = 0,
                 std::optional<QString> branch = std::nullopt, std::optional<QString> user = std::nullopt,
                 std::optional<QString> method = std::nullopt, QString status = QStringLiteral("sent"),
                 bool deleted = false) {
        sql(QStringLiteral("INSERT INTO invoices (id, business_id, invoice_number, issue_date, grand_total, "
                           "discount_amount, created_at, branch_id, user_id, payment_method, status, is_deleted) "
                           "VALUES (?1, 'b1', ?2, '2026-03-01', ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"),
            {id, QStringLiteral("INV-") + id, total, discount, created, db::toSql(branch), db::toSql(user),
             db::toSql(method), status, qint64(deleted ? 1 : 0)});
    }
    // Stored for b1 without branch, user or discount, so these stay at what the table gives a new
    // row.
    void quotation(const QString& id, double total, qint64 created) {
        sql(QStringLiteral("INSERT INTO quotations (id, business_id, quotation_number, issue_date, total_amount, "
                           "created_at) VALUES (?1, 'b1', ?2, '2026-03-01', ?3, ?4)"),
            {id, QStringLiteral("QUO-") + id, total, created});
    }
    void branch(const QString& id, const QString& name) {
        sql(QStringLiteral("INSERT INTO branches (id, business_id, name) VALUES (?1, 'b1', ?2)"), {id, name});
    }
    // The e-mail is made from the id, so users with different ids also differ in it. The branch
    // has no default: a user without one is written with std::nullopt.
    void user(const QString& id, const QString& name, std::optional<QString> branchId) {
        sql(QStringLiteral("INSERT INTO users (id, business_id, name, email, password_hash, branch_id) "
                           "VALUES (?1, 'b1', ?2, ?3, 'x', ?4)"),
            {id, name, id + QStringLiteral("@shop.test"), db::toSql(branchId)});
    }
    // Unlike a branch or a user here, a customer can be put in another business.
    void customer(const QString& id, const QString& name, QString business = QStringLiteral("b1")) {
        sql(QStringLiteral("INSERT INTO customers (id, business_id, name) VALUES (?1, ?2, ?3)"), {id, business, name});
    }

    // Built from the default administrator on every call, not read from the signed-in session.
    finance::LedgerScope scope() const { return finance::ledgerScopeOf(test::anAdmin().build()); }
    // Pass a scope to see the ledger as another user would. Scope and filter are copied into the
    // lambda, as the query runs inside the database's own task.
    std::vector<finance::LedgerEntry> lines(const finance::LedgerFilter& filter = {},
                                            std::optional<finance::LedgerScope> s = std::nullopt) {
        const finance::LedgerScope sc = s.value_or(scope());
        return runTask(db->run([sc, filter](db::Executor& ex) { return finance::everyLedgerEntry(ex, sc, filter); }));
    }
    // Takes the same filter and scope as lines(), so a test can set the totals against the lines
    // they should sum up.
    finance::LedgerTotals totals(const finance::LedgerFilter& filter = {},
                                 std::optional<finance::LedgerScope> s = std::nullopt) {
        const finance::LedgerScope sc = s.value_or(scope());
        return runTask(db->run([sc, filter](db::Executor& ex) { return finance::ledgerTotals(ex, sc, filter); }));
    }
};

}  // namespace vx::test
