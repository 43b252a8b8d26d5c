// Sales on the shared business fixture (10,000 customers, 50,000 invoices with
// 200,000 items, 30,000 receipts): an invoice save of ten lines through the
// invoice service against the same reads and rows written by hand-written SQL
// in one transaction; the debtors' screen, read a window at a time (from
// nothing to the first window, and a search keystroke), against the bare
// SELECT of the rows shown; the customers screen at 10,000 and 1,000,000
// customers, painted (below); every debtor and every
// customer's figures (what the exports read) through their services against
// one hand-written aggregate each. Before the first timed run each aggregate
// is checked to give the services' figures.
#include "presentation/sales/create_invoice_screen.h"
#include "presentation/sales/invoice_form_controller.h"
#include "presentation/sales/sales_lines_controller.h"
#include "presentation/sales/customers_controller.h"
#include "presentation/kit/widgets/paged_table.h"
#include "presentation/sales/customers_screen.h"
#include "presentation/sales/debtors_controller.h"
#include "services/sales/customer_summaries.h"
#include "services/sales/debtors.h"
#include "services/print/print_service.h"
#include "services/sales/invoice_service.h"

#include "list_screen_timing.h"
#include "signed_in_shop.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <stdexcept>
#include <tuple>

namespace {

using namespace vx;
using bench::await;
using bench::Statement;
using bench::BusinessFixture;
using bench::readAllRows;
using bench::PaintWatch;
using bench::SignedInShop;
using bench::ThreadHold;
using bench::Timings;
using bench::timeFirstWindows;

constexpr int kLines = 10;
const QDateTime kInvoicing(QDate(2027, 1, 1), QTime(9, 0, 0), Qt::UTC);

// Ten products, different ones each save, among the first half of the products.
QString invoicedProduct(int save, int line) {
    return BusinessFixture::productId((save * kLines + line) % (BusinessFixture::kProducts / 2));
}

void BM_InvoiceSaveOfTenLines(benchmark::State& state) {
    SignedInShop shop;
    int save = 0;
    for (auto _ : state) {
        sales::InvoiceRequest request{.customerId = QStringLiteral("c1"), .issueDate = kInvoicing.date(),
                                      .dueDate = kInvoicing.date().addDays(30), .paymentMethod = QStringLiteral("Cash"),
                                      .discount = Money::fromWhole(100), .amountPaid = Money::fromWhole(5000), .now = kInvoicing.addSecs(save)};
        for (int k = 0; k < kLines; ++k) {
            request.lines.push_back({.productId = invoicedProduct(save, k), .description = QStringLiteral("Product"),
                                     .quantity = 2, .unitPrice = Money::fromWhole(1500)});
        }
        ++save;
        benchmark::DoNotOptimize(await(sales::InvoiceService(shop.container).save(std::move(request))));
    }
}
BENCHMARK(BM_InvoiceSaveOfTenLines)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(200));


// A new random id, as the service gives every row it creates: where a row
// lands in its table's index of ids is part of what writing it costs.
QByteArray randomId() { return QUuid::createUuid().toByteArray(QUuid::WithoutBraces); }

