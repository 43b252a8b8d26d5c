// The writes at a large shop's size, on two years of till orders against one
// (stock_history_fixture.h: 100,000 main and 100,000 branch rows, 1,000,000
// orders against 500,000), each through the service its screen calls, on a
// copy of the history's file behind a container as the application wires
// it, offline (a write's synchronisation ends at once), the business's clock
// at the history's "now" and a second later at each write:
// - a till sale of three lines (CheckoutService::checkout), the head office's;
// - an invoice of 20 lines (sales::InvoiceService::save);
// - a product's stock saved in its form (ProductCatalogue::save, five more
//   pieces) and adjusted (stock::StockAdjustment::apply, two pieces added);
// - a branch request of three lines made by the branch (BranchRequestService),
//   and a pending one approved by the head office (BranchOrderReviewService);
// - a download's batch through the synchronisation engine, from a thread of
//   this program over loopback: ten sales of another device, of two lines
//   each, and their rows' stock.
// Every write uses rows of its own, which no other benchmark changes.
//
// Counters: median_ms, first_ms (the first run's), booking_ms (the median of
// the daily stock records' step before the commit, flushStockBookings, which
// the commit runs with the sales totals' and the text indexes' steps), and on
// the two-year run vs_one_year, the median over the one-year run's. The aims:
// the till's checkout within 100 ms, and no write dearer on two years of
// history than on one (vs_one_year about 1).
//
// Checked after every run (not timed), the program stopping on a difference:
// each row the write changed holds the stock it gave it, today's daily
// record of the row books that change as its net, and the pieces of the
// kinds that name them: the till's, the invoice's and the download's sales
// as stock out, a request's reservation as the head office's branch
// deliveries and its approval's goods as the branch's stock in.
//
// VX_BENCH_SLOW_MS=<ms> prints every statement of the connection that took
// at least that long, with its time: how the writes' slow statements are
// found.
#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "data/local/document_texts.h"
#include "data/local/sales_totals.h"
#include "data/local/stock_bookings.h"
#include "services/pos/branch_order_review.h"
#include "services/pos/branch_order_submission.h"
#include "services/pos/cart.h"
#include "services/pos/checkout_service.h"
#include "services/kit/price_tier_resolver.h"
#include "services/products/product_catalogue.h"
#include "services/products/stock_adjustment.h"
#include "services/sales/invoice_service.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "services/sync/sync_notifier.h"

#include "bench_support.h"
#include "file_server.h"
#include "stock_history_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vx;
using namespace bench::history;
using bench::await;
using bench::awaitVoid;

using Millis = std::chrono::duration<double, std::milli>;

// --- The step before the commit, timed -----------------------------------------------------

// The time the daily stock records' step took since the last reset.
double& bookingMs() {
    static double ms = 0;
    return ms;
}

// The commit's step as the application sets it (db::openSchema), its
// bookings timed.
void timeTheBookings(db::Executor& ex) {
    ex.setBeforeCommit([](db::Executor& at) {
        const auto started = std::chrono::steady_clock::now();
        db::flushStockBookings(at);
        bookingMs() += Millis(std::chrono::steady_clock::now() - started).count();
        db::flushSalesTotals(at);
        db::flushDocumentTexts(at);
    });
}

// --- The shop ------------------------------------------------------------------------------

// The history's "now", moved on by hand.
class StandingClock : public Clock {
public:
    QDateTime at = kNow;
    QDateTime now() const override { return at; }
    TimerId callLater(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) override {
        return Clock::system().callLater(delay, context, std::move(action));
    }
    void cancel(TimerId id) override { Clock::system().cancel(id); }
};

// A copy of a history's file, signed in as the head office's administrator,
// with the customer its sales name; one per history, kept to the program's
// end (the containers outlive no application object: main clears them).
struct Shop {
    QTemporaryDir home;
    std::shared_ptr<db::AppDatabase> db;
    std::shared_ptr<MemorySecureStore> keychain = std::make_shared<MemorySecureStore>();
    std::shared_ptr<StandingClock> clock = std::make_shared<StandingClock>();
    ProviderContainer container;

