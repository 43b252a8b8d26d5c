// The customers list's figures over a real database file, and its search,
// totals and paging rules.
#include "services/sales/customer_summaries.h"

#include "sales_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

using sales::CustomerSummaries;
using sales::CustomerSummary;
using sales::CustomerTotals;
using sales::ListPage;
using test::runTask;

class CustomerSummariesTest : public test::SalesFixture {
protected:
    std::vector<CustomerSummary> load() { return runTask(CustomerSummaries(container).load()); }
    // The customers that pass the search as the screen reads them: the walk
    // along the list's order in slices of `budget` customers, counting them
    // and keeping every window's last key, then windows of `size`
    // customers, each after the key before it.
    std::vector<CustomerSummary> inWindows(const QString& search, int size, qint64 budget = 2) {
        return runTask(db->run([search, size, budget](db::Executor& ex) {
            const kit::KeysetList list = sales::customerRows(QStringLiteral("b1"), search);
            qint64 counted = 0;
            std::vector<kit::RowKey> windowEnds;
            kit::KeyScanEnd walked;
            do {
                walked = list.scan(ex, walked.resume, budget, [&](kit::RowKey&& key) {
                    if (++counted % size == 0) windowEnds.push_back(key);
                });
            } while (!walked.end);
            std::vector<CustomerSummary> rows;
            for (qint64 window = 0; window * size < counted; ++window) {
                const kit::RowKey after = window == 0 ? kit::RowKey{} : windowEnds[std::size_t(window - 1)];
                for (CustomerSummary& s : sales::customersOf(ex, list.keysAfter(ex, after, {}, size)))
                    rows.push_back(std::move(s));
            }
            return rows;
        }));
    }
    // The totals summed in slices of `budget` customers.
    CustomerTotals totalsInSlices(qint64 budget) {
        return runTask(db->run([budget](db::Executor& ex) {
            CustomerTotals totals;
            sales::CustomerTotalsSlice slice;
            do {
                slice = sales::customerTotalsSlice(ex, QStringLiteral("b1"), slice.resume, budget);
                totals += slice.totals;
            } while (!slice.end);
            return totals;
        }));
    }
    CustomerTotals totalsInSql() {
        return runTask(db->run([](db::Executor& ex) { return sales::customerTotalsOf(ex, QStringLiteral("b1")); }));
    }
};

QDateTime day(int d) { return QDateTime(QDate(2026, 2, d), QTime(10, 0), Qt::UTC); }