// The same invoice by hand: each product's stock read and lowered, the
// number checked new, the invoice, its items, the income of what was paid, the customer's balance
// summed again and stored, and a queue row with its payload for each, in one
// transaction.
void BM_HandWrittenInvoiceSaveOfTenLines(benchmark::State& state) {
    SignedInShop shop;
    int save = 0;
    for (auto _ : state) {
        const int number = save++;
        benchmark::DoNotOptimize(await(shop.db->run([number](db::Executor& ex) {
            return ex.transaction([&] {
                sqlite3* h = ex.handle();
                const qint64 seconds = kInvoicing.addSecs(100'000 + number).toSecsSinceEpoch();
                const QByteArray invoiceId = randomId();
                const QByteArray invoiceNumber = "INV-" + QByteArray::number(seconds * 1000);
                Statement stock(h, "SELECT quantity FROM products WHERE id = ? AND business_id = 'b1' AND is_deleted = 0");
                Statement lower(h, "UPDATE products SET quantity = ?, updated_at = ? WHERE id = ?");
                Statement invoice(h, "INSERT INTO invoices (id, business_id, user_id, invoice_number, customer_id, "
                                     "issue_date, due_date, total_amount, discount_amount, grand_total, payment_method, "
                                     "status, created_at, updated_at) VALUES (?, 'b1', 'u1', ?, 'c1', '2027-01-01', "
                                     "'2027-01-31', 30000.0, 100.0, 29900.0, 'Cash', 'sent', ?, ?)");
                Statement item(h, "INSERT INTO invoice_items (id, invoice_id, product_id, description, quantity, "
                                  "unit_price, total) VALUES (?, ?, ?, 'Product', 2, 1500.0, 3000.0)");
                Statement income(h, "INSERT INTO transactions (id, business_id, user_id, transaction_number, type, "
                                    "invoice_id, customer_id, amount, payment_method, transaction_date, created_at) "
                                    "VALUES (?, 'b1', 'u1', ?, 'income', ?, 'c1', 5000.0, 'Cash', '2027-01-01', ?)");
                Statement queue(h, "INSERT INTO sync_queue (business_id, user_id, table_name, record_id, action_type, "
                                   "payload, created_at) VALUES ('b1', 'u1', ?, ?, ?, ?, ?)");
                std::vector<std::pair<QByteArray, qint64>> lowered;
                for (int k = 0; k < kLines; ++k) {
                    const QByteArray product = invoicedProduct(1000 + number, k).toUtf8();
                    lowered.emplace_back(product, stock.text(1, product).step() - 2);
                }
                // The number is new to the business (as the service checks it).
                Statement numbered(h, "SELECT COUNT(*) FROM invoices WHERE business_id = 'b1' AND invoice_number = ?");
                if (numbered.text(1, invoiceNumber).step() != 0) throw std::runtime_error("the number is taken");
                invoice.text(1, invoiceId).text(2, invoiceNumber).number(3, seconds).number(4, seconds).step();
                queue.text(1, "invoices").text(2, invoiceId).text(3, "create")
                    .text(4, R"({"id":")" + invoiceId + R"(","business_id":"b1","branch_id":null,"user_id":"u1","invoice_number":")" +
                                 invoiceNumber + R"(","customer_id":"c1","issue_date":"2027-01-01","due_date":"2027-01-31","total_amount":30000.0,"discount_amount":100.0,"grand_total":29900.0,"payment_method":"Cash","status":"sent"})")
                    .number(5, seconds).step();
                for (int k = 0; k < kLines; ++k) {
                    const QByteArray itemId = randomId();
                    item.text(1, itemId).text(2, invoiceId).text(3, lowered[std::size_t(k)].first).step();
                    queue.text(1, "invoice_items").text(2, itemId).text(3, "create")
                        .text(4, R"({"id":")" + itemId + R"(","invoice_id":")" + invoiceId + R"(","product_id":")" +
                                     lowered[std::size_t(k)].first +
                                     R"(","description":"Product","quantity":2,"unit_price":1500.0,"total":3000.0,"expiry_date":null,"batch_number":null})")
                        .number(5, seconds).step();
                }
                for (const auto& [product, left] : lowered) {
                    lower.number(1, left).number(2, seconds).text(3, product).step();
                    queue.text(1, "products").text(2, product).text(3, "update")
                        .text(4, R"({"id":")" + product + R"(","business_id":"b1","quantity":)" + QByteArray::number(left) +
                                     R"(,"updated_at":")" + QByteArray::number(seconds) + R"("})")
                        .number(5, seconds).step();
                }
                const QByteArray incomeId = randomId();
                const QByteArray incomeNumber = "TXN-" + QByteArray::number(seconds * 1000);
                income.text(1, incomeId).text(2, incomeNumber).text(3, invoiceId).number(4, seconds).step();
                queue.text(1, "transactions").text(2, incomeId).text(3, "create")
                    .text(4, R"({"id":")" + incomeId + R"(","business_id":"b1","branch_id":null,"user_id":"u1","transaction_number":")" +
                                 incomeNumber + R"(","type":"income","invoice_id":")" + invoiceId +
                                 R"(","customer_id":"c1","amount":5000.0,"payment_method":"Cash","transaction_date":"2027-01-01","created_at":")" +
                                 QByteArray::number(seconds) + R"("})")
                    .number(5, seconds).step();
                Statement balance(h, "UPDATE customers SET balance = MAX(0, "
                                     "(SELECT COALESCE(SUM(grand_total), 0) FROM invoices WHERE customer_id = 'c1' "
                                     "AND business_id = 'b1' AND is_deleted = 0) - "
                                     "(SELECT COALESCE(SUM(amount), 0) FROM transactions WHERE customer_id = 'c1' "
                                     "AND business_id = 'b1' AND type = 'income')), updated_at = ? WHERE id = 'c1' "
                                     "RETURNING balance");
                const qint64 owed = balance.number(1, seconds).step();
                queue.text(1, "customers").text(2, "c1").text(3, "update")
                    .text(4, R"({"id":"c1","business_id":"b1","balance":)" + QByteArray::number(owed) +
                                 R"(,"updated_at":")" + QByteArray::number(seconds) + R"("})")
                    .number(5, seconds).step();
                return 0;
            });
        })));
    }
}
BENCHMARK(BM_HandWrittenInvoiceSaveOfTenLines)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(200));