    explicit Shop(int years) {
        qputenv("HOME", home.path().toUtf8());
        const QString copy = home.path() + QStringLiteral("/vorlitrex_db.sqlite");
        QFile::copy(filePath(years), copy);
        QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        db = std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(copy));
        container.overrideWith(db::dbProvider, db);
        container.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(keychain));
        container.overrideWith(apiClientProvider,
                               std::make_shared<ApiClient>(*keychain, QUrl(QStringLiteral("http://127.0.0.1:1"))));
        container.overrideWith(isOnlineProvider, std::make_shared<Connectivity>());
        container.overrideWith(clockProvider, std::shared_ptr<Clock>(clock));
        SessionNotifier& session = container.read(sessionNotifierProvider);
        while (session.isLoading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        signIn(kAdmin);
        await(db->transaction([](db::Executor& ex) {
            ex.execute(
                QStringLiteral("INSERT INTO customers (id, business_id, name) VALUES ('c1', 'b1', 'Customer 1')"));
            // The till sells at a tier's price: one for each main row.
            ex.execute(QStringLiteral("INSERT INTO price_tiers (id, business_id, product_id, name, min_qty, price) "
                                      "SELECT 't' || id, business_id, id, 'Retail', 1, base_price FROM products "
                                      "WHERE branch_id IS NULL"));
            return 0;
        }));
        await(db->run([](db::Executor& ex) {
            timeTheBookings(ex);
            bench::traceSlowStatements(ex.handle());
            return 0;
        }));
    }

    void signIn(const AppSession& who) { awaitVoid(container.read(sessionNotifierProvider).save(who)); }
    // The time of the next write.
    QDateTime tick() { return clock->at = clock->at.addSecs(1); }
};

std::map<int, std::unique_ptr<Shop>>& shops() {
    static std::map<int, std::unique_ptr<Shop>> opened;
    return opened;
}

Shop& shopOf(int years) {
    std::unique_ptr<Shop>& shop = shops()[years];
    if (!shop) shop = std::make_unique<Shop>(years);
    return *shop;
}

// --- The rows' figures -----------------------------------------------------------------------

// A row's stock, and what today's record of it booked: the net of its
// movements (db::stockNetSql) and its stock in, out and branch deliveries.
struct RowFigures {
    qint64 quantity = 0, net = 0, in = 0, out = 0, deliveries = 0;
    friend bool operator==(const RowFigures&, const RowFigures&) = default;
};
using Figures = QHash<QString, RowFigures>;

Figures figuresOf(db::AppDatabase& db, const QStringList& ids) {
    return await(db.run([ids](db::Executor& ex) {
        static const QString sql =
            QStringLiteral("SELECT p.quantity, COALESCE(%1, 0), COALESCE(d.stock_in, 0), COALESCE(d.stock_out, 0), "
                           "COALESCE(d.branch_deliveries, 0) FROM products p LEFT JOIN product_stock_days d ON d.id = "
                           "p.business_id || ':' || COALESCE(p.branch_id, 'main') || ':' || p.id || ':' || ?2 "
                           "WHERE p.id = ?1")
                .arg(db::stockNetSql(QStringLiteral("d")));
        Figures out;
        for (const QString& id : ids) {
            const auto rows = ex.query(sql, {id, kToday.toString(Qt::ISODate)});
            bench::mustAgree(rows.size() == 1, "rows written");
            const db::ResultRow& r = rows.front();
            out.insert(id, {db::readInteger(r.at(0)), db::readInteger(r.at(1)), db::readInteger(r.at(2)),
                            db::readInteger(r.at(3)), db::readInteger(r.at(4))});
        }
        return out;
    }));
}

