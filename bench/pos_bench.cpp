// The point of sale on the shared business fixture (100,000 products,
// 1,000,000 sales): a checkout of a ten-line cart through the checkout
// service, against the same reads, checks and rows written by hand-written SQL
// in one transaction on the same worker; and the screen's list, read a window
// at a time: its opening (the count and the first window of the offered
// products, each with its default price), a search keystroke and a window
// further down, each against the bare SELECT of the rows shown; and a
// keystroke in the customer field, to the suggestions read in SQL.
#include "core/platform/clock.h"
#include "core/platform/printer_settings.h"
#include "data/local/tables/products_table.h"
#include "presentation/pos/pos_controller.h"
#include "services/print/print_service.h"
#include "services/pos/checkout_service.h"
#include "services/kit/price_tier_resolver.h"

#include "signed_in_shop.h"

#include <QCoreApplication>

#include <algorithm>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using namespace vx;
using bench::await;
using bench::Statement;
using bench::awaitVoid;
using bench::BusinessFixture;
using bench::readAllRows;
using bench::SignedInShop;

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
    while (pos.productsLoading() || !pos.pricesReady()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// A session of the main branch (an administrator: the main rows) or of a
// branch's cashier (that branch's rows, which may borrow the main rows' tiers).
Shop shopFor(int sessionKind) {
    if (sessionKind == 0) return Shop();
    return Shop(QStringLiteral("br-1"), QStringLiteral("employee"));
}
const char* kSessionLabel[] = {"administrator", "branch cashier"};

// The rows the screen shows first: one window of the list.
constexpr int kWindow = RowWindow<PosOffer>::kDefaultBlockSize;

// From nothing to what the screen paints first: the number of offered
// products and the first window of them by name with the default price of each.
void BM_OpenPos(benchmark::State& state) {
    Shop shop = shopFor(int(state.range(0)));
    NoPrinter printer;
    PrinterSettingsService settings;
    int offered = 0;
    for (auto _ : state) {
        auto pos = std::make_unique<PosController>(shop.container, printer, settings);
        waitUntilOpen(*pos);
        offered = pos->productCount();
        benchmark::DoNotOptimize(pos->productAt(0));
        // Closing the screen is not part of opening it.
        state.PauseTiming();
        pos.reset();
        state.ResumeTiming();
    }
    state.SetLabel(kSessionLabel[state.range(0)]);
    state.counters["products"] = double(offered);
}
BENCHMARK(BM_OpenPos)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(40));

// The bare SELECT of the shown rows: the first window of the offered rows by
// name, each with its active tiers, by one hand-written join.
void BM_HandWrittenOpenPos(benchmark::State& state) {
    Shop shop = shopFor(int(state.range(0)));
    const bool main = state.range(0) == 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(await(shop.db->run([main](db::Executor& ex) {
            const char* sql =
                main ? "SELECT p.*, t.id, t.price, t.name, t.min_qty FROM (SELECT * FROM products WHERE business_id = ?1 "
                       "AND is_deleted = 0 AND is_sellable = 1 AND branch_id IS NULL ORDER BY name LIMIT 100) p "
                       "LEFT JOIN price_tiers t ON t.product_id = p.id AND t.business_id = ?1 AND t.is_active = 1 "
                       "ORDER BY p.name"
                     : "SELECT p.*, t.id, t.price, t.name, t.min_qty FROM (SELECT * FROM products WHERE business_id = ?1 "
                       "AND is_deleted = 0 AND is_sellable = 1 AND branch_id = ?2 ORDER BY name LIMIT 100) p "
                       "LEFT JOIN price_tiers t ON t.product_id = p.id AND t.business_id = ?1 AND t.is_active = 1 "
                       "ORDER BY p.name";
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(ex.handle(), sql, -1, &stmt, nullptr);
            sqlite3_bind_text(stmt, 1, "b1", -1, SQLITE_STATIC);
            if (!main) sqlite3_bind_text(stmt, 2, "br-1", -1, SQLITE_STATIC);
            return readAllRows(stmt);
        })));
    }
    state.SetLabel(kSessionLabel[state.range(0)]);
}
BENCHMARK(BM_HandWrittenOpenPos)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(40));

