// What counts as a sale, and the kinds of product rows, as every area asks
// for them in SQL.
#include "services/kit/product_kinds.h"
#include "services/kit/sales_definition.h"

#include "services/kit/money_figure.h"

#include "database_test.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::runTask;

// Stores orders, their items and invoices in a test database, puts the kit's SQL fragments into
// queries over them and compares the answers with figures worked out by hand. sql() writes the
// rows and value() reads one cell back; figureOfUnits then turns a cell of units into an amount.
// The sale fragments are given the alias under which the query names its table, so the two must
// match. Product kinds need no stored rows: the C++ rule and its SQL forms are asked about the
// same made-up row.
class SalesDefinitionTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }
    void sql(const QString& statement) {
        runTask(db->run([statement](db::Executor& ex) { ex.execute(statement); }));
    }
    // Takes the first column of the first row, so the query must return at least one row. An
    // aggregate without GROUP BY does so even when nothing matches; a lookup by id relies on the
    // id having been stored.
    db::SqlValue value(const QString& query) {
        return runTask(db->run([query](db::Executor& ex) { return ex.query(query).front().at(0); }));
    }
};

TEST_F(SalesDefinitionTest, OnlyPaidLiveOrdersAndInvoicesAreSalesAtTheirNet) {
    // id, number, status, payment, discount, return, deleted; items of 2 x 10.005 and 1 x 5.
    const char* orders[][7] = {
        {"sale", "POS-1", "completed", "paid", "3", "0", "0"},          // 25.01 - 3 = 22.01
        {"over", "POS-2", "completed", "paid", "100", "0", "0"},        // never below 0
        {"empty", "POS-3", "completed", "paid", "0", "0", "0"},         // no items: 0
        {"unpaid", "POS-4", "completed", "unpaid", "0", "0", "0"},
        {"cancelled", "POS-5", "cancelled", "paid", "0", "0", "0"},
        {"deleted", "POS-6", "completed", "paid", "0", "0", "1"},
        {"return", "RET-1", "completed", "paid", "0", "1", "0"},
        {"ret-number", "RET-2", "completed", "paid", "0", "0", "0"},
        {"request", "BORD-1", "completed", "paid", "0", "0", "0"},
    };
    for (const auto& o : orders) {
        sql(QStringLiteral("INSERT INTO orders (id, business_id, order_number, status, payment_status, discount, "
                           "is_return, is_deleted) VALUES ('%1', 'b1', '%2', '%3', '%4', %5, %6, %7)")
                .arg(o[0], o[1], o[2], o[3], o[4], o[5], o[6]));
        // This order still counts as a sale although it has no items: it is one of the three
        // counted below and must add 0 to the sum.
        if (QString::fromLatin1(o[0]) == QLatin1String("empty")) continue;
        // arg() replaces each %1 with the same order id, so "sale" gets the items "sale-a" and
        // "sale-b".
        sql(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price) "
                           "VALUES ('%1-a', '%1', 'p', 'P', 2, 10.005), ('%1-b', '%1', 'p', 'P', 1, 5)")
                .arg(QString::fromLatin1(o[0])));
    }
    // The query names only orders, so each order gives one row and the net expression has to fetch
    // the items itself.
    const QString orderSum = QStringLiteral("SELECT exact_sum(%1) FROM orders o WHERE %2")
                                 .arg(kit::orderNetUnitsSql(QStringLiteral("o")), kit::saleOrderSql(QStringLiteral("o")));
    // 22.01 + 0 + 0. Without the floor at 0, "over" would bring 25.01 - 100 = -74.99 and pull the
    // sum down to -52.98; any refused order let in would add 25.01.
    EXPECT_EQ(kit::figureOfUnits(value(orderSum)), Money::fromText(u"22.01"));
    // The sum cannot show whether "over" and "empty" were counted, as both bring 0, so the count
    // checks that they are sales too.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM orders o WHERE ") + kit::saleOrderSql(QStringLiteral("o"))),
              db::SqlValue(qint64(3)));
    // A query that joins the items and sums them per order reaches the same net.
    const QString joinedSum =
        QStringLiteral("SELECT exact_sum(net) FROM (SELECT %1 AS net FROM orders o LEFT JOIN order_items i "
                       "ON i.order_id = o.id WHERE %2 GROUP BY o.id)")
            .arg(kit::orderNetOfItemsUnitsSql(QStringLiteral("exact_sum(") +
                                                  kit::orderItemUnitsSql(QStringLiteral("i")) + QStringLiteral(")"),
                                              QStringLiteral("o")),
                 kit::saleOrderSql(QStringLiteral("o")));
    // The discount must come off once per order, not once per joined item row: 20.01 + 5 - 3 =
    // 22.01, where taking it twice would give 19.01. The LEFT JOIN keeps "empty" as a group of its
    // own, with NULL in its item columns.
    EXPECT_EQ(kit::figureOfUnits(value(joinedSum)), Money::fromText(u"22.01"));

    sql(QStringLiteral("INSERT INTO invoices (id, business_id, invoice_number, issue_date, grand_total, status, "
                       "is_deleted) VALUES ('i1', 'b1', 'INV-1', '2026-01-01', 90.5, 'paid', 0), "
                       "('i2', 'b1', 'INV-2', '2026-01-01', 7, 'cancelled', 0), "
                       "('i3', 'b1', 'INV-3', '2026-01-01', 8, 'unpaid', 1)"));
    const QString invoiceSum = QStringLiteral("SELECT exact_sum(%1) FROM invoices i WHERE %2")
                                   .arg(kit::invoiceSaleUnitsSql(QStringLiteral("i")),
                                        kit::saleInvoiceSql(QStringLiteral("i")));
    // Counting the cancelled invoice would give 97.5 and counting the deleted one 98.5.
    EXPECT_EQ(kit::figureOfUnits(value(invoiceSum)), Money::fromText(u"90.5"));
}

