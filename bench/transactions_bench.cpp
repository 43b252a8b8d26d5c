// The transactions ledger on the shared business fixture enlarged by
// 1,000,000 transactions (payments of the fixture's sales, expenses and
// receipts on account, over two years): its first page of the whole history
// (what opening the ledger waits for), of June 2025 and of the whole of 2025,
// its count and totals for June 2025, for 2025 and for the whole history (as
// the screen reads them, a part of a few days at a time), against
// hand-written SQL that gives the same lines and the same figures by the
// ledger's rules (each pair compared before measuring: the program stops
// when they differ); search keystrokes in June 2025 and in 2025, a word typed
// a letter at a time, each keystroke's first page against a hand-written
// search (compared for every keystroke), with the median and the slowest
// keystroke; and the correction of a point-of-sale sale of ten lines with two
// payments through the correction service, against the same rows and queue
// rows written by hand in one transaction (compared on one sale before
// measuring).
//
// Besides the wall time, each benchmark gives "db_ms": the processor time of
// the database's worker thread per run, where the work is done (the
// benchmark's own processor time is that of the thread waiting for it).
#include "data/local/app_database.h"
#include "services/finance/ledger_query.h"
#include "services/finance/pos_order_correction.h"

#include "signed_in_shop.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

using namespace vx;
using bench::await;
using bench::SignedInShop;
using bench::Statement;

const int kExtraTransactions = bench::scaled(1'000'000);
const QDateTime kFirstDay(QDate(2024, 7, 1), QTime(8, 0));

// Adds the million transactions to the shop's copy, in one transaction: one
// in four pays a sale of the fixture, one in four is an expense, the rest
// income on account, one every minute or so.
void enlarge(SignedInShop& shop) {
    await(shop.db->run([](db::Executor& ex) {
        ex.transaction([&] {
            const qint64 start = kFirstDay.toSecsSinceEpoch();
            for (int i = 0; i < kExtraTransactions; ++i) {
                const int kind = i % 4;
                ex.execute(QStringLiteral("INSERT INTO transactions (id, business_id, branch_id, transaction_number, "
                                          "type, amount, payment_method, order_id, transaction_date, created_at) "
                                          "VALUES (?1, 'b1', ?2, ?3, ?4, ?5, ?6, ?7, '2025-01-01', ?8)"),
                           {QStringLiteral("xt%1").arg(i), QStringLiteral("br-%1").arg(i % 5),
                            QStringLiteral("TXN-%1").arg(i), kind == 1 ? QStringLiteral("expense") : QStringLiteral("income"),
                            double(10 + i % 500), kind == 2 ? QStringLiteral("Mobile Money") : QStringLiteral("Cash"),
                            kind == 0 ? db::SqlValue(QStringLiteral("o%1").arg(i % bench::BusinessFixture::kOrders))
                                      : db::SqlValue(),
                            start + qint64(i) * bench::spread(63)});
            }
        });
        return 0;
    }));
}

finance::LedgerScope adminScope() {
    return finance::ledgerScopeOf(AppSession{.userId = "u1", .businessId = "b1", .name = "Ann", .role = "admin"});
}

finance::LedgerFilter monthOf2025() { return {.from = QDate(2025, 6, 1), .to = QDate(2025, 6, 30)}; }
finance::LedgerFilter yearOf2025() { return {.from = QDate(2025, 1, 1), .to = QDate(2025, 12, 31)}; }

qint64 startOf(QDate d) { return QDateTime(d, QTime(0, 0)).toSecsSinceEpoch(); }
qint64 endOf(QDate d) { return QDateTime(d, QTime(23, 59, 59)).toSecsSinceEpoch(); }

// The enlarged shop, made at its first use and closed by the program's main.
std::unique_ptr<SignedInShop>& openShop() {
    static std::unique_ptr<SignedInShop> s;
    return s;
}

SignedInShop& shop() {
    std::unique_ptr<SignedInShop>& s = openShop();
    if (!s) {
        s = std::make_unique<SignedInShop>();
        enlarge(*s);
    }
    return *s;
}

// The processor time of the calling thread, in milliseconds.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs the job on the database's worker and adds the worker's processor time to `ms`.
template <class Job>
auto timedOnWorker(Job job, double& ms) {
    return await(shop().db->run([job = std::move(job), &ms](db::Executor& ex) mutable {
        const double start = threadMs();
        auto out = job(ex);
        ms += threadMs() - start;
        return out;
    }));
}

