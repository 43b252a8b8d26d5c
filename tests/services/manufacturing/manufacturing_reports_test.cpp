// The production report and its export, and the overview of the products
// manufacture orders were made for.
#include "services/manufacturing/manufacturing_overview.h"
#include "services/manufacturing/manufacturing_reports.h"

#include "manufacturing_catalogue_fixture.h"
#include "row_builders.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::kMfgCreated;
using test::runTask;

const QDateTime kReportsNow(QDate(2026, 5, 30), QTime(12, 0));
// Thirty days of 24 hours before kReportsNow.
const QDateTime kThirtyDaysBefore(QDate(2026, 4, 30), QTime(12, 0));

class MfgReportsAndOverviewTest : public test::MfgCatalogueTest {
protected:
    // Only the start of the period is given; the report takes no end.
    mfg::ProductionReport report(const QDateTime& start) {
        return onDb([start](db::Executor& ex) { return mfg::productionReport(ex, QStringLiteral("b1"), start); });
    }
    mfg::OverviewPage overview(const QString& search = {}, const QString& filter = QStringLiteral("all"),
                               qint64 page = 0) {
        return onDb([=](db::Executor& ex) { return mfg::overviewPage(ex, "b1", search, filter, page, 10); });
    }
    // Stores a finished order for product f1. Without a completion time, the update time is what
    // can place the order in a period. The reference is built from the id, so the expected lists
    // can name the orders.
    void done(const QString& id, double quantity, std::optional<QDateTime> completed, bool applied = true,
              QString operation = QStringLiteral("manufacture"), QDateTime updated = kMfgCreated) {
        storeOrder({.id = id, .productId = "f1", .quantity = quantity, .status = "done", .operation = operation,
                    .stockApplied = applied, .completedAt = completed, .updatedAt = updated,
                    .reference = QStringLiteral("MO/") + id});
    }
};

TEST_F(MfgReportsAndOverviewTest, OnlyAppliedManufactureOrdersOfThePeriodCount) {
    finished("f1", "Bread, white");
    const QDateTime start = kThirtyDaysBefore;
    EXPECT_EQ(mfg::periodStartOf(kReportsNow, 30), start);
    EXPECT_EQ(mfg::periodStartOf(kReportsNow, 7), QDateTime(QDate(2026, 5, 23), QTime(12, 0)));
    // Completed exactly at the start, this order must not count: the period begins just after its
    // start. The quantities differ from each other, so a wrong total points to the order that
    // slipped in.
    done("at-start", 100, start);
    done("after-start", 2, start.addSecs(1));
    done("same-day", 3, start.addSecs(60));
    // It has no completion time, so its update time, one day before the end, decides its day and
    // is shown as its completion.
    done("by-update", 5, std::nullopt, true, "manufacture", kReportsNow.addDays(-1));
    done("not-applied", 7, kReportsNow.addDays(-1), false);
    done("unbuild", 11, kReportsNow.addDays(-1), true, "unbuild");
    // Applied stock and a completion time are not enough; an order that is still a draft stays
    // out.
    storeOrder({.id = "draft", .productId = "f1", .quantity = 13, .stockApplied = true, .completedAt = kReportsNow});
    // A daily record counts as output beside the orders, while a lot does not, or the total would
    // grow by 40.
    storeRecord("r1", "daily_records", "DPR-1", start.addSecs(120), 4, QStringLiteral("f1"));
    storeRecord("r2", "lots", "LOT-1", start.addSecs(120), 40);

    const mfg::ProductionReport r = report(start);
    QStringList references;
    for (const auto& o : r.orders) references << o.reference;
    // Orders created in the same second: the later stored first.
    EXPECT_EQ(references, QStringList({"MO/by-update", "MO/same-day", "MO/after-start"}));
    // 30 April holds 2 + 3 from orders and 4 from the daily record, making 9; 29 May holds 5. The
    // days between them get no entry.
    ASSERT_EQ(r.days.size(), 2u);
    EXPECT_EQ(r.days[0].day, start.addSecs(1).date());
    EXPECT_EQ(r.days[0].total, 9.0);
    EXPECT_EQ(r.days[1].total, 5.0);
    EXPECT_EQ(r.totalOutput, 14.0);
    // Three orders and one daily record.
    EXPECT_EQ(r.completedCount, 4);
    EXPECT_EQ(r.orders[0].completedAt, kReportsNow.addDays(-1));
    EXPECT_EQ(r.orders[0].productName, QStringLiteral("Bread, white"));
}

TEST_F(MfgReportsAndOverviewTest, TheExportQuotesOnlyWhatWouldBreakItsLine) {
    mfg::ProductionReport r;
    // This name holds both a comma and quotes, so the field is wrapped in quotes and each inner
    // quote is doubled.
    r.orders.push_back({.reference = "MO/00001", .productName = QStringLiteral("Bread, \"white\""), .quantity = 5,
                        .completedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0)), .status = "done"});
    // A leading equals sign gets an apostrophe in front, so a spreadsheet shows the text instead
    // of running it as a formula. The missing product leaves an empty field, which keeps the
    // columns in line.
    r.orders.push_back({.reference = "=HYPERLINK(1)", .productName = std::nullopt, .quantity = 2.5,
                        .completedAt = QDateTime(QDate(2026, 3, 6), QTime(9, 0)), .status = "done"});
    r.records.push_back({.recordDate = QDateTime(QDate(2026, 3, 7), QTime(9, 0)), .reference = "DPR-1",
                         .productName = QStringLiteral("Buns"), .quantity = 4, .status = "done"});
    EXPECT_EQ(mfg::productionCsv(r),
              "Date,Reference,Product,Quantity,Status\n"
              "05 Mar 2026,MO/00001,\"Bread, \"\"white\"\"\",5.0,done\n"
              "06 Mar 2026,'=HYPERLINK(1),,2.5,done\n"
              "07 Mar 2026,DPR-1,Buns,4.0,done");
    // An empty report is the header alone; as in the full export, no line break follows the last
    // line.
    EXPECT_EQ(mfg::productionCsv({}), "Date,Reference,Product,Quantity,Status");
}