// A printer that takes every job at once (the print dialog answered).
class AcceptingPrinter : public PrintTarget {
public:
    bool printDirect(const DirectPrintJob&) override { return true; }
    bool offerPrintDialog(const QString&) override { return true; }
    bool printWithDialog(const DialogPrintJob&) override { return true; }
};

// An invoice of 20 lines saved from its screen, as a person presses Save:
// from the press until the form has moved on to the invoices' list (the
// save, the invoice's print prepared and handed to the printer), and the
// longest stretch the window's thread was held meanwhile; then the form
// hidden and destroyed in a turn of the event loop, as the application's
// stack does when the list takes its place, and the longest turn from the
// press until the form has gone (aim: 50 ms). Beside it, in each iteration,
// a second form of 20 lines destroyed whole in one turn, rows and all: what
// the save left to the list's turn before the saved form shed its rows.
void BM_InvoiceSavedOnScreen(benchmark::State& state) {
    constexpr int kScreenLines = 20;
    SignedInShop shop;
    AcceptingPrinter printer;
    ThreadHold hold;
    double longest = 0, longestCpu = 0, closing = 0, longestTurn = 0, whole = 0;
    int save = 0;
    auto filledForm = [&] {
        auto screen = std::make_unique<CreateInvoiceScreen>(shop.container, &printer);
        screen->resize(1200, 900);
        screen->show();
        while (!screen->loaded()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        InvoiceFormController& form = screen->controller();
        form.selectCustomer(0);
        SalesLinesController& lines = form.lines();
        for (int line = 0; line < kScreenLines; ++line) {
            if (line > 0) lines.addLine();
            const int product = (save * kScreenLines + line) % int(lines.products().size() / 2);
            bench::awaitVoid(lines.pickProduct(line, product));
        }
        ++save;
        // Each added line rebuilt the rows; the application's event loop
        // destroys the rows they replaced as it turns, as here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        return screen;
    };
    // Hidden at once, destroyed in the next turn; the turn's length.
    auto destroyInATurn = [](std::unique_ptr<CreateInvoiceScreen> screen) {
        screen->hide();
        QPointer<CreateInvoiceScreen> going(screen.release());
        double turn = 0;
        QTimer::singleShot(0, going.data(), [&going, &turn] {
            QElapsedTimer clock;
            clock.start();
            delete going.data();
            turn = double(clock.nsecsElapsed()) / 1e6;
        });
        while (going) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        return turn;
    };
    for (auto _ : state) {
        state.PauseTiming();
        whole = std::max(whole, destroyInATurn(filledForm()));
        auto screen = filledForm();
        state.ResumeTiming();
        hold.reset();
        bench::awaitVoid(screen->save());
        state.PauseTiming();
        longest = std::max(longest, hold.longestMs());
        longestCpu = std::max(longestCpu, hold.longestCpuMs());
        closing = std::max(closing, destroyInATurn(std::move(screen)));
        longestTurn = std::max(longestTurn, hold.longestMs());
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["held_ms"] = longest;
    state.counters["held_cpu_ms"] = longestCpu;
    state.counters["form_gone_ms"] = closing;
    state.counters["longest_turn_ms"] = longestTurn;
    state.counters["whole_form_gone_ms"] = whole;
}
BENCHMARK(BM_InvoiceSavedOnScreen)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(10));

// --- The debtors and the customers' figures ---------------------------------------

// Amounts are summed in SQL as whole units of Money (the fixture's are whole
// cents), so that they agree exactly with the services' sums.
#define VX_UNITS(column) "CAST(ROUND(" column " * 10000) AS INTEGER)"

// Each debtor with what it owes over its outstanding invoices and how many
// there are, largest first.
const char* const kDebtorsSql =
    "WITH paid AS (SELECT invoice_id, SUM(" VX_UNITS("amount") ") AS paid FROM transactions "
    "WHERE business_id = ?1 AND type = 'income' AND invoice_id IS NOT NULL GROUP BY invoice_id), "
    "due AS (SELECT i.customer_id, " VX_UNITS("i.grand_total") " - COALESCE(p.paid, 0) AS due FROM invoices i "
    "LEFT JOIN paid p ON p.invoice_id = i.id WHERE i.business_id = ?1 AND i.is_deleted = 0 "
    "AND i.status <> 'cancelled' AND i.customer_id IS NOT NULL) "
    "SELECT c.*, SUM(d.due) AS total, COUNT(*) FROM customers c JOIN due d ON d.customer_id = c.id "
    "WHERE c.business_id = ?1 AND c.is_deleted = 0 AND d.due > 0 GROUP BY c.id ORDER BY total DESC";

// Each customer with what it was invoiced, paid and owes, and its invoices.
const char* const kSummariesSql =
    "SELECT c.*, COALESCE(i.invoiced, 0) AS invoiced, COALESCE(p.paid, 0) AS paid, "
    "MAX(COALESCE(i.invoiced, 0) - COALESCE(p.paid, 0), 0), COALESCE(i.n, 0) FROM customers c "
    "LEFT JOIN (SELECT customer_id, SUM(" VX_UNITS("grand_total") ") AS invoiced, COUNT(*) AS n FROM invoices "
    "WHERE is_deleted = 0 GROUP BY customer_id) i ON i.customer_id = c.id "
    "LEFT JOIN (SELECT customer_id, SUM(" VX_UNITS("amount") ") AS paid FROM transactions "
    "WHERE type = 'income' GROUP BY customer_id) p ON p.customer_id = c.id "
    "WHERE c.business_id = ?1 AND c.is_deleted = 0 ORDER BY c.created_at DESC";

sqlite3_stmt* prepared(db::Executor& ex, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(ex.handle(), sql, -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, "b1", -1, SQLITE_STATIC);
    return stmt;
}

// The hand-written figures by customer id: the trailing `figures` columns of
// each row, as integers.
using Figures = std::map<QString, std::vector<qint64>>;

Figures figuresOf(SignedInShop& shop, const char* sql, int figures) {
    return await(shop.db->run([sql, figures](db::Executor& ex) {
        Figures out;
        sqlite3_stmt* stmt = prepared(ex, sql);
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<qint64>& row = out[QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)))];
            for (int c = columns - figures; c < columns; ++c) row.push_back(sqlite3_column_int64(stmt, c));
        }
        sqlite3_finalize(stmt);
        return out;
    }));
}