void reportWorker(benchmark::State& state, double ms) {
    state.counters["db_ms"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
}

[[noreturn]] void differ(const char* what, const QString& detail) {
    std::fprintf(stderr, "The hand-written %s differs from the ledger's:\n%s\n", what, qPrintable(detail));
    std::abort();
}

// --- The hand-written ledger -------------------------------------------------
//
// The same lines by the ledger's rules, written for one business ('b1'), an
// administrator's scope (every branch, no branch of the session) and the user
// "Ann", over a range of creation times (?1 to ?2). Amounts are whole units of
// Money (ten-thousandths).
#define VX_UNITS(x) "CAST(ROUND((" x ") * 10000) AS INTEGER)"
#define VX_SALE_ORDER(a)                                                                                         \
    "(" a ".payment_status = 'paid' AND " a ".is_deleted = 0 AND " a ".status <> 'cancelled' AND " a              \
    ".is_return = 0 AND " a ".order_number NOT LIKE 'RET-%' AND " a ".order_number NOT LIKE 'BORD-%')"
#define VX_ORDER_NET(a)                                                                                          \
    "MAX(COALESCE((SELECT SUM(" VX_UNITS("n.unit_price") " * n.quantity) FROM order_items n WHERE n.order_id = " a \
    ".id), 0) - " VX_UNITS(a ".discount") ", 0)"
#define VX_RETURN_LABEL(a) \
    "CASE WHEN substr(" a ".order_number, 1, 3) = 'RET' OR " a ".is_return = 1 THEN 'RETURN' ELSE 'POS' END"
#define VX_BLANKS "char(32, 9, 10, 13)"
// An order that stands for itself: live, no branch stock request, no payment of the business names it.
#define VX_OWN_ORDER(o)                                                                                         \
    o ".business_id = 'b1' AND " o ".is_deleted = 0 AND " o ".created_at BETWEEN ?1 AND ?2 AND substr(" o        \
    ".order_number, 1, 4) <> 'BORD' AND NOT EXISTS (SELECT 1 FROM transactions x WHERE x.order_id = " o          \
    ".id AND x.business_id = 'b1')"
// The transactions that give lines, with their order (lo) and the live invoice they may pay (ti, then none).
#define VX_TRANSACTION_LINES                                                                                    \
    " FROM transactions t LEFT JOIN orders lo ON lo.id = t.order_id AND lo.business_id = 'b1' AND lo.is_deleted = 0 " \
    "LEFT JOIN invoices ti ON ti.id = t.invoice_id AND ti.business_id = 'b1' AND ti.is_deleted = 0 "              \
    "WHERE t.business_id = 'b1' AND t.created_at BETWEEN ?1 AND ?2 AND " VX_UNITS("t.amount") " <> 0 "            \
    "AND (lo.id IS NULL OR substr(lo.order_number, 1, 4) <> 'BORD') AND ti.id IS NULL"
#define VX_LIVE_INVOICES \
    " FROM invoices i WHERE i.business_id = 'b1' AND i.is_deleted = 0 AND i.created_at BETWEEN ?1 AND ?2 AND " VX_UNITS("i.grand_total") " > 0"
// An invoice's payment methods as the ledger shows them.
#define VX_INVOICE_METHODS                                                                                      \
    "COALESCE((SELECT group_concat(m, ', ') FROM (SELECT DISTINCT trim(p.payment_method, " VX_BLANKS ") AS m "   \
    "FROM transactions p WHERE p.invoice_id = i.id AND +p.business_id = 'b1' AND " VX_UNITS("p.amount") " > 0 "    \
    "AND m <> '' ORDER BY m)), NULLIF(trim(i.payment_method, " VX_BLANKS "), ''), 'Credit')"

// The count and the six figures. Each source is summed on its own and the
// four sums added; an invoice's methods count only when they are exactly one
// of the three (the fewest and the most of them are the same), so they are
// not joined into a text. (The LIMITs keep SQLite from copying the net's
// subquery into each sum that reads it; an invoice's payments are found
// through their invoice, not through the business.)
const char* const kHandWrittenTotals =
    "SELECT o.n + t.n + i.n + q.n, o.sale + t.sale + i.sale, t.expense, o.discount + i.discount, "
    "o.cash + t.cash + i.cash, o.mobile + t.mobile + i.mobile, o.bank + t.bank + i.bank FROM "
    "(SELECT COUNT(*) AS n, COALESCE(SUM(CASE WHEN sale THEN net END), 0) AS sale, "
    "COALESCE(SUM(discount), 0) AS discount, COALESCE(SUM(CASE WHEN method = 'Cash' THEN net END), 0) AS cash, "
    "COALESCE(SUM(CASE WHEN method = 'Mobile Money' THEN net END), 0) AS mobile, "
    "COALESCE(SUM(CASE WHEN method = 'Bank' THEN net END), 0) AS bank "
    "FROM (SELECT o.payment_method AS method, " VX_UNITS("o.discount") " AS discount, " VX_SALE_ORDER("o") " AS sale, "
    VX_ORDER_NET("o") " AS net FROM orders o WHERE " VX_OWN_ORDER("o") " LIMIT -1) WHERE net > 0) o, "
    "(SELECT COUNT(*) AS n, COALESCE(SUM(CASE WHEN lo.id IS NOT NULL AND " VX_SALE_ORDER("lo") " AND t.rowid = "
    "(SELECT MIN(f.rowid) FROM transactions f LEFT JOIN invoices fi ON fi.id = f.invoice_id AND fi.business_id = 'b1' "
    "AND fi.is_deleted = 0 WHERE f.order_id = lo.id AND f.business_id = 'b1' AND " VX_UNITS("f.amount") " <> 0 "
    "AND fi.id IS NULL) THEN " VX_ORDER_NET("lo") " END), 0) AS sale, "
    "COALESCE(SUM(CASE WHEN lo.id IS NULL AND t.type = 'expense' THEN " VX_UNITS("t.amount") " END), 0) AS expense, "
    "COALESCE(SUM(CASE WHEN COALESCE(t.payment_method, lo.payment_method) = 'Cash' THEN " VX_UNITS("t.amount") " END), 0) AS cash, "
    "COALESCE(SUM(CASE WHEN COALESCE(t.payment_method, lo.payment_method) = 'Mobile Money' THEN " VX_UNITS("t.amount") " END), 0) AS mobile, "
    "COALESCE(SUM(CASE WHEN COALESCE(t.payment_method, lo.payment_method) = 'Bank' THEN " VX_UNITS("t.amount") " END), 0) AS bank "
    VX_TRANSACTION_LINES ") t, "
    "(SELECT COUNT(*) AS n, COALESCE(SUM(CASE WHEN status <> 'cancelled' THEN total END), 0) AS sale, "
    "COALESCE(SUM(discount), 0) AS discount, COALESCE(SUM(CASE WHEN method = 'Cash' THEN total END), 0) AS cash, "
    "COALESCE(SUM(CASE WHEN method = 'Mobile Money' THEN total END), 0) AS mobile, "
    "COALESCE(SUM(CASE WHEN method = 'Bank' THEN total END), 0) AS bank "
    "FROM (SELECT i.status, " VX_UNITS("i.grand_total") " AS total, " VX_UNITS("i.discount_amount") " AS discount, "
    "COALESCE((SELECT CASE WHEN MIN(m) = MAX(m) THEN MIN(m) WHEN COUNT(*) > 0 THEN ',' END FROM (SELECT trim(p.payment_method, " VX_BLANKS
    ") AS m FROM transactions p WHERE p.invoice_id = i.id AND +p.business_id = 'b1' AND " VX_UNITS("p.amount") " > 0) "
    "WHERE m <> ''), NULLIF(trim(i.payment_method, " VX_BLANKS "), ''), 'Credit') AS method"
    VX_LIVE_INVOICES " LIMIT -1)) i, "
    "(SELECT COUNT(*) AS n FROM quotations q WHERE q.business_id = 'b1' AND q.is_deleted = 0 "
    "AND q.created_at BETWEEN ?1 AND ?2 AND " VX_UNITS("q.total_amount") " > 0) q";

// The first page: the newest 100 lines of each source, with their names,
// merged; with a search, each source's lines that it keeps.
#define VX_PAGE(orderSearch, paymentSearch, invoiceSearch, quotationSearch) \
    "SELECT * FROM (SELECT 0 AS src, o.id AS id, o.order_number AS doc_no, " VX_RETURN_LABEL("o") " AS label, " \
    VX_ORDER_NET("o") " AS amount, " VX_UNITS("o.discount") " AS discount, oc.name AS customer, ob.name AS branch, " \
    "COALESCE(ou.name, 'Ann') AS cashier, o.payment_method AS method, o.payment_status AS status, " \
    "o.created_at AS created_at, o.rowid AS seq, o.id AS order_id, NULL AS transaction_id, NULL AS invoice_id, " \
    "NULL AS quotation_id, o.customer_id AS customer_id, NULL AS description " \
    "FROM orders o LEFT JOIN customers oc ON oc.id = o.customer_id AND oc.business_id = 'b1' " \
    "LEFT JOIN branches ob ON ob.id = o.branch_id AND ob.business_id = 'b1' " \
    "LEFT JOIN users ou ON ou.id = o.user_id AND ou.business_id = 'b1' " \
    "WHERE " VX_OWN_ORDER("o") " AND " VX_ORDER_NET("o") " > 0" orderSearch " ORDER BY o.created_at DESC, o.rowid DESC LIMIT 100) " \
    "UNION ALL SELECT * FROM (SELECT 1, COALESCE(lo.id, t.id), COALESCE(lo.order_number, t.transaction_number), " \
    "CASE WHEN lo.id IS NOT NULL THEN " VX_RETURN_LABEL("lo") " WHEN t.type = 'income' THEN 'RECEIPT' " \
    "WHEN t.type = 'expense' THEN 'EXPENSE' ELSE upper(t.type) END, " VX_UNITS("t.amount") ", 0, " \
    "CASE WHEN NULLIF(t.customer_id, '') IS NOT NULL THEN tc.name ELSE loc.name END, " \
    "CASE WHEN NULLIF(t.branch_id, '') IS NOT NULL THEN tb.name ELSE lob.name END, " \
    "CASE WHEN NULLIF(t.user_id, '') IS NOT NULL THEN COALESCE(tu.name, 'Ann') ELSE COALESCE(lou.name, 'Ann') END, " \
    "COALESCE(t.payment_method, lo.payment_method), t.type, t.created_at, t.rowid, lo.id, t.id, t.invoice_id, NULL, " \
    "COALESCE(NULLIF(t.customer_id, ''), lo.customer_id), t.description " \
    "FROM transactions t LEFT JOIN orders lo ON lo.id = t.order_id AND lo.business_id = 'b1' AND lo.is_deleted = 0 " \
    "LEFT JOIN invoices ti ON ti.id = t.invoice_id AND ti.business_id = 'b1' AND ti.is_deleted = 0 " \
    "LEFT JOIN customers tc ON tc.id = t.customer_id AND tc.business_id = 'b1' " \
    "LEFT JOIN customers loc ON loc.id = lo.customer_id AND loc.business_id = 'b1' " \
    "LEFT JOIN branches tb ON tb.id = t.branch_id AND tb.business_id = 'b1' " \
    "LEFT JOIN branches lob ON lob.id = lo.branch_id AND lob.business_id = 'b1' " \
    "LEFT JOIN users tu ON tu.id = t.user_id AND tu.business_id = 'b1' " \
    "LEFT JOIN users lou ON lou.id = lo.user_id AND lou.business_id = 'b1' " \
    "WHERE t.business_id = 'b1' AND t.created_at BETWEEN ?1 AND ?2 AND " VX_UNITS("t.amount") " <> 0 " \
    "AND (lo.id IS NULL OR substr(lo.order_number, 1, 4) <> 'BORD') AND ti.id IS NULL" paymentSearch \
    " ORDER BY t.created_at DESC, t.rowid DESC LIMIT 100) " \
    "UNION ALL SELECT * FROM (SELECT 2, i.id, i.invoice_number, 'INVOICE', " VX_UNITS("i.grand_total") ", " \
    VX_UNITS("i.discount_amount") ", ic.name, COALESCE(ib.name, 'Main Branch'), COALESCE(iu.name, 'Ann'), " \
    VX_INVOICE_METHODS ", i.status, i.created_at, i.rowid, NULL, NULL, i.id, NULL, i.customer_id, NULL " \
    "FROM invoices i " \
    "LEFT JOIN transactions lp ON lp.rowid = (SELECT p.rowid FROM transactions p WHERE p.invoice_id = i.id " \
    "AND +p.business_id = 'b1' AND " VX_UNITS("p.amount") " > 0 ORDER BY p.created_at DESC, p.rowid LIMIT 1) " \
    "LEFT JOIN customers ic ON ic.id = i.customer_id AND ic.business_id = 'b1' " \
    "LEFT JOIN users iu0 ON iu0.id = COALESCE(NULLIF(lp.user_id, ''), NULLIF(i.user_id, '')) AND iu0.business_id = 'b1' " \
    "LEFT JOIN branches ib ON ib.id = COALESCE(NULLIF(lp.branch_id, ''), NULLIF(i.branch_id, ''), " \
    "NULLIF(ic.branch_id, ''), NULLIF(iu0.branch_id, '')) AND ib.business_id = 'b1' " \
    "LEFT JOIN users iu ON iu.id = COALESCE(NULLIF(lp.user_id, ''), NULLIF(i.user_id, ''), " \
    "(SELECT CASE WHEN COUNT(*) = 1 THEN MIN(bu.id) END FROM users bu WHERE bu.business_id = 'b1' AND bu.branch_id = " \
    "COALESCE(NULLIF(lp.branch_id, ''), NULLIF(i.branch_id, ''), NULLIF(ic.branch_id, ''), NULLIF(iu0.branch_id, '')))) " \
    "AND iu.business_id = 'b1' " \
    "WHERE i.business_id = 'b1' AND i.is_deleted = 0 AND i.created_at BETWEEN ?1 AND ?2 AND " \
    VX_UNITS("i.grand_total") " > 0" invoiceSearch " ORDER BY i.created_at DESC, i.rowid DESC LIMIT 100) " \
    "UNION ALL SELECT * FROM (SELECT 3, q.id, q.quotation_number, 'QUOTATION', " VX_UNITS("q.total_amount") ", 0, " \
    "qc.name, NULL, NULL, NULL, q.status, q.created_at, q.rowid, NULL, NULL, NULL, q.id, q.customer_id, NULL " \
    "FROM quotations q LEFT JOIN customers qc ON qc.id = q.customer_id AND qc.business_id = 'b1' " \
    "WHERE q.business_id = 'b1' AND q.is_deleted = 0 AND q.created_at BETWEEN ?1 AND ?2 AND " \
    VX_UNITS("q.total_amount") " > 0" quotationSearch " ORDER BY q.created_at DESC, q.rowid DESC LIMIT 100) " \
    "ORDER BY created_at DESC, seq DESC LIMIT 100"
const char* const kHandWrittenPage = VX_PAGE("", "", "", "");

// A search (?3, lower-cased) as written by hand: on each source's rows, its
// own texts and its customer, branch and user among those whose names match
// first (a payment's with its order's), then every text of the line.
#define VX_FOLDS(x) "folded_contains(" x ", ?3)"
#define VX_NAMED(column, table) column " IN (SELECT id FROM " table " WHERE business_id = 'b1' AND " VX_FOLDS("name") ")"
#define VX_PAYMENT_LABEL                                                                                       \
    "CASE WHEN lo.id IS NOT NULL THEN " VX_RETURN_LABEL("lo") " WHEN t.type = 'income' THEN 'RECEIPT' "          \
    "WHEN t.type = 'expense' THEN 'EXPENSE' ELSE upper(t.type) END"
const char* const kHandWrittenSearchPage = VX_PAGE(
    " AND (" VX_FOLDS("o.order_number") " OR " VX_FOLDS("o.payment_method") " OR " VX_FOLDS("o.payment_status")
    " OR " VX_FOLDS(VX_RETURN_LABEL("o")) " OR " VX_FOLDS("'Ann'") " OR " VX_NAMED("o.customer_id", "customers")
    " OR " VX_NAMED("o.branch_id", "branches") " OR " VX_NAMED("o.user_id", "users") ") AND ("
    VX_FOLDS("o.order_number") " OR " VX_FOLDS("oc.name") " OR " VX_FOLDS(VX_RETURN_LABEL("o")) " OR "
    VX_FOLDS("ob.name") " OR " VX_FOLDS("COALESCE(ou.name, 'Ann')") " OR " VX_FOLDS("o.payment_method") " OR "
    VX_FOLDS("o.payment_status") ")",
    " AND (" VX_FOLDS("COALESCE(lo.order_number, t.transaction_number)") " OR "
    VX_FOLDS("COALESCE(t.payment_method, lo.payment_method)") " OR " VX_FOLDS("t.type") " OR "
    VX_FOLDS(VX_PAYMENT_LABEL) " OR " VX_FOLDS("'Ann'") " OR " VX_NAMED("t.customer_id", "customers") " OR "
    VX_NAMED("lo.customer_id", "customers") " OR " VX_NAMED("t.branch_id", "branches") " OR "
    VX_NAMED("lo.branch_id", "branches") " OR " VX_NAMED("t.user_id", "users") " OR "
    VX_NAMED("lo.user_id", "users") ") AND (" VX_FOLDS("COALESCE(lo.order_number, t.transaction_number)") " OR "
    VX_FOLDS("CASE WHEN NULLIF(t.customer_id, '') IS NOT NULL THEN tc.name ELSE loc.name END") " OR "
    VX_FOLDS(VX_PAYMENT_LABEL) " OR "
    VX_FOLDS("CASE WHEN NULLIF(t.branch_id, '') IS NOT NULL THEN tb.name ELSE lob.name END") " OR "
    VX_FOLDS("CASE WHEN NULLIF(t.user_id, '') IS NOT NULL THEN COALESCE(tu.name, 'Ann') ELSE COALESCE(lou.name, 'Ann') END")
    " OR " VX_FOLDS("COALESCE(t.payment_method, lo.payment_method)") " OR " VX_FOLDS("t.type") ")",
    " AND (" VX_FOLDS("i.invoice_number") " OR " VX_FOLDS("ic.name") " OR " VX_FOLDS("'INVOICE'") " OR "
    VX_FOLDS("COALESCE(ib.name, 'Main Branch')") " OR " VX_FOLDS("COALESCE(iu.name, 'Ann')") " OR "
    VX_FOLDS(VX_INVOICE_METHODS) " OR " VX_FOLDS("i.status") ")",
    " AND (" VX_FOLDS("q.quotation_number") " OR " VX_FOLDS("qc.name") " OR " VX_FOLDS("'QUOTATION'") " OR "
    VX_FOLDS("q.status") ")");

// The hand-written statements, prepared once on the database's worker as the
// ledger's statements are kept, and finalized there before the shop closes.
std::map<const char*, std::unique_ptr<Statement>>& keptStatements() {
    static std::map<const char*, std::unique_ptr<Statement>> kept;
    return kept;
}
Statement* kept(sqlite3* h, const char* sql) {
    std::unique_ptr<Statement>& slot = keptStatements()[sql];
    if (!slot) slot = std::make_unique<Statement>(h, sql);
    return slot.get();
}

// The figures of the hand-written totals: the count and six sums in units.
std::vector<qint64> handWrittenTotals(sqlite3* h, qint64 from, qint64 to) {
    Statement* s = kept(h, kHandWrittenTotals);
    sqlite3_bind_int64(s->stmt, 1, from);
    sqlite3_bind_int64(s->stmt, 2, to);
    std::vector<qint64> figures;
    if (sqlite3_step(s->stmt) == SQLITE_ROW)
        for (int c = 0; c < 7; ++c) figures.push_back(sqlite3_column_int64(s->stmt, c));
    sqlite3_reset(s->stmt);
    return figures;
}

qint64 unitsOf(const kit::MoneyFigure& figure) { return figure.inRange() ? figure.amount()->units() : -1; }

std::vector<qint64> figuresOf(const finance::LedgerTotals& t) {
    return {t.lines, unitsOf(t.sales), unitsOf(t.expenses), unitsOf(t.discount), unitsOf(t.cash), unitsOf(t.mobile),
            unitsOf(t.bank)};
}

QString textOf(sqlite3_stmt* s, int c) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
    return text ? QString::fromUtf8(text) : QString();
}