// What a write does to a row: its stock's change, which today's record
// books as its net, and the pieces it books in, out and delivered to the
// branch.
struct Change {
    qint64 stock = 0, in = 0, out = 0, deliveries = 0;
};

// The figures after a write of those changes (the rows not named unchanged).
Figures after(Figures before, const QHash<QString, Change>& changes) {
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        RowFigures& f = before[it.key()];
        const Change& c = it.value();
        f.quantity += c.stock;
        f.net += c.stock;
        f.in += c.in;
        f.out += c.out;
        f.deliveries += c.deliveries;
    }
    return before;
}

// --- Which rows --------------------------------------------------------------------------------
//
// Each write takes its rows from a band of its own, of the rows holding 30
// pieces or more (i % 60 >= 30 on the main side), the next ones at each run.

enum Band { kTill, kInvoice, kForm, kAdjustment, kRequest, kApproval, kDownload, kBands };

QString mainRow(Band band, int n) {
    const int bandRows = kProducts / kBands;
    const int first = (band * bandRows + 59) / 60 * 60;
    const int k = n % std::max(1, (bandRows / 60 - 1) * 30);
    return rowId(0, first + (k / 30) * 60 + 30 + k % 30);
}
int indexOf(const QString& id) { return id.mid(1).toInt(); }

// --- Timing ----------------------------------------------------------------------------------

std::map<std::string, double>& oneYearMedians() {
    static std::map<std::string, double> m;
    return m;
}

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the write of the benchmark's history: `prepare` (untimed) gives the
// expected figures of the rows it names, `write` is timed, then the rows are
// checked.
struct Run {
    QStringList rows;
    QHash<QString, Change> changes;
};

void timed(benchmark::State& state, const char* what, const std::function<Run(Shop&, int)>& prepare,
           const std::function<void(Shop&, const Run&, int)>& write) {
    const int years = int(state.range(0));
    Shop& shop = shopOf(years);
    static std::map<std::string, int> runs;  // a repetition goes on with other rows
    int& n = runs[std::string(what) + std::to_string(years)];
    std::vector<double> ms, booking;
    for (auto _ : state) {
        state.PauseTiming();
        const Run run = prepare(shop, n);
        const Figures expected = after(figuresOf(*shop.db, run.rows), run.changes);
        bookingMs() = 0;
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        write(shop, run, n);
        ms.push_back(Millis(std::chrono::steady_clock::now() - started).count());
        state.PauseTiming();
        booking.push_back(bookingMs());
        bench::mustAgree(figuresOf(*shop.db, run.rows) == expected, "figures of the rows written");
        ++n;
        state.ResumeTiming();
    }
    if (ms.empty()) return;
    state.counters["first_ms"] = ms.front();
    const double median = medianOf(ms);
    state.counters["median_ms"] = median;
    state.counters["booking_ms"] = medianOf(booking);
    if (years == 1) oneYearMedians()[what] = median;
    if (years != 1 && oneYearMedians().count(what)) state.counters["vs_one_year"] = median / oneYearMedians()[what];
    state.SetLabel(std::string(years == 1 ? "one year, " : "two years, ") + what);
}

// The one-year run first, so that the two-year run can be set against it.
void bothHistories(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(20));
}

// --- The writes --------------------------------------------------------------------------------

db::Product productOf(Shop& shop, const QString& id) {
    db::Query byId;
    byId.where = shop.db->products().id().equals(id);
    return await(shop.db->getSingle(shop.db->products(), byId));
}

constexpr int kTillLines = 3;

