// The sales report on a real database file: which documents are sales, the
// periods' ends, the branch scope, and the tables the figures make.
#include "services/reports/sales_report_data.h"
#include "services/reports/sales_report_types.h"

#include "database_test.h"
#include "session_builder.h"

#include <gtest/gtest.h>

#include <map>

namespace vx::reports {
namespace {

using test::runTask;

// Reads the wall-clock time in the machine's own time zone, the zone the report's range ends are
// also built in. A sale near midnight thus falls on the intended side of a period's end whatever
// zone the tests run in.
qint64 saleSecs(QDate day, int hour, int minute = 0) {
    return QDateTime(day, QTime(hour, minute), Qt::LocalTime).toSecsSinceEpoch();
}

// Gives each test the same seeded shop on a fresh set-up. SetUp writes the documents through
// order() and sql(), read() runs the report over them, and the tests either look at the data or
// pass it to buildSalesReport for the printed rows. A changed seed row moves the figures of many
// tests at once: June's base is 320 net, 180 of discount and four documents.
class SalesReportTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
        // Dan (c2) has invoices and no orders, Cathy (c1) has till orders, so each customer row
        // can be traced to one kind of document.
        sql("INSERT INTO customers (id, business_id, name) VALUES ('c1', 'b1', 'Cathy'), ('c2', 'b1', 'Dan')");
        sql("INSERT INTO branches (id, business_id, name) VALUES ('br1', 'b1', 'Town'), ('br2', 'b1', 'Port')");
        sql("INSERT INTO users (id, business_id, branch_id, name, email, password_hash, role) VALUES "
            "('u2', 'b1', 'br1', 'Ben', 'ben@x.test', 'h', 'employee')");
        // The chosen period is June 2026; the period before runs from 2 May.
        order("o1", "POS-1", QDate(2026, 6, 10), "'c1'", "'br1'", "'u2'", "'Cash'", 10, {{"p1", "Soap", 2, 50}});
        // The last evening of June, 23:30, and with no customer, branch or user. It proves that
        // the range takes its whole last day, and it feeds the rows for documents without a
        // customer or a branch.
        order("o2", "POS-2", QDate(2026, 6, 30), "NULL", "NULL", "NULL", "'Mobile Money'", 0, {{"p2", "Salt", 1, 30}},
              "paid", "completed", 23);
        // Falls in the 30 days before June, so its 40 is the earlier figure that the growth texts
        // are worked out from.
        order("o3", "POS-3", QDate(2026, 5, 20), "'c1'", "'br1'", "'u2'", "'Cash'", 0, {{"p1", "Soap", 1, 40}});
        // The discount of 150 is above the 100 of the items. The sale counts as a document with a
        // net of 0, not of -50, while its whole 150 goes into the discounts.
        order("o4", "POS-4", QDate(2026, 6, 11), "NULL", "NULL", "NULL", "'Cash'", 150, {{"p3", "Tea", 1, 100}});
        // None of these is a sale of June.
        order("x1", "POS-5", QDate(2026, 6, 12), "'c1'", "'br1'", "'u2'", "'Cash'", 0, {{"p1", "Soap", 9, 50}}, "paid",
              "cancelled");
        // Each of x1 to x5 would add 450 (9 at 50) if it slipped in, far more than any real sale
        // here, and each differs from a sale in one respect. This one is completed but unpaid.
        order("x2", "POS-6", QDate(2026, 6, 12), "'c1'", "'br1'", "'u2'", "'Cash'", 0, {{"p1", "Soap", 9, 50}}, "unpaid");
        // Paid and completed like a sale; its number's BORD- prefix is what sets it apart.
        order("x3", "BORD-1", QDate(2026, 6, 12), "'c1'", "'br1'", "'u2'", "'Cash'", 0, {{"p1", "Soap", 9, 50}});
        // The RET- prefix makes order() set is_return as well, so the row is a return by its
        // number and by its flag.
        order("x4", "RET-1", QDate(2026, 6, 12), "'c1'", "'br1'", "'u2'", "'Cash'", 0, {{"p1", "Soap", 9, 50}});
        // Midnight of 1 July is the first second after June. The range's end is exclusive, so a
        // comparison that took in the end would count this order.
        order("x5", "POS-7", QDate(2026, 7, 1), "'c1'", "'br1'", "'u2'", "'Cash'", 0, {{"p1", "Soap", 9, 50}}, "paid",
              "completed", 0);
        // Soap is the one product with a catalogue row, hence the one with a category; the others
        // show "-" in its place.
        sql("INSERT INTO products (id, business_id, name, category_id) VALUES ('p1', 'b1', 'Soap', 'cat-1')");