// A figure's units; the lowest number beyond range, which the fixture has none of.
qint64 unitsOf(const kit::MoneyFigure& figure) {
    return figure.inRange() ? figure.amount()->units() : std::numeric_limits<qint64>::min();
}

bool debtorsAgree(SignedInShop& shop) {
    Figures service;
    for (const DebtorEntry& e : await(loadDebtors(*shop.db, shop.user)))
        service[e.customer().id] = {unitsOf(e.totalDue()), qint64(e.invoices().size())};
    return !service.empty() && service == figuresOf(shop, kDebtorsSql, 2);
}

bool summariesAgree(SignedInShop& shop) {
    Figures service;
    for (const sales::CustomerSummary& s : await(sales::CustomerSummaries(shop.container).load()))
        service[s.customer.id] = {unitsOf(s.invoiced), unitsOf(s.paid), unitsOf(s.balance), s.invoiceCount};
    return service.size() == std::size_t(BusinessFixture::kCustomers) && service == figuresOf(shop, kSummariesSql, 4);
}

void BM_Debtors(benchmark::State& state) {
    SignedInShop shop;
    bench::mustAgree(debtorsAgree(shop), "debtors");
    std::size_t debtors = 0;
    for (auto _ : state) {
        const std::vector<DebtorEntry> entries = await(loadDebtors(*shop.db, shop.user));
        debtors = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["debtors"] = double(debtors);
}
BENCHMARK(BM_Debtors)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(10));

