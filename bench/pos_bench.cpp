// The point of sale on the shared business fixture (100,000 products,
// 1,000,000 sales): a checkout of a ten-line cart through the checkout
// service, against the same reads, checks and rows written by hand-written SQL
// in one transaction on the same worker; the screen's grid of products on the
// fixture and on a copy enlarged by 900,000 main rows (1,000,000 products):
// from the screen's creation to its first painted frame of cards with their
// prices, and from a search keystroke to the painted first cards of the
// matches, each with the longest stretch the window's thread was held, and a
// window further down once the list is counted; each against hand-written
// SQL that gives the same rows (compared before the first timed run, for the
// opening and every keystroke: the program stops when they differ); and a
// keystroke in the customer field, to the suggestions read in SQL.
//
// Counters of the screen's runs: median_ms and slowest_ms, held_ms and
// held_cpu_ms the longest stretch of the window's thread in wall and
// processor time (the screen's construction included).
#include "core/platform/clock.h"
#include "core/platform/printer_settings.h"
#include "data/local/tables/products_table.h"
#include "presentation/pos/pos_controller.h"
#include "presentation/pos/pos_screen.h"
#include "services/print/print_service.h"
#include "services/pos/checkout_service.h"
#include "services/kit/price_tier_resolver.h"

#include "list_screen_timing.h"
#include "signed_in_shop.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListView>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace vx;
using bench::await;
using bench::Statement;
using bench::awaitVoid;
using bench::BusinessFixture;
using bench::readAllRows;
using bench::PaintWatch;
using bench::SignedInShop;
using bench::ThreadHold;
using bench::Timings;
using bench::timeFirstWindows;
using bench::turnUntil;

constexpr int kLines = 10;

// The signed-in shop, with the checkout's cart filled.
struct Shop : SignedInShop {
    using SignedInShop::SignedInShop;

    // Ten products with tiers, different ones each sale.
    void fillCart(int sale) {
        CartNotifier& cart = container.read(cartProvider);
        for (int k = 0; k < kLines; ++k) {
            const int i = (sale * kLines + k) % BusinessFixture::kTiers;
            db::Query byId;
            byId.where = db->products().id().equals(BusinessFixture::productId(i));
            const db::Product product = await(db->getSingle(db->products(), byId));
            awaitVoid(cart.add(product, PriceTierResolver(*db), QStringLiteral("b1"), std::nullopt, db.get()));
        }
    }
};

const QDateTime kSales(QDate(2027, 1, 1), QTime(9, 0, 0));

void BM_CheckoutOfTenLines(benchmark::State& state) {
    Shop shop;
    int sale = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shop.fillCart(sale);
        // Stamped with the time of its checkout, as every sale is.
        CheckoutRequest request{.customerId = QStringLiteral("c1"), .customerName = QStringLiteral("Customer 1"),
                                .paymentMethod = QStringLiteral("Cash")};
        ++sale;
        state.ResumeTiming();
        benchmark::DoNotOptimize(await(CheckoutService(shop.container).checkout(request)));
    }
}
BENCHMARK(BM_CheckoutOfTenLines)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(200));


