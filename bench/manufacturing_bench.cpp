// Manufacturing at the shared fixture's scale: 100,000 products, 2,000
// finished products with their bills of materials, 100,000 orders, 500,000
// component lines and 1,000,000 stock moves (bench/manufacturing_fixture):
//
// - the operations page from nothing to its first page (the orders of
//   "manufacture" with their product names, and the finished products the
//   order dialog offers), and a change of its component filter, against the
//   hand-written SELECTs of the same rows (checked equal before measuring);
// - the approval of a 20-line order, and the completion of a 20-line order
//   that approves it in the same transaction, through the stock engine
//   against the same reads and rows by hand-written SQL in one transaction.
//   Before the first timed run both ways are run once on twin orders and
//   their stock changes, moves, lines and queue rows compared. Before each
//   order the rows queued so far are marked sent (untimed), as on a device
//   whose synchronisation keeps up.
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
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
    "ORDER BY o.created_at DESC, o.rowid DESC LIMIT 10";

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

// The ids (and, for the orders, the product names) of the rows a statement
// reads: the order lines by "id" and the joined "name" last, the products by "id".
std::vector<QString> keysOf(db::Executor& ex, const QByteArray& sql, bool withName) {
    std::vector<QString> keys;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(ex.handle(), sql.constData(), -1, &stmt, nullptr);
    const int last = sqlite3_column_count(stmt) - 1;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QString key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        if (withName) {
            key += QLatin1Char('|');
            key += sqlite3_column_type(stmt, last) == SQLITE_NULL
                       ? QStringLiteral("(none)")
                       : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, last)));
        }
        keys.push_back(key);
    }
    sqlite3_finalize(stmt);
    return keys;
}

// The page's count, lines and finished products against the hand-written
// statements' (the count, the first 10 with their product names, every
// finished product by name); `filter` is the conditions both add.
bool samePage(Factory& f, const OperationsController& page, const QString& filter, const QString& orderFilter) {
    const QByteArray count = QString::fromLatin1(kCountSql).arg(filter).toUtf8();
    const QByteArray window = QString::fromLatin1(kPageSql).arg(orderFilter).toUtf8();
    const auto [total, lines, finished] = await(f.db->run([count, window](db::Executor& ex) {
        const qint64 n = db::readInteger(ex.query(QString::fromUtf8(count)).front().at(0));
        return std::tuple<qint64, std::vector<QString>, std::vector<QString>>(
            n, keysOf(ex, window, true), keysOf(ex, kFinishedSql, false));
    }));
    std::vector<QString> appLines;
    for (const manufacturing::OrderLine& l : page.lines())
        appLines.push_back(l.order.id + QLatin1Char('|') + l.productName.value_or(QStringLiteral("(none)")));
    std::vector<QString> appFinished;
    for (const db::Product& p : page.finishedProducts()) appFinished.push_back(p.id);
    return page.total() == total && appLines == lines && appFinished == finished && lines.size() == 10;
}

// From nothing to the first page of the manufacture orders and the finished products.
void BM_OperationsFirstPage(benchmark::State& state) {
    Factory f;
    {
        OperationsController page(f.container, QStringLiteral("manufacture"));
        turnUntil([&] { return !page.reading() && !page.finishedProducts().empty(); });
        bench::mustAgree(samePage(f, page, QString(), QString()), "first page's rows");
    }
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
BENCHMARK(BM_OperationsFirstPage)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(30));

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
BENCHMARK(BM_HandWrittenOperationsFirstPage)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(30));

// A change of the component filter (pending, ready in turn) with the state
// "in progress", to the new first page.
void BM_OperationsFilterChange(benchmark::State& state) {
    Factory f;
    OperationsController page(f.container, QStringLiteral("manufacture"));
    page.setStateFilter(QStringLiteral("in_progress"));
    turnUntil([&] { return !page.reading() && !page.finishedProducts().empty(); });
    for (const QString& components : {QStringLiteral("pending"), QStringLiteral("ready")}) {
        page.setComponentFilter(components);
        turnUntil([&] { return !page.reading(); });
        const QString filter = QStringLiteral("AND %1status = 'in_progress' AND %1component_status = '%2'");
        bench::mustAgree(samePage(f, page, filter.arg(QString(), components), filter.arg(QStringLiteral("o."), components)),
                         "filtered page's rows");
    }
    page.setComponentFilter(QStringLiteral("all"));
    turnUntil([&] { return !page.reading(); });
    int k = 0;
    for (auto _ : state) {
        page.setComponentFilter(k++ % 2 == 0 ? QStringLiteral("pending") : QStringLiteral("ready"));
        turnUntil([&] { return !page.reading(); });
        benchmark::DoNotOptimize(page.lines().front());
    }
    state.counters["orders"] = double(page.total());
}
BENCHMARK(BM_OperationsFilterChange)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(60));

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
BENCHMARK(BM_HandWrittenOperationsFilterChange)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(60));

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