TEST_F(SalesDefinitionTest, ALineOrASaleBeyondRangeIsBeyondRangeAndTheOthersStand) {
    // A line of 999,999 x 999,999,999,999; a price of 1e15 as the server may
    // send it; a sale of 22.01 beside them.
    sql(QStringLiteral("INSERT INTO orders (id, business_id, order_number, status, payment_status, discount) VALUES "
                       "('big', 'b1', 'POS-1', 'completed', 'paid', 0), ('server', 'b1', 'POS-2', 'completed', "
                       "'paid', 0), ('small', 'b1', 'POS-3', 'completed', 'paid', 3)"));
    // Line "b" leaves the range through its multiplication, about 1e18, and line "s" through its
    // price alone, at a quantity of 1.
    sql(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price) VALUES "
                       "('b', 'big', 'p', 'P', 999999, 999999999999), ('s', 'server', 'p', 'P', 1, 1e15), "
                       "('m1', 'small', 'p', 'P', 2, 10.005), ('m2', 'small', 'p', 'P', 1, 5)"));
    // Reads the net of one order by its id, without the sale condition, so only the arithmetic is
    // under test.
    auto net = [&](const char* order) {
        return kit::figureOfUnits(value(QStringLiteral("SELECT %1 FROM orders o WHERE o.id = '%2'")
                                            .arg(kit::orderNetUnitsSql(QStringLiteral("o")), QLatin1String(order))));
    };
    auto line = [&](const char* item) {
        return kit::figureOfUnits(value(QStringLiteral("SELECT %1 FROM order_items i WHERE i.id = '%2'")
                                            .arg(kit::orderItemUnitsSql(QStringLiteral("i")), QLatin1String(item))));
    };
    EXPECT_FALSE(line("b").inRange());
    EXPECT_FALSE(line("s").inRange());
    // The price is multiplied before any rounding to cents: 2 x 10.005 is 20.01, whereas a price
    // rounded first would give 20.00 or 20.02.
    EXPECT_EQ(line("m1"), Money::fromText(u"20.01"));
    EXPECT_FALSE(net("big").inRange());
    EXPECT_FALSE(net("server").inRange());
    EXPECT_EQ(net("small"), Money::fromText(u"22.01"));
    // One order beyond range must put the whole total beyond range. Skipping such orders would
    // show 22.01, a believable but wrong figure.
    EXPECT_FALSE(kit::figureOfUnits(value(QStringLiteral("SELECT exact_sum(%1) FROM orders o")
                                              .arg(kit::orderNetUnitsSql(QStringLiteral("o")))))
                     .inRange());
}

TEST_F(SalesDefinitionTest, AProductIsOfAKindByEitherMarker) {
    using kit::ProductKind;
    // An absent category or description stands for NULL in the column, which is a different case
    // from an empty text.
    struct Case {
        std::optional<QString> category;
        std::optional<QString> description;
        ProductKind kind;
        bool expected;
    };
    const Case cases[] = {
        {std::nullopt, u"MANUFACTURED_PRODUCT"_qs, ProductKind::Finished, true},
        {u"__manufactured_product__"_qs, u"anything"_qs, ProductKind::Finished, true},
        {std::nullopt, u"manufactured_product"_qs, ProductKind::Finished, false},  // case counts
        {u"__raw_material__"_qs, std::nullopt, ProductKind::RawMaterial, true},
        {u"c1"_qs, u"RAW_MATERIAL"_qs, ProductKind::RawMaterial, true},  // a description people typed
        {std::nullopt, std::nullopt, ProductKind::RawMaterial, false},
        {std::nullopt, u"MANUFACTURING_MISCELLANEOUS"_qs, ProductKind::Miscellaneous, true},
        {u"__raw_material__"_qs, std::nullopt, ProductKind::Miscellaneous, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        EXPECT_EQ(kit::isOfKind(c.category, c.description, c.kind), c.expected);
        // The SQL condition and its negation agree with the C++ test.
        const auto text = [](const std::optional<QString>& v) {
            // NULL has to stand without quotes, or the condition would compare with the text
            // 'NULL'.
            return v ? QStringLiteral("'%1'").arg(*v) : QStringLiteral("NULL");
        };
        // A derived table of one row takes the place of products, so each count is 0 or 1. Its
        // column names are the ones the kind conditions read.
        const QString row = QStringLiteral("(SELECT %1 AS category_id, %2 AS description) p")
                                .arg(text(c.category), text(c.description));
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                            .arg(row, kit::kindConditionSql(c.kind, QStringLiteral("p")))),
                  db::SqlValue(qint64(c.expected ? 1 : 0)));
        // The negation needs its own check because of NULL: in SQL a plain NOT over a comparison
        // with NULL is NULL again, and WHERE drops the row. The case with neither marker must
        // still be counted here as not of the kind.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(row, kit::notKindConditionSql(c.kind))),
                  db::SqlValue(qint64(c.expected ? 0 : 1)));
        ++n;
    }
}

}  // namespace
}  // namespace vx
