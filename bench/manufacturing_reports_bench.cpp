// The manufacturing overview's table and the production report of 90 days on
// the shared fixture enlarged with a factory: 2,000 finished products (every
// fourth with a branch copy of the same code), 200 raw materials, 10,000
// bill-of-materials lines, 100,000 manufacturing orders over 115 days and
// 3,000 daily production records. Each is measured against hand-written SQL
// producing the same rows (and, for the report, the same day totals), checked
// equal before measuring.
#include "services/manufacturing/manufacturing_overview.h"
#include "services/manufacturing/manufacturing_reports.h"

#include "signed_in_shop.h"

#include <QDateTime>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace vx;
using bench::await;
using bench::SignedInShop;

const int kFinished = bench::scaled(2000);
const int kMaterials = bench::scaled(200);
constexpr int kLinesPerProduct = 5;
const int kOrders = bench::scaled(100'000);
const int kRecords = bench::scaled(3000);

// A fixed clock, in local time, so that the data and the reported period do not move with the day
// of the run.
const QDateTime kNow = QDateTime(QDate(2026, 12, 1), QTime(12, 0));
// This is 8 August 2026, about 25 days before a 90-day period begins, so the report's time filter
// has older rows to leave out.
const qint64 kFirstOrder = kNow.addDays(-115).toSecsSinceEpoch();

// Adds the factory's rows to the shop's copy, in one transaction.
void addFactory(db::AppDatabase& database) {
    auto job = [](db::Executor& ex) {
        ex.transaction([&] {
            for (int i = 0; i < kFinished; ++i) {
                ex.execute(QStringLiteral("INSERT INTO products (id, business_id, name, description, sku, quantity) "
                                          "VALUES (?1, 'b1', ?2, 'MANUFACTURED_PRODUCT', ?3, 10)"),
                           {QStringLiteral("mf%1").arg(i), QStringLiteral("Finished %1").arg(i),
                            QStringLiteral("MF-%1").arg(i)});
                // The copy carries its mark in the category instead of the description, and its
                // code is spelled " mf-4 " against "MF-4". The two match only once case and
                // surrounding blanks are ignored.
                if (i % 4 == 0) {
                    ex.execute(QStringLiteral("INSERT INTO products (id, business_id, branch_id, name, category_id, sku) "
                                              "VALUES (?1, 'b1', 'br-1', ?2, '__manufactured_product__', ?3)"),
                               {QStringLiteral("mfb%1").arg(i), QStringLiteral("Finished %1").arg(i),
                                QStringLiteral(" mf-%1 ").arg(i)});
                }
                // Materials are taken in a row and wrap round: with 200 of them, product 198 uses
                // rm198, rm199, rm0, rm1 and rm2. Bills hang on the "mf" products, not on the
                // branch copies.
                for (int k = 0; k < kLinesPerProduct; ++k) {
                    ex.execute(QStringLiteral("INSERT INTO manufacturing_components (id, business_id, finished_product_id, "
                                              "component_product_id, quantity, unit_price) VALUES (?1, 'b1', ?2, ?3, 1.5, 100)"),
                               {QStringLiteral("bom%1-%2").arg(i).arg(k), QStringLiteral("mf%1").arg(i),
                                QStringLiteral("rm%1").arg((i + k) % kMaterials)});
                }
            }
            for (int i = 0; i < kMaterials; ++i) {
                ex.execute(QStringLiteral("INSERT INTO products (id, business_id, name, category_id, description, quantity) "
                                          "VALUES (?1, 'b1', ?2, '__raw_material__', 'RAW_MATERIAL', 5000)"),
                           {QStringLiteral("rm%1").arg(i), QStringLiteral("Material %1").arg(i)});
            }
            // Indexed by the order number modulo 10: eight in ten are manufacture orders, the one
            // type that the overview and report queries below read.
            static const char* const kTypes[] = {"unbuild", "scrap", "manufacture", "manufacture", "manufacture",
                                                 "manufacture", "manufacture", "manufacture", "manufacture", "manufacture"};
            static const char* const kStatuses[] = {"draft", "in_progress", "done"};
            for (int i = 0; i < kOrders; ++i) {
                // Seven shares no factor with 2,000, so at full size 2,000 consecutive orders
                // visit each product number once. It also ties the type to the product: numbers
                // ending in 0 get unbuild orders and those ending in 7 get scrap orders, so
                // neither has a row in the overview.
                const int product = (i * 7) % kFinished;
                const QString productId = product % 4 == 0 && i % 2 ? QStringLiteral("mfb%1").arg(product)
                                                                     : QStringLiteral("mf%1").arg(product);
                const QString status = QString::fromLatin1(kStatuses[i % 3]);
                // With a step of 99 seconds, 100,000 orders cover 9,900,000 seconds, or 114.6
                // days, and so end just before kNow.
                const qint64 created = kFirstOrder + qint64(i) * bench::spread(99);
                const bool done = status == QLatin1String("done");
                // The remainders produce the report's edge cases among done orders. Order 2 has
                // its stock applied and a completion time an hour after creation; order 5 has no
                // completion time, so its update time counts; order 14 has no stock applied and is
                // left out. Quantities run from 0.5 to 4.5 in halves, which a double holds
                // exactly, so their sums can be compared without a tolerance.
                ex.execute(QStringLiteral("INSERT INTO manufacturing_orders (id, business_id, reference, operation_type, "
                                          "product_id, quantity, status, stock_applied, completed_at, created_at, "
                                          "updated_at) VALUES (?1, 'b1', ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)"),
                           {QStringLiteral("mo%1").arg(i), QStringLiteral("MO/%1").arg(i, 5, 10, QLatin1Char('0')),
                            QString::fromLatin1(kTypes[i % 10]), productId, double(1 + i % 9) / 2, status,
                            qint64(done && i % 7 != 0 ? 1 : 0),
                            done && i % 5 != 0 ? db::SqlValue(created + 3600) : db::SqlValue(), created});
            }
            // 3,000 records at 3,300 seconds cover the same 9,900,000 seconds as the orders.
            // Quantities cycle from 0 to 19, so records without output occur as well.
            for (int i = 0; i < kRecords; ++i) {
                ex.execute(QStringLiteral("INSERT INTO manufacturing_records (id, business_id, record_type, reference, "
                                          "product_id, quantity, status, record_date) VALUES (?1, 'b1', 'daily_records', "
                                          "?2, ?3, ?4, 'done', ?5)"),
                           {QStringLiteral("dr%1").arg(i), QStringLiteral("DPR-%1").arg(i),
                            QStringLiteral("mf%1").arg(i % kFinished), double(i % 20),
                            kFirstOrder + qint64(i) * bench::spread(3300)});
            }
        });
    };
    bench::awaitVoid(database.run(std::move(job)));
}

// The first benchmark to ask pays for filling the shop, and the others share it. The benchmarks
// call this ahead of their timed loops, which keeps the filling out of the results.
SignedInShop& factory() {
    static std::unique_ptr<SignedInShop> shop = [] {
        auto s = std::make_unique<SignedInShop>();
        addFactory(*s->db);
        return s;
    }();
    return *shop;
}

// Aborting ends the whole program, so no times are reported for two sides that do different work.
void fail(const char* what) {
    std::fprintf(stderr, "The hand-written rows differ from the service's: %s\n", what);
    std::abort();
}

// --- The overview table ---------------------------------------------------------------------

struct HandGroup {
    // The id and status are those of the group's newest order, while the count and planned
    // quantity cover all its manufacture orders, whatever their status.
    QString orderId;
    QString status;
    qint64 orders;
    double planned;
    // Filled for the first ten groups and left at 0 for the rest, as only a page of ten is
    // compared.
    qint64 components;
};

// The groups by the bare-column rule of SQLite (the row of the newest order
// of each key), newest first, and the bill sizes of the first page's products.
std::vector<HandGroup> handOverview(db::Executor& ex) {
    std::vector<HandGroup> groups;
    QStringList firstPage;
    // SQLite takes m.id, m.status and p.id from the row that holds the maximum because this is the
    // query's single MAX. Adding another MIN or MAX would leave open which row they come from.
    ex.forEachRow(QStringLiteral(
                      "SELECT MAX(m.created_at), m.id, m.status, COUNT(*), TOTAL(m.quantity), p.id "
                      "FROM manufacturing_orders m JOIN products p ON p.id = m.product_id "
                      "WHERE m.business_id = 'b1' AND m.operation_type = 'manufacture' AND p.business_id = 'b1' "
                      "AND p.is_deleted = 0 AND (p.category_id = '__manufactured_product__' OR "
                      "p.description = 'MANUFACTURED_PRODUCT') "
                      "GROUP BY product_fold_key(p.sku, p.name) ORDER BY 1 DESC"),
                  {}, [&](db::ResultRow&& r) {
                      groups.push_back({db::readText(r.at(1)), db::readText(r.at(2)), db::readInteger(r.at(3)),
                                        db::readReal(r.at(4)), 0});
                      // Rows arrive newest group first, so entry i here belongs to groups[i]; the
                      // loop below relies on that.
                      if (firstPage.size() < 10) firstPage << db::readText(r.at(5));
                  });
    for (int i = 0; i < firstPage.size(); ++i) {
        // COUNT(*) without GROUP BY returns one row even when nothing matches, so front() has a
        // row to read.
        groups[std::size_t(i)].components = db::readInteger(
            ex.query(QStringLiteral("SELECT COUNT(*) FROM manufacturing_components WHERE finished_product_id = ?1"),
                     {firstPage[i]})
                .front()
                .at(0));
    }
    return groups;
}

void checkOverview(db::AppDatabase& database) {
    const auto pair = await(database.run([](db::Executor& ex) {
        // Both sides run in one job on the same executor, so they read the same state of the
        // database.
        return std::make_pair(mfg::overviewPage(ex, "b1", QString(), "all", 0, 10), handOverview(ex));
    }));
    const mfg::OverviewPage& page = pair.first;
    const std::vector<HandGroup>& hand = pair.second;
    // All groups are counted, but just the first ten are compared row by row. Since fail() does
    // not return, the loop below can use the page's index on the hand-written groups.
    if (page.total != qint64(hand.size()) || page.rows.size() != 10) fail("overview group count");
    for (std::size_t i = 0; i < page.rows.size(); ++i) {
        const mfg::OverviewRow& row = page.rows[i];
        // Planned quantities are compared exactly, which works because they are sums of halves.
        // Quantities such as 0.1 would need a tolerance, as adding them in another order can
        // change the last digits.
        if (row.latestOrderId != hand[i].orderId || row.orders != hand[i].orders || row.latestStatus != hand[i].status ||
            row.plannedQuantity != hand[i].planned || row.components != hand[i].components) {
            fail("overview rows");
        }
    }
}

void BM_ManufacturingOverviewFirstPage(benchmark::State& state) {
    SignedInShop& shop = factory();
    // Checked once, ahead of the loop, so the comparison is not part of the measured time.
    checkOverview(*shop.db);
    qint64 groups = 0;
    for (auto _ : state) {
        const mfg::OverviewPage page = await(
            shop.db->run([](db::Executor& ex) { return mfg::overviewPage(ex, "b1", QString(), "all", 0, 10); }));
        groups = page.total;
        benchmark::DoNotOptimize(page.rows.data());
    }
    state.counters["groups"] = double(groups);
}
BENCHMARK(BM_ManufacturingOverviewFirstPage)->Unit(benchmark::kMillisecond)->MinTime(vx::bench::minTime(2));

// The baseline for the benchmark above. It runs no check itself, so when a filter selects it
// alone, nothing has compared its rows with the service's.
void BM_HandWrittenOverviewFirstPage(benchmark::State& state) {
    SignedInShop& shop = factory();
    for (auto _ : state) {
        const std::vector<HandGroup> groups = await(shop.db->run([](db::Executor& ex) { return handOverview(ex); }));
        benchmark::DoNotOptimize(groups.data());
    }
}
BENCHMARK(BM_HandWrittenOverviewFirstPage)->Unit(benchmark::kMillisecond)->MinTime(vx::bench::minTime(2));

// --- The production report of 90 days -----------------------------------------------------------

const QDateTime kPeriodStart = mfg::periodStartOf(kNow, 90);

// The report's lines as hand-written SQL reads them: each order's and each
// record's text columns, quantity and time, with each local day's total.
struct HandLine {
    QString reference;
    QString productName;  // empty: none
    // Tells a line without a matching product from one whose product has an empty name;
    // productName is empty in both cases.
    bool named = false;
    double quantity = 0;
    // Seconds since the epoch: the completion time of an order, or its last update when it has
    // none, and the record date of a record.
    qint64 at = 0;
    QString status;
};

struct HandReport {
    std::vector<HandLine> orders;
    std::vector<HandLine> records;
    // Holds just the days that had a line, in ascending order; checkReport steps through it
    // alongside the service's days.
    std::map<QDate, double> days;
    double total = 0;
};

HandReport handReport(db::Executor& ex) {
    HandReport report;
    const qint64 start = kPeriodStart.toSecsSinceEpoch();
    // Adds one row to a list, to its day and to the total. The column positions are parameters
    // because the two queries order their columns differently: the time is column 3 for orders and
    // column 0 for records.
    auto line = [&](std::vector<HandLine>& into, const db::ResultRow& r, int reference, int name, int quantity, int at,
                    int status) {
        HandLine l{.reference = db::readText(r.at(reference)),
                   .productName = db::isNull(r.at(name)) ? QString() : db::readText(r.at(name)),
                   .named = !db::isNull(r.at(name)),
                   .quantity = db::readReal(r.at(quantity)),
                   .at = db::readInteger(r.at(at)),
                   .status = db::readText(r.at(status))};
        // fromSecsSinceEpoch gives local time, so the machine's time zone decides on which day a
        // line near midnight falls. A day seen for the first time starts at 0.
        report.days[QDateTime::fromSecsSinceEpoch(l.at).date()] += l.quantity;
        report.total += l.quantity;
        into.push_back(std::move(l));
    };
    // The product's conditions stand in the join, not in WHERE, so an order whose product is
    // deleted or not a manufactured one keeps its line, without a name. The comparison with the
    // start is strict: an order completed exactly then is left out.
    ex.forEachRow(QStringLiteral("SELECT o.reference, p.name, o.quantity, COALESCE(o.completed_at, o.updated_at), o.status "
                                 "FROM manufacturing_orders o LEFT JOIN products p ON p.id = o.product_id "
                                 "AND p.business_id = 'b1' AND p.is_deleted = 0 AND (p.category_id = "
                                 "'__manufactured_product__' OR p.description = 'MANUFACTURED_PRODUCT') "
                                 "WHERE o.business_id = 'b1' AND o.operation_type = 'manufacture' AND o.status = 'done' "
                                 "AND o.stock_applied = 1 AND COALESCE(o.completed_at, o.updated_at) > ?1 "
                                 "ORDER BY o.created_at DESC, o.rowid DESC"),
                  {start}, [&](db::ResultRow&& r) { line(report.orders, r, 0, 1, 2, 3, 4); });
    // Records are filtered and sorted by their own date, with rowid settling equal dates so that
    // the order of lines is fixed.
    ex.forEachRow(QStringLiteral("SELECT r.record_date, r.reference, p.name, r.quantity, r.status "
                                 "FROM manufacturing_records r LEFT JOIN products p ON p.id = r.product_id "
                                 "AND p.business_id = 'b1' AND p.is_deleted = 0 AND (p.category_id = "
                                 "'__manufactured_product__' OR p.description = 'MANUFACTURED_PRODUCT') "
                                 "WHERE r.business_id = 'b1' AND r.record_type = 'daily_records' AND r.record_date > ?1 "
                                 "ORDER BY r.record_date DESC, r.rowid DESC"),
                  {start}, [&](db::ResultRow&& r) { line(report.records, r, 1, 2, 3, 0, 4); });
    return report;
}

// The quantity is one stored value read by both sides, not a sum, so it can be compared exactly.
// Times are compared in whole seconds, as the table stores them.
bool sameLine(const QString& reference, const std::optional<QString>& name, double quantity, const QDateTime& at,
              const QString& status, const HandLine& hand) {
    return reference == hand.reference && name.has_value() == hand.named && name.value_or(QString()) == hand.productName &&
           quantity == hand.quantity && at.toSecsSinceEpoch() == hand.at && status == hand.status;
}

void checkReport(db::AppDatabase& database) {
    const auto pair = await(database.run([](db::Executor& ex) {
        return std::make_pair(mfg::productionReport(ex, "b1", kPeriodStart), handReport(ex));
    }));
    const mfg::ProductionReport& app = pair.first;
    const HandReport& hand = pair.second;
    // Sizes come first because the loops below index the hand-written lists by the service's
    // positions. The total has a tolerance, as the two sides may add the quantities in a different
    // order.
    if (app.orders.size() != hand.orders.size() || app.records.size() != hand.records.size() ||
        app.days.size() != hand.days.size() || std::abs(app.totalOutput - hand.total) > 1e-6)
        fail("report sizes");
    for (std::size_t i = 0; i < app.orders.size(); ++i) {
        const mfg::ReportOrderLine& o = app.orders[i];
        if (!sameLine(o.reference, o.productName, o.quantity, o.completedAt, o.status, hand.orders[i]))
            fail("report orders");
    }
    for (std::size_t i = 0; i < app.records.size(); ++i) {
        const mfg::ReportRecordLine& r = app.records[i];
        if (!sameLine(r.reference, r.productName, r.quantity, r.recordDate, r.status, hand.records[i]))
            fail("report records");
    }
    // Both sides must list their days in ascending order. The equal sizes checked above keep this
    // iterator from being read past the end.
    auto day = hand.days.begin();
    for (const mfg::DayTotal& d : app.days) {
        if (d.day != day->first || std::abs(d.total - day->second) > 1e-6) fail("report days");
        ++day;
    }
}

void BM_ManufacturingReport90Days(benchmark::State& state) {
    SignedInShop& shop = factory();
    checkReport(*shop.db);
    std::size_t days = 0;
    std::size_t orders = 0;
    for (auto _ : state) {
        const mfg::ProductionReport report =
            await(shop.db->run([](db::Executor& ex) { return mfg::productionReport(ex, "b1", kPeriodStart); }));
        // Taken from the last pass; the counters show how many orders and days the measured report
        // held.
        days = report.days.size();
        orders = report.orders.size();
        benchmark::DoNotOptimize(report.orders.data());
    }
    state.counters["orders"] = double(orders);
    state.counters["days"] = double(days);
}
BENCHMARK(BM_ManufacturingReport90Days)->Unit(benchmark::kMillisecond)->MinTime(vx::bench::minTime(2));

// Measures the queries together with the adding up of days and totals in handReport. The
// comparison with the service happens in the benchmark above, not here.
void BM_HandWrittenReport90Days(benchmark::State& state) {
    SignedInShop& shop = factory();
    for (auto _ : state) {
        const HandReport report = await(shop.db->run([](db::Executor& ex) { return handReport(ex); }));
        benchmark::DoNotOptimize(report.total);
    }
}
BENCHMARK(BM_HandWrittenReport90Days)->Unit(benchmark::kMillisecond)->MinTime(vx::bench::minTime(2));

}  // namespace

int main(int argc, char** argv) { return vx::bench::runBenchmarks(argc, argv); }
