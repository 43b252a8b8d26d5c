#include "services/reports/sales_report_data.h"

#include "core/providers/session_provider.h"
#include "data/local/app_database.h"
#include "data/local/sql_value.h"
#include "services/kit/branch_scope.h"
#include "services/kit/sales_definition.h"
#include "services/kit/service_kit.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vx::reports {

namespace {

QString dayText(QDate day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

// The day of a stored "yyyy-MM-dd" text (a date-time text keeps its date part).
QDate dayOf(const db::SqlValue& value) {
    if (db::isNull(value)) return {};
    const QString text = db::readText(value);
    // The digits read by hand: a parser of formats costs more than the rest
    // of a row.
    const auto digits = [&text](qsizetype from, qsizetype count) {
        int n = 0;
        for (qsizetype k = from; k < from + count; ++k) {
            const char16_t c = text.at(k).unicode();
            if (c < u'0' || c > u'9') return -1;
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    if (text.size() < 10 || text.at(4) != u'-' || text.at(7) != u'-') return {};
    const int year = digits(0, 4);
    const int month = digits(5, 2);
    const int day = digits(8, 2);
    if (year < 0 || month < 0 || day < 0) return {};
    return QDate(year, month, day);
}

QString textOr(const db::SqlValue& value, const QString& fallback) {
    return db::isNull(value) ? fallback : db::readText(value);
}

qint64 countOf(const db::SqlValue& value) { return db::isNull(value) ? 0 : db::readValue<qint64>(value); }

// The statement's arguments: ?1 the business, ?2 .. ?4 the previous start,
// the start and the end in stored seconds, ?5 .. ?7 the same as day texts,
// ?8 the branch the session is limited to (NULL: every branch).
std::vector<db::SqlValue> periodArgs(const AppSession& session, const SalesReportRange& range) {
    const std::optional<QString> branchId = kit::scopedBranchId(session);
    return {db::toSql(session.businessId),
            db::toSql(range.previousStart()),
            db::toSql(range.start()),
            db::toSql(range.end()),
            db::toSql(dayText(range.previousStart().date())),
            db::toSql(dayText(range.from)),
            db::toSql(dayText(range.to.addDays(1))),
            branchId ? db::toSql(*branchId) : db::SqlValue{}};
}

// The sale orders of both periods (the scope's branch alone), as `o`.
QString saleOrdersWhere() {
    return QStringLiteral("o.business_id = ?1 AND %1 AND o.created_at >= ?2 AND o.created_at < ?4 AND "
                          "(?8 IS NULL OR o.branch_id = ?8)")
        .arg(kit::saleOrderSql(QStringLiteral("o")));
}

// The sale invoices of both periods as `inv`, each with its latest payment
// as `pay` (none when no income is linked to it).
QString saleInvoicesFrom() {
    return QStringLiteral(
        "invoices inv LEFT JOIN transactions pay ON pay.rowid = (SELECT t.rowid FROM transactions t "
        "WHERE t.invoice_id = inv.id AND t.type = 'income' ORDER BY t.created_at DESC, t.rowid LIMIT 1)");
}
QString saleInvoicesWhere() {
    return QStringLiteral("inv.business_id = ?1 AND %1 AND inv.issue_date >= ?5 AND inv.issue_date < ?7 AND "
                          "(?8 IS NULL OR pay.branch_id = ?8)")
        .arg(kit::saleInvoiceSql(QStringLiteral("inv")));
}

QString paymentOf(const QString& column) {
    return QStringLiteral("COALESCE(NULLIF(TRIM(%1), ''), 'Unspecified')").arg(column);
}

void dropRows(db::Executor& ex) {
    for (const char* table : {"sr_invoices", "sr_documents"}) {
        ex.execute(QStringLiteral("DELETE FROM temp.") + QLatin1String(table));
    }
}

// The period's sale documents are read once, into tables of the
// connection's own (temporary, kept empty between reports), and the
// documents' figures are summed from them: the sale invoices with their
// latest payment's keys, and one row per document. The sale orders are
// summed order by order as their index reads them (by time), with no sort.
void collectRows(db::Executor& ex, const std::vector<db::SqlValue>& args) {
    static const QStringList tables{
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sr_invoices (id, prev, ck, bk, uk, pm, net, disc, qty, day, "
                       "number, at)"),
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sr_documents (prev, inv, ck, bk, uk, pm, net, disc, qty, "
                       "day, number, at)")};
    for (const QString& table : tables) ex.execute(table);
    dropRows(ex);
    static const QString invoices =
        QStringLiteral("INSERT INTO temp.sr_invoices SELECT inv.id, inv.issue_date < ?6, "
                       "COALESCE(inv.customer_id, '__walkin__'), COALESCE(pay.branch_id, '__main__'), "
                       "COALESCE(pay.user_id, '__invoice__'), %1, %2, %3, "
                       "COALESCE((SELECT SUM(ii.quantity) FROM invoice_items ii WHERE ii.invoice_id = inv.id), 0), "
                       "substr(inv.issue_date, 1, 10), inv.invoice_number, inv.created_at FROM %4 WHERE %5")
            .arg(paymentOf(QStringLiteral("pay.payment_method")), kit::invoiceSaleUnitsSql(QStringLiteral("inv")),
                 kit::unitsSql(QStringLiteral("inv.discount_amount")), saleInvoicesFrom(), saleInvoicesWhere());
    // One row per sale document: orders whose items come to nothing are none.
    static const QString documents =
        QStringLiteral("INSERT INTO temp.sr_documents SELECT o.created_at < ?3, 0, "
                       "COALESCE(o.customer_id, '__walkin__'), COALESCE(o.branch_id, '__main__'), "
                       "COALESCE(o.user_id, '__unknown__'), %1, %2, %3, SUM(i.quantity), "
                       "date(o.created_at, 'unixepoch', 'localtime'), o.order_number, o.created_at "
                       "FROM orders o JOIN order_items i ON i.order_id = o.id WHERE %4 "
                       "GROUP BY o.created_at, o.rowid HAVING exact_sum(%5) > 0 "
                       "UNION ALL "
                       "SELECT prev, 1, ck, bk, uk, pm, net, disc, qty, day, number, at FROM temp.sr_invoices")
            .arg(paymentOf(QStringLiteral("o.payment_method")),
                 kit::orderNetOfItemsUnitsSql(
                     QStringLiteral("exact_sum(%1)").arg(kit::orderItemUnitsSql(QStringLiteral("i"))),
                     QStringLiteral("o")),
                 kit::unitsSql(QStringLiteral("o.discount")), saleOrdersWhere(),
                 kit::orderItemUnitsSql(QStringLiteral("i")));
    ex.execute(invoices, args);
    ex.execute(documents, args);
}


void readDocumentGroups(db::Executor& ex, SalesReportData& out) {
    static const QString sql =
        QStringLiteral("SELECT prev, inv, ck, bk, uk, pm, exact_sum(net), exact_sum(disc), SUM(qty), COUNT(*), "
                       "MAX(day) FROM temp.sr_documents GROUP BY prev, inv, ck, bk, uk, pm "
                       "ORDER BY prev, inv, ck, bk, uk, pm");
    ex.forEachRow(sql, {}, [&out](db::ResultRow&& r) {
        SalesDocGroup& g = out.documents.emplace_back();
        g.previous = countOf(r.at(0)) != 0;
        g.invoice = countOf(r.at(1)) != 0;
        g.customerKey = db::readText(r.at(2));
        g.branchKey = db::readText(r.at(3));
        g.userKey = db::readText(r.at(4));
        g.payment = db::readText(r.at(5));
        g.amount = kit::figureOfUnits(r.at(6));
        g.discount = kit::figureOfUnits(r.at(7));
        g.quantity = countOf(r.at(8));
        g.documents = countOf(r.at(9));
        g.lastDate = dayOf(r.at(10));
    });
}

// exact_sum() of the query layer, summed here: the integers exactly, the
// value an INTEGER while they fit in 64 bits and nothing else was added,
// otherwise a REAL (which figureOfUnits() reads as beyond range).
struct UnitsSum {
    __int128 integers = 0;
    double others = 0;
    qint64 inexact = 0;

    // unitsSql() gives an INTEGER, or a REAL past 64 bits; anything else
    // that is not NULL cannot be read as units and is beyond range too.
    void add(const db::SqlValue& v) {
        if (const auto* units = std::get_if<qint64>(&v)) {
            integers += *units;
        } else if (!db::isNull(v)) {
            ++inexact;
            if (const auto* real = std::get_if<double>(&v)) others += *real;
        }
    }
    db::SqlValue value() const {
        if (inexact == 0 && integers >= std::numeric_limits<qint64>::min() &&
            integers <= std::numeric_limits<qint64>::max())
            return qint64(integers);
        return double(integers) + others;
    }
};

// SUM() of quantities: an INTEGER while every one is, otherwise a REAL.
struct CountSum {
    qint64 integers = 0;
    double others = 0;
    bool real = false;

    void add(const db::SqlValue& v) {
        if (const auto* n = std::get_if<qint64>(&v)) {
            integers += *n;
        } else if (const auto* r = std::get_if<double>(&v)) {
            real = true;
            others += *r;
        } else if (!db::isNull(v)) {
            // A text another program stored: a whole number, or refused.
            integers += countOf(v);
        }
    }
    qint64 value() const { return real ? countOf(double(integers) + others) : integers; }
};

// SQLite's order of two numbers (an INTEGER against a REAL by their values).
int compareNumbers(const db::SqlValue& a, const db::SqlValue& b) {
    const auto* ia = std::get_if<qint64>(&a);
    const auto* ib = std::get_if<qint64>(&b);
    if (ia && ib) return *ia < *ib ? -1 : (*ia > *ib ? 1 : 0);
    const auto number = [](const db::SqlValue& v) {
        if (const auto* i = std::get_if<qint64>(&v)) return static_cast<long double>(*i);
        return static_cast<long double>(std::get<double>(v));
    };
    const long double x = number(a);
    const long double y = number(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// SQLite's order of two texts (their UTF-8 bytes, that is code points),
// NULL first.
int compareTexts(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (!a || !b) return int(bool(a)) - int(bool(b));
    const qsizetype n = std::min(a->size(), b->size());
    for (qsizetype k = 0; k < n; ++k) {
        char16_t x = a->at(k).unicode();
        char16_t y = b->at(k).unicode();
        if (x == y) continue;
        // UTF-16 in code point order: the surrogates stand above the rest.
        const auto key = [](char16_t u) { return u >= 0xD800 ? char16_t(u >= 0xE000 ? u - 0x800 : u + 0x2000) : u; };
        return key(x) < key(y) ? -1 : 1;
    }
    return a->size() < b->size() ? -1 : (a->size() > b->size() ? 1 : 0);
}

void keepGreatest(std::optional<QString>& kept, const db::SqlValue& name) {
    if (db::isNull(name)) return;
    QString text = db::readText(name);
    if (!kept || (*kept != text && compareTexts(kept, text) < 0)) kept = std::move(text);
}

// A product's key hashed as its UTF-16 text, cheaper than QHash's seeded
// hash over the period's quarter of a million lines.
struct KeyHash {
    std::size_t operator()(const QString& key) const noexcept {
        return std::hash<std::u16string_view>()(
            std::u16string_view(reinterpret_cast<const char16_t*>(key.utf16()), std::size_t(key.size())));
    }
};

// The lines of one product in one branch.
struct BranchLines {
    std::size_t branch = 0;       // in the report's list of branches
    std::optional<QString> name;  // the chosen period's greatest
    UnitsSum current;
    UnitsSum previous;
    qint64 lines = 0;             // the chosen period's
};

struct ProductLines {
    std::optional<QString> key;
    std::vector<BranchLines> branches;
    CountSum quantity;
    qint64 lines = 0;
};

// Every line of both periods (the orders' and the invoices'; the names of
// the chosen period's alone), summed by product and by branch in one pass, the products in the report's order:
// the chosen period's takings, greatest first, then by name and key.
void readProductGroups(db::Executor& ex, const std::vector<db::SqlValue>& args, SalesReportData& out) {
    static const QString linesSql =
        QStringLiteral("SELECT o.created_at < ?3, i.product_id, CASE WHEN o.created_at >= ?3 THEN i.product_name END, "
                       "%1, i.quantity, COALESCE(o.branch_id, '__main__') FROM orders o JOIN order_items i "
                       "ON i.order_id = o.id WHERE %2 "
                       "UNION ALL "
                       "SELECT v.prev, COALESCE(ii.product_id, ii.description), CASE WHEN NOT v.prev THEN ii.description "
                       "END, %3, ii.quantity, v.bk "
                       "FROM temp.sr_invoices v JOIN invoice_items ii ON ii.invoice_id = v.id")
            .arg(kit::orderItemUnitsSql(QStringLiteral("i")), saleOrdersWhere(),
                 kit::unitsSql(QStringLiteral("ii.total")));
    std::vector<ProductLines> products;
    std::unordered_map<QString, std::size_t, KeyHash> indexOf;
    indexOf.reserve(1024);
    std::optional<std::size_t> nullKeyIndex;
    QStringList branches;
    std::size_t lastBranch = 0;
    ex.forEachRow(linesSql, args, [&](db::ResultRow&& r) {
        const bool previous = countOf(r.at(0)) != 0;
        std::size_t index = 0;
        if (db::isNull(r.at(1))) {
            if (!nullKeyIndex) {
                nullKeyIndex = products.size();
                products.emplace_back();
            }
            index = *nullKeyIndex;
        } else {
            QString key = db::readText(r.at(1));
            const auto found = indexOf.find(key);
            if (found != indexOf.end()) {
                index = found->second;
            } else {
                index = products.size();
                indexOf.emplace(key, index);
                products.emplace_back().key = std::move(key);
            }
        }
        ProductLines& product = products[index];
        // A few branches, the lines of an order one after another: the
        // last line's branch is the likeliest.
        const QString branchKey = db::readText(r.at(5));
        if (lastBranch >= std::size_t(branches.size()) || branches[qsizetype(lastBranch)] != branchKey) {
            const qsizetype known = branches.indexOf(branchKey);
            lastBranch = known >= 0 ? std::size_t(known) : std::size_t(branches.size());
            if (known < 0) branches.append(branchKey);
        }
        const std::size_t branch = lastBranch;
        auto at = std::find_if(product.branches.begin(), product.branches.end(),
                               [branch](const BranchLines& b) { return b.branch == branch; });
        if (at == product.branches.end()) {
            product.branches.emplace_back().branch = branch;
            at = product.branches.end() - 1;
        }
        if (previous) {
            at->previous.add(r.at(3));
            return;
        }
        keepGreatest(at->name, r.at(2));
        at->current.add(r.at(3));
        ++at->lines;
        product.quantity.add(r.at(4));
        ++product.lines;
    });

    // Each product's category (its row found by its key, of any business).
    QHash<QString, QString> categories;
    ex.forEachRow(QStringLiteral("SELECT id, category_id FROM products WHERE category_id IS NOT NULL"), {},
                  [&](db::ResultRow&& r) {
                      QString id = db::readText(r.at(0));
                      if (indexOf.count(id) != 0) categories.insert(std::move(id), db::readText(r.at(1)));
                  });

    struct Ranked {
        db::SqlValue amount;
        std::optional<QString> name;
        const ProductLines* product;
    };
    std::vector<Ranked> ranked;
    // The best seller of each branch: its takings, then its name and key.
    std::vector<const BranchLines*> top(std::size_t(branches.size()), nullptr);
    std::vector<const ProductLines*> topProduct(std::size_t(branches.size()), nullptr);
    for (const ProductLines& product : products) {
        if (product.lines == 0) continue;
        UnitsSum amount;
        UnitsSum previousAmount;
        std::optional<QString> name;
        for (const BranchLines& b : product.branches) {
            const db::SqlValue current = b.current.value();
            amount.add(current);
            previousAmount.add(b.previous.value());
            if (b.name && compareTexts(name, b.name) < 0) name = b.name;
            if (b.lines == 0) continue;
            const BranchLines*& best = top[b.branch];
            const ProductLines*& bestProduct = topProduct[b.branch];
            int order = best ? compareNumbers(current, best->current.value()) : 1;
            if (order == 0) order = -compareTexts(b.name, best->name);
            if (order == 0) order = -compareTexts(product.key, bestProduct->key);
            if (order > 0) {
                best = &b;
                bestProduct = &product;
            }
        }
        SalesProductGroup& g = out.products.emplace_back();
        g.key = product.key.value_or(QString());
        g.name = name.value_or(QString());
        g.amount = kit::figureOfUnits(amount.value());
        g.previousAmount = kit::figureOfUnits(previousAmount.value());
        g.quantity = product.quantity.value();
        g.lines = product.lines;
        g.categoryId = product.key ? categories.value(*product.key, QStringLiteral("-")) : QStringLiteral("-");
        g.current = true;
        ranked.push_back({amount.value(), std::move(name), &product});
    }
    for (std::size_t b = 0; b < top.size(); ++b) {
        if (top[b]) out.topProductByBranch.insert(branches[qsizetype(b)], top[b]->name.value_or(QString()));
    }

    std::vector<std::size_t> order(ranked.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&ranked](std::size_t x, std::size_t y) {
        const Ranked& a = ranked[x];
        const Ranked& b = ranked[y];
        if (const int c = compareNumbers(a.amount, b.amount)) return c > 0;
        if (const int c = compareTexts(a.name, b.name)) return c < 0;
        return compareTexts(a.product->key, b.product->key) < 0;
    });
    std::vector<SalesProductGroup> sorted;
    sorted.reserve(order.size());
    for (std::size_t k : order) sorted.push_back(std::move(out.products[k]));
    out.products = std::move(sorted);
}

void readDiscounted(db::Executor& ex, SalesReportData& out) {
    static const QString sql =
        QStringLiteral("SELECT inv, number, ck, net, disc, pm, day FROM temp.sr_documents WHERE prev = 0 AND disc > 0 "
                       "ORDER BY inv, at, number");
    ex.forEachRow(sql, {}, [&out](db::ResultRow&& r) {
        DiscountedDocument& d = out.discounted.emplace_back();
        d.invoice = countOf(r.at(0)) != 0;
        d.number = db::readText(r.at(1));
        d.customerKey = db::readText(r.at(2));
        d.amount = kit::figureOfUnits(r.at(3));
        d.discount = kit::figureOfUnits(r.at(4));
        d.payment = db::readText(r.at(5));
        d.date = dayOf(r.at(6));
    });
}

void readUnpaid(db::Executor& ex, const QString& businessId, SalesReportData& out) {
    static const QString sql =
        QStringLiteral("SELECT COALESCE(inv.customer_id, '__walkin__'), inv.due_date, inv.issue_date, inv.created_at, "
                       "%1, (SELECT %2 FROM transactions t WHERE t.invoice_id = inv.id AND t.type = 'income') "
                       "FROM invoices inv WHERE inv.business_id = ?1 AND inv.is_deleted = 0 "
                       "AND inv.status NOT IN ('paid', 'cancelled') ORDER BY inv.created_at, inv.rowid")
            .arg(kit::unitsSql(QStringLiteral("inv.grand_total")), kit::amountSumSql(QStringLiteral("t.amount")));
    ex.forEachRow(sql, {db::toSql(businessId)}, [&out](db::ResultRow&& r) {
        const kit::MoneyFigure owed = kit::figureOfUnits(r.at(4)) - kit::figureOfUnits(r.at(5));
        if (owed.inRange() && *owed.amount() <= Money()) return;
        UnpaidInvoice& u = out.unpaid.emplace_back();
        u.customerKey = db::readText(r.at(0));
        u.referenceDate = dayOf(r.at(1));
        if (!u.referenceDate.isValid()) u.referenceDate = dayOf(r.at(2));
        if (!u.referenceDate.isValid()) u.referenceDate = db::readDateTime(r.at(3)).toLocalTime().date();
        u.outstanding = owed;
    });
}

void readNames(db::Executor& ex, const AppSession& session, SalesReportData& out) {
    const std::vector<db::SqlValue> business{db::toSql(session.businessId)};
    auto into = [&](const char* table, QHash<QString, QString>& names) {
        ex.forEachRow(QStringLiteral("SELECT id, name FROM %1 WHERE business_id = ?1").arg(QLatin1String(table)),
                      business, [&names](db::ResultRow&& r) {
                          names.insert(db::readText(r.at(0)), textOr(r.at(1), QString()));
                      });
    };
    into("customers", out.customerNames);
    into("branches", out.branchNames);
    into("users", out.userNames);
    out.userNames.insert(session.userId, session.name);
}

}  // namespace

SalesReportRange SalesReportRange::monthOf(QDate day) {
    const QDate first(day.year(), day.month(), 1);
    return {first, first.addMonths(1).addDays(-1)};
}

QDateTime SalesReportRange::start() const { return QDateTime(from, QTime(0, 0), Qt::LocalTime); }

QDateTime SalesReportRange::end() const { return QDateTime(to.addDays(1), QTime(0, 0), Qt::LocalTime); }

QDateTime SalesReportRange::previousStart() const {
    return start().addMSecs(-(end().toMSecsSinceEpoch() - start().toMSecsSinceEpoch()));
}

QString SalesReportRange::label() const {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(from, QStringLiteral("dd MMM yyyy")) + QStringLiteral(" - ") +
           english.toString(to, QStringLiteral("dd MMM yyyy"));
}

QString SalesReportRange::periodName() const {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (from == to) return english.toString(from, QStringLiteral("dd MMM yyyy"));
    if (from.day() == 1 && to == from.addMonths(1).addDays(-1)) return english.toString(from, QStringLiteral("MMMM yyyy"));
    return label();
}

kit::MoneyFigure SalesReportData::revenue(bool previous) const {
    kit::MoneyFigure sum;
    for (const SalesDocGroup& g : documents) {
        if (g.previous == previous) sum += g.amount;
    }
    return sum;
}

kit::MoneyFigure SalesReportData::discount(bool previous) const {
    kit::MoneyFigure sum;
    for (const SalesDocGroup& g : documents) {
        if (g.previous == previous) sum += g.discount;
    }
    return sum;
}

qint64 SalesReportData::quantity(bool previous) const {
    qint64 sum = 0;
    for (const SalesDocGroup& g : documents) {
        if (g.previous == previous) sum += g.quantity;
    }
    return sum;
}

qint64 SalesReportData::documentCount(bool previous) const {
    qint64 sum = 0;
    for (const SalesDocGroup& g : documents) {
        if (g.previous == previous) sum += g.documents;
    }
    return sum;
}

kit::MoneyFigure SalesReportData::lineRevenue() const {
    kit::MoneyFigure sum;
    for (const SalesProductGroup& g : products) sum += g.amount;
    return sum;
}

QString SalesReportData::customerName(const QString& key) const {
    if (key == QLatin1String(kWalkInKey)) return SalesReportText::tr("Walk-in");
    return customerNames.value(key, SalesReportText::tr("Unknown"));
}

QString SalesReportData::branchName(const QString& key) const {
    if (key == QLatin1String(kMainBranchKey)) return SalesReportText::tr("Main Branch");
    return branchNames.value(key, SalesReportText::tr("Unknown"));
}

QString SalesReportData::userName(const QString& key) const {
    if (key == QLatin1String(kInvoiceUserKey)) return SalesReportText::tr("Invoice Sales");
    return userNames.value(key, SalesReportText::tr("Unknown"));
}

SalesReportData readSalesReport(db::Executor& ex, const AppSession& session, const SalesReportRange& range) {
    SalesReportData out;
    out.range = range;
    const std::vector<db::SqlValue> args = periodArgs(session, range);
    // One read transaction: the figures agree with each other.
    ex.reading([&] {
        readNames(ex, session, out);
        collectRows(ex, args);
        readDocumentGroups(ex, out);
        readProductGroups(ex, args, out);
        readDiscounted(ex, out);
        dropRows(ex);
        readUnpaid(ex, session.businessId, out);
        const std::vector<db::ResultRow> quotes = ex.query(
            QStringLiteral("SELECT COUNT(*) FROM quotations WHERE business_id = ?1 AND is_deleted = 0 "
                           "AND issue_date >= ?2 AND issue_date < ?3"),
            {db::toSql(session.businessId), db::toSql(dayText(range.from)), db::toSql(dayText(range.to.addDays(1)))});
        out.quotations = quotes.empty() ? 0 : countOf(quotes.front().at(0));
    });
    return out;
}

QCoro::Task<SalesReportData> loadSalesReport(ProviderContainer& container, SalesReportRange range) {
    const AppSession session = kit::requireSession(container);
    db::AppDatabase& database = container.read(db::dbProvider);
    QCoro::Task<SalesReportData> reading =
        database.run([session, range](db::Executor& ex) { return readSalesReport(ex, session, range); });
    SalesReportData data = co_await std::move(reading);
    co_return data;
}

}  // namespace vx::reports