// The hand-written page, each line as one text of its fields (a name that is
// not known is empty, as the ledger shows it).
QStringList handWrittenPage(sqlite3* h, qint64 from, qint64 to, const QString& search = {}) {
    Statement* plain = kept(h, kHandWrittenPage);
    Statement* searched = kept(h, kHandWrittenSearchPage);
    Statement* s = search.isEmpty() ? plain : searched;
    sqlite3_bind_int64(s->stmt, 1, from);
    sqlite3_bind_int64(s->stmt, 2, to);
    if (!search.isEmpty()) s->text(3, search.toLower().toUtf8());
    QStringList lines;
    while (sqlite3_step(s->stmt) == SQLITE_ROW) {
        const qint64 src = sqlite3_column_int64(s->stmt, 0);
        QStringList fields{src >= 2 ? QString::number(src) : QStringLiteral("0")};
        for (int c = 1; c <= 3; ++c) fields << textOf(s->stmt, c);
        fields << QString::number(sqlite3_column_int64(s->stmt, 4)) << QString::number(sqlite3_column_int64(s->stmt, 5));
        for (int c = 6; c <= 10; ++c) fields << textOf(s->stmt, c);
        fields << QString::number(sqlite3_column_int64(s->stmt, 11));
        for (int c = 13; c <= 18; ++c) fields << textOf(s->stmt, c);
        lines << fields.join(QLatin1Char('|'));
    }
    sqlite3_reset(s->stmt);
    return lines;
}