TEST(MfgReportCharts, LabelsAndDays) {
    EXPECT_EQ(mfg::dayLabel(QDate(2026, 3, 5)), "5/3");
    // Up to twelve points each get a label. With thirteen, only every third one does, counted from
    // index 0.
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(mfg::lineChartLabels(i, 12));
    QList<int> labelled;
    for (int i = 0; i < 13; ++i) {
        if (mfg::lineChartLabels(i, 13)) labelled << i;
    }
    EXPECT_EQ(labelled, QList<int>({0, 3, 6, 9, 12}));
}

TEST_F(MfgReportsAndOverviewTest, OverviewFoldsAProductsRowsByCodeThenName) {
    // The codes "ABC" and " abc " are equal once trimmed and compared without case, so a1 and a2
    // form one group although their names differ.
    finished("a1", "Cake", QStringLiteral("ABC"));
    storeProduct({.id = "a2", .name = "Cake (branch)", .description = QStringLiteral("MANUFACTURED_PRODUCT"),
                  .sku = QStringLiteral(" abc "), .branch = QStringLiteral("br-1")});
    finished("b1", "Bread", QStringLiteral("B1"));
    // It shares its name with b1 but has no code, so the two stay separate rows.
    finished("b2", "Bread");
    finished("s1", "Scrapped only");
    storeProduct({.id = "x1", .name = "Deleted", .description = QStringLiteral("MANUFACTURED_PRODUCT"), .deleted = true});
    rawMaterial("r1", "Flour");
    storeLine("l1", "a2", "r1", 1);
    // The creation times set the order of the rows: group ABC is newest with 10 seconds, then b1
    // with 5 and b2 with 1. The scrap order and the order for the deleted product are newer still,
    // so they would come first if they counted.
    storeOrder({.id = "o1", .productId = "a1", .createdAt = kMfgCreated, .quantity = 2, .status = "draft"});
    storeOrder({.id = "o2", .productId = "a2", .createdAt = kMfgCreated.addSecs(10), .quantity = 3, .status = "done"});
    storeOrder({.id = "o3", .productId = "b1", .createdAt = kMfgCreated.addSecs(5), .quantity = 1});
    storeOrder({.id = "o4", .productId = "b2", .createdAt = kMfgCreated.addSecs(1), .status = "in_progress"});
    storeOrder({.id = "o5", .productId = "s1", .createdAt = kMfgCreated.addSecs(20), .operation = "scrap"});
    storeOrder({.id = "o6", .productId = "x1", .createdAt = kMfgCreated.addSecs(20)});

    const mfg::OverviewPage all = overview();
    EXPECT_TRUE(all.anyGroup);
    ASSERT_EQ(all.rows.size(), 3u);
    EXPECT_EQ(all.rows[0].product.id, "a2");  // the product of the newer order
    EXPECT_EQ(all.rows[0].orders, 2);
    // Both orders of the group add up, 2 + 3, while the status and the order id come from the
    // newer one.
    EXPECT_EQ(all.rows[0].plannedQuantity, 5.0);
    EXPECT_EQ(all.rows[0].latestStatus, "done");
    EXPECT_EQ(all.rows[0].latestOrderId, "o2");
    EXPECT_EQ(all.rows[0].components, 1);
    EXPECT_EQ(all.rows[1].product.id, "b1");
    EXPECT_EQ(all.rows[2].product.id, "b2");

    // Each entry gives a search, a status filter and the expected products. The filter looks at a
    // group's latest status, so "draft" misses group ABC, whose older order is a draft but whose
    // newer one is done. "bread" matches b1 and b2, and the filter leaves b2.
    const std::tuple<const char*, const char*, QStringList> cases[] = {
        {"", "done", {"a2"}}, {"", "draft", {"b1"}}, {" ABC ", "all", {"a2"}}, {"bread", "in_progress", {"b2"}},
        {"mo/", "all", {}},
    };
    for (const auto& [search, filter, ids] : cases) {
        QStringList found;
        for (const auto& row : overview(QString::fromUtf8(search), QString::fromUtf8(filter)).rows) found << row.product.id;
        EXPECT_EQ(found, ids) << search << " " << filter;
    }
    EXPECT_EQ(overview("zzz").total, 0);
    // A search without a match still reports that groups exist, so an empty result can be told
    // apart from having no manufacture orders at all.
    EXPECT_TRUE(overview("zzz").anyGroup);
}

TEST_F(MfgReportsAndOverviewTest, OverviewWithoutManufactureOrdersHasNoGroup) {
    finished("f1", "Bread");
    // An unbuild order alone does not bring its product into the overview.
    storeOrder({.id = "u1", .productId = "f1", .operation = "unbuild"});
    EXPECT_FALSE(overview().anyGroup);
}

}  // namespace
}  // namespace vx