        // An invoice of June with a part payment taken at Town by Ben.
        sql("INSERT INTO invoices (id, business_id, invoice_number, customer_id, issue_date, due_date, grand_total, "
            "discount_amount, status) VALUES ('i1', 'b1', 'INV-1', 'c2', '2026-06-15', '2026-06-20', 200, 20, 'partial'), "
            "('i2', 'b1', 'INV-2', 'c2', '2026-06-15', NULL, 999, 0, 'cancelled'), "
            "('i4', 'b1', 'INV-4', 'c2', '2026-01-05', '', 80, 0, 'unpaid')");
        // Deleted but otherwise a June invoice, as i2 above is a cancelled one. Their 999 would
        // show at once in any total that let them in.
        sql("INSERT INTO invoices (id, business_id, invoice_number, customer_id, issue_date, grand_total, is_deleted) "
            "VALUES ('i3', 'b1', 'INV-3', 'c2', '2026-06-15', 999, 1)");
        // The lines of i1 come to 220, and less its discount of 20 that is the grand total of 200.
        // The nine Soap of ii3 belong to the cancelled i2 and must reach no product figure.
        sql("INSERT INTO invoice_items (id, invoice_id, product_id, description, quantity, total) VALUES "
            "('ii1', 'i1', 'p1', 'Soap', 1, 120), ('ii2', 'i1', NULL, 'Service', 1, 100), "
            "('ii3', 'i2', 'p1', 'Soap', 9, 999)");
        // The invoices are written without a branch, a user or a method. This payment is what
        // gives i1 to Town, to Ben and to "Bank", and its 50 leaves 150 of the 200 owing.
        sql(QStringLiteral("INSERT INTO transactions (id, business_id, branch_id, user_id, transaction_number, type, "
                           "invoice_id, amount, payment_method, transaction_date, created_at) VALUES "
                           "('t1', 'b1', 'br1', 'u2', 'TX-1', 'income', 'i1', 50, 'Bank', '2026-06-16', %1)")
                .arg(saleSecs(QDate(2026, 6, 16), 9)));
        // Two quotations stand on the first and the last day of June, so both ends are tested; the
        // third is deleted, which leaves a count of 2.
        sql("INSERT INTO quotations (id, business_id, quotation_number, issue_date, is_deleted) VALUES "
            "('q1', 'b1', 'Q-1', '2026-06-01', 0), ('q2', 'b1', 'Q-2', '2026-06-30', 0), ('q3', 'b1', 'Q-3', '2026-06-05', 1)");
    }

    // One line of an order; the price is in whole units of money.
    struct Item {
        const char* product;
        const char* name;
        int quantity;
        int price;
    };
    // Writes an order and its lines. Customer, branch, user and method are pasted in as SQL, so
    // the caller passes either a quoted literal such as "'c1'" or NULL; id, number, paid and
    // status are plain text that gets its quotes here. An hour of 23 means 23:30, any other hour
    // is on the dot.
    void order(const char* id, const char* number, QDate day, const char* customer, const char* branch, const char* user,
               const char* method, int discount, std::vector<Item> items, const char* paid = "paid",
               const char* status = "completed", int hour = 10) {
        // The eight texts go in with one arg() call, which fills %1 to %8 in a single pass. The
        // single calls after it then fill the lowest marker left, so they must stay in the order
        // discount, is_return, created_at.
        sql(QStringLiteral("INSERT INTO orders (id, business_id, order_number, customer_id, branch_id, user_id, "
                           "payment_method, payment_status, status, discount, is_return, created_at) VALUES "
                           "('%1', 'b1', '%2', %3, %4, %5, %6, '%7', '%8', %9, %10, %11)")
                .arg(QLatin1String(id), QLatin1String(number), QLatin1String(customer), QLatin1String(branch),
                     QLatin1String(user), QLatin1String(method), QLatin1String(paid), QLatin1String(status))
                .arg(discount)
                .arg(QString::fromLatin1(number).startsWith(QLatin1String("RET-")) ? 1 : 0)
                .arg(saleSecs(day, hour, hour == 23 ? 30 : 0)));
        // Numbers the lines from 1 to make their ids, so the first line of o1 is "o1-1". An empty
        // list writes an order without lines, which one of the tests needs.
        int n = 0;
        for (const Item& item : items) {
            sql(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price) "
                               "VALUES ('%1-%2', '%1', '%3', '%4', %5, %6)")
                    .arg(QLatin1String(id))
                    .arg(++n)
                    .arg(QLatin1String(item.product), QLatin1String(item.name))
                    .arg(item.quantity)
                    .arg(item.price));
        }
    }
    // Waits for the statement to finish before returning, so rows are written in the order of the
    // calls. The lambda holds its own copy of the text.
    void sql(const QString& statement) {
        runTask(db->run([statement](db::Executor& ex) { ex.execute(statement); }));
    }
    void sql(const char* statement) { sql(QString::fromUtf8(statement)); }

    // Reads June 2026 unless told otherwise; the 3rd is just a day within it. Session and range
    // are copied into the lambda, so the caller's temporaries need not outlive the call.
    SalesReportData read(const AppSession& session, SalesReportRange range = SalesReportRange::monthOf(QDate(2026, 6, 3))) {
        return runTask(db->run([session, range](db::Executor& ex) { return readSalesReport(ex, session, range); }));
    }
    // Picks one column out of the rows to compare it whole, order included. The index must be
    // within every row.
    static QStringList column(const ReportTable& table, int index) {
        QStringList out;
        for (const QStringList& row : table.rows) out.append(row.at(index));
        return out;
    }

    const Fmt fmt;  // UGX
    // The day the debts are aged to, fixed so that the ages don't move with the calendar. From 20
    // June it is 25 days, from 5 January 191.
    const QDate today{2026, 7, 15};
};