QStringList linesOf(const std::vector<finance::LedgerEntry>& entries) {
    QStringList lines;
    for (const finance::LedgerEntry& e : entries) {
        const QString type = e.type == finance::EntryType::Invoice     ? QStringLiteral("2")
                             : e.type == finance::EntryType::Quotation ? QStringLiteral("3")
                                                                       : QStringLiteral("0");
        lines << QStringList{type, e.id, e.docNo, e.label, QString::number(unitsOf(e.amount)),
                             QString::number(unitsOf(e.discount)), e.customerName.value_or(QString()),
                             e.branchName.value_or(QString()), e.cashierName.value_or(QString()),
                             e.paymentMethod.value_or(QString()), e.status, QString::number(e.date.toSecsSinceEpoch()),
                             e.orderId.value_or(QString()), e.transactionId.value_or(QString()),
                             e.invoiceId.value_or(QString()), e.quotationId.value_or(QString()),
                             e.customerId.value_or(QString()),
                             e.tx ? e.tx->description.value_or(QString()) : QString()}
                     .join(QLatin1Char('|'));
    }
    return lines;
}

// --- The ledger's first page and totals --------------------------------------

// The times the hand-written page reads between: the filter's days, or every time.
constexpr qint64 kEveryTime = qint64(1) << 60;
qint64 firstOf(const finance::LedgerFilter& filter) { return filter.from ? startOf(*filter.from) : -kEveryTime; }
qint64 lastOf(const finance::LedgerFilter& filter) { return filter.to ? endOf(*filter.to) : kEveryTime; }

// The ledger's first page of the filter and the hand-written one, compared
// (a search's page may hold fewer than 100 lines).
void checkPage(const finance::LedgerFilter& filter) {
    const finance::LedgerScope scope = adminScope();
    const qint64 from = firstOf(filter);
    const qint64 to = lastOf(filter);
    double ignored = 0;
    const QStringList ledger = linesOf(timedOnWorker(
        [scope, filter](db::Executor& ex) { return finance::ledgerWindow(ex, scope, filter, 0, 100); }, ignored));
    const QStringList hand = timedOnWorker(
        [from, to, search = filter.search](db::Executor& ex) { return handWrittenPage(ex.handle(), from, to, search); },
        ignored);
    if (ledger != hand || (filter.search.isEmpty() && ledger.size() != 100))
        differ("page", QStringLiteral("search \"%1\"\nledger:\n%2\nhand-written:\n%3")
                           .arg(filter.search, ledger.join('\n'), hand.join('\n')));
}

