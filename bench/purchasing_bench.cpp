// Purchasing on the shared business fixture (100,000 products, 20,000 of them
// head-office rows): a purchase of fifty lines saved through the purchase
// service, half of them restocking existing head-office products named in
// mixed case with blanks around, half creating new products, and a new
// supplier each time; against the same rows written by hand-written SQL in one
// transaction, the products matched through one map of the head-office names.
#include "data/local/app_database.h"
#include "services/purchasing/purchase_service.h"

#include "signed_in_shop.h"

#include <QByteArray>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using namespace vx;
using bench::await;
using bench::BusinessFixture;
using bench::SignedInShop;
using bench::Statement;

// Times saving a fifty-line purchase in two ways and reports, for each, how many products the last
// save created. Small name builders and the restocks() test feed both benchmarks, so save N asks
// for the same product names through the service as through raw SQL. The service side packs them
// into a PurchaseRequest; the SQL side takes the same names as UTF-8 and repeats the other values
// as literals. Each benchmark sets up its own shop before its timed loop, and its save counter
// starts at 0, so stock and names build up from one pass to the next within that shop.
constexpr int kLines = 50;
const int kHeadOffice = BusinessFixture::kProducts / 5;  // every fifth product is a main row
// A fixed clock keeps runs comparable. The hand-written SQL spells out dates derived from it,
// '2027-02-01' for the invoice and '2028-02-01' for the expiry, so a change here has to be made
// there too.
const QDateTime kPurchasing(QDate(2027, 2, 1), QTime(10, 0, 0), Qt::UTC);

// The name a restocking line gives: an existing head-office product, written
// as a clerk might type it, in another case and with blanks around.
QString restockedName(int save, int line) {
    const int product = 5 * ((save * kLines + line) % kHeadOffice);
    // Only even lines restock, and even numbers still leave all three remainders (0, 2, 4 give 0,
    // 2, 1), so each spelling is used.
    switch (line % 3) {
    case 0: return QStringLiteral("  PRODUCT %1").arg(product);
    case 1: return QStringLiteral("product %1  ").arg(product);
    default: return QStringLiteral(" pRoDuCt %1 ").arg(product);
    }
}

// The name of a product this save creates.
QString newName(int save, int line) { return QStringLiteral("Fresh stock %1-%2").arg(save).arg(line); }

// Both benchmarks split their lines by this one test: 25 of the 50 restock and 25 carry a new
// name.
bool restocks(int line) { return line % 2 == 0; }

// Builds the whole request from the save number alone. That number goes into the supplier, the
// invoice number and the new product names, so each save brings names that earlier saves did not
// use, and it moves the time on by one second per save.
purchasing::PurchaseRequest purchaseOf(int save) {
    purchasing::PurchaseRequest request{.supplierName = QStringLiteral("Supplier %1").arg(save),
                                        .invoiceNumber = QStringLiteral("PI-%1").arg(save),
                                        .address = QStringLiteral("Plot 4, Market Street"),
                                        .email = QStringLiteral("sales@supplier.test"),
                                        .phone = QStringLiteral("+256 700 000000"),
                                        .invoiceDate = kPurchasing.date(),
                                        .now = kPurchasing.addSecs(save)};
    for (int k = 0; k < kLines; ++k) {
        // Quantity, cost, description, batch and expiry here are written again as literals or
        // rebuilt in the hand-written version; the two have to change together for the comparison
        // to hold.
        request.lines.push_back({.name = restocks(k) ? restockedName(save, k) : newName(save, k),
                                 .description = QStringLiteral("Carton of twelve"),
                                 .batch = QStringLiteral("B-%1").arg(k),
                                 .expiryDate = kPurchasing.date().addYears(1),
                                 .quantity = 12,
                                 .unitCost = Money::fromText(u"2.5")});
    }
    return request;
}

void BM_PurchaseSaveOfFiftyLines(benchmark::State& state) {
    SignedInShop shop;
    int save = 0;
    std::size_t created = 0;
    for (auto _ : state) {
        // The request is built inside the timed loop, as the hand-written version builds its names
        // inside its own.
        purchasing::PurchaseRequest request = purchaseOf(save++);
        const purchasing::SavedPurchase saved = await(purchasing::PurchaseService(shop.container).save(std::move(request)));
        // Overwritten on each pass, so the counter reports the last save and not a sum. With every
        // restocking name matched and every fresh name new it is 25; a higher figure means that a
        // mixed-case or padded name was not recognised.
        created = std::size_t(std::count_if(saved.lines.begin(), saved.lines.end(),
                                            [](const purchasing::SavedPurchaseLine& l) { return l.productCreated; }));
        benchmark::DoNotOptimize(saved.invoiceId.constData());
    }
    state.counters["created"] = double(created);
}
BENCHMARK(BM_PurchaseSaveOfFiftyLines)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(100));

