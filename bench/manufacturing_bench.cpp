// Manufacturing at the shared fixture's scale: 100,000 products, 2,000
// finished products with their bills of materials, 100,000 orders, 500,000
// component lines and 1,000,000 stock moves (bench/manufacturing_fixture):
//
// - the operations page from nothing to its first page (the orders of
//   "manufacture" with their product names, and the finished products the
//   order dialog offers), and a change of its component filter, against the
//   hand-written SELECTs of the same rows;
// - the approval of a 20-line order, and the completion of a 20-line order
//   that approves it in the same transaction, through the stock engine
//   against the same reads and rows by hand-written SQL in one transaction.
//   Before the first timed run both ways are run once on twin orders and
//   their stock changes, moves, lines and queue rows compared.
#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "data/local/database_connection.h"
#include "presentation/manufacturing/operations_controller.h"
#include "services/manufacturing/manufacturing_orders.h"
#include "services/manufacturing/manufacturing_stock.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"

#include "bench_support.h"
#include "manufacturing_fixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace vx;
using bench::await;
using bench::awaitVoid;
using bench::ManufacturingFixture;
using bench::Statement;

// The enlarged fixture behind a container as the application wires it,
// signed in as the administrator of "b1", offline.
struct Factory {
    QTemporaryDir home;
    std::shared_ptr<db::AppDatabase> db;
    std::shared_ptr<MemorySecureStore> keychain = std::make_shared<MemorySecureStore>();
    ProviderContainer container;
    AppSession user{.userId = "u1", .businessId = "b1", .branchId = std::nullopt, .name = "Ann",
                    .businessName = "Acme Traders", .email = "ann@acme.test", .role = "admin"};

    Factory() {
        qputenv("HOME", home.path().toUtf8());
        db = std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(ManufacturingFixture::file()));
        container.overrideWith(db::dbProvider, db);
        container.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(keychain));
        container.overrideWith(apiClientProvider,
                               std::make_shared<ApiClient>(*keychain, QUrl(QStringLiteral("http://127.0.0.1:1"))));
        container.overrideWith(isOnlineProvider, std::make_shared<Connectivity>());
        SessionNotifier& session = container.read(sessionNotifierProvider);
        while (session.isLoading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        awaitVoid(session.save(user));
    }
};