void BM_HandWrittenDebtors(benchmark::State& state) {
    SignedInShop shop;
    std::size_t debtors = 0;
    for (auto _ : state) {
        debtors = await(shop.db->run([](db::Executor& ex) { return readAllRows(prepared(ex, kDebtorsSql)); }));
    }
    state.counters["debtors"] = double(debtors);
}
BENCHMARK(BM_HandWrittenDebtors)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(10));

void BM_CustomerSummaries(benchmark::State& state) {
    SignedInShop shop;
    bench::mustAgree(summariesAgree(shop), "customer summaries");
    std::size_t customers = 0;
    for (auto _ : state) {
        const std::vector<sales::CustomerSummary> summaries = await(sales::CustomerSummaries(shop.container).load());
        customers = summaries.size();
        benchmark::DoNotOptimize(summaries.data());
    }
    state.counters["customers"] = double(customers);
}
BENCHMARK(BM_CustomerSummaries)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(10));

void BM_HandWrittenCustomerSummaries(benchmark::State& state) {
    SignedInShop shop;
    std::size_t customers = 0;
    for (auto _ : state) {
        customers = await(shop.db->run([](db::Executor& ex) { return readAllRows(prepared(ex, kSummariesSql)); }));
    }
    state.counters["customers"] = double(customers);
}
BENCHMARK(BM_HandWrittenCustomerSummaries)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(10));

// --- The screens, a window at a time -----------------------------------------------

// Keystrokes of a search, each a longer text: "c", "cu", ... "customer 12"
// (a prefix of every name in another letter case).
const QString kSalesTyped = QStringLiteral("customer 12");
QString salesKeystroke(int k) { return kSalesTyped.left(1 + k % int(kSalesTyped.size())); }