void BM_TillCheckout(benchmark::State& state) {
    timed(
        state, "a till sale of three lines",
        [](Shop& shop, int n) {
            Run run;
            CartNotifier& cart = shop.container.read(cartProvider);
            for (int l = 0; l < kTillLines; ++l) {
                const QString id = mainRow(kTill, n * kTillLines + l);
                awaitVoid(cart.add(productOf(shop, id), PriceTierResolver(*shop.db), QStringLiteral("b1"), std::nullopt,
                                   shop.db.get()));
                run.rows << id;
                run.changes[id] = {.stock = -1, .out = 1};
            }
            shop.tick();
            return run;
        },
        [](Shop& shop, const Run&, int) {
            CheckoutRequest request{.customerId = QStringLiteral("c1"), .customerName = QStringLiteral("Customer 1"),
                                    .paymentMethod = QStringLiteral("Cash")};
            bench::mustAgree(await(CheckoutService(shop.container).checkout(request)).has_value(), "till's sale");
        });
}
BENCHMARK(BM_TillCheckout)->Apply(bothHistories);

constexpr int kInvoiceLines = 20;

void BM_InvoiceOfTwentyLines(benchmark::State& state) {
    timed(
        state, "an invoice of 20 lines",
        [](Shop& shop, int n) {
            Run run;
            for (int l = 0; l < kInvoiceLines; ++l) {
                const QString id = mainRow(kInvoice, n * kInvoiceLines + l);
                run.rows << id;
                run.changes[id] = {.stock = -(1 + l % 2), .out = 1 + l % 2};
            }
            shop.tick();
            return run;
        },
        [](Shop& shop, const Run& run, int) {
            sales::InvoiceRequest request;
            request.customerId = QStringLiteral("c1");
            request.issueDate = kToday;
            request.dueDate = kToday.addDays(30);
            request.paymentMethod = QStringLiteral("Cash");
            request.now = shop.clock->at;
            for (int l = 0; l < kInvoiceLines; ++l) {
                const int i = indexOf(run.rows[l]);
                request.lines.push_back({.productId = run.rows[l], .description = rowName(i), .quantity = 1 + l % 2,
                                         .unitPrice = Money::fromWhole(150 + i % 50)});
            }
            benchmark::DoNotOptimize(await(sales::InvoiceService(shop.container).save(request)));
        });
}
BENCHMARK(BM_InvoiceOfTwentyLines)->Apply(bothHistories);

// A write of one row's stock, by `change`.
Run oneRowChanged(Shop& shop, const QString& id, qint64 change) {
    Run run;
    run.rows << id;
    run.changes[id].stock = change;
    shop.tick();
    return run;
}

void BM_StockSavedInTheForm(benchmark::State& state) {
    timed(
        state, "a product's stock saved in its form",
        [](Shop& shop, int n) { return oneRowChanged(shop, mainRow(kForm, n), 5); },
        [](Shop& shop, const Run& run, int) {
            const std::optional<db::Product> loaded = await(ProductCatalogue(shop.container).load(run.rows.front()));
            ProductFormTexts texts = productFormTextsOf(*loaded);
            texts.quantity = QString::number(loaded->quantity + 5);
            benchmark::DoNotOptimize(await(ProductCatalogue(shop.container).save(loaded, texts, shop.clock->at)));
        });
}
BENCHMARK(BM_StockSavedInTheForm)->Apply(bothHistories);

void BM_StockAdjusted(benchmark::State& state) {
    timed(
        state, "a product's stock adjusted",
        [](Shop& shop, int n) { return oneRowChanged(shop, mainRow(kAdjustment, n), 2); },
        [](Shop& shop, const Run& run, int) {
            benchmark::DoNotOptimize(await(stock::StockAdjustment(shop.container)
                                               .apply(productOf(shop, run.rows.front()), stock::AdjustMode::Add, 2,
                                                      shop.clock->at)));
        });
}
BENCHMARK(BM_StockAdjusted)->Apply(bothHistories);

// The branch's administrator (who needs no granted permission to ask).
const AppSession kBranchAdmin{.userId = "u3", .businessId = "b1", .branchId = QStringLiteral("br1"), .name = "Cy",
                              .businessName = "Acme Traders", .email = "cy@acme.test", .role = "admin"};