// The same sale by hand: the number's check, each product's stock read and
// lowered, the order, its items, and the order's, each item's and each
// product's queue row with its payload, in one transaction.
void BM_HandWrittenCheckoutOfTenLines(benchmark::State& state) {
    Shop shop;
    int sale = 0;
    for (auto _ : state) {
        const int number = sale++;
        benchmark::DoNotOptimize(await(shop.db->run([number](db::Executor& ex) {
            return ex.transaction([&] {
                sqlite3* h = ex.handle();
                const qint64 at = kSales.addSecs(100'000 + number).toMSecsSinceEpoch();
                const QByteArray orderId = "hand-" + QByteArray::number(number);
                const QByteArray orderNumber = "POS-" + QByteArray::number(at);
                Statement exists(h, "SELECT count(*) FROM orders WHERE business_id = ? AND order_number = ?");
                exists.text(1, "b1").text(2, orderNumber).step();
                Statement stock(h, "SELECT quantity FROM products WHERE id = ? AND is_deleted = 0");
                Statement lower(h, "UPDATE products SET quantity = ?, updated_at = ? WHERE id = ?");
                Statement order(h, "INSERT INTO orders (id, business_id, order_number, customer_id, user_id, status, "
                                   "payment_method, payment_status, discount, created_at, updated_at) "
                                   "VALUES (?, 'b1', ?, 'c1', 'u1', 'completed', 'Cash', 'paid', 0, ?, ?)");
                Statement item(h, "INSERT INTO order_items (id, order_id, product_id, product_name, quantity, "
                                  "unit_price, cost_price, price_tier_id, price_tier_name) VALUES (?, ?, ?, ?, 1, ?, ?, ?, 'Retail')");
                Statement queue(h, "INSERT INTO sync_queue (business_id, user_id, table_name, record_id, action_type, "
                                   "payload, created_at) VALUES ('b1', 'u1', ?, ?, ?, ?, ?)");
                const qint64 seconds = at / 1000;
                order.text(1, orderId).text(2, orderNumber).number(3, seconds).number(4, seconds).step();
                queue.text(1, "orders").text(2, orderId).text(3, "create")
                    .text(4, R"({"id":")" + orderId + R"(","order_number":")" + orderNumber +
                                 R"(","business_id":"b1","branch_id":null,"customer_id":"c1","user_id":"u1","status":"completed","payment_method":"Cash","payment_status":"paid","discount":0.0,"created_at":")" +
                                 QByteArray::number(seconds) + R"(","updated_at":")" + QByteArray::number(seconds) + R"("})")
                    .number(5, seconds).step();
                for (int k = 0; k < kLines; ++k) {
                    const QByteArray product =
                        BusinessFixture::productId((number * kLines + k) % BusinessFixture::kTiers).toUtf8();
                    const qint64 left = stock.text(1, product).step() - 1;
                    lower.number(1, left).number(2, seconds).text(3, product).step();
                    const QByteArray itemId = orderId + "-" + QByteArray::number(k);
                    item.text(1, itemId).text(2, orderId).text(3, product).text(4, "Product " + product)
                        .real(5, 1500.0).real(6, 900.0).text(7, "t" + product.mid(1)).step();
                    queue.text(1, "order_items").text(2, itemId).text(3, "create")
                        .text(4, R"({"id":")" + itemId + R"(","order_id":")" + orderId + R"(","product_id":")" + product +
                                     R"(","product_name":"Product","quantity":1,"unit_price":1500.0,"cost_price":900.0,"price_tier_id":"t1","price_tier_name":"Retail"})")
                        .number(5, seconds).step();
                    queue.text(1, "products").text(2, product).text(3, "update")
                        .text(4, R"({"id":")" + product + R"(","quantity":)" + QByteArray::number(left) +
                                     R"(,"updated_at":")" + QByteArray::number(seconds) + R"("})")
                        .number(5, seconds).step();
                }
                return 0;
            });
        })));
    }
}
BENCHMARK(BM_HandWrittenCheckoutOfTenLines)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(200));

// --- Opening the point of sale and searching it ----------------------------------

// The screen's controller needs somewhere to print; nothing is printed here.
class NoPrinter : public PrintTarget {
public:
    bool printDirect(const DirectPrintJob&) override { return false; }
    bool offerPrintDialog(const QString&) override { return false; }
    bool printWithDialog(const DialogPrintJob&) override { return false; }
};

void waitUntilOpen(const PosController& pos) {
    turnUntil([&] { return !pos.productsLoading() && pos.pricesReady(); });
}