void checkTotals(const finance::LedgerFilter& filter) {
    const finance::LedgerScope scope = adminScope();
    const qint64 from = startOf(*filter.from);
    const qint64 to = endOf(*filter.to);
    double ignored = 0;
    const std::vector<qint64> ledger = figuresOf(timedOnWorker(
        [scope, filter](db::Executor& ex) { return finance::ledgerTotals(ex, scope, filter); }, ignored));
    const std::vector<qint64> hand =
        timedOnWorker([from, to](db::Executor& ex) { return handWrittenTotals(ex.handle(), from, to); }, ignored);
    if (ledger != hand) {
        QStringList a, b;
        for (qint64 v : ledger) a << QString::number(v);
        for (qint64 v : hand) b << QString::number(v);
        differ("totals", a.join(' ') + QStringLiteral("\n") + b.join(' '));
    }
}

void ledgerPageOf(benchmark::State& state, finance::LedgerFilter filter) {
    const finance::LedgerScope scope = adminScope();
    static QSet<QDate> checked;
    if (!checked.contains(filter.from.value_or(QDate()))) {
        checkPage(filter);
        checked.insert(filter.from.value_or(QDate()));
    }
    double ms = 0;
    for (auto _ : state) {
        auto lines = timedOnWorker(
            [scope, filter](db::Executor& ex) { return finance::ledgerWindow(ex, scope, filter, 0, 100); }, ms);
        benchmark::DoNotOptimize(lines.data());
    }
    reportWorker(state, ms);
}
void handWrittenPageOf(benchmark::State& state, finance::LedgerFilter filter) {
    const qint64 from = firstOf(filter);
    const qint64 to = lastOf(filter);
    double ms = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            timedOnWorker([from, to](db::Executor& ex) { return handWrittenPage(ex.handle(), from, to); }, ms));
    reportWorker(state, ms);
}
void BM_LedgerFirstPageOfAMonth(benchmark::State& state) { ledgerPageOf(state, monthOf2025()); }
void BM_HandWrittenFirstPageOfAMonth(benchmark::State& state) { handWrittenPageOf(state, monthOf2025()); }
void BM_LedgerFirstPageOfAYear(benchmark::State& state) { ledgerPageOf(state, yearOf2025()); }
void BM_HandWrittenFirstPageOfAYear(benchmark::State& state) { handWrittenPageOf(state, yearOf2025()); }
// What opening the ledger reads before it shows anything: the first page of
// the whole history (its count and totals follow, a few days at a time).
void BM_LedgerFirstPageOfTheWholeHistory(benchmark::State& state) { ledgerPageOf(state, {}); }
void BM_HandWrittenFirstPageOfTheWholeHistory(benchmark::State& state) { handWrittenPageOf(state, {}); }
BENCHMARK(BM_LedgerFirstPageOfTheWholeHistory)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(50));
BENCHMARK(BM_HandWrittenFirstPageOfTheWholeHistory)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(50));
BENCHMARK(BM_LedgerFirstPageOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(50));
BENCHMARK(BM_HandWrittenFirstPageOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(50));
BENCHMARK(BM_LedgerFirstPageOfAYear)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(50));
BENCHMARK(BM_HandWrittenFirstPageOfAYear)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(50));

void ledgerTotalsOf(benchmark::State& state, finance::LedgerFilter filter) {
    const finance::LedgerScope scope = adminScope();
    static QSet<QDate> checked;
    if (!checked.contains(*filter.from)) {
        checkTotals(filter);
        checked.insert(*filter.from);
    }
    double ms = 0;
    qint64 lines = 0;
    for (auto _ : state) {
        auto totals = timedOnWorker(
            [scope, filter](db::Executor& ex) { return finance::ledgerTotals(ex, scope, filter); }, ms);
        lines = totals.lines;
        benchmark::DoNotOptimize(totals.lines);
    }
    state.counters["lines"] = double(lines);
    reportWorker(state, ms);
}
void handWrittenTotalsOf(benchmark::State& state, finance::LedgerFilter filter) {
    const qint64 from = startOf(*filter.from);
    const qint64 to = endOf(*filter.to);
    double ms = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            timedOnWorker([from, to](db::Executor& ex) { return handWrittenTotals(ex.handle(), from, to); }, ms));
    reportWorker(state, ms);
}
void BM_LedgerTotalsOfAMonth(benchmark::State& state) { ledgerTotalsOf(state, monthOf2025()); }
void BM_HandWrittenTotalsOfAMonth(benchmark::State& state) { handWrittenTotalsOf(state, monthOf2025()); }
void BM_LedgerTotalsOfAYear(benchmark::State& state) { ledgerTotalsOf(state, yearOf2025()); }
void BM_HandWrittenTotalsOfAYear(benchmark::State& state) { handWrittenTotalsOf(state, yearOf2025()); }
BENCHMARK(BM_LedgerTotalsOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(5));
BENCHMARK(BM_HandWrittenTotalsOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(5));
BENCHMARK(BM_LedgerTotalsOfAYear)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(2));
BENCHMARK(BM_HandWrittenTotalsOfAYear)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(2));

// The count and totals of the whole history as the screen reads them after
// its first page: a part of a few days at a time, each its own job on the
// worker (others run between them), sized to take about 100 ms; the longest
// part is what another read may wait behind. Against the hand-written
// totals of every time in one statement.
void BM_LedgerTotalsOfTheWholeHistoryInParts(benchmark::State& state) {
    const finance::LedgerScope scope = adminScope();
    static bool checked = false;
    double ms = 0;
    double longest = 0;
    qint64 parts = 0;
    for (auto _ : state) {
        const std::optional<std::pair<QDate, QDate>> days = timedOnWorker(
            [scope](db::Executor& ex) { return finance::ledgerDays(ex, scope, {}); }, ms);
        finance::LedgerTotalsParts plan({}, days->first, days->second);
        finance::LedgerTotals sum;
        parts = 0;
        while (const std::optional<finance::LedgerFilter> part = plan.next()) {
            const auto started = std::chrono::steady_clock::now();
            sum += timedOnWorker([scope, part](db::Executor& ex) { return finance::ledgerTotals(ex, scope, *part); }, ms);
            const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            longest = std::max(longest, took);
            plan.read(qint64(took));
            ++parts;
        }
        if (!checked) {
            checked = true;
            double ignored = 0;
            const std::vector<qint64> hand = timedOnWorker(
                [](db::Executor& ex) { return handWrittenTotals(ex.handle(), -kEveryTime, kEveryTime); }, ignored);
            if (figuresOf(sum) != hand) {
                QStringList a, b;
                for (qint64 v : figuresOf(sum)) a << QString::number(v);
                for (qint64 v : hand) b << QString::number(v);
                differ("totals of every time", a.join(' ') + QStringLiteral("\n") + b.join(' '));
            }
        }
        benchmark::DoNotOptimize(sum.lines);
    }
    state.counters["parts"] = double(parts);
    state.counters["longest_part_ms"] = longest;
    reportWorker(state, ms);
}
void BM_HandWrittenTotalsOfTheWholeHistory(benchmark::State& state) {
    double ms = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(timedOnWorker(
            [](db::Executor& ex) { return handWrittenTotals(ex.handle(), -kEveryTime, kEveryTime); }, ms));
    reportWorker(state, ms);
}
BENCHMARK(BM_LedgerTotalsOfTheWholeHistoryInParts)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(1));
BENCHMARK(BM_HandWrittenTotalsOfTheWholeHistory)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(1));

