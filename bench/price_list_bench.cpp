// The price list on the shared business fixture (100,000 products of which
// 20,000 main rows, 20,000 active price tiers): the matrix as PriceList::read
// builds it (the tier names, then one join of the listed products with their
// tiers), against the same rows read by two hand-written queries (the products
// alone, the tiers alone) and matched in a hash table, on the same connection.
#include "data/local/executor.h"
#include "data/local/sql_functions.h"
#include "data/local/sql_value.h"
#include "services/products/price_list.h"

#include "business_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace {

using namespace vx;
using bench::BusinessFixture;

struct Connection {
    sqlite3* handle = nullptr;
    std::unique_ptr<db::Executor> ex;

    Connection() {
        sqlite3_open_v2(QFile::encodeName(BusinessFixture::freshCopy()).constData(), &handle, SQLITE_OPEN_READONLY,
                        nullptr);
        // As every connection of the application.
        db::addSqlFunctions(handle);
        ex = std::make_unique<db::Executor>(handle);
    }
    ~Connection() {
        ex.reset();
        sqlite3_close(handle);
    }
};

Connection& connection() {
    static Connection c;
    return c;
}

void BM_PriceListRead(benchmark::State& state) {
    db::Executor& ex = *connection().ex;
    std::size_t rows = 0;
    for (auto _ : state) {
        const PriceListData data = PriceList::read(ex, QStringLiteral("b1"), std::nullopt, QString());
        rows = data.rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["products"] = double(rows);
}

// The same matrix by hand: every listed product, every active tier, joined in memory.
void BM_PriceListHandWritten(benchmark::State& state) {
    db::Executor& ex = *connection().ex;
    const std::vector<db::SqlValue> business{db::toSql(QStringLiteral("b1"))};
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto tiers = ex.query(QStringLiteral("SELECT product_id, name, price, min_qty, max_qty FROM price_tiers "
                                                   "WHERE business_id = ?1 AND is_active = 1"),
                                    business);
        QHash<QString, QString> names;
        QHash<QString, std::vector<std::size_t>> byProduct;
        for (std::size_t i = 0; i < tiers.size(); ++i) {
            names.insert(db::readText(tiers[i].at(1)), QString());
            byProduct[db::readText(tiers[i].at(0))].push_back(i);
        }
        const auto products = ex.query(QStringLiteral("SELECT id, name FROM products WHERE business_id = ?1 AND "
                                                      "is_deleted = 0 AND branch_id IS NULL AND (category_id IS NULL "
                                                      "OR category_id <> '__raw_material__') ORDER BY name"),
                                       business);
        std::vector<std::pair<QString, Money>> cells;
        for (const db::ResultRow& p : products) {
            const auto found = byProduct.constFind(db::readText(p.at(0)));
            if (found == byProduct.constEnd()) continue;
            for (std::size_t i : *found) cells.emplace_back(db::readText(p.at(1)).toUpper(), db::readMoney(tiers[i].at(2)));
        }
        rows = products.size();
        benchmark::DoNotOptimize(cells);
    }
    state.counters["products"] = double(rows);
}

BENCHMARK(BM_PriceListRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PriceListHandWritten)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return vx::bench::runSelectedBenchmarks(argc, argv);
}