// The products a hand-written run touches, in the order first read, with
// the stock each will have.
struct HandStock {
    struct Entry {
        QByteArray id;
        qint64 quantity = 0;
    };
    std::vector<Entry> products;
};

void queueByHand(Statement& queue, const char* table, const QByteArray& id, const char* action,
                 const QByteArray& payload, qint64 seconds) {
    queue.text(1, table).text(2, id).text(3, action).text(4, payload).number(5, seconds).step();
}

// The approval of the order by hand, in the caller's transaction: the order
// read again, its lines and their products read (each product once, cost
// items left out), the needs of each product added up and checked, each line
// consumed with its move and their queue rows, the order approved; the new
// stock is kept in `stock` for the caller to write.
void approveByHand(db::Executor& ex, Statement& queue, const QByteArray& orderId, qint64 seconds, HandStock& stock) {
    sqlite3* h = ex.handle();
    const QByteArray now = timeText(seconds);
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(h, "SELECT 1 FROM manufacturing_orders WHERE id = ? AND business_id = 'b1' AND "
                          "operation_type = 'manufacture' AND stock_applied = 0 AND component_status IN "
                          "('pending', 'ready', 'missing')", -1, &read, nullptr);
    sqlite3_bind_text(read, 1, orderId.constData(), int(orderId.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(read) != SQLITE_ROW) throw std::runtime_error("no order to approve");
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

    // Each product's stock, name (for a refusal) and kind, read once.
    struct Need {
        QByteArray product, name;
        qint64 available = 0, amount = 0;
        bool costItem = false;
    };
    std::vector<Need> needs;
    sqlite3_prepare_v2(h, "SELECT quantity, name, category_id = '__manufacturing_miscellaneous__' OR description = "
                          "'MANUFACTURING_MISCELLANEOUS' FROM products WHERE id = ? AND business_id = 'b1'", -1, &read,
                       nullptr);
    std::vector<Line> taking;
    for (const Line& l : lines) {
        auto it = std::find_if(needs.begin(), needs.end(), [&](const Need& n) { return n.product == l.product; });
        if (it == needs.end()) {
            sqlite3_bind_text(read, 1, l.product.constData(), int(l.product.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(read) != SQLITE_ROW) throw std::runtime_error("no product");
            needs.push_back({l.product, reinterpret_cast<const char*>(sqlite3_column_text(read, 1)),
                             sqlite3_column_int64(read, 0), 0, sqlite3_column_int(read, 2) == 1});
            sqlite3_reset(read);
            it = needs.end() - 1;
        }
        if (it->costItem) continue;
        it->amount += l.need;
        taking.push_back(l);
    }
    sqlite3_finalize(read);
    for (const Need& n : needs) {
        if (n.costItem) continue;
        if (n.amount > n.available) throw std::runtime_error("short of " + n.name.toStdString());
        stock.products.push_back({n.product, n.available - n.amount});
    }

    Statement line(h, "UPDATE manufacturing_order_components SET consumed_quantity = ?, status = 'consumed', "
                      "approved_at = ?, updated_at = ? WHERE id = ?");
    Statement move(h, "INSERT INTO manufacturing_stock_moves (id, business_id, order_id, product_id, movement_type, "
                      "quantity, unit, source_location, destination_location, status, moved_at) VALUES (?, 'b1', ?, ?, "
                      "'component_consumption', ?, ?, 'Raw Materials', 'Production', 'done', ?)");
    for (const Line& l : taking) {
        line.real(1, double(l.need)).number(2, seconds).number(3, seconds).text(4, l.id).step();
        queueByHand(queue, "manufacturing_order_components", l.id, "update",
                    R"({"id":")" + l.id + R"(","business_id":"b1","consumed_quantity":)" + QByteArray::number(l.need) +
                        R"(.0,"status":"consumed","approved_at":")" + now + R"(","updated_at":")" + now + R"("})",
                    seconds);
        const QByteArray moveId = randomId();
        move.text(1, moveId).text(2, orderId).text(3, l.product).real(4, double(l.need)).text(5, l.unit)
            .number(6, seconds).step();
        queueByHand(queue, "manufacturing_stock_moves", moveId, "create",
                    R"({"id":")" + moveId + R"(","business_id":"b1","order_id":")" + orderId +
                        R"(","source_order_id":null,"product_id":")" + l.product +
                        R"(","lot_record_id":null,"movement_type":"component_consumption","quantity":)" +
                        QByteArray::number(l.need) + R"(.0,"unit":")" + l.unit +
                        R"(","source_location":"Raw Materials","destination_location":"Production","status":"done","moved_at":")" +
                        now + R"("})",
                    seconds);
    }
    Statement order(h, "UPDATE manufacturing_orders SET component_status = 'approved', updated_at = ? WHERE id = ?");
    order.number(1, seconds).text(2, orderId).step();
}