// Checks the range's own arithmetic first, then the same limits through a read of invoices, whose
// dates are stored as text and not as seconds.
TEST_F(SalesReportTest, RangesIncludeTheirLastDayAndComparePeriodsOfTheSameLength) {
    const SalesReportRange june = SalesReportRange::monthOf(QDate(2026, 6, 17));
    EXPECT_EQ(june.from, QDate(2026, 6, 1));
    EXPECT_EQ(june.to, QDate(2026, 6, 30));
    // The end is the midnight after the last day, so a sale at 23:30 on the 30th is before it and
    // one at 00:00 on 1 July is not.
    EXPECT_EQ(june.end(), QDateTime(QDate(2026, 7, 1), QTime(0, 0), Qt::LocalTime));
    // June has 30 days, and 30 days before 1 June is 2 May. The period compared is of equal
    // length, not the calendar month of May.
    EXPECT_EQ(june.previousStart().date(), QDate(2026, 5, 2));
    EXPECT_EQ(june.label(), QStringLiteral("01 Jun 2026 - 30 Jun 2026"));
    // A whole calendar month goes by its name, a single day by its date, and anything else by both
    // of its ends, as the two ranges below show.
    EXPECT_EQ(june.periodName(), QStringLiteral("June 2026"));
    const SalesReportRange day{QDate(2026, 6, 15), QDate(2026, 6, 15)};
    EXPECT_EQ(day.previousStart().date(), QDate(2026, 6, 14));
    EXPECT_EQ(day.periodName(), QStringLiteral("15 Jun 2026"));
    EXPECT_EQ((SalesReportRange{QDate(2026, 6, 3), QDate(2026, 6, 9)}.periodName()),
              QStringLiteral("03 Jun 2026 - 09 Jun 2026"));

    // An invoice issued on the range's last day is of the range (as the till's
    // sale of its last evening is); one of the day after is not.
    sql("INSERT INTO invoices (id, business_id, invoice_number, customer_id, issue_date, grand_total, discount_amount, "
        "status) VALUES ('i-last', 'b1', 'INV-LAST', 'c1', '2026-06-30', 70, 7, 'paid'), "
        "('i-next', 'b1', 'INV-NEXT', 'c1', '2026-07-01', 999, 9, 'paid')");
    const SalesReportData data = read(test::anAdmin().ofBusiness("b1", "Shop"));
    // The invoice of the last day adds its grand total of 70 as it stands. Its discount of 7 is
    // already out of that, so taking it off again would give 63.
    EXPECT_EQ(data.revenue(), kit::MoneyFigure(Money::fromWhole(320 + 70)));
    // Four seeded documents and INV-LAST.
    EXPECT_EQ(data.documentCount(), 5);
    QStringList discounted;
    for (const DiscountedDocument& d : data.discounted) discounted << d.number;
    EXPECT_TRUE(discounted.contains(QStringLiteral("INV-LAST"))) << discounted.join(u',').toStdString();
    EXPECT_FALSE(discounted.contains(QStringLiteral("INV-NEXT")));
}

// Holds the base figures that the other tests build on.
TEST_F(SalesReportTest, TotalsCountOnlySalesAtTheirNetWithDiscountsShownApart) {
    const SalesReportData data = read(test::anAdmin().ofBusiness("b1", "Shop"));
    // 90 + 30 (the last evening of June) + 0 (discount above its items) + the invoice's 200.
    EXPECT_EQ(data.revenue(), kit::MoneyFigure(Money::fromWhole(320)));
    // 10 of o1, 150 of o4 and 20 of the invoice. The discount counts in full even where it is
    // above the sale, so net and discount don't add up to the items' takings for o4.
    EXPECT_EQ(data.discount(), kit::MoneyFigure(Money::fromWhole(180)));
    EXPECT_EQ(data.documentCount(), 4);
    // In order: o1, o2, o4, and the invoice's two lines of one each.
    EXPECT_EQ(data.quantity(), 2 + 1 + 1 + 2);
    // Passing true asks for the earlier period, where o3 alone is a sale.
    EXPECT_EQ(data.revenue(true), kit::MoneyFigure(Money::fromWhole(40)));
    EXPECT_EQ(data.quotations, 2);

    const ReportTable revenue = buildSalesReport(SalesReportType::Revenue, data, fmt, today);
    ASSERT_EQ(revenue.rows.size(), 1u);
    // The growth is (320 - 40) / 40, which is 700%.
    EXPECT_EQ(revenue.rows[0], (QStringList{"June 2026", "UGX 320", "UGX 180", "UGX 40", "UGX 0", "+700.0%"}));
}