// Turns the event loop until done, waiting for events as bench::await does,
// so that the window's thread leaves the processors to the database's worker.
template <class Done>
void turnUntil(Done done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// --- The operations page -----------------------------------------------------------

const char* const kFinishedSql =
    "SELECT * FROM products WHERE business_id = 'b1' AND is_deleted = 0 AND (category_id = "
    "'__manufactured_product__' OR description = 'MANUFACTURED_PRODUCT') ORDER BY name ASC";
const char* const kCountSql =
    "SELECT COUNT(*) FROM manufacturing_orders WHERE business_id = 'b1' AND operation_type = 'manufacture' %1";
const char* const kPageSql =
    "SELECT o.*, p.name FROM manufacturing_orders o LEFT JOIN products p ON p.id = o.product_id "
    "AND p.business_id = o.business_id AND p.is_deleted = 0 AND (p.category_id = '__manufactured_product__' OR "
    "p.description = 'MANUFACTURED_PRODUCT') WHERE o.business_id = 'b1' AND o.operation_type = 'manufacture' %1 "
    "ORDER BY o.created_at DESC LIMIT 10";

// Steps through every row of the statement, reading every column as text.
std::size_t readSql(db::Executor& ex, const QByteArray& sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(ex.handle(), sql.constData(), -1, &stmt, nullptr);
    std::size_t rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

// From nothing to the first page of the manufacture orders and the finished products.
void BM_OperationsFirstPage(benchmark::State& state) {
    Factory f;
    qint64 total = 0;
    for (auto _ : state) {
        auto page = std::make_unique<OperationsController>(f.container, QStringLiteral("manufacture"));
        turnUntil([&] { return !page->reading() && !page->finishedProducts().empty(); });
        total = page->total();
        benchmark::DoNotOptimize(page->lines().front());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    state.counters["orders"] = double(total);
}
BENCHMARK(BM_OperationsFirstPage)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_HandWrittenOperationsFirstPage(benchmark::State& state) {
    Factory f;
    const QByteArray count = QString::fromLatin1(kCountSql).arg(QString()).toUtf8();
    const QByteArray page = QString::fromLatin1(kPageSql).arg(QString()).toUtf8();
    for (auto _ : state) {
        benchmark::DoNotOptimize(await(f.db->run([count, page](db::Executor& ex) {
            return readSql(ex, count) + readSql(ex, page) + readSql(ex, kFinishedSql);
        })));
    }
}
BENCHMARK(BM_HandWrittenOperationsFirstPage)->Unit(benchmark::kMillisecond)->Iterations(30);

// A change of the component filter (pending, ready in turn) with the state
// "in progress", to the new first page.
void BM_OperationsFilterChange(benchmark::State& state) {
    Factory f;
    OperationsController page(f.container, QStringLiteral("manufacture"));
    page.setStateFilter(QStringLiteral("in_progress"));
    turnUntil([&] { return !page.reading(); });
    int k = 0;
    for (auto _ : state) {
        page.setComponentFilter(k++ % 2 == 0 ? QStringLiteral("pending") : QStringLiteral("ready"));
        turnUntil([&] { return !page.reading(); });
        benchmark::DoNotOptimize(page.lines().front());
    }
    state.counters["orders"] = double(page.total());
}
BENCHMARK(BM_OperationsFilterChange)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_HandWrittenOperationsFilterChange(benchmark::State& state) {
    Factory f;
    int k = 0;
    for (auto _ : state) {
        const QString filter = QStringLiteral("AND %1status = 'in_progress' AND %1component_status = '%2'");
        const QString components = k++ % 2 == 0 ? QStringLiteral("pending") : QStringLiteral("ready");
        const QByteArray count = QString::fromLatin1(kCountSql).arg(filter.arg(QString(), components)).toUtf8();
        const QByteArray page =
            QString::fromLatin1(kPageSql).arg(filter.arg(QStringLiteral("o."), components)).toUtf8();
        benchmark::DoNotOptimize(
            await(f.db->run([count, page](db::Executor& ex) { return readSql(ex, count) + readSql(ex, page); })));
    }
}
BENCHMARK(BM_HandWrittenOperationsFilterChange)->Unit(benchmark::kMillisecond)->Iterations(60);

// --- Approval and completion of a 20-line order ---------------------------------------

const QDateTime kMade(QDate(2027, 1, 1), QTime(9, 0, 0), Qt::UTC);

// This run's mark in the references of the orders it creates.
const QString kRun = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);

// A new draft manufacture order of one "fp0" (twenty lines), through the
// service; each order of the run has a reference of its own.
QString newTwentyLineOrder(Factory& f, int /*n*/) {
    static int created = 0;
    const int n = created++;
    manufacturing::NewOrder o;
    o.productId = QStringLiteral("fp0");
    o.reference = QStringLiteral("BENCH-%1/%2").arg(kRun).arg(n);
    o.quantity = 1;
    o.sourceLocation = QStringLiteral("Raw Materials");
    o.destinationLocation = QStringLiteral("Production");
    return await(manufacturing::ManufacturingOrders(f.container).create(o, kMade)).id;
}

QByteArray randomId() { return QUuid::createUuid().toByteArray(QUuid::WithoutBraces); }
QByteArray timeText(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toUtf8();
}

// The approval of the order by hand, in the caller's transaction: the order
// read again, its lines and their products read, the needs of each product
// added up and checked, each line consumed with its move, each product
// lowered, the order approved, and a queue row with its payload for each.
void approveByHand(db::Executor& ex, const QByteArray& orderId, qint64 seconds) {
    sqlite3* h = ex.handle();
    const QByteArray now = timeText(seconds);
    Statement queue(h, "INSERT INTO sync_queue (business_id, user_id, table_name, record_id, action_type, payload, "
                       "created_at) VALUES ('b1', 'u1', ?, ?, ?, ?, ?)");
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(h, "SELECT component_status, stock_applied FROM manufacturing_orders WHERE id = ? AND "
                          "business_id = 'b1'", -1, &read, nullptr);
    sqlite3_bind_text(read, 1, orderId.constData(), int(orderId.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(read) != SQLITE_ROW) throw std::runtime_error("no order");
    sqlite3_finalize(read);
    struct Line {
        QByteArray id, product, unit;
        qint64 need;
    };
    std::vector<Line> lines;
    sqlite3_prepare_v2(h, "SELECT id, component_product_id, planned_quantity, unit FROM manufacturing_order_components "
                          "WHERE order_id = ? ORDER BY rowid", -1, &read, nullptr);
    sqlite3_bind_text(read, 1, orderId.constData(), int(orderId.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(read) == SQLITE_ROW)
        lines.push_back({reinterpret_cast<const char*>(sqlite3_column_text(read, 0)),
                         reinterpret_cast<const char*>(sqlite3_column_text(read, 1)),
                         reinterpret_cast<const char*>(sqlite3_column_text(read, 3)),
                         qint64(std::ceil(sqlite3_column_double(read, 2) - 1e-9))});
    sqlite3_finalize(read);
    std::map<QByteArray, qint64> stock;
    std::map<QByteArray, qint64> taken;
    Statement product(h, "SELECT quantity FROM products WHERE id = ? AND business_id = 'b1'");
    for (const Line& l : lines) {
        if (!stock.count(l.product)) stock[l.product] = product.text(1, l.product).step();
        taken[l.product] += l.need;
    }
    for (const auto& [id, need] : taken)
        if (need > stock[id]) throw std::runtime_error("short");
    Statement line(h, "UPDATE manufacturing_order_components SET consumed_quantity = ?, status = 'consumed', "
                      "approved_at = ?, updated_at = ? WHERE id = ?");
    Statement move(h, "INSERT INTO manufacturing_stock_moves (id, business_id, order_id, product_id, movement_type, "
                      "quantity, unit, source_location, destination_location, status, moved_at) VALUES (?, 'b1', ?, ?, "
                      "'component_consumption', ?, ?, 'Raw Materials', 'Production', 'done', ?)");
    for (const Line& l : lines) {
        line.real(1, double(l.need)).number(2, seconds).number(3, seconds).text(4, l.id).step();
        queue.text(1, "manufacturing_order_components").text(2, l.id).text(3, "update")
            .text(4, R"({"id":")" + l.id + R"(","business_id":"b1","consumed_quantity":)" + QByteArray::number(l.need) +
                         R"(.0,"status":"consumed","approved_at":")" + now + R"(","updated_at":")" + now + R"("})")
            .number(5, seconds).step();
        const QByteArray moveId = randomId();
        move.text(1, moveId).text(2, orderId).text(3, l.product).real(4, double(l.need)).text(5, l.unit)
            .number(6, seconds).step();
        queue.text(1, "manufacturing_stock_moves").text(2, moveId).text(3, "create")
            .text(4, R"({"id":")" + moveId + R"(","business_id":"b1","order_id":")" + orderId +
                         R"(","source_order_id":null,"product_id":")" + l.product +
                         R"(","lot_record_id":null,"movement_type":"component_consumption","quantity":)" +
                         QByteArray::number(l.need) + R"(.0,"unit":")" + l.unit +
                         R"(","source_location":"Raw Materials","destination_location":"Production","status":"done","moved_at":")" +
                         now + R"("})")
            .number(5, seconds).step();
    }
    Statement lower(h, "UPDATE products SET quantity = ?, is_synced = 0, updated_at = ? WHERE id = ?");
    for (const auto& [id, need] : taken) {
        const qint64 left = stock[id] - need;
        lower.number(1, left).number(2, seconds).text(3, id).step();
        queue.text(1, "products").text(2, id).text(3, "update")
            .text(4, R"({"id":")" + id + R"(","business_id":"b1","quantity":)" + QByteArray::number(left) +
                         R"(,"updated_at":")" + now + R"("})")
            .number(5, seconds).step();
    }
    Statement order(h, "UPDATE manufacturing_orders SET component_status = 'approved', updated_at = ? WHERE id = ?");
    order.number(1, seconds).text(2, orderId).step();
}