// Writes the stock of every product the run touched, with its queue row.
void writeStockByHand(db::Executor& ex, Statement& queue, const HandStock& stock, qint64 seconds) {
    const QByteArray now = timeText(seconds);
    Statement lower(ex.handle(), "UPDATE products SET quantity = ?, is_synced = 0, updated_at = ? WHERE id = ?");
    for (const HandStock::Entry& e : stock.products) {
        lower.number(1, e.quantity).number(2, seconds).text(3, e.id).step();
        queueByHand(queue, "products", e.id, "update",
                    R"({"id":")" + e.id + R"(","business_id":"b1","quantity":)" + QByteArray::number(e.quantity) +
                        R"(,"updated_at":")" + now + R"("})",
                    seconds);
    }
}

const char* const kQueueSql = "INSERT INTO sync_queue (business_id, user_id, table_name, record_id, action_type, "
                              "payload, created_at) VALUES ('b1', 'u1', ?, ?, ?, ?, ?)";

void approveOrderByHand(Factory& f, const QString& id, qint64 seconds) {
    awaitVoid(f.db->run([orderId = id.toUtf8(), seconds](db::Executor& ex) {
        ex.transaction([&] {
            Statement queue(ex.handle(), kQueueSql);
            HandStock stock;
            approveByHand(ex, queue, orderId, seconds, stock);
            writeStockByHand(ex, queue, stock, seconds);
            const QByteArray now = timeText(seconds);
            queueByHand(queue, "manufacturing_orders", orderId, "update",
                        R"({"id":")" + orderId + R"(","business_id":"b1","component_status":"approved","updated_at":")" +
                            now + R"("})",
                        seconds);
        });
    }));
}

// The completion by hand: the approval, then the finished product's stock
// read and raised, its output move and the order done, each with its queue
// row, and the stock of every product written last.
void completeOrderByHand(Factory& f, const QString& id, qint64 seconds) {
    awaitVoid(f.db->run([orderId = id.toUtf8(), seconds](db::Executor& ex) {
        ex.transaction([&] {
            sqlite3* h = ex.handle();
            Statement queue(h, kQueueSql);
            HandStock stock;
            approveByHand(ex, queue, orderId, seconds, stock);
            const QByteArray now = timeText(seconds);
            Statement made(h, "SELECT quantity FROM products WHERE id = 'fp0' AND business_id = 'b1'");
            stock.products.push_back({"fp0", made.step() + 1});
            const QByteArray moveId = randomId();
            Statement move(h, "INSERT INTO manufacturing_stock_moves (id, business_id, order_id, product_id, "
                              "movement_type, quantity, unit, source_location, destination_location, status, moved_at) "
                              "VALUES (?, 'b1', ?, 'fp0', 'production_output', 1.0, 'Pieces', 'Raw Materials', "
                              "'Production', 'done', ?)");
            move.text(1, moveId).text(2, orderId).number(3, seconds).step();
            queueByHand(queue, "manufacturing_stock_moves", moveId, "create",
                        R"({"id":")" + moveId + R"(","business_id":"b1","order_id":")" + orderId +
                            R"(","source_order_id":null,"product_id":"fp0","lot_record_id":null,"movement_type":"production_output","quantity":1.0,"unit":"Pieces","source_location":"Raw Materials","destination_location":"Production","status":"done","moved_at":")" +
                            now + R"("})",
                        seconds);
            Statement order(h, "UPDATE manufacturing_orders SET status = 'done', component_status = 'consumed', "
                               "stock_applied = 1, completed_at = ?, updated_at = ? WHERE id = ?");
            order.number(1, seconds).number(2, seconds).text(3, orderId).step();
            queueByHand(queue, "manufacturing_orders", orderId, "update",
                        R"({"id":")" + orderId + R"(","business_id":"b1","status":"done","component_status":"consumed","stock_applied":true,"completed_at":")" +
                            now + R"(","updated_at":")" + now + R"("})",
                        seconds);
            writeStockByHand(ex, queue, stock, seconds);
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
    std::vector<QString> queueRows;  // table, action and payload, the random ids masked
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