TEST_F(CustomerSummariesTest, EachLiveCustomerOfTheBusinessNewestFirstWithItsFigures) {
    storeCustomer({.id = "cancelled", .name = "Cora", .createdAt = day(3), .balance = 999});
    storeCustomer({.id = "payer", .name = "Paul", .createdAt = day(5)});
    storeCustomer({.id = "quiet", .name = "Quinn", .createdAt = day(1)});
    storeCustomer({.id = "gone", .name = "Gina", .createdAt = day(4), .deleted = true});
    storeCustomer({.id = "elsewhere", .name = "Ella", .createdAt = day(6), .business = "b2"});

    // A cancelled invoice counts; the stored balance column is not read.
    storeInvoice({.id = "i1", .customer = QString("cancelled"), .grandTotal = 100, .status = "cancelled"});
    storeInvoice({.id = "i2", .customer = QString("cancelled"), .grandTotal = 50, .deleted = true});
    // Income without an invoice reduces the balance; more than was invoiced gives 0, paid in full.
    storeInvoice({.id = "i3", .customer = QString("payer"), .grandTotal = 300, .status = "paid"});
    storeInvoice({.id = "i4", .customer = QString("payer"), .grandTotal = 200, .status = "draft"});
    storeMoney({.id = "t1", .customer = QString("payer"), .amount = 450, .invoice = QString("i3")});
    storeMoney({.id = "t2", .customer = QString("payer"), .amount = 150});
    storeMoney({.id = "t3", .customer = QString("payer"), .amount = 80, .type = "expense"});
    // The customer's rows are read whatever their business.
    storeInvoice({.id = "i5", .customer = QString("quiet"), .grandTotal = 40, .business = "b2"});
    storeMoney({.id = "t4", .customer = QString("quiet"), .amount = 10, .business = "b2"});

    const std::vector<CustomerSummary> summaries = load();
    ASSERT_EQ(summaries.size(), 3u);
    const struct {
        const char* id;
        qint64 invoiced, paid, balance, count;
    } expected[] = {{"payer", 500, 600, 0, 2}, {"cancelled", 100, 0, 100, 1}, {"quiet", 40, 10, 30, 1}};
    for (size_t i = 0; i < summaries.size(); ++i) {
        const CustomerSummary& s = summaries[i];
        EXPECT_EQ(s.customer, customer(expected[i].id));
        EXPECT_EQ(s.invoiced, Money::fromWhole(expected[i].invoiced)) << expected[i].id;
        EXPECT_EQ(s.paid, Money::fromWhole(expected[i].paid)) << expected[i].id;
        EXPECT_EQ(s.balance, Money::fromWhole(expected[i].balance)) << expected[i].id;
        EXPECT_EQ(s.invoiceCount, expected[i].count) << expected[i].id;
    }
    const CustomerTotals totals{.customers = 3, .invoiced = Money::fromWhole(640), .paid = Money::fromWhole(610),
                                .balance = Money::fromWhole(130), .invoices = 4};
    EXPECT_EQ(sales::customerTotals(summaries), totals);

    // Read a window at a time, with one aggregate per window, the list holds
    // the same customers and figures; the totals come from one aggregate.
    for (const int size : {1, 2, 100}) {
        for (const qint64 budget : {1, 2, 100}) {
            EXPECT_EQ(inWindows(QString(), size, budget), summaries) << "windows of " << size << ", slices of " << budget;
        }
    }
    EXPECT_EQ(totalsInSql(), totals);
    for (const qint64 budget : {1, 2, 3}) EXPECT_EQ(totalsInSlices(budget), totals) << "slices of " << budget;
}

// Downloaded invoices may hold any amount Money holds: a customer's sum past
// its range is beyond range, with the balance and the totals built on it;
// every other customer's figures stand.
TEST_F(CustomerSummariesTest, ASumPastMoneysRangeIsBeyondRangeAndTheOtherCustomersStand) {
    storeCustomer({.id = "big", .name = "Bea", .createdAt = day(2)});
    storeCustomer({.id = "small", .name = "Sam", .createdAt = day(1)});
    storeInvoice({.id = "i1", .customer = QString("big"), .grandTotal = 900e12});
    storeInvoice({.id = "i2", .customer = QString("big"), .grandTotal = 900e12});
    storeMoney({.id = "t1", .customer = QString("big"), .amount = 0.1});
    storeInvoice({.id = "i3", .customer = QString("small"), .grandTotal = 0.3});
    storeMoney({.id = "t2", .customer = QString("small"), .amount = 0.1});

    const std::vector<CustomerSummary> summaries = load();
    ASSERT_EQ(summaries.size(), 2u);
    const kit::MoneyFigure beyond = kit::MoneyFigure::beyondRange();
    EXPECT_EQ(summaries[0].invoiced, beyond);
    EXPECT_EQ(summaries[0].paid, Money::fromText(u"0.1"));
    EXPECT_EQ(summaries[0].balance, beyond);
    EXPECT_EQ(summaries[1].balance, Money::fromText(u"0.2"));
    const CustomerTotals totals = sales::customerTotals(summaries);
    EXPECT_EQ(totals, (CustomerTotals{.customers = 2, .invoiced = beyond, .paid = Money::fromText(u"0.2"),
                                      .balance = beyond, .invoices = 3}));
    EXPECT_TRUE(totals.anyBeyondRange());
    // Read a window at a time and the totals in SQL: the same figures, no failure.
    EXPECT_EQ(inWindows(QString(), 1), summaries);
    EXPECT_EQ(totalsInSql(), totals);
    EXPECT_EQ(totalsInSlices(1), totals);
}