constexpr int kRequestLines = 3;

// A request of three main rows of the band, one piece each, made by the
// branch; the head office signed in again afterwards.
std::vector<BranchOrderLine> requestLines(Band band, int n, Run* run) {
    std::vector<BranchOrderLine> lines;
    for (int l = 0; l < kRequestLines; ++l) {
        const QString id = mainRow(band, n * kRequestLines + l);
        lines.push_back({.name = rowName(indexOf(id)), .productId = id, .qty = 1});
        if (run) run->rows << id;
    }
    return lines;
}

void BM_BranchRequestMade(benchmark::State& state) {
    timed(
        state, "a branch request of three lines made",
        [](Shop& shop, int n) {
            Run run;
            // What the request sets aside leaves as a delivery at once.
            for (const BranchOrderLine& line : requestLines(kRequest, n, &run))
                run.changes[line.productId] = {.stock = -1, .deliveries = 1};
            shop.signIn(kBranchAdmin);
            shop.tick();
            return run;
        },
        [](Shop& shop, const Run&, int n) {
            const auto made = await(BranchRequestService(shop.container)
                                        .submit(requestLines(kRequest, n, nullptr), QString(), shop.clock->at));
            bench::mustAgree(made.has_value(), "branch request");
            shop.signIn(kAdmin);
        });
}
BENCHMARK(BM_BranchRequestMade)->Apply(bothHistories);

// The request each approval settles, made before it (untimed).
std::map<int, QString>& pendingRequest() {
    static std::map<int, QString> ids;
    return ids;
}

void BM_BranchRequestApproved(benchmark::State& state) {
    timed(
        state, "a branch request of three lines approved",
        [years = int(state.range(0))](Shop& shop, int n) {
            shop.signIn(kBranchAdmin);
            shop.tick();
            const auto made = await(BranchRequestService(shop.container)
                                        .submit(requestLines(kApproval, n, nullptr), QString(), shop.clock->at));
            bench::mustAgree(made.has_value(), "branch request");
            pendingRequest()[years] = made->orderId;
            shop.signIn(kAdmin);
            Run run;
            for (const BranchOrderLine& line : requestLines(kApproval, n, &run)) {
                // What the request set aside left as a delivery when it
                // was made; the branch's row of the name receives it.
                const QString copy = rowId(1, indexOf(line.productId));
                run.rows << copy;
                run.changes[copy] = {.stock = 1, .in = 1};
            }
            shop.tick();
            return run;
        },
        [years = int(state.range(0))](Shop& shop, const Run&, int) {
            awaitVoid(BranchOrderReviewService(shop.container)
                          .updateStatus(pendingRequest()[years], QStringLiteral("completed"), {}, shop.clock->at));
        });
}
BENCHMARK(BM_BranchRequestApproved)->Apply(bothHistories);

// --- The download ----------------------------------------------------------------------------

constexpr int kSalesDownloaded = 10;

// The business's clock stands at the history's "now" for the engine.
std::string isoTime(const QDateTime& t) {
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() + "Z";
}