void queueOrderByHand(db::Executor& ex, const QByteArray& orderId, const QByteArray& payload, qint64 seconds) {
    Statement queue(ex.handle(), "INSERT INTO sync_queue (business_id, user_id, table_name, record_id, action_type, "
                                 "payload, created_at) VALUES ('b1', 'u1', 'manufacturing_orders', ?, 'update', ?, ?)");
    queue.text(1, orderId).text(2, payload).number(3, seconds).step();
}

void approveOrderByHand(Factory& f, const QString& id, qint64 seconds) {
    awaitVoid(f.db->run([orderId = id.toUtf8(), seconds](db::Executor& ex) {
        ex.transaction([&] {
            approveByHand(ex, orderId, seconds);
            const QByteArray now = timeText(seconds);
            queueOrderByHand(ex, orderId,
                             R"({"id":")" + orderId + R"(","business_id":"b1","component_status":"approved","updated_at":")" +
                                 now + R"("})",
                             seconds);
        });
    }));
}

// The completion by hand: the approval, then the finished product raised,
// its output move and the order done, each with its queue row.
void completeOrderByHand(Factory& f, const QString& id, qint64 seconds) {
    awaitVoid(f.db->run([orderId = id.toUtf8(), seconds](db::Executor& ex) {
        ex.transaction([&] {
            approveByHand(ex, orderId, seconds);
            sqlite3* h = ex.handle();
            const QByteArray now = timeText(seconds);
            Statement made(h, "UPDATE products SET quantity = quantity + 1, is_synced = 0, updated_at = ? WHERE id = "
                              "'fp0' RETURNING quantity");
            const qint64 stock = made.number(1, seconds).step();
            Statement queue(h, "INSERT INTO sync_queue (business_id, user_id, table_name, record_id, action_type, "
                               "payload, created_at) VALUES ('b1', 'u1', ?, ?, ?, ?, ?)");
            queue.text(1, "products").text(2, "fp0").text(3, "update")
                .text(4, R"({"id":"fp0","business_id":"b1","quantity":)" + QByteArray::number(stock) +
                             R"(,"updated_at":")" + now + R"("})")
                .number(5, seconds).step();
            const QByteArray moveId = randomId();
            Statement move(h, "INSERT INTO manufacturing_stock_moves (id, business_id, order_id, product_id, "
                              "movement_type, quantity, unit, source_location, destination_location, status, moved_at) "
                              "VALUES (?, 'b1', ?, 'fp0', 'production_output', 1.0, 'Pieces', 'Raw Materials', "
                              "'Production', 'done', ?)");
            move.text(1, moveId).text(2, orderId).number(3, seconds).step();
            queue.text(1, "manufacturing_stock_moves").text(2, moveId).text(3, "create")
                .text(4, R"({"id":")" + moveId + R"(","business_id":"b1","order_id":")" + orderId +
                             R"(","source_order_id":null,"product_id":"fp0","lot_record_id":null,"movement_type":"production_output","quantity":1.0,"unit":"Pieces","source_location":"Raw Materials","destination_location":"Production","status":"done","moved_at":")" +
                             now + R"("})")
                .number(5, seconds).step();
            Statement order(h, "UPDATE manufacturing_orders SET status = 'done', component_status = 'consumed', "
                               "stock_applied = 1, completed_at = ?, updated_at = ? WHERE id = ?");
            order.number(1, seconds).number(2, seconds).text(3, orderId).step();
            queueOrderByHand(ex, orderId,
                             R"({"id":")" + orderId + R"(","business_id":"b1","status":"done","component_status":"consumed","stock_applied":true,"completed_at":")" +
                                 now + R"(","updated_at":")" + now + R"("})",
                             seconds);
        });
    }));
}