// A new random id, as the service gives every row it creates.
QByteArray randomId() { return QUuid::createUuid().toByteArray(QUuid::WithoutBraces); }

// A head-office product as the lines need it.
struct MainRow {
    QByteArray id;
    qint64 quantity = 0;
};

// The same purchase by hand: the supplier looked up by name and created, the
// invoice, the head-office products read once into a map by their trimmed,
// lower-cased names, each line's product restocked or created and its item,
// and a queue row with its payload for each row written, in one transaction.
void BM_HandWrittenPurchaseSaveOfFiftyLines(benchmark::State& state) {
    SignedInShop shop;
    int save = 0;
    std::size_t created = 0;
    for (auto _ : state) {
        const int number = save++;
        std::vector<QByteArray> names;
        // The names are made before the database work starts and moved into the task, which then
        // owns them.
        for (int k = 0; k < kLines; ++k) names.push_back((restocks(k) ? restockedName(number, k) : newName(number, k)).toUtf8());
        created = await(shop.db->run([number, names = std::move(names)](db::Executor& ex) {
            return ex.transaction([&] {
                sqlite3* h = ex.handle();
                // The same instant the service's request carries as its time for this save number.
                const qint64 seconds = kPurchasing.addSecs(number).toSecsSinceEpoch();
                // Times in payloads as the tables write them: ISO text with milliseconds.
                const QByteArray at = kPurchasing.addSecs(number).toString(Qt::ISODateWithMs).chopped(1).toUtf8();
                // Prepared once and bound again for each row queued. The parameters are table,
                // record id, action, payload and time in seconds. Payloads are joined as plain
                // text, which relies on the generated names and ids holding no quotes or
                // backslashes.
                Statement queue(h, "INSERT INTO sync_queue (business_id, user_id, table_name, record_id, action_type, "
                                   "payload, created_at) VALUES ('b1', 'u1', ?, ?, ?, ?, ?)");

                const QByteArray supplierName = "Supplier " + QByteArray::number(number);
                Statement known(h, "SELECT 1 FROM suppliers WHERE business_id = 'b1' AND name = ? AND is_deleted = 0 LIMIT 1");
                const QByteArray supplierId = randomId();
                if (known.text(1, supplierName).step() == 0) {
                    Statement(h, "INSERT INTO suppliers (id, business_id, name, email, phone, address, is_deleted, "
                                 "created_at, updated_at) VALUES (?, 'b1', ?, 'sales@supplier.test', '+256 700 000000', "
                                 "'Plot 4, Market Street', 0, ?, ?)")
                        .text(1, supplierId).text(2, supplierName).number(3, seconds).number(4, seconds).step();
                    queue.text(1, "suppliers").text(2, supplierId).text(3, "create")
                        .text(4, R"({"id":")" + supplierId + R"(","business_id":"b1","name":")" + supplierName +
                                     R"(","email":"sales@supplier.test","phone":"+256 700 000000","address":"Plot 4, Market Street","is_deleted":false})")
                        .number(5, seconds).step();
                }

                const QByteArray invoiceId = randomId();
                const QByteArray invoiceNumber = "PI-" + QByteArray::number(number);
                // 2.5 * 12 * 50 = 1500, the sum of fifty items at the 30.0 written in the item
                // statement below.
                const double total = 2.5 * 12 * kLines;
                Statement(h, "INSERT INTO supplier_invoices (id, business_id, supplier_id, invoice_number, invoice_date, "
                             "total_amount, status, created_at, updated_at) VALUES (?, 'b1', ?, ?, '2027-02-01', ?, "
                             "'unpaid', ?, ?)")
                    .text(1, invoiceId).text(2, supplierId).text(3, invoiceNumber).real(4, total).number(5, seconds)
                    .number(6, seconds).step();

                // Filled afresh in each save, so it also holds stock changed by earlier saves, and
                // its cost is part of the time measured.
                std::unordered_map<QByteArray, MainRow> byName;
                {
                    // Rowid order matters together with try_emplace below: where two products
                    // share a folded name, the one with the lower rowid is kept.
                    Statement main(h, "SELECT id, name, quantity FROM products WHERE business_id = 'b1' AND "
                                      "is_deleted = 0 AND branch_id IS NULL ORDER BY rowid");
                    while (sqlite3_step(main.stmt) == SQLITE_ROW) {
                        // The bytes are copied because SQLite's column pointers last only until
                        // the next step.
                        QByteArray key(reinterpret_cast<const char*>(sqlite3_column_text(main.stmt, 1)),
                                       sqlite3_column_bytes(main.stmt, 1));
                        // The lookup further down folds names in the same way; changing only one
                        // of them would turn restocks into new products.
                        key = key.trimmed().toLower();
                        const QByteArray id(reinterpret_cast<const char*>(sqlite3_column_text(main.stmt, 0)),
                                            sqlite3_column_bytes(main.stmt, 0));
                        byName.try_emplace(std::move(key), MainRow{id, sqlite3_column_int64(main.stmt, 2)});
                    }
                }

                Statement restock(h, "UPDATE products SET quantity = ?, cost_price = 2.5, updated_at = ? WHERE id = ?");
                Statement product(h, "INSERT INTO products (id, business_id, supplier_id, name, description, "
                                     "cost_price, base_price, quantity, min_stock, created_at, updated_at) VALUES "
                                     "(?, 'b1', ?, ?, 'Carton of twelve', 2.5, 2.5, 12, 0, ?, ?)");
                Statement item(h, "INSERT INTO supplier_invoice_items (id, supplier_invoice_id, product_id, description, "
                                  "expiry_date, batch_number, quantity, unit_cost, total) VALUES "
                                  "(?, ?, ?, ?, '2028-02-01', ?, 12, 2.5, 30.0)");
                std::size_t made = 0;
                for (int k = 0; k < kLines; ++k) {
                    // Only the blanks go here. The typed case is kept for the new product's name
                    // and the item's description, while the lower-cased form serves as the key: "
                    // PRODUCT 750" is stored as "PRODUCT 750" and looked up as "product 750".
                    const QByteArray name = names[std::size_t(k)].trimmed();
                    // One lookup both finds and reserves: an unknown name gets an empty row at
                    // once, filled just below, so a later line of this purchase with the same name
                    // would restock it.
                    auto [match, isNew] = byName.try_emplace(name.toLower());
                    MainRow& row = match->second;
                    if (isNew) {
                        // The 12 must equal the quantity written into the product statement, since
                        // later additions start from it.
                        row = MainRow{randomId(), 12};
                        product.text(1, row.id).text(2, supplierId).text(3, name).number(4, seconds).number(5, seconds).step();
                        queue.text(1, "products").text(2, row.id).text(3, "create")
                            .text(4, R"({"id":")" + row.id + R"(","business_id":"b1","supplier_id":")" + supplierId +
                                         R"(","name":")" + name +
                                         R"(","description":"Carton of twelve","cost_price":2.5,"base_price":2.5,"quantity":12,"min_stock":0,"created_at":")" +
                                         at + R"(","updated_at":")" + at + R"("})")
                            .number(5, seconds).step();
                        ++made;
                    } else {
                        // The map keeps the running quantity because the UPDATE stores a total,
                        // not a difference: 40 in stock becomes 52, and a second line for that
                        // product would write 64. The queued payload carries the same total.
                        row.quantity += 12;
                        restock.number(1, row.quantity).number(2, seconds).text(3, row.id).step();
                        queue.text(1, "products").text(2, row.id).text(3, "update")
                            .text(4, R"({"id":")" + row.id + R"(","business_id":"b1","quantity":)" +
                                         QByteArray::number(row.quantity) + R"(,"cost_price":2.5,"updated_at":")" + at +
                                         R"("})")
                            .number(5, seconds).step();
                    }
                    const QByteArray itemId = randomId();
                    const QByteArray batch = "B-" + QByteArray::number(k);
                    // Comes after the product branch, so row.id is set whether the product was
                    // found or has just been created.
                    item.text(1, itemId).text(2, invoiceId).text(3, row.id).text(4, name).text(5, batch).step();
                    queue.text(1, "supplier_invoice_items").text(2, itemId).text(3, "create")
                        .text(4, R"({"id":")" + itemId + R"(","supplier_invoice_id":")" + invoiceId +
                                     R"(","product_id":")" + row.id + R"(","description":")" + name +
                                     R"(","expiry_date":"2028-02-01","batch_number":")" + batch +
                                     R"(","quantity":12,"unit_cost":2.5,"total":30.0})")
                        .number(5, seconds).step();
                }
                // The invoice row was inserted before its items, but its queue entry comes last,
                // after those of the products and items.
                queue.text(1, "supplier_invoices").text(2, invoiceId).text(3, "create")
                    .text(4, R"({"id":")" + invoiceId + R"(","business_id":"b1","supplier_id":")" + supplierId +
                                 R"(","invoice_number":")" + invoiceNumber +
                                 R"(","invoice_date":"2027-02-01","total_amount":)" + QByteArray::number(total, 'f', 1) +
                                 R"(,"status":"unpaid"})")
                    .number(5, seconds).step();
                // The count of created products passes out through the transaction and the
                // database task into the benchmark's counter.
                return made;
            });
        }));
    }
    state.counters["created"] = double(created);
}
// Iteration count and unit match the service benchmark, so both work through the same save numbers
// and the tables grow over equally many purchases.
BENCHMARK(BM_HandWrittenPurchaseSaveOfFiftyLines)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(100));

}  // namespace

int main(int argc, char** argv) { return vx::bench::runBenchmarks(argc, argv); }