// The shared fixture (100,000 products, 20,000 of them main rows), or a copy
// enlarged by 900,000 main rows "Product 100000" .. "Product 999999" (a shop
// of 1,000,000 products, 920,000 offered at the main branch); signed in as an
// administrator (the main rows) or a branch's cashier (that branch's 20,000
// rows, which may borrow the main rows' tiers).
const int kAddedProducts = bench::scaled(900'000);
const char* const kSizeLabel[] = {"100,000 products", "1,000,000 products"};
const char* const kSessionLabel[] = {"administrator", "branch cashier"};

void enlarge(Shop& shop) {
    await(shop.db->run([](db::Executor& ex) {
        ex.transaction([&] {
            const int first = BusinessFixture::kProducts;
            for (int i = first; i < first + kAddedProducts; ++i) {
                ex.execute(QStringLiteral("INSERT INTO products (id, business_id, name, sku, base_price, cost_price, "
                                          "quantity, created_at, updated_at) VALUES (?1, 'b1', ?2, ?3, ?4, ?5, "
                                          "1000000, 1735689600, 1735689600)"),
                           {QStringLiteral("p%1").arg(i), QStringLiteral("Product %1").arg(i),
                            QStringLiteral("SKU-%1").arg(i), double(1000 + i % 5000), double(600 + i % 3000)});
            }
        });
        return 0;
    }));
}

// One shop per size and session, made when first asked for.
Shop& listShop(int size, int session) {
    // Kept to the end of the run (never destroyed after the application object).
    static auto& shops = *new std::map<std::pair<int, int>, Shop*>;
    Shop*& shop = shops[{size, session}];
    if (shop) return *shop;
    shop = session == 0 ? new Shop() : new Shop(QStringLiteral("br-1"), QStringLiteral("employee"));
    if (size == 1) enlarge(*shop);
    return *shop;
}

// The rows the screen shows first: one window of the list.
constexpr int kWindow = RowWindow<PosOffer>::kDefaultBlockSize;

// The screen's first cards: the count, the first window and its prices.
bool firstCardsShown(PosScreen& screen) {
    const PosController& pos = screen.controller();
    if (pos.productsLoading() || !pos.pricesReady()) return false;
    return pos.productCount() == 0 || (pos.offers().peek(0) && screen.productView()->isVisible());
}

QStringList shownIds(PosController& pos) {
    QStringList ids;
    for (int row = 0; row < std::min(pos.productCount(), 100); ++row) {
        pos.offers().at(row);
        turnUntil([&] { return pos.offers().peek(row) != nullptr; });
        ids << pos.offers().peek(row)->product.id;
    }
    return ids;
}

// Keystrokes of a search, each a longer text: "p", "pr", ... "product 1234"
// (each also a prefix of the names, in another letter case), or "1", "12",
// ... "12345" (found inside the names only).
const QString kTyped[] = {QStringLiteral("product 1234"), QStringLiteral("12345")};
const char* kTypedLabel[] = {"prefix in another case", "inside the name"};

QString keystroke(int kind, int k) {
    const QString& typed = kTyped[kind];
    return typed.left(1 + k % int(typed.size()));
}

// The hand-written twin: the first 100 offered rows by name (equal names as
// stored) that contain the search in any letter case, each with its active
// tiers, in one join; the ids of the rows, each once.
QStringList handWrittenCards(Shop& shop, int session, const QString& search) {
    const QByteArray needle = search.toLower().toUtf8();
    return await(shop.db->run([session, needle](db::Executor& ex) {
        const char* sql =
            session == 0
                ? "SELECT p.*, t.id, t.price, t.name, t.min_qty FROM (SELECT rowid AS r, * FROM products WHERE "
                  "business_id = 'b1' AND is_deleted = 0 AND is_sellable = 1 AND branch_id IS NULL AND (?1 = '' OR "
                  "folded_contains(name, ?1)) ORDER BY name, rowid LIMIT 100) p LEFT JOIN price_tiers t ON "
                  "t.product_id = p.id AND t.business_id = 'b1' AND t.is_active = 1 ORDER BY p.name, p.r"
                : "SELECT p.*, t.id, t.price, t.name, t.min_qty FROM (SELECT rowid AS r, * FROM products WHERE "
                  "business_id = 'b1' AND is_deleted = 0 AND is_sellable = 1 AND branch_id = 'br-1' AND (?1 = '' OR "
                  "folded_contains(name, ?1)) ORDER BY name, rowid LIMIT 100) p LEFT JOIN price_tiers t ON "
                  "t.product_id = p.id AND t.business_id = 'b1' AND t.is_active = 1 ORDER BY p.name, p.r";
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(ex.handle(), sql, -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, needle.constData(), int(needle.size()), SQLITE_TRANSIENT);
        QStringList ids;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            const QString id = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
            if (ids.isEmpty() || ids.back() != id) ids << id;
        }
        sqlite3_finalize(stmt);
        return ids;
    }));
}

// The screen's first cards against the twin's, for the opening and every keystroke.
void compareOnce(int size, int session) {
    static std::set<std::pair<int, int>> compared;
    if (!compared.insert({size, session}).second) return;
    Shop& shop = listShop(size, session);
    NoPrinter printer;
    PrinterSettingsService settings;
    PosController pos(shop.container, printer, settings);
    waitUntilOpen(pos);
    bench::compareRows("first window", shownIds(pos), handWrittenCards(shop, session, QString()));
    for (int kind = 0; kind < 2; ++kind) {
        for (int k = 0; k < int(kTyped[kind].size()); ++k) {
            pos.setSearchText(keystroke(kind, k));
            waitUntilOpen(pos);
            bench::compareRows(qPrintable(keystroke(kind, k)), shownIds(pos),
                               handWrittenCards(shop, session, keystroke(kind, k)));
        }
    }
    pos.setSearchText(QString());
}