// A method in another letter case, or with blanks around it, is the method:
// one row of the payment methods, under its written form.
TEST_F(SalesReportTest, APaymentMethodIsOneRowInAnyLetterCase) {
    const QDate day(2026, 6, 20);
    // The two odd spellings, one in lower case and one in capitals with a leading blank, must join
    // the seeded rows. Cash goes from two documents to three and Mobile Money from one to two.
    order("o8", "POS-12", day, "NULL", "'br2'", "NULL", "'cash'", 0, {{"pe", "Pen", 3, 10}});
    order("o9", "POS-13", day, "NULL", "'br2'", "NULL", "' MOBILE MONEY'", 0, {{"pe", "Pen", 1, 10}});
    const SalesReportData data = read(test::anAdmin().ofBusiness("b1", "Shop"));
    const ReportTable methods = buildSalesReport(SalesReportType::PaymentMethods, data, fmt, today);
    // The rows stand by takings: Bank 200, Cash 90 + 0 + 30 = 120, Mobile Money 30 + 10 = 40.
    EXPECT_EQ(column(methods, 0), (QStringList{"Bank", "Cash", "Mobile Money"}));
    EXPECT_EQ(column(methods, 2), (QStringList{"1", "3", "2"}));
}

// Orders with an equal created_at can't be told apart by time, so a reader that walks them
// together with their lines could merge two or give one the lines of another. Each case here would
// shift a total if that happened.
TEST_F(SalesReportTest, OrdersOfOneSecondEachCountWithTheirOwnLines) {
    // At one second: an order without lines, one whose lines come to
    // nothing, and two discounted sales written in the order opposite to
    // their numbers.
    const QDate day(2026, 6, 20);
    // No lines at all: it must neither count as a document nor take the lines of its neighbour.
    order("o8", "POS-13", day, "NULL", "'br2'", "NULL", "'Cash'", 0, {});
    order("o9", "POS-12", day, "NULL", "'br2'", "NULL", "'Cash'", 2, {{"pe", "Pen", 3, 10}});
    // Four pens at 0 with a discount of 5. Since its items come to nothing it is no document and
    // its discount isn't listed, unlike o4, whose items come to 100 before the discount brings it
    // to 0.
    order("o10", "POS-14", day, "NULL", "'br2'", "NULL", "'Cash'", 5, {{"pe", "Pen", 4, 0}});
    order("o11", "POS-11", day, "NULL", "'br2'", "NULL", "'Cash'", 1, {{"pf", "Fig", 1, 5}});
    const SalesReportData data = read(test::anAdmin().ofBusiness("b1", "Shop"));
    // The base 320, then 30 - 2 for o9 and 5 - 1 for o11.
    EXPECT_EQ(data.revenue(), kit::MoneyFigure(Money::fromWhole(320 + 28 + 4)));
    EXPECT_EQ(data.documentCount(), 4 + 2);
    // The four free pens of o10 are left out here, because the order itself doesn't count.
    EXPECT_EQ(data.quantity(), 6 + 3 + 1);

    QStringList discounted;
    for (const DiscountedDocument& d : data.discounted) discounted << d.number;
    // Till sales come first by time, then by number within one second, so POS-11 is before POS-12
    // although it was written later. The invoice follows them despite its earlier date.
    EXPECT_EQ(discounted, (QStringList{"POS-1", "POS-4", "POS-11", "POS-12", "INV-1"}));
    const auto pen = std::find_if(data.products.begin(), data.products.end(),
                                  [](const SalesProductGroup& p) { return p.key == QLatin1String("pe"); });
    // Stops the test here if the group is missing, as the next lines go through the iterator.
    ASSERT_NE(pen, data.products.end());
    EXPECT_EQ(pen->amount, kit::MoneyFigure(Money::fromWhole(30)));
    // A product counts every line it was sold on, so the four free pens are in this figure though
    // not in the total quantity above.
    EXPECT_EQ(pen->quantity, 3 + 4);
    EXPECT_EQ(pen->lines, 2);
}