// What a completion changed: the stock of "fp0" and of its twenty materials,
// the order's moves and lines as they stand, the queue rows it added.
struct Effect {
    std::vector<qint64> stocks;
    qint64 moves = 0;
    qint64 consumedLines = 0;
    qint64 queued = 0;
    QString state;
    bool operator==(const Effect&) const = default;
};

std::vector<qint64> stocksOf(Factory& f) {
    return await(f.db->run([](db::Executor& ex) {
        std::vector<qint64> out;
        for (const auto& row : ex.query(QStringLiteral("SELECT quantity FROM products WHERE id = 'fp0' OR id IN "
                                                       "('rm0','rm1','rm2','rm3','rm4','rm5','rm6','rm7','rm8','rm9',"
                                                       "'rm10','rm11','rm12','rm13','rm14','rm15','rm16','rm17','rm18',"
                                                       "'rm19') ORDER BY id")))
            out.push_back(db::readInteger(row.at(0)));
        return out;
    }));
}

qint64 queueSize(Factory& f) {
    return await(f.db->run([](db::Executor& ex) {
        return db::readInteger(ex.query(QStringLiteral("SELECT COUNT(*) FROM sync_queue")).front().at(0));
    }));
}

template <class Complete>
Effect effectOf(Factory& f, const QString& orderId, Complete complete) {
    const std::vector<qint64> before = stocksOf(f);
    const qint64 queuedBefore = queueSize(f);
    complete();
    Effect e;
    const std::vector<qint64> after = stocksOf(f);
    for (std::size_t i = 0; i < after.size(); ++i) e.stocks.push_back(after[i] - before[i]);
    e.queued = queueSize(f) - queuedBefore;
    const QString id = orderId;
    const auto [moves, lines, state] = await(f.db->run([id](db::Executor& ex) {
        const qint64 m = db::readInteger(
            ex.query(QStringLiteral("SELECT COUNT(*) FROM manufacturing_stock_moves WHERE order_id = ?"), {id}).front().at(0));
        const qint64 l = db::readInteger(ex.query(QStringLiteral("SELECT COUNT(*) FROM manufacturing_order_components "
                                                                 "WHERE order_id = ? AND status = 'consumed'"),
                                                  {id})
                                             .front()
                                             .at(0));
        const auto row = ex.query(QStringLiteral("SELECT status || '/' || component_status || '/' || stock_applied FROM "
                                                 "manufacturing_orders WHERE id = ?"),
                                  {id});
        return std::tuple<qint64, qint64, QString>(m, l, db::readText(row.front().at(0)));
    }));
    e.moves = moves;
    e.consumedLines = lines;
    e.state = state;
    return e;
}