qint64 lastQueueRow(Factory& f) {
    return await(f.db->run([](db::Executor& ex) {
        return db::readInteger(ex.query(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM sync_queue")).front().at(0));
    }));
}

// The queue rows after `after` in the order written, their random ids and
// the products' stock masked.
std::vector<QString> queueRowsAfter(Factory& f, qint64 after) {
    return await(f.db->run([after](db::Executor& ex) {
        static const QRegularExpression uuid(
            QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
        // A product's stock: the twins run one after the other (their changes are compared apart).
        static const QRegularExpression stock(QStringLiteral("^(products update .*\"quantity\":)[0-9]+"));
        std::vector<QString> rows;
        for (const auto& row : ex.query(QStringLiteral("SELECT table_name || ' ' || action_type || ' ' || payload "
                                                       "FROM sync_queue WHERE id > ? ORDER BY id"),
                                        {after}))
            rows.push_back(db::readText(row.at(0)).replace(uuid, QStringLiteral("<id>")).replace(stock, QStringLiteral("\\1<stock>")));
        return rows;
    }));
}

template <class Complete>
Effect effectOf(Factory& f, const QString& orderId, Complete complete) {
    const std::vector<qint64> before = stocksOf(f);
    const qint64 queuedBefore = queueSize(f);
    const qint64 lastBefore = lastQueueRow(f);
    complete();
    const std::vector<QString> queueRows = queueRowsAfter(f, lastBefore);
    Effect e;
    const std::vector<qint64> after = stocksOf(f);
    for (std::size_t i = 0; i < after.size(); ++i) e.stocks.push_back(after[i] - before[i]);
    e.queued = queueSize(f) - queuedBefore;
    e.queueRows = queueRows;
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
    for (std::size_t i = 0; i < std::min(a.queueRows.size(), b.queueRows.size()); ++i)
        if (a.queueRows[i] != b.queueRows[i]) {
            std::fprintf(stderr, "Queue row %zu differs:\n  application: %s\n  hand-written: %s\n", i,
                         qPrintable(a.queueRows[i]), qPrintable(b.queueRows[i]));
            break;
        }
    return a == b && a.moves == (completing ? 21 : 20);
}

// The outbox as a connected device keeps it: the rows queued so far marked
// sent, as the synchronisation marks them, so that the count of unsent rows
// that follows every write counts this order's rows, not every earlier
// iteration's (untimed).
void sendQueued(Factory& f) {
    awaitVoid(f.db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("UPDATE sync_queue SET synced = 1, synced_at = created_at WHERE synced = 0"));
    }));
}

// Times `run` on a new twenty-line order each iteration; the order and the
// sending of the rows queued so far are untimed.
template <class Run>
void timeOnNewOrders(benchmark::State& state, Factory& f, Run run) {
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sendQueued(f);
        const QString id = newTwentyLineOrder(f, n++);
        state.ResumeTiming();
        run(id);
    }
}

void BM_ApprovalOfTwentyLines(benchmark::State& state) {
    Factory f;
    timeOnNewOrders(state, f, [&f](const QString& id) {
        benchmark::DoNotOptimize(await(manufacturing::ManufacturingStock(f.container).approve(id, kMade)));
    });
}
BENCHMARK(BM_ApprovalOfTwentyLines)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(100));

void BM_HandWrittenApprovalOfTwentyLines(benchmark::State& state) {
    Factory f;
    bench::mustAgree(sameEffect(f, false), "approval's rows");
    timeOnNewOrders(state, f, [&f](const QString& id) { approveOrderByHand(f, id, kMade.toSecsSinceEpoch()); });
}
BENCHMARK(BM_HandWrittenApprovalOfTwentyLines)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(100));

void BM_CompletionOfTwentyLines(benchmark::State& state) {
    Factory f;
    timeOnNewOrders(state, f, [&f](const QString& id) {
        benchmark::DoNotOptimize(await(manufacturing::ManufacturingStock(f.container).complete(id, kMade)));
    });
}
BENCHMARK(BM_CompletionOfTwentyLines)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(100));

void BM_HandWrittenCompletionOfTwentyLines(benchmark::State& state) {
    Factory f;
    bench::mustAgree(sameEffect(f, true), "completion's rows");
    timeOnNewOrders(state, f, [&f](const QString& id) { completeOrderByHand(f, id, kMade.toSecsSinceEpoch()); });
}
BENCHMARK(BM_HandWrittenCompletionOfTwentyLines)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(100));

}  // namespace

int main(int argc, char** argv) { return vx::bench::runBenchmarks(argc, argv); }