// Goes through the tables that group the same documents in different ways, so their sums can be
// checked against each other and against the base 320.
TEST_F(SalesReportTest, GroupsByCustomerPaymentAndProductLargestFirst) {
    const SalesReportData data = read(test::anAdmin().ofBusiness("b1", "Shop"));
    const ReportTable customers = buildSalesReport(SalesReportType::Customers, data, fmt, today);
    ASSERT_EQ(customers.rows.size(), 3u);
    // Dan owes 150 on June's invoice and 80 on January's, whatever the period.
    EXPECT_EQ(customers.rows[0], (QStringList{"Dan", "UGX 200", "1", "2026-06-15", "UGX 230"}));
    EXPECT_EQ(customers.rows[1], (QStringList{"Cathy", "UGX 90", "1", "2026-06-10", "UGX 0"}));
    // The sales without a customer share one row: 30 of o2 and 0 of o4, with the later of the two
    // dates.
    EXPECT_EQ(customers.rows[2], (QStringList{"Walk-in", "UGX 30", "2", "2026-06-30", "UGX 0"}));

    // The invoice is paid as its latest payment was.
    const ReportTable methods = buildSalesReport(SalesReportType::PaymentMethods, data, fmt, today);
    EXPECT_EQ(column(methods, 0), (QStringList{"Bank", "Cash", "Mobile Money"}));
    EXPECT_EQ(column(methods, 2), (QStringList{"1", "2", "1"}));

    const ReportTable products = buildSalesReport(SalesReportType::RevenueProducts, data, fmt, today);
    // Service and Tea both took 100, and the name decides between them.
    EXPECT_EQ(column(products, 0), (QStringList{"Soap", "Service", "Tea", "Salt"}));
    // Products are measured before discounts: Soap took 100 at the till and 120 on the invoice.
    // Its share is 220 of 450, all the lines together, and not of the net 320.
    EXPECT_EQ(products.rows[0], (QStringList{"Soap", "UGX 220", "UGX 40", "48.9%"}));
    const ReportTable catalogue = buildSalesReport(SalesReportType::Products, data, fmt, today);
    // Two Soap from o1 and one from the invoice; the category comes from the products table.
    EXPECT_EQ(catalogue.rows[0], (QStringList{"Soap", "cat-1", "3", "UGX 220"}));
    EXPECT_EQ(catalogue.rows[1][1], QStringLiteral("-"));

    const ReportTable top = buildSalesReport(SalesReportType::TopProducts, data, fmt, today);
    // The four products appear twice, from the largest down and then from the smallest up, so the
    // second list starts at row 4.
    ASSERT_EQ(top.rows.size(), 8u);
    // Salt sold nothing in the earlier period, which gives the fixed text "+100%" without a
    // decimal.
    EXPECT_EQ(top.rows[4], (QStringList{"1", "Bottom Revenue", "Salt", "UGX 30", "1", "+100%"}));
    // Soap went from 40 to 220, and 180 / 40 is 450%.
    EXPECT_EQ(top.rows[0][5], QStringLiteral("+450.0%"));

    const ReportTable branches = buildSalesReport(SalesReportType::Branches, data, fmt, today);
    ASSERT_EQ(branches.rows.size(), 2u);
    // Town has o1's 90 and the invoice's 200. The 725.0% is 290 as a share of the earlier 40, not
    // its growth, which would be 625%.
    EXPECT_EQ(branches.rows[0], (QStringList{"Town", "UGX 290", "2", "Soap", "UGX 40", "725.0%", "1"}));
    // The documents without a branch, o2 and o4, make this row. Port sold nothing in June and gets
    // none.
    EXPECT_EQ(branches.rows[1][0], QStringLiteral("Main Branch"));
}

// Equal takings need a fixed order, or rows could change places from one read to the next. The
// order is amount, then name, then key, and a branch's best seller must follow the same rule.
TEST_F(SalesReportTest, ProductsOfEqualTakingsGoByNameThenKeyAndSoDoesABranchsBestSeller) {
    // At Port in June, four products of 70 each; Nut sold under two spellings
    // (the greatest, as stored, names it), Apple named Zebra in May alone.
    order("o5", "POS-8", QDate(2026, 6, 12), "NULL", "'br2'", "NULL", "'Cash'", 0,
          {{"pa", "Zinc", 1, 70}, {"pb", "Apple", 1, 70}, {"pc", "Apple", 2, 35}, {"pd", "Nut", 1, 35}});
    // Brings product pd to 35 + 35 = 70. Lower case sorts after capitals as stored, so "nut" is
    // the greater spelling and names the product.
    order("o6", "POS-9", QDate(2026, 6, 13), "NULL", "'br2'", "NULL", "'Cash'", 0, {{"pd", "nut", 1, 35}});
    // Its 40 counts as the earlier takings of pb, but the name Zebra must not replace the one used
    // in June.
    order("o7", "POS-10", QDate(2026, 5, 13), "NULL", "'br2'", "NULL", "'Cash'", 0, {{"pb", "Zebra", 1, 40}});
    const SalesReportData data = read(test::anAdmin().ofBusiness("b1", "Shop"));

    struct Expected {
        const char* key;
        const char* name;
        qint64 quantity;
        qint64 previousUnits;
    };
    // Given in the expected order. "nut" stands after "Zinc" because names are compared as stored,
    // capitals before lower case. Money is held in units of 1/10000, hence the factor.
    const Expected expected[] = {{"pb", "Apple", 1, 40 * 10000}, {"pc", "Apple", 2, 0}, {"pa", "Zinc", 1, 0},
                                 {"pd", "nut", 2, 0}};
    std::vector<const SalesProductGroup*> seventy;
    for (const SalesProductGroup& p : data.products) {
        // None of the seeded products took 70 (they took 220, 100, 100 and 30), so the amount
        // alone picks out the four of this test.
        if (p.amount == kit::MoneyFigure(Money::fromUnits(70 * 10000))) seventy.push_back(&p);
    }
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(seventy.size(), std::size(expected));
    for (std::size_t k = 0; k < seventy.size(); ++k) {
        SCOPED_TRACE(expected[k].key);
        EXPECT_EQ(seventy[k]->key, QLatin1String(expected[k].key));
        EXPECT_EQ(seventy[k]->name, QLatin1String(expected[k].name));
        EXPECT_EQ(seventy[k]->quantity, expected[k].quantity);
        EXPECT_EQ(seventy[k]->previousAmount, kit::MoneyFigure(Money::fromUnits(expected[k].previousUnits)));
        EXPECT_EQ(seventy[k]->categoryId, QStringLiteral("-"));
    }
    // All four took 70 at Port, so the first by name wins.
    EXPECT_EQ(data.topProductByBranch.value(QStringLiteral("br2")), QStringLiteral("Apple"));
    EXPECT_EQ(data.topProductByBranch.value(QStringLiteral("br1")), QStringLiteral("Soap"));
}