// Keystrokes of a search, each a longer text: "p", "pr", ... "product 1234"
// (each also a prefix of the names, in another letter case), or "1", "12",
// ... "12345" (found inside the names only).
const QString kTyped[] = {QStringLiteral("product 1234"), QStringLiteral("12345")};
const char* kTypedLabel[] = {"prefix in another case", "inside the name"};

QString keystroke(int kind, int k) {
    const QString& typed = kTyped[kind];
    return typed.left(1 + k % int(typed.size()));
}

// From the keystroke to the new count and the first window of the matches.
void BM_PosSearchKeystroke(benchmark::State& state) {
    Shop shop;
    NoPrinter printer;
    PrinterSettingsService settings;
    PosController pos(shop.container, printer, settings);
    waitUntilOpen(pos);
    const int kind = int(state.range(0));
    int k = 0;
    for (auto _ : state) {
        pos.setSearchText(keystroke(kind, k++));
        waitUntilOpen(pos);
        benchmark::DoNotOptimize(pos.productAt(0));
    }
    state.SetLabel(kTypedLabel[kind]);
}
BENCHMARK(BM_PosSearchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(120));

// The bare SELECT of the rows shown after the same keystrokes: the first
// window of a LIKE query over the offered rows (LIKE folds ASCII letters only).
void BM_RawLikeSearch(benchmark::State& state) {
    Shop shop;
    const int kind = int(state.range(0));
    int k = 0;
    for (auto _ : state) {
        const QByteArray needle = "%" + keystroke(kind, k++).toUtf8() + "%";
        benchmark::DoNotOptimize(await(shop.db->run([needle](db::Executor& ex) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(ex.handle(),
                               "SELECT * FROM products WHERE business_id = 'b1' AND is_deleted = 0 AND is_sellable = 1 "
                               "AND branch_id IS NULL AND name LIKE ?1 ORDER BY name LIMIT 100",
                               -1, &stmt, nullptr);
            sqlite3_bind_text(stmt, 1, needle.constData(), int(needle.size()), SQLITE_STATIC);
            return readAllRows(stmt);
        })));
    }
    state.SetLabel(kTypedLabel[kind]);
}
BENCHMARK(BM_RawLikeSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(120));

// Scrolling: a window further down the list, from the view's asking to its
// arrival, at positions spread over the main rows (20,000: every fifth product).
int scrolledRow(int k) { return (k * 7919) % std::max(1, BusinessFixture::kProducts / 5 - 100); }

void BM_PosScrollWindow(benchmark::State& state) {
    Shop shop;
    NoPrinter printer;
    PrinterSettingsService settings;
    PosController pos(shop.container, printer, settings);
    waitUntilOpen(pos);
    int k = 0;
    for (auto _ : state) {
        const int row = scrolledRow(k++);
        while (!pos.offers().at(row)) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    state.counters["rows kept"] = double(pos.offers().keptBlockCount() * kWindow);
}
BENCHMARK(BM_PosScrollWindow)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(200));

// The bare SELECT of the same windows with their tiers.
void BM_HandWrittenScrollWindow(benchmark::State& state) {
    Shop shop;
    int k = 0;
    for (auto _ : state) {
        const int offset = scrolledRow(k++) / kWindow * kWindow;
        benchmark::DoNotOptimize(await(shop.db->run([offset](db::Executor& ex) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(ex.handle(),
                               "SELECT p.*, t.id, t.price, t.name, t.min_qty FROM (SELECT * FROM products WHERE "
                               "business_id = 'b1' AND is_deleted = 0 AND is_sellable = 1 AND branch_id IS NULL "
                               "ORDER BY name LIMIT 100 OFFSET ?1) p LEFT JOIN price_tiers t ON t.product_id = p.id "
                               "AND t.business_id = 'b1' AND t.is_active = 1 ORDER BY p.name",
                               -1, &stmt, nullptr);
            sqlite3_bind_int(stmt, 1, offset);
            return readAllRows(stmt);
        })));
    }
}
BENCHMARK(BM_HandWrittenScrollWindow)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(200));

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

int main(int argc, char** argv) { return vx::bench::runBenchmarks(argc, argv); }