std::string labelOf(int size, int session) {
    return std::string(kSizeLabel[size]) + ", " + kSessionLabel[session];
}

// From the screen's creation to its first painted frame of cards with their prices.
void BM_PosFirstWindow(benchmark::State& state) {
    const int size = int(state.range(0));
    const int session = int(state.range(1));
    compareOnce(size, session);
    Shop& shop = listShop(size, session);
    NoPrinter printer;
    PrinterSettingsService settings;
    timeFirstWindows(
        state, *shop.db, [&] { return std::make_unique<PosScreen>(shop.container, &printer, &settings); },
        [](PosScreen& screen) { return screen.productView(); },
        [](PosScreen& screen) { return firstCardsShown(screen); });
    state.SetLabel(labelOf(size, session));
}
BENCHMARK(BM_PosFirstWindow)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(12));

void BM_HandWrittenPosFirstWindow(benchmark::State& state) {
    const int size = int(state.range(0));
    const int session = int(state.range(1));
    compareOnce(size, session);
    Shop& shop = listShop(size, session);
    for (auto _ : state) benchmark::DoNotOptimize(handWrittenCards(shop, session, QString()));
    state.SetLabel(labelOf(size, session));
}
BENCHMARK(BM_HandWrittenPosFirstWindow)
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(12));

// From the keystroke in the search field to the painted first cards of the matches.
void BM_PosSearchKeystroke(benchmark::State& state) {
    const int size = int(state.range(0));
    const int kind = int(state.range(1));
    compareOnce(size, 0);
    Shop& shop = listShop(size, 0);
    NoPrinter printer;
    PrinterSettingsService settings;
    PosScreen screen(shop.container, &printer, &settings);
    screen.resize(1200, 800);
    screen.show();
    turnUntil([&] { return firstCardsShown(screen); });
    PaintWatch painted(screen.productView(), [&] { return firstCardsShown(screen); });
    ThreadHold hold;
    Timings timings;
    int k = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        hold.reset();
        painted.rearm();
        screen.searchField()->setText(keystroke(kind, k++));
        turnUntil([&] { return painted.painted(); });
        timings.add(double(clock.nsecsElapsed()) / 1e6, hold);
    }
    timings.report(state);
    screen.searchField()->clear();
    state.SetLabel(std::string(kSizeLabel[size]) + ", " + kTypedLabel[kind]);
}
BENCHMARK(BM_PosSearchKeystroke)
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(24));

void BM_HandWrittenPosSearch(benchmark::State& state) {
    const int size = int(state.range(0));
    const int kind = int(state.range(1));
    compareOnce(size, 0);
    Shop& shop = listShop(size, 0);
    Timings timings;
    int k = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(handWrittenCards(shop, 0, keystroke(kind, k++)));
        timings.add(double(clock.nsecsElapsed()) / 1e6, 0);
    }
    timings.report(state);
    state.SetLabel(std::string(kSizeLabel[size]) + ", " + kTypedLabel[kind]);
}
BENCHMARK(BM_HandWrittenPosSearch)
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(24));

// Scrolling: a window further down the list once it is counted, from the
// view's asking to its arrival, at positions spread over the list; against
// the same window by LIMIT and OFFSET joined with its tiers (the same rows,
// compared on the first position).
int scrolledRow(int size, int k) {
    const int offered = BusinessFixture::kProducts / 5 + (size == 0 ? 0 : kAddedProducts);
    return (k * 7919) % std::max(1, offered - kWindow);
}

void BM_PosScrollWindow(benchmark::State& state) {
    const int size = int(state.range(0));
    Shop& shop = listShop(size, 0);
    NoPrinter printer;
    PrinterSettingsService settings;
    PosController pos(shop.container, printer, settings);
    turnUntil([&] { return !pos.productsLoading() && !pos.offers().counting(); });
    int k = 0;
    for (auto _ : state) {
        const int row = scrolledRow(size, k++);
        pos.offers().at(row);
        turnUntil([&] { return pos.offers().peek(row) != nullptr; });
    }
    state.SetLabel(kSizeLabel[size]);
}
BENCHMARK(BM_PosScrollWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(200));