// Covers the tables that depend on today, on discounts and on quotations.
TEST_F(SalesReportTest, AgingDiscountsAndConversion) {
    const SalesReportData data = read(test::anAdmin().ofBusiness("b1", "Shop"));
    const ReportTable aging = buildSalesReport(SalesReportType::Aging, data, fmt, today);
    ASSERT_EQ(aging.rows.size(), 2u);
    // Due 25 days ago: current; January's, with an empty due date, ages from its issue.
    EXPECT_EQ(aging.rows[0], (QStringList{"Dan", "UGX 150", "UGX 0", "UGX 0", "UGX 0", "UGX 150"}));
    EXPECT_EQ(aging.rows[1], (QStringList{"Dan", "UGX 0", "UGX 0", "UGX 0", "UGX 80", "UGX 80"}));

    const ReportTable discounts = buildSalesReport(SalesReportType::Discounts, data, fmt, today);
    ASSERT_EQ(discounts.rows.size(), 3u);
    // The three rows are the documents with a discount; o2, sold at full price, is absent.
    EXPECT_EQ(discounts.rows[0], (QStringList{"POS-1", "POS", "Cathy", "UGX 100", "UGX 10", "Cash", "2026-06-10"}));
    // The amount before discount is the net plus the discount: for POS-4 that is 0 + 150, not the
    // 100 of its items. For the invoice it is 200 + 20.
    EXPECT_EQ(discounts.rows[1][3], QStringLiteral("UGX 150"));
    EXPECT_EQ(discounts.rows[2], (QStringList{"INV-1", "Invoice", "Dan", "UGX 220", "UGX 20", "Bank", "2026-06-15"}));

    const ReportTable conversion = buildSalesReport(SalesReportType::Conversion, data, fmt, today);
    ASSERT_GE(conversion.rows.size(), 2u);
    // The two quotations that are not deleted, none of them turned into a sale.
    EXPECT_EQ(conversion.rows[0], (QStringList{"Quotation Sales", "2", "0", "0", "0.0%"}));
    // Ben's row is looked for by its contents, so the test doesn't depend on its place among the
    // salespeople.
    EXPECT_TRUE(std::any_of(conversion.rows.begin(), conversion.rows.end(), [](const QStringList& r) {
        return r == QStringList{"Ben", "0", "1", "1", "100.0%"};
    }));
}