// --- Search keystrokes ---------------------------------------------------------
//
// A word typed into the search, a letter at a time: each keystroke's first
// page of the filter (what the screen waits for before it shows the lines;
// the count and totals follow), against the hand-written search page, the
// two compared for every keystroke before measuring. Each run types the
// whole word; the counters give the median and the slowest keystroke over
// the runs, from asking the worker to having the lines and in the worker's
// processor time.

QStringList keystrokesOf(const QString& word) {
    QStringList typed;
    for (qsizetype n = 1; n <= word.size(); ++n) typed << word.left(n);
    return typed;
}

// The median and the slowest of the keystrokes' times, as counters.
void reportKeystrokes(benchmark::State& state, const char* name, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    state.counters[std::string("median_") + name] = ms.empty() ? 0.0 : ms[ms.size() / 2];
    state.counters[std::string("slowest_") + name] = ms.empty() ? 0.0 : ms.back();
}

// Each keystroke's time from asking the worker to having the lines ("ms"),
// and the worker's processor time for it ("db_ms", steadier on a loaded machine).
template <class Read>
void typeWord(benchmark::State& state, const QString& word, Read read) {
    std::vector<double> ms, workerMs;
    double worker = 0;
    for (auto _ : state) {
        for (const QString& search : keystrokesOf(word)) {
            const double before = worker;
            const auto started = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(read(search, worker));
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
            workerMs.push_back(worker - before);
        }
    }
    state.counters["keystrokes"] = double(ms.size()) / double(state.iterations());
    reportKeystrokes(state, "ms", std::move(ms));
    reportKeystrokes(state, "db_ms", std::move(workerMs));
}

void ledgerKeystrokes(benchmark::State& state, const finance::LedgerFilter& range, const QString& word) {
    static QSet<QString> checked;
    const QString key = range.from.value_or(QDate()).toString() + word;
    if (!checked.contains(key)) {
        for (const QString& search : keystrokesOf(word)) {
            finance::LedgerFilter filter = range;
            filter.search = search;
            checkPage(filter);
        }
        checked.insert(key);
    }
    const finance::LedgerScope scope = adminScope();
    typeWord(state, word, [&](const QString& search, double& worker) {
        finance::LedgerFilter filter = range;
        filter.search = search;
        return timedOnWorker(
                   [scope, filter](db::Executor& ex) { return finance::ledgerWindow(ex, scope, filter, 0, 100); }, worker)
            .size();
    });
}

void handWrittenKeystrokes(benchmark::State& state, const finance::LedgerFilter& range, const QString& word) {
    const qint64 from = firstOf(range);
    const qint64 to = lastOf(range);
    typeWord(state, word, [&](const QString& search, double& worker) {
        return timedOnWorker(
                   [from, to, search](db::Executor& ex) { return handWrittenPage(ex.handle(), from, to, search); }, worker)
            .size();
    });
}

// A customer's name ("Customer 4321": a few of their sales a month) and a
// payment's number ("TXN-4999x": a hundred payments).
const QString kCustomerWord = QStringLiteral("customer 4321");
const QString kNumberWord = QStringLiteral("txn-4999");

void BM_LedgerCustomerKeystrokesInAMonth(benchmark::State& state) { ledgerKeystrokes(state, monthOf2025(), kCustomerWord); }
void BM_HandWrittenCustomerKeystrokesInAMonth(benchmark::State& state) {
    handWrittenKeystrokes(state, monthOf2025(), kCustomerWord);
}
void BM_LedgerNumberKeystrokesInAMonth(benchmark::State& state) { ledgerKeystrokes(state, monthOf2025(), kNumberWord); }
void BM_HandWrittenNumberKeystrokesInAMonth(benchmark::State& state) {
    handWrittenKeystrokes(state, monthOf2025(), kNumberWord);
}
void BM_LedgerCustomerKeystrokesInAYear(benchmark::State& state) { ledgerKeystrokes(state, yearOf2025(), kCustomerWord); }
void BM_HandWrittenCustomerKeystrokesInAYear(benchmark::State& state) {
    handWrittenKeystrokes(state, yearOf2025(), kCustomerWord);
}
void BM_LedgerNumberKeystrokesInAYear(benchmark::State& state) { ledgerKeystrokes(state, yearOf2025(), kNumberWord); }
void BM_HandWrittenNumberKeystrokesInAYear(benchmark::State& state) {
    handWrittenKeystrokes(state, yearOf2025(), kNumberWord);
}
BENCHMARK(BM_LedgerCustomerKeystrokesInAMonth)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(3));
BENCHMARK(BM_HandWrittenCustomerKeystrokesInAMonth)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(3));
BENCHMARK(BM_LedgerNumberKeystrokesInAMonth)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(3));
BENCHMARK(BM_HandWrittenNumberKeystrokesInAMonth)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(3));
BENCHMARK(BM_LedgerCustomerKeystrokesInAYear)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(1));
BENCHMARK(BM_HandWrittenCustomerKeystrokesInAYear)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(1));
BENCHMARK(BM_LedgerNumberKeystrokesInAYear)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(1));
BENCHMARK(BM_HandWrittenNumberKeystrokesInAYear)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(1));

// --- The correction of a point-of-sale sale ------------------------------------

constexpr int kCorrectionLines = 10;
const int kCorrections = bench::iterations(100);
const QDateTime kSold(QDate(2027, 2, 1), QTime(9, 0), Qt::UTC);
const QDateTime kCorrected(QDate(2027, 2, 2), QTime(9, 0), Qt::UTC);

QString saleId(char side, int k) { return QStringLiteral("cs-%1-%2").arg(QLatin1Char(side)).arg(k); }
QString soldProduct(int k, int line) {
    return bench::BusinessFixture::productId(bench::scaled(2'000) + (k * kCorrectionLines + line) % bench::scaled(40'000));
}