// Every row of the prepared statement, each column read as text, with the
// text bound as ?2 when there is one; the number of rows.
std::size_t readShown(db::Executor& ex, const char* sql, const QByteArray& text = {}) {
    sqlite3_stmt* stmt = prepared(ex, sql);
    if (!text.isEmpty()) sqlite3_bind_text(stmt, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    return readAllRows(stmt);
}

template <class Done>
void turnUntil(Done done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// From nothing to what the debtors screen paints first: the number of
// debtors, what they owe together and the first window of them.
void BM_DebtorsFirstWindow(benchmark::State& state) {
    SignedInShop shop;
    int debtors = 0;
    for (auto _ : state) {
        auto screen = std::make_unique<DebtorsController>(shop.container);
        turnUntil([&] { return screen->loaded() && !screen->loading(); });
        debtors = screen->shownCount();
        benchmark::DoNotOptimize(screen->shownAt(0));
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
    state.counters["debtors"] = double(debtors);
}
BENCHMARK(BM_DebtorsFirstWindow)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(20));

// The bare SELECT of the debtors shown first: the first 100 of the
// hand-written aggregate, largest first.
const std::string kDebtorsFirstSql = std::string(kDebtorsSql) + " LIMIT 100";
const std::string kDebtorsNamedSql = std::string(kDebtorsSql).replace(
    std::string(kDebtorsSql).find("GROUP BY"), 0, "AND c.name LIKE ?2 ") + " LIMIT 100";

void BM_HandWrittenDebtorsFirstWindow(benchmark::State& state) {
    SignedInShop shop;
    for (auto _ : state) {
        benchmark::DoNotOptimize(await(shop.db->run([](db::Executor& ex) { return readShown(ex, kDebtorsFirstSql.c_str()); })));
    }
}
BENCHMARK(BM_HandWrittenDebtorsFirstWindow)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(20));

// From the keystroke to the new count, total and first window of the debtors
// found (by name, latest branch, latest cashier or phone). Besides the mean,
// the slowest keystroke and its text: a text that a branch's or a cashier's
// name may hold ("c" is in "Main Branch") takes the longer way, and one slow
// keystroke holds every other screen's reads behind it.
void BM_DebtorsSearchKeystroke(benchmark::State& state) {
    SignedInShop shop;
    DebtorsController screen(shop.container);
    turnUntil([&] { return screen.loaded() && !screen.loading(); });
    int k = 0;
    std::chrono::steady_clock::duration slowest{};
    QString slowestText;
    for (auto _ : state) {
        const QString typed = salesKeystroke(k++);
        const auto started = std::chrono::steady_clock::now();
        screen.setSearch(typed);
        turnUntil([&] { return !screen.loading(); });
        benchmark::DoNotOptimize(screen.shownAt(0));
        const auto took = std::chrono::steady_clock::now() - started;
        if (took > slowest) {
            slowest = took;
            slowestText = typed;
        }
    }
    state.counters["slowest_ms"] = std::chrono::duration<double, std::milli>(slowest).count();
    state.SetLabel("slowest \"" + slowestText.toStdString() + "\"");
}
BENCHMARK(BM_DebtorsSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(60));

// The bare SELECT of the debtors shown after the same keystrokes: the first
// 100 of the aggregate whose names are LIKE the text.
void BM_HandWrittenDebtorsSearch(benchmark::State& state) {
    SignedInShop shop;
    int k = 0;
    for (auto _ : state) {
        const QByteArray like = "%" + salesKeystroke(k++).toUtf8() + "%";
        benchmark::DoNotOptimize(
            await(shop.db->run([like](db::Executor& ex) { return readShown(ex, kDebtorsNamedSql.c_str(), like); })));
    }
}
BENCHMARK(BM_HandWrittenDebtorsSearch)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(60));

// --- The customers screen ------------------------------------------------------------
//
// On the fixture (10,000 customers) and on a copy enlarged by 990,000
// customers without invoices (1,000,000), each older than the one before:
// from the screen's creation to its first painted frame of customers with
// their figures, and from a search keystroke to the painted first customers
// found, with the longest stretch the window's thread was held meanwhile; the
// totals over every customer follow the first window (totals_ms: from the
// creation to the totals row). Against hand-written SQL of the same newest
// 100 customers with the same figures, compared before the first timed run
// for the opening and every keystroke: the program stops when they differ.