// Both ways once on twin orders: the same stock changes, moves, lines, state and queue rows.
bool sameEffect(Factory& f, bool completing) {
    const QString app = newTwentyLineOrder(f, 900'000);
    const QString hand = newTwentyLineOrder(f, 900'001);
    const Effect a = effectOf(f, app, [&] {
        manufacturing::ManufacturingStock stock(f.container);
        if (completing) await(stock.complete(app, kMade));
        else await(stock.approve(app, kMade));
    });
    const Effect b = effectOf(f, hand, [&] {
        if (completing) completeOrderByHand(f, hand, kMade.toSecsSinceEpoch());
        else approveOrderByHand(f, hand, kMade.toSecsSinceEpoch());
    });
    return a == b && a.moves == (completing ? 21 : 20);
}

void BM_ApprovalOfTwentyLines(benchmark::State& state) {
    Factory f;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = newTwentyLineOrder(f, n++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(await(manufacturing::ManufacturingStock(f.container).approve(id, kMade)));
    }
}
BENCHMARK(BM_ApprovalOfTwentyLines)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_HandWrittenApprovalOfTwentyLines(benchmark::State& state) {
    Factory f;
    if (!sameEffect(f, false)) {
        state.SkipWithError("the hand-written approval differs from the stock engine's");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = newTwentyLineOrder(f, n++);
        state.ResumeTiming();
        approveOrderByHand(f, id, kMade.toSecsSinceEpoch());
    }
}
BENCHMARK(BM_HandWrittenApprovalOfTwentyLines)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_CompletionOfTwentyLines(benchmark::State& state) {
    Factory f;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = newTwentyLineOrder(f, n++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(await(manufacturing::ManufacturingStock(f.container).complete(id, kMade)));
    }
}
BENCHMARK(BM_CompletionOfTwentyLines)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_HandWrittenCompletionOfTwentyLines(benchmark::State& state) {
    Factory f;
    if (!sameEffect(f, true)) {
        state.SkipWithError("the hand-written completion differs from the stock engine's");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = newTwentyLineOrder(f, n++);
        state.ResumeTiming();
        completeOrderByHand(f, id, kMade.toSecsSinceEpoch());
    }
}
BENCHMARK(BM_HandWrittenCompletionOfTwentyLines)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) { return vx::bench::runBenchmarks(argc, argv); }