// Proves two things on a larger set: the figures stay exact when the orders are read in slices,
// and the read doesn't hold a whole period in memory.
TEST_F(SalesReportTest, AReadHoldsASliceOfTheOrdersAndOnlyTheProductsItShows) {
    // 3,000 sales of June at three seconds, a thousand at each and their
    // rows interleaved, each of a "hot" product; 3,000 of May, half of them of
    // the hot products, half each of a product June did not sell.
    const qint64 june = saleSecs(QDate(2026, 6, 1), 0);
    const qint64 may = saleSecs(QDate(2026, 5, 2), 0);
    constexpr int kEach = 3000;
    // June's rows fall at 10:00 on the 1st, 2nd and 3rd, by k % 3, so neighbours in the table are
    // on different days. May's are 800 seconds apart and end on the 29th, inside the earlier
    // period. The blank in "% 3" matters: written as %3 it would be taken for a marker by arg().
    sql(QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
                       "INSERT INTO orders (id, business_id, order_number, payment_method, payment_status, status, "
                       "discount, is_return, created_at) SELECT 'j' || k, 'b1', 'POS-J' || k, 'Cash', 'paid', "
                       "'completed', 0, 0, %2 + 36000 + (k % 3) * 86400 FROM n UNION ALL SELECT 'm' || k, 'b1', "
                       "'POS-M' || k, 'Cash', 'paid', 'completed', 0, 0, %3 + 3600 + k * 800 FROM n")
            .arg(kEach)
            .arg(june)
            .arg(may));
    // An odd May order gets a product of its own, "cold" and its id, and the rest share hot0 to
    // hot6. June prices run from 1 to 5 by k % 5, May's are 2. The GLOB takes the ids of j or m
    // and a digit, which leaves out the seeded o and x orders.
    sql("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, unit_price) "
        "SELECT 'i-' || id, id, CASE WHEN id LIKE 'j%' OR CAST(substr(id, 2) AS INTEGER) % 2 = 0 "
        "THEN 'hot' || (CAST(substr(id, 2) AS INTEGER) % 7) ELSE 'cold' || id END, 'Hot', 1, "
        "CASE WHEN id LIKE 'j%' THEN 1 + CAST(substr(id, 2) AS INTEGER) % 5 ELSE 2 END "
        "FROM orders WHERE id GLOB '[jm][0-9]*'");
    // The expected figures are worked out here by the same rules as the two statements, without
    // the database. A change to either statement has to be made in this loop too.
    std::map<QString, qint64> hotNow;
    std::map<QString, qint64> hotBefore;
    qint64 juneTakings = 0;
    for (int k = 1; k <= kEach; ++k) {
        const QString hot = QStringLiteral("hot%1").arg(k % 7);
        hotNow[hot] += 1 + k % 5;
        juneTakings += 1 + k % 5;
        // Odd orders of May went to the cold products, so they add nothing to a hot one.
        if (k % 2 == 0) hotBefore[hot] += 2;
    }

    SalesReadFootprint footprint;
    const AppSession admin = test::anAdmin().ofBusiness("b1", "Shop");
    const SalesReportRange range = SalesReportRange::monthOf(QDate(2026, 6, 3));
    const SalesReportData data =
        runTask(db->run([&](db::Executor& ex) { return readSalesReport(ex, admin, range, &footprint); }));

    // Each sale counted once, whichever slice its second fell in.
    EXPECT_EQ(data.documentCount(), 4 + kEach);
    // The prices add up to 9000 for June, so the figure is 9320.
    EXPECT_EQ(data.revenue(), kit::MoneyFigure(Money::fromWhole(320 + juneTakings)));
    EXPECT_EQ(data.documentCount(true), 1 + kEach);
    // 40 + 6000. The takings of the cold products are in the total of the earlier period although
    // none of those products is listed.
    EXPECT_EQ(data.revenue(true), kit::MoneyFigure(Money::fromWhole(40 + 2 * kEach)));
    std::map<QString, qint64> now;
    std::map<QString, qint64> before;
    for (const SalesProductGroup& p : data.products) {
        // A product sold in the earlier period alone has no place in the list.
        EXPECT_FALSE(p.key.startsWith(QLatin1String("cold"))) << p.key.toStdString();
        // Passes over the seeded products, which the two maps don't hold.
        if (!p.key.startsWith(QLatin1String("hot"))) continue;
        now[p.key] = p.amount.amount()->units() / 10000;
        before[p.key] = p.previousAmount.amount()->units() / 10000;
    }
    // Comparing whole maps also catches a hot product that is missing or one too many.
    EXPECT_EQ(now, hotNow);
    EXPECT_EQ(before, hotBefore);
    // What the read held: not every order of either period, and no product
    // but those it shows.
    EXPECT_GT(footprint.ordersAtOnce, 0u);
    EXPECT_LT(footprint.ordersAtOnce, std::size_t(kEach));
    EXPECT_EQ(footprint.products, data.products.size());
}

TEST_F(SalesReportTest, ABranchUserSeesItsOrdersAndTheInvoicesLastPaidThere) {
    const SalesReportData town =
        read(test::anEmployee().ofBusiness("b1", "Shop").branch(QStringLiteral("br1")).user(QStringLiteral("u9")));
    // Town's own order of 90 and the invoice of 200, which names no branch itself and comes in
    // through the payment taken there.
    EXPECT_EQ(town.revenue(), kit::MoneyFigure(Money::fromWhole(290)));
    EXPECT_EQ(town.documentCount(), 2);
    const SalesReportData port =
        read(test::anEmployee().ofBusiness("b1", "Shop").branch(QStringLiteral("br2")).user(QStringLiteral("u9")));
    EXPECT_EQ(port.documentCount(), 0);
    // Without documents there are no customer rows, not even for Dan, who still owes. The revenue
    // table keeps its one row for the period.
    EXPECT_TRUE(buildSalesReport(SalesReportType::Customers, port, fmt, today).rows.empty());
    EXPECT_EQ(buildSalesReport(SalesReportType::Revenue, port, fmt, today).rows.size(), 1u);
}

