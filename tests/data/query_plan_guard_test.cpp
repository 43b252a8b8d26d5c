// The check that every database test makes of the statements it prepared:
// no statement reads the payments, items or lines of an invoice, an order or
// a customer through the business's index or the whole table.
#include "query_plan_guard.h"

#include "database_test.h"

#include <gtest/gtest-spi.h>

namespace vx::db {
namespace {

using test::runTask;

struct PlanCase {
    const char* name;
    const char* sql;
    const char* fault;  // a part of the one fault reported, or nullptr for none
};

std::ostream& operator<<(std::ostream& out, const PlanCase& c) { return out << c.name; }

class LinkedRowPlansTest : public testing::TestWithParam<PlanCase> {};

TEST_P(LinkedRowPlansTest, FaultsStepsThatReadLinkedRowsPastTheirLink) {
    const PlanCase& c = GetParam();
    test::LinkedRowPlans plans;
    const QStringList faults = plans.faultsOf(QString::fromUtf8(c.sql));
    if (!c.fault) {
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        return;
    }
    ASSERT_EQ(faults.size(), 1) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(faults.front().contains(QString::fromUtf8(c.fault))) << faults.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Statements, LinkedRowPlansTest,
    testing::Values(
        // Each invoice's payments: through the business's index of payments
        // by time, every payment of the business is read for each invoice.
        PlanCase{"PaymentsOfEachInvoiceByTheBusiness",
                 "SELECT i.id, (SELECT SUM(t.amount) FROM transactions t WHERE t.invoice_id = i.id AND "
                 "t.business_id = ?1 AND t.type = 'income') FROM invoices i WHERE i.business_id = ?1",
                 "SEARCH t USING INDEX transactions_business_created (business_id=?): searches transactions by the "
                 "business's index transactions_business_created, where t.invoice_id finds them (for each row of "
                 "another)"},
        PlanCase{"PaymentsOfEachInvoiceByTheirInvoice",
                 "SELECT i.id, (SELECT SUM(t.amount) FROM transactions t WHERE t.invoice_id = i.id AND "
                 "+t.business_id = ?1 AND t.type = 'income') FROM invoices i WHERE i.business_id = ?1",
                 nullptr},
        // The latest payment of an invoice: the business's index also gives
        // the order by time, which made it the choice.
        PlanCase{"LatestPaymentByTheBusiness",
                 "SELECT (SELECT t.rowid FROM transactions t WHERE t.invoice_id = i.id AND t.business_id = ?1 "
                 "ORDER BY t.created_at DESC LIMIT 1) FROM invoices i WHERE i.rowid = ?2",
                 "transactions_business_created"},
        // One invoice's or customer's payments, named by a parameter: read
        // once, but every payment of the business at each call.
        PlanCase{"OneInvoicesPaymentsByTheBusiness",
                 "SELECT SUM(amount) FROM transactions WHERE invoice_id = ?1 AND business_id = ?2",
                 "where transactions.invoice_id finds them"},
        PlanCase{"OneCustomersPaymentsAsTheQueryLayerWritesThem",
                 "SELECT * FROM \"transactions\" WHERE \"transactions\".\"business_id\" = ? AND "
                 "\"transactions\".\"customer_id\" = ? ORDER BY \"transactions\".\"created_at\" DESC;",
                 "where transactions.customer_id finds them"},
        PlanCase{"OneInvoicesPaymentsByTheirInvoice",
                 "SELECT SUM(amount) FROM transactions WHERE invoice_id = ?1 AND +business_id = ?2", nullptr},
        PlanCase{"TheInvoicesOfAListOfCustomersByTheBusiness",
                 "SELECT * FROM invoices WHERE business_id = ?1 AND customer_id IN (SELECT value FROM json_each(?2)) "
                 "ORDER BY created_at",
                 "where invoices.customer_id finds them"},
        // Each order's items where no index serves ("+" on the link), and
        // every item read once to find their invoices.
        PlanCase{"ItemsOfEachOrderReadWhole",
                 "SELECT o.id, (SELECT COUNT(*) FROM order_items oi WHERE +oi.order_id = o.id) FROM orders o "
                 "WHERE o.business_id = ?1",
                 "reads every row of order_items, where oi.order_id finds them (for each row of another)"},
        PlanCase{"EveryItemReadToFindItsInvoice",
                 "SELECT ii.* FROM invoice_items ii CROSS JOIN invoices i ON i.id = ii.invoice_id WHERE "
                 "i.business_id = ?1",
                 "SCAN ii: reads every row of invoice_items, where ii.invoice_id finds them"},
        PlanCase{"ItemsThroughTheirInvoices",
                 "SELECT ii.* FROM invoices i JOIN invoice_items ii ON ii.invoice_id = i.id WHERE i.business_id = ?1",
                 nullptr},
        // The business's payments read once, newest first, each finding its
        // order: the payments lead, the link finds the order.
        PlanCase{"TheBusinesssPaymentsWithTheirOrders",
                 "SELECT t.id, lo.order_number FROM transactions t LEFT JOIN orders lo ON lo.id = t.order_id WHERE "
                 "t.business_id = ?1 ORDER BY t.created_at DESC",
                 nullptr},
        // A search over a range of days: the customers are one alternative of
        // an OR, which cannot find the rows alone.
        PlanCase{"ARangesPaymentsSearchedByTextOrCustomer",
                 "SELECT * FROM transactions t WHERE t.business_id = ?1 AND t.created_at > ?2 AND "
                 "(folded_contains(t.description, ?3) OR t.customer_id IN (SELECT value FROM json_each(?4)) OR "
                 "(t.amount > 0 AND t.customer_id = ?5))",
                 nullptr},
        PlanCase{"ACustomersPaymentsSearchedByTheBusiness",
                 "SELECT * FROM transactions t WHERE t.business_id = ?1 AND t.customer_id = ?2 AND "
                 "(folded_contains(t.description, ?3) OR t.type = 'income')",
                 "where t.customer_id finds them"},
        // Every item of every business, worked out whole: nothing bound, read once.
        PlanCase{"EveryBusinesssItemsReadWhole",
                 "SELECT o.business_id, oi.product_id, SUM(oi.quantity) FROM orders o JOIN order_items oi ON "
                 "oi.order_id = o.id GROUP BY o.business_id, oi.product_id",
                 nullptr},
        PlanCase{"NoLinkNamed", "SELECT * FROM transactions WHERE business_id = ?1 AND created_at > ?2", nullptr},
        PlanCase{"NotOfThisSchema", "SELECT * FROM payments_of_old WHERE invoice_id = ?1 AND business_id = ?2",
                 nullptr}),
    [](const testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

class PreparedStatementsTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }
    static void prepare(AppDatabase& on, const QString& sql) {
        runTask(on.run([sql](Executor& ex) {
            ex.query(sql, {SqlValue(QStringLiteral("x")), SqlValue(QStringLiteral("b1"))});
        }));
    }
};

// Whoever prepared it, a statement that reads linked rows past their link
// fails the test that prepared it, once a process.
TEST_F(PreparedStatementsTest, EveryStatementPreparedIsKeptOnceAndCheckedOnce) {
    const QString fine =
        QStringLiteral("SELECT COUNT(*) FROM order_items oi WHERE oi.order_id = ?1 AND ?2 <> '' -- kept");
    prepare(*db, fine);
    prepare(*db, fine);
    const QStringList kept = test::takePreparedStatements();
    EXPECT_EQ(kept.count(fine), 1) << kept.join(u'\n').toStdString();

    const QString fault =
        QStringLiteral("SELECT COUNT(*) FROM order_items oi WHERE +oi.order_id = ?1 AND ?2 <> '' -- checked");
    prepare(*db, fault);
    EXPECT_NONFATAL_FAILURE(test::expectRowsFoundThroughTheirLink(), "reads every row of order_items");

    // Prepared again by another connection: checked already.
    AppDatabase other(DatabaseConnection::forFile(tempPath() + QStringLiteral("/other.sqlite")));
    prepare(other, fault);
    test::expectRowsFoundThroughTheirLink();
}

}  // namespace
}  // namespace vx::db