const int kAddedCustomers = bench::scaled(990'000);
const char* const kCustomersLabel[] = {"10,000 customers", "1,000,000 customers"};

void enlargeCustomers(SignedInShop& shop) {
    await(shop.db->run([](db::Executor& ex) {
        ex.transaction([&] {
            // Older than the fixture's customers, one a minute further back.
            const qint64 newest = QDateTime(QDate(2023, 12, 31), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
            for (int i = 0; i < kAddedCustomers; ++i) {
                const int n = BusinessFixture::kCustomers + i;
                ex.execute(QStringLiteral("INSERT INTO customers (id, business_id, name, phone, address, created_at, "
                                          "updated_at) VALUES (?1, 'b1', ?2, ?3, ?4, ?5, ?5)"),
                           {QStringLiteral("c%1").arg(n), QStringLiteral("Customer %1").arg(n),
                            QStringLiteral("07%1").arg(n, 8, 10, QLatin1Char('0')), QStringLiteral("Plot %1").arg(n % 900),
                            newest - qint64(i) * 60});
            }
        });
        return 0;
    }));
}

SignedInShop& customersShop(int size) {
    // Kept to the end of the run (never destroyed after the application object).
    static auto& shops = *new std::map<int, SignedInShop*>;
    SignedInShop*& made = shops[size];
    if (made) return *made;
    made = new SignedInShop;
    if (size == 1) enlargeCustomers(*made);
    return *made;
}

// The newest 100 customers (of equal times the later stored first) whose
// lower-cased name or address holds the lower-cased text, or whose phone
// holds it as typed (?2 the text, ?3 lower-cased), with their figures.
const char* const kCustomersFirstSql =
    "SELECT c.id, (SELECT COALESCE(SUM(" VX_UNITS("grand_total") "), 0) FROM invoices WHERE customer_id = c.id "
    "AND is_deleted = 0), (SELECT COALESCE(SUM(" VX_UNITS("amount") "), 0) FROM transactions WHERE customer_id = "
    "c.id AND type = 'income'), (SELECT COUNT(*) FROM invoices WHERE customer_id = c.id AND is_deleted = 0) "
    "FROM customers c WHERE c.business_id = ?1 AND c.is_deleted = 0 AND (?2 = '' OR folded_contains(c.name, ?3) "
    "OR instr(c.phone, ?2) > 0 OR folded_contains(c.address, ?3)) ORDER BY c.created_at DESC, c.rowid DESC LIMIT 100";

QStringList handWrittenCustomers(SignedInShop& shop, const QString& search) {
    const QByteArray typed = search.toUtf8();
    const QByteArray folded = search.toLower().toUtf8();
    return await(shop.db->run([typed, folded](db::Executor& ex) {
        QStringList rows;
        sqlite3_stmt* stmt = prepared(ex, kCustomersFirstSql);
        sqlite3_bind_text(stmt, 2, typed.constData(), int(typed.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const qint64 invoiced = sqlite3_column_int64(stmt, 1);
            const qint64 paid = sqlite3_column_int64(stmt, 2);
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))))
                        .arg(invoiced)
                        .arg(paid)
                        .arg(std::max<qint64>(invoiced - paid, 0))
                        .arg(sqlite3_column_int64(stmt, 3));
        }
        sqlite3_finalize(stmt);
        return rows;
    }));
}

QStringList shownCustomers(CustomersController& list) {
    QStringList rows;
    for (int row = 0; row < std::min(list.shownCount(), 100); ++row) {
        list.rows().at(row);
        bench::turnUntil([&] { return list.rows().peek(row) != nullptr; });
        const sales::CustomerSummary& s = *list.rows().peek(row);
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(s.customer.id)
                    .arg(unitsOf(s.invoiced))
                    .arg(unitsOf(s.paid))
                    .arg(unitsOf(s.balance))
                    .arg(s.invoiceCount);
    }
    return rows;
}

// Keystrokes of a search, each a longer text: "c", "cu", ... "customer 12"
// (a prefix of every name in another letter case), or "1", "12", ...
// "12345" (inside the names and the phones).
const QString kCustomerTyped[] = {QStringLiteral("customer 12"), QStringLiteral("12345")};
const char* const kCustomerTypedLabel[] = {"prefix in another case", "inside the name"};
QString customerKeystroke(int kind, int k) {
    return kCustomerTyped[kind].left(1 + k % int(kCustomerTyped[kind].size()));
}