// Sales of ten lines (two of each, at 100) paid by two payments of the
// customer "c5" (1,200 and 800), for one side of the benchmark.
void storeSales(char side, int first, int count) {
    await(shop().db->run([side, first, count](db::Executor& ex) {
        ex.transaction([&] {
            for (int k = first; k < first + count; ++k) {
                const QString id = saleId(side, k);
                const qint64 at = kSold.toSecsSinceEpoch() + k;
                ex.execute(QStringLiteral("INSERT INTO orders (id, business_id, branch_id, order_number, customer_id, "
                                          "user_id, status, payment_method, payment_status, created_at, updated_at) "
                                          "VALUES (?1, 'b1', 'br-1', ?2, 'c5', 'u1', 'completed', 'Cash', 'paid', ?3, ?3)"),
                           {id, QStringLiteral("POS-%1").arg(id), at});
                for (int line = 0; line < kCorrectionLines; ++line) {
                    ex.execute(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, "
                                              "quantity, unit_price, cost_price) VALUES (?1, ?2, ?3, 'Soap', 2, 100.0, 60.0)"),
                               {QStringLiteral("%1-i%2").arg(id).arg(line), id, soldProduct(k, line)});
                }
                int n = 0;
                for (double amount : {1200.0, 800.0}) {
                    ++n;
                    ex.execute(QStringLiteral("INSERT INTO transactions (id, business_id, branch_id, user_id, "
                                              "transaction_number, type, order_id, customer_id, amount, payment_method, "
                                              "transaction_date, created_at) VALUES (?1, 'b1', 'br-1', 'u1', ?2, 'income', "
                                              "?3, 'c5', ?4, 'Cash', '2027-02-01', ?5)"),
                               {QStringLiteral("%1-p%2").arg(id).arg(n), QStringLiteral("TXN-%1-%2").arg(id).arg(n), id,
                                amount, at + n});
                }
            }
        });
        return 0;
    }));
}

// Every line to three at 100 again, a discount of 50, paid by mobile money.
finance::PosOrderChange correctionOf(const QString& id) {
    finance::PosOrderChange change{.discount = Money::fromWhole(50), .paymentMethod = QStringLiteral("Mobile Money")};
    for (int line = 0; line < kCorrectionLines; ++line)
        change.lines.push_back({QStringLiteral("%1-i%2").arg(id).arg(line), QString(), 3, Money::fromWhole(100)});
    return change;
}

QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }
// A time in a payload: local time to the millisecond, as the server reads it.
QString isoOf(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

// The same correction by hand, inside the caller's transaction: the sale and
// its items read, each product's stock read, checked and changed, each item
// rewritten, the order, its two payments scaled to the new total with the
// remainder on the last, the customer's balance summed again, and a queue row
// with its payload for each.
void handWrittenCorrection(sqlite3* h, const QString& orderId, const QDateTime& now) {
    const QByteArray order = orderId.toUtf8();
    const qint64 seconds = now.toSecsSinceEpoch();
    const QString stamp = isoOf(now);
    Statement queue(h, "INSERT INTO sync_queue (business_id, user_id, table_name, record_id, action_type, payload) "
                       "VALUES ('b1', 'u1', ?, ?, 'update', ?)");
    auto queued = [&](const char* table, const QByteArray& record, const QJsonObject& payload) {
        queue.text(1, table).text(2, record).text(3, json(payload)).step();
    };
    Statement sale(h, "SELECT order_number, is_return FROM orders WHERE id = ? AND business_id = 'b1' AND is_deleted = 0");
    sqlite3_bind_text(sale.stmt, 1, order.constData(), int(order.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(sale.stmt) != SQLITE_ROW) throw std::runtime_error("no such sale");
    const QString number = textOf(sale.stmt, 0);
    if (number.startsWith(QLatin1String("BORD")) || number.startsWith(QLatin1String("RET")) ||
        sqlite3_column_int64(sale.stmt, 1) != 0)
        throw std::runtime_error("not a sale");
    sqlite3_reset(sale.stmt);

    Statement items(h, "SELECT id, product_id, quantity, cost_price, price_tier_id, price_tier_name, expiry_date, "
                       "batch_number, product_name FROM order_items WHERE order_id = ?");
    Statement stock(h, "SELECT quantity FROM products WHERE id = ? AND business_id = 'b1'");
    Statement setStock(h, "UPDATE products SET quantity = ?, updated_at = ? WHERE id = ? AND business_id = 'b1'");
    Statement setItem(h, "UPDATE order_items SET quantity = 3, unit_price = 100.0 WHERE id = ?");
    sqlite3_bind_text(items.stmt, 1, order.constData(), int(order.size()), SQLITE_TRANSIENT);
    struct Item {
        QByteArray id, product;
        qint64 quantity;
        QJsonObject payload;
    };
    std::vector<Item> read;
    while (sqlite3_step(items.stmt) == SQLITE_ROW) {
        auto nullable = [&](int c) {
            return sqlite3_column_type(items.stmt, c) == SQLITE_NULL ? QJsonValue() : QJsonValue(textOf(items.stmt, c));
        };
        const QByteArray id = textOf(items.stmt, 0).toUtf8();
        read.push_back({id, textOf(items.stmt, 1).toUtf8(), sqlite3_column_int64(items.stmt, 2),
                        QJsonObject{{"id", QString::fromUtf8(id)}, {"order_id", orderId},
                                    {"product_id", textOf(items.stmt, 1)}, {"product_name", textOf(items.stmt, 8)},
                                    {"quantity", 3}, {"unit_price", 100.0},
                                    {"cost_price", sqlite3_column_double(items.stmt, 3)},
                                    {"price_tier_id", nullable(4)}, {"price_tier_name", nullable(5)},
                                    {"expiry_date", nullable(6)}, {"batch_number", nullable(7)}}});
    }
    sqlite3_reset(items.stmt);
    qint64 subtotalUnits = 0;
    for (const Item& item : read) {
        const qint64 left = stock.text(1, item.product).step() - (3 - item.quantity);
        if (left < 0) throw std::runtime_error("short of stock");
        setStock.number(1, left).number(2, seconds).text(3, item.product).step();
        queued("products", item.product,
               {{"id", QString::fromUtf8(item.product)}, {"business_id", "b1"}, {"quantity", left}, {"updated_at", stamp}});
        setItem.text(1, item.id).step();
        queued("order_items", item.id, item.payload);
        subtotalUnits += 3 * 100 * 10'000;
    }
    const qint64 totalUnits = subtotalUnits - 50 * 10'000;
    Statement setOrder(h, "UPDATE orders SET discount = 50.0, payment_method = 'Mobile Money', updated_at = ? "
                          "WHERE id = ? AND business_id = 'b1'");
    setOrder.number(1, seconds).text(2, order).step();
    queued("orders", order,
           {{"id", orderId}, {"business_id", "b1"}, {"discount", 50.0}, {"payment_method", "Mobile Money"},
            {"status", "completed"}, {"updated_at", stamp}});

    Statement payments(h, "SELECT id, amount FROM transactions WHERE order_id = ? AND +business_id = 'b1' "
                          "ORDER BY created_at, id");
    sqlite3_bind_text(payments.stmt, 1, order.constData(), int(order.size()), SQLITE_TRANSIENT);
    std::vector<std::pair<QByteArray, qint64>> paid;
    qint64 paidUnits = 0;
    while (sqlite3_step(payments.stmt) == SQLITE_ROW) {
        const qint64 units = qRound64(sqlite3_column_double(payments.stmt, 1) * 10'000);
        paid.emplace_back(textOf(payments.stmt, 0).toUtf8(), units);
        paidUnits += units;
    }
    sqlite3_reset(payments.stmt);
    Statement setPayment(h, "UPDATE transactions SET amount = ?, payment_method = 'Mobile Money' WHERE id = ? "
                            "AND business_id = 'b1'");
    qint64 given = 0;
    for (std::size_t k = 0; k < paid.size(); ++k) {
        // To the cent (100 units), half away from zero; the remainder on the last.
        const qint64 share = k + 1 < paid.size()
                                 ? (totalUnits * paid[k].second / paidUnits + 50) / 100 * 100
                                 : totalUnits - given;
        given += share;
        setPayment.real(1, double(share) / 10'000).text(2, paid[k].first).step();
        queued("transactions", paid[k].first,
               {{"id", QString::fromUtf8(paid[k].first)}, {"business_id", "b1"}, {"amount", double(share) / 10'000},
                {"payment_method", "Mobile Money"}});
    }
    // The customer's invoices and payments through their customer's indexes ("+business_id": SQLite
    // would otherwise read every transaction of the business through the index of its times).
    Statement balance(h, "UPDATE customers SET balance = MAX(0, "
                         "(SELECT COALESCE(SUM(grand_total), 0) FROM invoices WHERE customer_id = 'c5' "
                         "AND +business_id = 'b1' AND is_deleted = 0) - "
                         "(SELECT COALESCE(SUM(amount), 0) FROM transactions WHERE customer_id = 'c5' "
                         "AND +business_id = 'b1' AND type = 'income')), updated_at = ? WHERE id = 'c5' "
                         "AND business_id = 'b1' RETURNING balance");
    sqlite3_bind_int64(balance.stmt, 1, seconds);
    double owed = 0;
    if (sqlite3_step(balance.stmt) == SQLITE_ROW) owed = sqlite3_column_double(balance.stmt, 0);
    sqlite3_reset(balance.stmt);
    queued("customers", "c5", {{"id", "c5"}, {"business_id", "b1"}, {"balance", owed}, {"updated_at", stamp}});
}

// What a correction left of the sale `id`: its order, items, payments, their
// products' stock, the customer's balance and the queue rows written after
// `queuedAfter`, each as a text with the sale's own id taken out.
QStringList correctedRows(db::Executor& ex, const QString& id, qint64 queuedAfter) {
    QStringList rows;
    auto add = [&](const QString& sql, const std::vector<db::SqlValue>& args) {
        for (const db::ResultRow& r : ex.query(sql, args)) {
            QStringList fields;
            for (std::size_t c = 0; c < r.size(); ++c) {
                const db::SqlValue& v = r.at(int(c));
                fields << (db::isNull(v) ? QStringLiteral("NULL")
                           : std::holds_alternative<qint64>(v) ? QString::number(std::get<qint64>(v))
                           : std::holds_alternative<double>(v) ? QString::number(std::get<double>(v), 'f', 4)
                                                               : std::get<QString>(v));
            }
            rows << fields.join(QLatin1Char('|')).replace(id, QStringLiteral("<sale>"));
        }
    };
    add(QStringLiteral("SELECT discount, payment_method, status, updated_at FROM orders WHERE id = ?1"), {id});
    add(QStringLiteral("SELECT id, product_name, quantity, unit_price FROM order_items WHERE order_id = ?1 ORDER BY id"), {id});
    add(QStringLiteral("SELECT id, amount, payment_method FROM transactions WHERE order_id = ?1 ORDER BY id"), {id});
    add(QStringLiteral("SELECT p.quantity, p.updated_at FROM products p JOIN order_items i ON i.product_id = p.id "
                       "WHERE i.order_id = ?1 ORDER BY i.id"),
        {id});
    add(QStringLiteral("SELECT balance, updated_at FROM customers WHERE id = 'c5'"), {});
    for (const db::ResultRow& r : ex.query(QStringLiteral("SELECT table_name, record_id, action_type, payload FROM "
                                                          "sync_queue WHERE id > ?1 ORDER BY id"),
                                           {queuedAfter})) {
        const QJsonObject payload = QJsonDocument::fromJson(db::readText(r.at(3)).toUtf8()).object();
        QStringList keys = payload.keys();
        QStringList fields{db::readText(r.at(0)), db::readText(r.at(1)), db::readText(r.at(2))};
        for (const QString& key : keys) {
            const QJsonValue v = payload.value(key);
            fields << key + QLatin1Char('=') +
                          (v.isDouble() ? QString::number(v.toDouble(), 'f', 4) : v.isNull() ? QStringLiteral("null") : v.toString());
        }
        rows << fields.join(QLatin1Char('|')).replace(id, QStringLiteral("<sale>"));
    }
    return rows;
}

qint64 lastQueued(db::Executor& ex) {
    return db::readInteger(ex.query(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM sync_queue")).front().at(0));
}

// One sale of each side is corrected both ways (the hand-written way rolled
// back) and what they left compared.
void checkCorrection() {
    const QString id = saleId('c', 0);
    // The hand-written way first, rolled back after its rows are read.
    const QStringList hand = await(shop().db->run([id](db::Executor& ex) {
        QStringList rows;
        try {
            ex.transaction([&] {
                const qint64 before = lastQueued(ex);
                handWrittenCorrection(ex.handle(), id, kCorrected);
                rows = correctedRows(ex, id, before);
                throw std::runtime_error("rolled back");
            });
        } catch (const std::runtime_error&) {
        }
        return rows;
    }));
    const qint64 before = await(shop().db->run([](db::Executor& ex) { return lastQueued(ex); }));
    await(finance::PosOrderCorrection(shop().container).correct(id, correctionOf(id), kCorrected));
    const QStringList service =
        await(shop().db->run([id, before](db::Executor& ex) { return correctedRows(ex, id, before); }));
    if (service != hand || service.size() < 30)
        differ("correction", QStringLiteral("service:\n%1\nhand-written:\n%2").arg(service.join('\n'), hand.join('\n')));
}

// Each run corrects sales of its own, stored before it.
void BM_PosCorrectionOfTenLines(benchmark::State& state) {
    static int next = 0;
    if (next == 0) {
        storeSales('c', 0, 1);
        checkCorrection();
    }
    storeSales('a', next, kCorrections);
    int k = next;
    next += kCorrections;
    for (auto _ : state) {
        const QString id = saleId('a', k++);
        await(finance::PosOrderCorrection(shop().container).correct(id, correctionOf(id), kCorrected));
    }
}
BENCHMARK(BM_PosCorrectionOfTenLines)->Unit(benchmark::kMillisecond)->Iterations(kCorrections);

void BM_HandWrittenPosCorrectionOfTenLines(benchmark::State& state) {
    static int next = 0;
    storeSales('h', next, kCorrections);
    int k = next;
    next += kCorrections;
    for (auto _ : state) {
        const QString id = saleId('h', k++);
        benchmark::DoNotOptimize(await(shop().db->run([id](db::Executor& ex) {
            ex.transaction([&] { handWrittenCorrection(ex.handle(), id, kCorrected); });
            return 0;
        })));
    }
}
BENCHMARK(BM_HandWrittenPosCorrectionOfTenLines)->Unit(benchmark::kMillisecond)->Iterations(kCorrections);

}  // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone();
    keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    const int outcome = vx::bench::runSelectedBenchmarks(argc, argv);
    // While the application's objects are still there: the statements kept
    // on the worker are finalized, and a synchronisation that a correction's
    // write started ends with its engine.
    if (std::unique_ptr<SignedInShop>& open = openShop()) {
        await(open->db->run([](db::Executor&) {
            keptStatements().clear();
            return 0;
        }));
        open.reset();
    }
    return outcome;
}