// The answer of the download numbered `n`: ten sales of another device made
// an hour ago, of two lines of one piece each, and the stock of the rows
// they sold as that device left them.
std::string answerOf(int n, const Figures& held, Run& run) {
    const std::string updated = isoTime(kNow.addSecs(-3600 + n));
    std::string orders, items;
    for (int j = 0; j < kSalesDownloaded; ++j) {
        const std::string id = "dl" + std::to_string(n) + "-" + std::to_string(j);
        if (j) orders += ',';
        orders += R"({"id":")" + id + R"(","business_id":"b1","order_number":"POS-)" + id +
                  R"(","status":"completed","payment_status":"paid","discount":0,"tax":0,"is_return":false,)"
                  R"("is_deleted":false,"created_at":")" + updated + R"(","updated_at":")" + updated + R"("})";
        for (int l = 0; l < 2; ++l) {
            const QString row = run.rows[j * 2 + l];
            const int i = indexOf(row);
            if (!items.empty()) items += ',';
            items += R"({"id":")" + id + "-" + std::to_string(l) + R"(","order_id":")" + id +
                     R"(","product_id":")" + row.toStdString() + R"(","product_name":")" + rowName(i).toStdString() +
                     R"(","quantity":1,"unit_price":)" + std::to_string(150 + i % 50) +
                     R"(,"cost_price":)" + std::to_string(100 + i % 40) + "}";
        }
    }
    std::string products;
    for (auto it = run.changes.cbegin(); it != run.changes.cend(); ++it) {
        const int i = indexOf(it.key());
        if (!products.empty()) products += ',';
        products += R"({"id":")" + it.key().toStdString() + R"(","business_id":"b1","name":")" +
                    rowName(i).toStdString() + R"(","sku":"SKU-)" + std::to_string(i) + R"(","base_price":)" +
                    std::to_string(150 + i % 50) + R"(,"cost_price":)" + std::to_string(100 + i % 40) +
                    R"(,"quantity":)" + std::to_string(held.value(it.key()).quantity + it.value().stock) +
                    R"(,"min_stock":10,"is_deleted":false,"updated_at":")" + updated + R"("})";
    }
    return R"({"success":true,"data":{"tables":{"products":[)" + products + R"(],"orders":[)" + orders +
           R"(],"order_items":[)" + items + "]}}}";
}

// The synchronisation engine of a history's shop, online, against the
// program's own server, on the shop's clock.
struct Downloads {
    QTemporaryDir folder;
    QString answerPath = folder.path() + QStringLiteral("/answer.json");
    bench::FileServer server{answerPath};
    MemorySecureStore keychain;
    ApiClient api{keychain, server.baseUrl()};
    Connectivity connectivity;
    SessionNotifier session{keychain};
    std::unique_ptr<SyncNotifier> engine;

    explicit Downloads(Shop& shop) {
        connectivity.setOnline(true);
        awaitVoid(session.save(kAdmin));
        awaitVoid(api.saveTokens(QStringLiteral("access"), QStringLiteral("refresh")));
        engine = std::make_unique<SyncNotifier>(*shop.db, api, connectivity, session, keychain);
        engine->clock = shop.clock.get();
    }
};

std::map<int, std::unique_ptr<Downloads>>& engines() {
    static std::map<int, std::unique_ptr<Downloads>> made;
    return made;
}

void BM_DownloadBatch(benchmark::State& state) {
    const int years = int(state.range(0));
    std::unique_ptr<Downloads>& d = engines()[years];
    if (!d) d = std::make_unique<Downloads>(shopOf(years));
    Downloads& downloads = *d;
    timed(
        state, "a download of ten sales of two lines",
        [&downloads](Shop& shop, int n) {
            Run run;
            for (int k = 0; k < kSalesDownloaded * 2; ++k) {
                const QString id = mainRow(kDownload, n * kSalesDownloaded * 2 + k);
                run.rows << id;
                run.changes[id] = {.stock = -1, .out = 1};
            }
            std::ofstream(QFile::encodeName(downloads.answerPath).toStdString(), std::ios::binary | std::ios::trunc)
                << answerOf(n, figuresOf(*shop.db, run.rows), run);
            shop.tick();
            return run;
        },
        [&downloads](Shop&, const Run&, int) {
            awaitVoid(downloads.engine->sync());
            bench::mustAgree(downloads.engine->state().status == SyncStatus::done, "download");
        });
}
BENCHMARK(BM_DownloadBatch)->Apply(bothHistories);

}  // namespace

// The engines and the shops closed before the application object goes.
int main(int argc, char** argv) {
    return vx::bench::runBenchmarks(argc, argv, [] {
        engines().clear();
        shops().clear();
    });
}