// A session whose branch is set but empty must be read as having no branch, and not as a branch
// with an empty id, which would match no document.
TEST_F(SalesReportTest, AUserWithAnEmptyBranchSeesEveryBranch) {
    const SalesReportData every = read(test::anAdmin().ofBusiness("b1", "Shop"));
    const SalesReportData noBranch =
        read(test::anEmployee().ofBusiness("b1", "Shop").branch(QString("")).user(QStringLiteral("u9")));
    EXPECT_EQ(noBranch.revenue(), every.revenue());
    EXPECT_EQ(noBranch.documentCount(), every.documentCount());
    // Town alone has two documents, so more than two shows that both reads went beyond a single
    // branch.
    EXPECT_GT(every.documentCount(), 2);
}

// The growth is the change over the earlier amount, the share is the current over the earlier,
// both with one decimal: 125 against 120 gives 4.17 and 104.17, shown as 4.2 and 104.2. With
// nothing earlier there is no ratio, and fixed texts without a decimal stand in.
TEST_F(SalesReportTest, GrowthAndSharesAreExactTexts) {
    auto m = [](int whole) { return kit::MoneyFigure(Money::fromWhole(whole)); };
    const struct {
        int current, previous;
        const char* growth;
        const char* share;
    } cases[] = {
        {150, 200, "-25.0%", "75.0%"}, {200, 200, "+0.0%", "100.0%"}, {5, 0, "+100%", "100%"},
        {0, 0, "0%", "0%"},            {125, 120, "+4.2%", "104.2%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(growthText(m(c.current), m(c.previous)), QString::fromLatin1(c.growth)) << c.current << "/" << c.previous;
        EXPECT_EQ(percentText(m(c.current), m(c.previous)), QString::fromLatin1(c.share)) << c.current << "/" << c.previous;
    }
    // An amount too large to hold yields its own text in place of a percentage.
    EXPECT_EQ(growthText(kit::MoneyFigure::beyondRange(), m(1)), kit::beyondRangeText());
}

// Covers what the screen, the CSV and the printed page share: which columns count as numbers, and
// how cells are written out.
TEST_F(SalesReportTest, AlignmentAndExports) {
    EXPECT_TRUE(isNumericHeader(QStringLiteral("Achievement %")));
    EXPECT_TRUE(isNumericHeader(QStringLiteral("Salespersons")));
    EXPECT_FALSE(isNumericHeader(QStringLiteral("Variance")));
    EXPECT_TRUE(isNumericCell(QStringLiteral("UGX 1,250")));
    EXPECT_TRUE(isNumericCell(QStringLiteral("+12.5%")));
    // The currency prefix has to be one the rule knows: "UGX" passes and "$" doesn't.
    EXPECT_FALSE(isNumericCell(QStringLiteral("$ 1,250")));
    // The dash that stands for a missing value is text.
    EXPECT_FALSE(isNumericCell(QStringLiteral("-")));

    // The first cell starts with "=" and both names hold quotes, the two cases that the CSV has to
    // treat specially.
    const ReportTable table{.headers = {"Customer Name", "Total Sales"},
                            .rows = {{"=HYPERLINK(\"x\")", "UGX 5"}, {"Ann \"A\"", "UGX 1,000"}},
                            .flex = {3, 2}};
    // Every cell is quoted, so the comma in "UGX 1,000" splits nothing, and inner quotes are
    // doubled. The leading "=" gets an apostrophe before it, which keeps a spreadsheet from
    // running the cell as a formula. The last row ends without a line break.
    EXPECT_EQ(salesReportCsv(table), QStringLiteral("\"Customer Name\",\"Total Sales\"\n"
                                                    "\"'=HYPERLINK(\"\"x\"\")\",\"UGX 5\"\n"
                                                    "\"Ann \"\"A\"\"\",\"UGX 1,000\""));
    // A table without headers and rows gives empty text, not an empty line.
    EXPECT_EQ(salesReportCsv(ReportTable{}), QString());

    const print::Document document = salesReportDocument(QStringLiteral("Customer Report - 01 Jun 2026 - 30 Jun 2026"), table);
    // A4 on its side, in millimetres.
    EXPECT_EQ(document.pageSizeMm, QSizeF(297, 210));
    ASSERT_EQ(document.body.size(), 3u);
    // The table is the third block of the body. get_if gives null for a block of another kind, so
    // the check below must come before the pointer is used.
    const auto* printed = std::get_if<print::Table>(&document.body[2].kind);
    ASSERT_NE(printed, nullptr);
    EXPECT_EQ(printed->rows.size(), 2u);
    // The amounts are set to the end of their column, by the same kind of rule as the checks
    // above.
    EXPECT_EQ(printed->columns[1].align, print::Align::End);
}

}  // namespace
}  // namespace vx::reports