void compareCustomersOnce(int size) {
    static std::set<int> compared;
    if (!compared.insert(size).second) return;
    SignedInShop& shop = customersShop(size);
    CustomersController list(shop.container);
    bench::turnUntil([&] { return !list.loading() && !list.rows().loading(); });
    bench::compareRows("newest customers", shownCustomers(list), handWrittenCustomers(shop, QString()));
    for (int kind = 0; kind < 2; ++kind) {
        for (int k = 0; k < int(kCustomerTyped[kind].size()); ++k) {
            list.setSearch(customerKeystroke(kind, k));
            bench::turnUntil([&] { return !list.rows().loading(); });
            bench::compareRows(qPrintable(customerKeystroke(kind, k)), shownCustomers(list),
                               handWrittenCustomers(shop, customerKeystroke(kind, k)));
        }
    }
    list.setSearch(QString());
}

bool firstCustomersShown(CustomersScreen& screen) {
    const CustomersController& list = screen.controller();
    if (list.loading() || list.rows().loading()) return false;
    return list.shownCount() == 0 || list.rows().peek(0);
}

// From the screen's creation to its first painted frame of customers.
void BM_CustomersFirstWindow(benchmark::State& state) {
    const int size = int(state.range(0));
    compareCustomersOnce(size);
    SignedInShop& shop = customersShop(size);
    std::vector<double> totalsMs;
    timeFirstWindows(
        state, *shop.db, [&] { return std::make_unique<CustomersScreen>(shop.container); },
        [](CustomersScreen& screen) { return screen.table()->view(); },
        [](CustomersScreen& screen) { return firstCustomersShown(screen); },
        // The totals, after the first window, are not part of it.
        [&](CustomersScreen& screen, const QElapsedTimer& clock) {
            bench::turnUntil([&] { return screen.controller().totalsReady(); });
            totalsMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        });
    state.counters["totals_ms"] = Timings::median(totalsMs);
    state.SetLabel(kCustomersLabel[size]);
}
BENCHMARK(BM_CustomersFirstWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(12));

void BM_HandWrittenCustomersFirstWindow(benchmark::State& state) {
    const int size = int(state.range(0));
    compareCustomersOnce(size);
    SignedInShop& shop = customersShop(size);
    for (auto _ : state) benchmark::DoNotOptimize(handWrittenCustomers(shop, QString()));
    state.SetLabel(kCustomersLabel[size]);
}
BENCHMARK(BM_HandWrittenCustomersFirstWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(12));

// From the keystroke in the search field to the painted first customers found.
void BM_CustomersSearchKeystroke(benchmark::State& state) {
    const int size = int(state.range(0));
    const int kind = int(state.range(1));
    compareCustomersOnce(size);
    SignedInShop& shop = customersShop(size);
    CustomersScreen screen(shop.container);
    screen.resize(1200, 800);
    screen.show();
    bench::turnUntil([&] { return firstCustomersShown(screen); });
    PaintWatch painted(screen.table()->view(), [&] { return firstCustomersShown(screen); });
    ThreadHold hold;
    Timings timings;
    int k = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        hold.reset();
        painted.rearm();
        screen.searchField()->setText(customerKeystroke(kind, k++));
        bench::turnUntil([&] { return painted.painted(); });
        timings.add(double(clock.nsecsElapsed()) / 1e6, hold);
    }
    timings.report(state);
    screen.searchField()->clear();
    state.SetLabel(std::string(kCustomersLabel[size]) + ", " + kCustomerTypedLabel[kind]);
}
BENCHMARK(BM_CustomersSearchKeystroke)
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(24));

void BM_HandWrittenCustomersSearch(benchmark::State& state) {
    const int size = int(state.range(0));
    const int kind = int(state.range(1));
    compareCustomersOnce(size);
    SignedInShop& shop = customersShop(size);
    Timings timings;
    int k = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(handWrittenCustomers(shop, customerKeystroke(kind, k++)));
        timings.add(double(clock.nsecsElapsed()) / 1e6, 0);
    }
    timings.report(state);
    state.SetLabel(std::string(kCustomersLabel[size]) + ", " + kCustomerTypedLabel[kind]);
}
BENCHMARK(BM_HandWrittenCustomersSearch)
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(24));

}  // namespace

int main(int argc, char** argv) { return vx::bench::runScreenBenchmarks(argc, argv); }