QStringList handWrittenWindow(Shop& shop, int offset) {
    return await(shop.db->run([offset](db::Executor& ex) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(ex.handle(),
                           "SELECT p.*, t.id, t.price, t.name, t.min_qty FROM (SELECT rowid AS r, * FROM products WHERE "
                           "business_id = 'b1' AND is_deleted = 0 AND is_sellable = 1 AND branch_id IS NULL "
                           "ORDER BY name, rowid LIMIT 100 OFFSET ?1) p LEFT JOIN price_tiers t ON t.product_id = p.id "
                           "AND t.business_id = 'b1' AND t.is_active = 1 ORDER BY p.name, p.r",
                           -1, &stmt, nullptr);
        sqlite3_bind_int(stmt, 1, offset);
        QStringList ids;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            const QString id = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
            if (ids.isEmpty() || ids.back() != id) ids << id;
        }
        sqlite3_finalize(stmt);
        return ids;
    }));
}

void BM_HandWrittenScrollWindow(benchmark::State& state) {
    const int size = int(state.range(0));
    Shop& shop = listShop(size, 0);
    {
        // The window the first position falls in, as the list shows it.
        NoPrinter printer;
        PrinterSettingsService settings;
        PosController pos(shop.container, printer, settings);
        turnUntil([&] { return !pos.productsLoading() && !pos.offers().counting(); });
        const int first = scrolledRow(size, 1) / kWindow * kWindow;
        QStringList shown;
        for (int row = first; row < std::min(first + kWindow, pos.productCount()); ++row) {
            pos.offers().at(row);
            turnUntil([&] { return pos.offers().peek(row) != nullptr; });
            shown << pos.offers().peek(row)->product.id;
        }
        bench::compareRows("window further down", shown, handWrittenWindow(shop, first));
    }
    int k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(handWrittenWindow(shop, scrolledRow(size, k++) / kWindow * kWindow));
    state.SetLabel(kSizeLabel[size]);
}
BENCHMARK(BM_HandWrittenScrollWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(200));

// --- The customer field ------------------------------------------------------------

// Keystrokes in the customer field, each a longer text: "c", "cu", ...
// "customer 12" (a prefix of every name in another letter case).
const QString kCustomerTyped = QStringLiteral("customer 12");

// From the keystroke to the suggestions read for it.
void BM_CustomerSuggestionKeystroke(benchmark::State& state) {
    Shop shop;
    NoPrinter printer;
    PrinterSettingsService settings;
    PosController pos(shop.container, printer, settings);
    waitUntilOpen(pos);
    int k = 0;
    for (auto _ : state) {
        pos.setCustomerText(kCustomerTyped.left(1 + k++ % int(kCustomerTyped.size())));
        while (pos.customersLoading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        benchmark::DoNotOptimize(pos.matchingCustomers().data());
    }
    state.counters["suggested"] = double(pos.matchingCustomers().size());
}
BENCHMARK(BM_CustomerSuggestionKeystroke)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(120));

// The bare SELECT of the suggestions shown: the first of the business's
// customers by name whose name or phone is LIKE the text.
void BM_RawLikeCustomerSuggestions(benchmark::State& state) {
    Shop shop;
    int k = 0;
    for (auto _ : state) {
        const QByteArray needle = "%" + kCustomerTyped.left(1 + k++ % int(kCustomerTyped.size())).toUtf8() + "%";
        benchmark::DoNotOptimize(await(shop.db->run([needle](db::Executor& ex) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(ex.handle(),
                               "SELECT * FROM customers WHERE business_id = 'b1' AND is_deleted = 0 "
                               "AND (name LIKE ?1 OR phone LIKE ?1) ORDER BY name LIMIT ?2",
                               -1, &stmt, nullptr);
            sqlite3_bind_text(stmt, 1, needle.constData(), int(needle.size()), SQLITE_STATIC);
            sqlite3_bind_int(stmt, 2, kMaxCustomerSuggestions);
            return readAllRows(stmt);
        })));
    }
}
BENCHMARK(BM_RawLikeCustomerSuggestions)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(120));

}  // namespace

int main(int argc, char** argv) { return vx::bench::runScreenBenchmarks(argc, argv); }