TEST_F(CustomerSummariesTest, WithoutASessionOrCustomersTheListIsEmpty) {
    EXPECT_TRUE(load().empty());
    EXPECT_EQ(sales::customerTotals({}), CustomerTotals{});

    storeCustomer({.id = "c1"});
    signOut();
    EXPECT_TRUE(load().empty());
}

TEST_F(CustomerSummariesTest, TheSearchTakesNameAndAddressInAnyCaseThePhoneAsTypedAndTrimsNothing) {
    storeCustomer({.id = "ann", .name = "Ann Okello", .phone = QString("+256 700 111"), .address = QString("Kampala Road"),
                   .createdAt = day(3)});
    storeCustomer({.id = "bob", .name = "Bob", .phone = QString("Ext B-12"), .createdAt = day(2)});
    storeCustomer({.id = "none", .name = "", .createdAt = day(1)});
    storeCustomer({.id = "eve", .name = "ÉVE", .address = QString("Œil Lane"), .createdAt = day(4), .deleted = true});
    storeInvoice({.id = "i1", .customer = QString("ann"), .grandTotal = 100});
    storeMoney({.id = "t1", .customer = QString("ann"), .amount = 20});
    storeInvoice({.id = "i2", .customer = QString("bob"), .grandTotal = 25});
    storeInvoice({.id = "i3", .customer = QString("bob"), .grandTotal = 25});
    const struct {
        const char* search;
        std::vector<QString> kept;
    } cases[] = {
        {"", {"Ann Okello", "Bob", ""}},
        {"ANN", {"Ann Okello"}},
        {"kampala", {"Ann Okello"}},
        {"+256 700", {"Ann Okello"}},
        {"B-12", {"Bob"}},
        {"b-12", {}},  // the phone is compared as typed
        {" ann", {}},  // the search is not trimmed
        {"o", {"Ann Okello", "Bob"}},
        {"éve", {}},  // deleted
    };
    for (const auto& c : cases) {
        std::vector<QString> kept;
        for (const CustomerSummary& s : inWindows(QString::fromUtf8(c.search), 2)) kept.push_back(s.customer.name);
        EXPECT_EQ(kept, c.kept) << '"' << c.search << '"';
    }
    // A found customer keeps its figures; the totals stay over every customer whatever the search.
    const std::vector<CustomerSummary> found = inWindows(QStringLiteral("Ann"), 2);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].balance, Money::fromWhole(80));
    EXPECT_EQ(totalsInSql(), (CustomerTotals{.customers = 3, .invoiced = Money::fromWhole(150),
                                             .paid = Money::fromWhole(20), .balance = Money::fromWhole(130),
                                             .invoices = 3}));
}

TEST(CustomerPaging, PageCountWithinOneTo9999AndAnIndexPastTheEndOnTheLastPage) {
    const struct {
        qint64 entries;
        int size, index;
        ListPage page;
    } cases[] = {
        {0, 10, 0, {1, 0, 0, 0}},           {0, 10, 3, {1, 0, 0, 0}},
        {10, 10, 0, {1, 0, 0, 10}},         {11, 10, 1, {2, 1, 10, 1}},
        {25, 10, 2, {3, 2, 20, 5}},         {25, 10, 7, {3, 2, 20, 5}},
        {60, 25, 2, {3, 2, 50, 10}},        {25, 10, -1, {3, 0, 0, 10}},
        {100000, 10, 9998, {9999, 9998, 99980, 10}},
        {100000, 10, 12000, {9999, 9998, 99980, 10}},
        {100000, 100, 999, {1000, 999, 99900, 100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sales::pageOf(c.entries, c.size, c.index), c.page) << c.entries << " / " << c.size << " @ " << c.index;
    EXPECT_EQ(sales::kDefaultCustomerPageSize, 10);
    EXPECT_EQ(sales::kCustomerPageSizes, (std::array<int, 4>{10, 25, 50, 100}));
}

}  // namespace
}  // namespace vx
