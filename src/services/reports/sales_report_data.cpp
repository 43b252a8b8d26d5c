#include "services/reports/sales_report_data.h"

#include "core/providers/session_provider.h"
#include "data/local/app_database.h"
#include "data/local/sql_value.h"
#include "services/kit/branch_scope.h"
#include "services/kit/payment_methods.h"
#include "services/kit/sales_definition.h"
#include "services/kit/service_kit.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <stdexcept>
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

// A sale's method in the form the application writes it ("cash" and "Cash"
// are one method), "Unspecified" for none.
QString paymentOf(const QString& column) {
    return QStringLiteral("COALESCE(NULLIF(%1, ''), 'Unspecified')").arg(kit::paymentMethodFormSql(column));
}

void dropRows(db::Executor& ex) { ex.execute(QStringLiteral("DELETE FROM temp.sr_invoices")); }

// The period's sale invoices are read once, into a table of the
// connection's own (temporary, kept empty between reports): each with its
// latest payment's keys, its figures and the sum of its lines' quantities.
void collectInvoices(db::Executor& ex, const std::vector<db::SqlValue>& args) {
    ex.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sr_invoices (id, prev, ck, bk, uk, pm, net, disc, qty, "
                              "day, number, at)"));
    dropRows(ex);
    static const QString invoices =
        QStringLiteral("INSERT INTO temp.sr_invoices SELECT inv.id, inv.issue_date < ?6, "
                       "COALESCE(inv.customer_id, '__walkin__'), COALESCE(pay.branch_id, '__main__'), "
                       "COALESCE(pay.user_id, '__invoice__'), %1, %2, %3, "
                       "COALESCE((SELECT SUM(ii.quantity) FROM invoice_items ii WHERE ii.invoice_id = inv.id), 0), "
                       "substr(inv.issue_date, 1, 10), inv.invoice_number, inv.created_at FROM %4 WHERE %5")
            .arg(paymentOf(QStringLiteral("pay.payment_method")), kit::invoiceSaleUnitsSql(QStringLiteral("inv")),
                 kit::unitsSql(QStringLiteral("inv.discount_amount")), saleInvoicesFrom(), saleInvoicesWhere());
    ex.execute(invoices, args);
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

// SUM() of quantities: an INTEGER while every one is (and the sum fits),
// otherwise a REAL.
struct CountSum {
    qint64 integers = 0;
    double others = 0;
    bool real = false;

    void add(const db::SqlValue& v) {
        if (const auto* n = std::get_if<qint64>(&v)) {
            addInteger(*n);
        } else if (const auto* r = std::get_if<double>(&v)) {
            real = true;
            others += *r;
        } else if (!db::isNull(v)) {
            // A text another program stored: a whole number, or refused.
            addInteger(countOf(v));
        }
    }
    void addInteger(qint64 n) {
        if (__builtin_add_overflow(integers, n, &integers)) {
            // Past 64 bits SQLite's SUM() fails the statement; here the sum
            // goes on as a REAL (its count is read as none).
            real = true;
            others += double(n);
        }
    }
    db::SqlValue sqlValue() const {
        return real ? db::SqlValue(double(integers) + others) : db::SqlValue(integers);
    }
    qint64 value() const { return countOf(sqlValue()); }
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

// SQLite's order of two values of a column: NULL, then numbers, then texts.
int compareValues(const db::SqlValue& a, const db::SqlValue& b) {
    const auto rank = [](const db::SqlValue& v) { return db::isNull(v) ? 0 : (std::holds_alternative<QString>(v) ? 2 : 1); };
    if (const int c = rank(a) - rank(b)) return c;
    if (rank(a) == 1) return compareNumbers(a, b);
    if (rank(a) == 2) return compareTexts(std::get<QString>(a), std::get<QString>(b));
    return 0;
}

bool aboveZero(const db::SqlValue& v) {
    return !db::isNull(v) && !std::holds_alternative<QString>(v) && compareNumbers(v, qint64(0)) > 0;
}

// MAX(a - b, 0) of two values of units as SQLite works it out: NULL with
// either NULL, an INTEGER while both are and the difference fits, otherwise
// a REAL (which figureOfUnits() reads as beyond range). Units are numbers
// (unitsSql() gives no text); anything else is beyond range too.
db::SqlValue netOf(const db::SqlValue& a, const db::SqlValue& b) {
    if (db::isNull(a) || db::isNull(b)) return {};
    const auto* ia = std::get_if<qint64>(&a);
    const auto* ib = std::get_if<qint64>(&b);
    qint64 difference = 0;
    if (ia && ib && !__builtin_sub_overflow(*ia, *ib, &difference)) return std::max<qint64>(difference, 0);
    const auto number = [](const db::SqlValue& v) -> std::optional<double> {
        if (const auto* i = std::get_if<qint64>(&v)) return double(*i);
        if (const auto* r = std::get_if<double>(&v)) return *r;
        return std::nullopt;
    };
    const std::optional<double> x = number(a);
    const std::optional<double> y = number(b);
    if (!x || !y) return std::numeric_limits<double>::infinity();
    const double real = *x - *y;
    return real < 0 ? db::SqlValue(qint64(0)) : db::SqlValue(real);
}

// Whether the name took the kept one's place.
bool keepGreatest(std::optional<QString>& kept, const db::SqlValue& name) {
    if (db::isNull(name)) return false;
    QString text = db::readText(name);
    if (kept && (*kept == text || compareTexts(kept, text) >= 0)) return false;
    kept = std::move(text);
    return true;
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

// A product's lines: those of its first branch in place, as most products
// are sold in one branch, the others beside them.
struct ProductLines {
    static constexpr std::size_t kNoBranch = std::numeric_limits<std::size_t>::max();

    std::optional<QString> key;
    std::size_t hash = 0;  // of the key
    BranchLines first{kNoBranch};
    std::vector<BranchLines> more;
    CountSum quantity;
    qint64 lines = 0;

    BranchLines& in(std::size_t branch) {
        if (first.branch == branch) return first;
        if (first.branch == kNoBranch) {
            first.branch = branch;
            return first;
        }
        for (BranchLines& b : more) {
            if (b.branch == branch) return b;
        }
        more.emplace_back().branch = branch;
        return more.back();
    }
    template <class F>
    void forEachBranch(F&& f) const {
        if (first.branch != kNoBranch) f(first);
        for (const BranchLines& b : more) f(b);
    }
};

// The documents of one group of the report: a period, a kind, a customer,
// a branch, a user and a payment method.
struct DocGroupKey {
    bool previous = false;
    bool invoice = false;
    QString customerKey;
    QString branchKey;
    QString userKey;
    QString payment;

    bool operator==(const DocGroupKey&) const = default;
};

struct DocGroupKeyHash {
    std::size_t operator()(const DocGroupKey& k) const noexcept {
        std::size_t h = std::size_t(k.previous) * 2 + std::size_t(k.invoice);
        for (const QString* text : {&k.customerKey, &k.branchKey, &k.userKey, &k.payment}) h = h * 31 + KeyHash()(*text);
        return h;
    }
};

struct DocGroupSums {
    UnitsSum amount;
    UnitsSum discount;
    CountSum quantity;
    qint64 documents = 0;
    std::optional<QString> lastDay;
};

// A sale document of either period, as its figures are summed: an order's
// from its lines as they are read, an invoice's as collected.
struct SaleDocument {
    qint64 rowid = 0;         // an order's
    bool previous = false;
    bool invoice = false;
    std::size_t group = 0;    // in the report's document groups
    std::size_t branch = 0;   // in the report's list of branches
    db::SqlValue net;         // an invoice's; an order's follows from its lines
    db::SqlValue discount;    // in units
    CountSum quantity;
    UnitsSum lineUnits;       // an order's lines
    qint64 lines = 0;
    std::optional<QString> day;
    QString number;
    db::SqlValue at;
};

// Everything the report sums its sale documents and their lines into.
class SaleFigures {
public:
    explicit SaleFigures(SalesReportData& out) : out_(out) {}

    std::size_t branchOf(const QString& branchKey) {
        // A few branches, the lines of an order one after another: the last
        // one's branch is the likeliest.
        if (lastBranch_ < std::size_t(branches_.size()) && branches_[qsizetype(lastBranch_)] == branchKey)
            return lastBranch_;
        const qsizetype known = branches_.indexOf(branchKey);
        lastBranch_ = known >= 0 ? std::size_t(known) : std::size_t(branches_.size());
        if (known < 0) branches_.append(branchKey);
        return lastBranch_;
    }

    // A document of the columns: previous, customer, branch, user, payment,
    // discount, day, number, time.
    SaleDocument document(const db::ResultRow& r, int first, bool invoice) {
        SaleDocument d;
        d.previous = countOf(r.at(first)) != 0;
        d.invoice = invoice;
        DocGroupKey key{d.previous, invoice, db::readText(r.at(first + 1)), db::readText(r.at(first + 2)),
                        db::readText(r.at(first + 3)), db::readText(r.at(first + 4))};
        d.branch = branchOf(key.branchKey);
        const auto [at, added] = groupIndex_.try_emplace(std::move(key), groups_.size());
        if (added) {
            groupKeys_.push_back(&at->first);
            groups_.emplace_back();
        }
        d.group = at->second;
        d.discount = r.at(first + 5);
        if (!db::isNull(r.at(first + 6))) d.day = db::readText(r.at(first + 6));
        d.number = textOr(r.at(first + 7), QString());
        d.at = r.at(first + 8);
        return d;
    }

    // An order's line, or an invoice's, of the product (NULL: none) in a
    // branch (in the report's list) and period; the name counts in the
    // chosen period. The chosen period's lines come first: a line of the
    // period before counts for a product they sold, and a product it alone
    // sold is no line of the report and is not kept.
    void addLine(bool previous, std::size_t branch, const db::SqlValue& product, const db::SqlValue& name,
                 const db::SqlValue& units, const db::SqlValue& quantity) {
        if (previous) {
            if (const std::optional<std::size_t> known = knownProduct(product))
                products_[*known].in(branch).previous.add(units);
            return;
        }
        ProductLines& p = products_[productOf(product)];
        BranchLines* at = &p.in(branch);
        // A product goes by one name in most branches: the text is shared.
        if (keepGreatest(at->name, name) && at != &p.first && at->name == p.first.name) at->name = p.first.name;
        at->current.add(units);
        ++at->lines;
        p.quantity.add(quantity);
        ++p.lines;
    }

    // An order counts once its lines come to more than nothing, at their sum
    // less its discount (none below nothing); an invoice at its total.
    void addOrder(SaleDocument& d) {
        if (d.lines == 0) return;
        const db::SqlValue lineUnits = d.lineUnits.value();
        if (!aboveZero(lineUnits)) return;
        d.net = netOf(lineUnits, d.discount);
        add(d);
    }
    void add(const SaleDocument& d) {
        DocGroupSums& g = groups_[d.group];
        g.amount.add(d.net);
        g.discount.add(d.discount);
        g.quantity.add(d.quantity.sqlValue());
        ++g.documents;
        if (d.day && compareTexts(g.lastDay, d.day) < 0) g.lastDay = d.day;
        if (!d.previous && aboveZero(d.discount))
            discounted_.push_back({d.invoice, d.group, d.net, d.discount, d.day, d.number, d.at});
    }

    // The products whose lines the read summed.
    std::size_t productsKept() const { return products_.size(); }

    // The groups in the order of their keys, the discounted documents orders
    // first, each oldest first, and the products.
    void finish(db::Executor& ex) {
        finishGroups();
        finishDiscounted();
        finishProducts(ex);
    }

private:
    // A discounted document of the chosen period, as the report lists it.
    struct Discounted {
        bool invoice = false;
        std::size_t group = 0;
        db::SqlValue net;
        db::SqlValue discount;
        std::optional<QString> day;
        QString number;
        db::SqlValue at;
    };

    // Products by key: open addressing over the products' own keys and
    // hashes (a slot holds a product's index + 1), no node or copy per key.
    std::size_t productOf(const db::SqlValue& product) {
        if (db::isNull(product)) {
            if (!nullProduct_) {
                nullProduct_ = products_.size();
                products_.emplace_back();
            }
            return *nullProduct_;
        }
        const QString* text = std::get_if<QString>(&product);
        const QString converted = text ? QString() : db::readText(product);
        const QString& key = text ? *text : converted;
        const std::size_t hash = KeyHash()(key);
        if (const std::optional<std::size_t> found = findProduct(key, hash)) return *found;
        const std::size_t index = products_.size();
        ProductLines& added = products_.emplace_back();
        added.key = key;
        added.hash = hash;
        if ((keyed_ + 1) * 2 > slots_.size()) {
            std::vector<std::uint32_t> old(std::max<std::size_t>(slots_.size() * 2, 1024), 0);
            old.swap(slots_);
            for (std::uint32_t slot : old) {
                if (slot != 0) place(slot - 1);
            }
        }
        place(index);
        ++keyed_;
        return index;
    }
    // The product already met (NULL: the lines without product), or none.
    std::optional<std::size_t> knownProduct(const db::SqlValue& product) const {
        if (db::isNull(product)) return nullProduct_;
        const QString* text = std::get_if<QString>(&product);
        const QString converted = text ? QString() : db::readText(product);
        const QString& key = text ? *text : converted;
        return findProduct(key, KeyHash()(key));
    }
    std::optional<std::size_t> findProduct(const QString& key, std::size_t hash) const {
        if (slots_.empty()) return std::nullopt;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
            const ProductLines& p = products_[slots_[i] - 1];
            if (p.hash == hash && *p.key == key) return slots_[i] - 1;
        }
        return std::nullopt;
    }
    void place(std::size_t index) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = products_[index].hash & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = std::uint32_t(index + 1);
    }

    void finishGroups() {
        std::vector<std::size_t> order;
        for (std::size_t k = 0; k < groups_.size(); ++k) {
            if (groups_[k].documents > 0) order.push_back(k);
        }
        std::sort(order.begin(), order.end(), [this](std::size_t x, std::size_t y) {
            const DocGroupKey& a = *groupKeys_[x];
            const DocGroupKey& b = *groupKeys_[y];
            if (a.previous != b.previous) return b.previous;
            if (a.invoice != b.invoice) return b.invoice;
            for (const auto field : {&DocGroupKey::customerKey, &DocGroupKey::branchKey, &DocGroupKey::userKey,
                                     &DocGroupKey::payment}) {
                if (const int c = compareTexts(a.*field, b.*field)) return c < 0;
            }
            return false;
        });
        for (std::size_t k : order) {
            const DocGroupKey& key = *groupKeys_[k];
            const DocGroupSums& sums = groups_[k];
            SalesDocGroup& g = out_.documents.emplace_back();
            g.previous = key.previous;
            g.invoice = key.invoice;
            g.customerKey = key.customerKey;
            g.branchKey = key.branchKey;
            g.userKey = key.userKey;
            g.payment = key.payment;
            g.amount = kit::figureOfUnits(sums.amount.value());
            g.discount = kit::figureOfUnits(sums.discount.value());
            g.quantity = sums.quantity.value();
            g.documents = sums.documents;
            if (sums.lastDay) g.lastDate = dayOf(*sums.lastDay);
        }
    }

    void finishDiscounted() {
        std::stable_sort(discounted_.begin(), discounted_.end(), [](const Discounted& a, const Discounted& b) {
            if (a.invoice != b.invoice) return b.invoice;
            if (const int c = compareValues(a.at, b.at)) return c < 0;
            return compareTexts(a.number, b.number) < 0;
        });
        for (const Discounted& doc : discounted_) {
            const DocGroupKey& key = *groupKeys_[doc.group];
            DiscountedDocument& d = out_.discounted.emplace_back();
            d.invoice = doc.invoice;
            d.number = doc.number;
            d.customerKey = key.customerKey;
            d.amount = kit::figureOfUnits(doc.net);
            d.discount = kit::figureOfUnits(doc.discount);
            d.payment = key.payment;
            if (doc.day) d.date = dayOf(*doc.day);
        }
        discounted_.clear();
    }

    // The products sold in the chosen period, in the report's order: their
    // takings, greatest first, then by name and key; each branch's best
    // seller beside them.
    void finishProducts(db::Executor& ex) {
        // Each product's category (its row found by its key, of any business).
        QHash<QString, QString> categories;
        ex.forEachRow(QStringLiteral("SELECT id, category_id FROM products WHERE category_id IS NOT NULL"), {},
                      [&](db::ResultRow&& r) {
                          QString id = db::readText(r.at(0));
                          if (findProduct(id, KeyHash()(id))) categories.insert(std::move(id), db::readText(r.at(1)));
                      });

        // Each product's figures, ranked, then written out in their order
        // straight into the report's list (of the counted size).
        struct Ranked {
            db::SqlValue amount;
            db::SqlValue previousAmount;
            std::optional<QString> name;
            const ProductLines* product;
        };
        std::vector<Ranked> ranked;
        ranked.reserve(products_.size());
        // The best seller of each branch: its takings, then its name and key.
        std::vector<const BranchLines*> top(std::size_t(branches_.size()), nullptr);
        std::vector<const ProductLines*> topProduct(std::size_t(branches_.size()), nullptr);
        for (const ProductLines& product : products_) {
            if (product.lines == 0) continue;
            UnitsSum amount;
            UnitsSum previousAmount;
            std::optional<QString> name;
            product.forEachBranch([&](const BranchLines& b) {
                const db::SqlValue current = b.current.value();
                amount.add(current);
                previousAmount.add(b.previous.value());
                if (b.name && compareTexts(name, b.name) < 0) name = b.name;
                if (b.lines == 0) return;
                const BranchLines*& best = top[b.branch];
                const ProductLines*& bestProduct = topProduct[b.branch];
                int order = best ? compareNumbers(current, best->current.value()) : 1;
                if (order == 0) order = -compareTexts(b.name, best->name);
                if (order == 0) order = -compareTexts(product.key, bestProduct->key);
                if (order > 0) {
                    best = &b;
                    bestProduct = &product;
                }
            });
            ranked.push_back({amount.value(), previousAmount.value(), std::move(name), &product});
        }
        for (std::size_t b = 0; b < top.size(); ++b) {
            if (top[b]) out_.topProductByBranch.insert(branches_[qsizetype(b)], top[b]->name.value_or(QString()));
        }

        std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
            if (const int c = compareNumbers(a.amount, b.amount)) return c > 0;
            if (const int c = compareTexts(a.name, b.name)) return c < 0;
            return compareTexts(a.product->key, b.product->key) < 0;
        });
        out_.products.reserve(ranked.size());
        for (Ranked& r : ranked) {
            const ProductLines& product = *r.product;
            SalesProductGroup& g = out_.products.emplace_back();
            g.key = product.key.value_or(QString());
            g.name = std::move(r.name).value_or(QString());
            g.amount = kit::figureOfUnits(r.amount);
            g.previousAmount = kit::figureOfUnits(r.previousAmount);
            g.quantity = product.quantity.value();
            g.lines = product.lines;
            g.categoryId = product.key ? categories.value(*product.key, QStringLiteral("-")) : QStringLiteral("-");
            g.current = true;
        }
    }

    SalesReportData& out_;
    QStringList branches_;
    std::size_t lastBranch_ = 0;
    // A deque: no copy of every product as it grows, and a product stays
    // where it is.
    std::deque<ProductLines> products_;
    std::vector<std::uint32_t> slots_;  // a power of two, at most half used
    std::size_t keyed_ = 0;
    std::optional<std::size_t> nullProduct_;
    std::unordered_map<DocGroupKey, std::size_t, DocGroupKeyHash> groupIndex_;
    std::vector<const DocGroupKey*> groupKeys_;  // the map's keys stay where they are
    std::vector<DocGroupSums> groups_;
    std::vector<Discounted> discounted_;
};

// How many sale orders are read at a time: their documents wait for their
// lines, so that a read holds a slice of the orders whatever its period.
constexpr qint64 kOrderSlice = 2048;

// The sale orders of one period a slice at a time, by time and row, and
// each slice's lines in the same order, so each line finds its order by
// walking on; each order's figures, its group of documents and its lines'
// products are summed as they come, and the slice is let go. Returns the
// most orders a slice held.
std::size_t readOrders(db::Executor& ex, const std::vector<db::SqlValue>& periodArgs, bool previous,
                       SaleFigures& figures) {
    // Beside the period's arguments: ?9 and ?10 the time and row of the
    // order the slice starts after (?10 NULL: from the period's start, at
    // ?9), ?11 the period's end, ?12 the slice's size; for the lines ?13 and
    // ?14 the time and row of the slice's last order.
    const auto sliceWhere = [] {
        return QStringLiteral("o.business_id = ?1 AND %1 AND (?8 IS NULL OR o.branch_id = ?8) AND o.created_at >= ?9 "
                              "AND (o.created_at > ?9 OR ?10 IS NULL OR o.rowid > ?10)")
            .arg(kit::saleOrderSql(QStringLiteral("o")));
    };
    static const QString ordersSql =
        QStringLiteral("SELECT o.rowid, o.created_at < ?3, COALESCE(o.customer_id, '__walkin__'), "
                       "COALESCE(o.branch_id, '__main__'), COALESCE(o.user_id, '__unknown__'), %1, %2, "
                       "date(o.created_at, 'unixepoch', 'localtime'), o.order_number, o.created_at "
                       "FROM orders o WHERE %3 AND o.created_at < ?11 ORDER BY o.created_at, o.rowid LIMIT ?12")
            .arg(paymentOf(QStringLiteral("o.payment_method")), kit::unitsSql(QStringLiteral("o.discount")),
                 sliceWhere());
    static const QString linesSql =
        QStringLiteral("SELECT o.rowid, i.product_id, CASE WHEN o.created_at >= ?3 THEN i.product_name END, %1, "
                       "i.quantity FROM orders o JOIN order_items i ON i.order_id = o.id WHERE %2 "
                       "AND o.created_at <= ?13 AND (o.created_at < ?13 OR o.rowid <= ?14) "
                       "ORDER BY o.created_at, o.rowid")
            .arg(kit::orderItemUnitsSql(QStringLiteral("i")), sliceWhere());

    std::vector<db::SqlValue> args = periodArgs;
    args.resize(14);
    args[8] = periodArgs[previous ? 1 : 2];
    args[9] = db::SqlValue{};
    args[10] = periodArgs[previous ? 2 : 3];
    args[11] = kOrderSlice;
    const std::vector<db::SqlValue>::const_iterator ordersArgsEnd = args.begin() + 12;
    std::vector<SaleDocument> orders;
    std::size_t most = 0;
    for (;;) {
        orders.clear();
        ex.forEachRow(ordersSql, std::vector<db::SqlValue>(args.cbegin(), ordersArgsEnd), [&](db::ResultRow&& r) {
            SaleDocument& d = orders.emplace_back(figures.document(r, 1, false));
            d.rowid = countOf(r.at(0));
        });
        if (orders.empty()) break;
        most = std::max(most, orders.size());
        args[12] = orders.back().at;
        args[13] = orders.back().rowid;
        // Both statements read the same orders in the same order within the
        // read transaction; an order without lines is passed over.
        std::size_t next = 0;
        ex.forEachRow(linesSql, args, [&](db::ResultRow&& r) {
            const qint64 rowid = countOf(r.at(0));
            while (next < orders.size() && orders[next].rowid != rowid) figures.addOrder(orders[next++]);
            if (next == orders.size()) throw std::logic_error("a sale order's line came without its order");
            SaleDocument& d = orders[next];
            d.lineUnits.add(r.at(3));
            d.quantity.add(r.at(4));
            ++d.lines;
            figures.addLine(previous, d.branch, r.at(1), r.at(2), r.at(3), r.at(4));
        });
        while (next < orders.size()) figures.addOrder(orders[next++]);
        if (qint64(orders.size()) < kOrderSlice) break;
        args[8] = orders.back().at;
        args[9] = orders.back().rowid;
    }
    return most;
}

// The lines of the collected invoices of one period, each with its
// invoice's branch.
void readInvoiceLines(db::Executor& ex, bool previous, SaleFigures& figures) {
    static const QString sql =
        QStringLiteral("SELECT v.bk, COALESCE(ii.product_id, ii.description), CASE WHEN NOT v.prev THEN "
                       "ii.description END, %1, ii.quantity FROM temp.sr_invoices v JOIN invoice_items ii "
                       "ON ii.invoice_id = v.id WHERE v.prev = ?1 ORDER BY v.rowid")
            .arg(kit::unitsSql(QStringLiteral("ii.total")));
    ex.forEachRow(sql, {qint64(previous)}, [&](db::ResultRow&& r) {
        figures.addLine(previous, figures.branchOf(db::readText(r.at(0))), r.at(1), r.at(2), r.at(3), r.at(4));
    });
}

// The sale documents of both periods and their lines, read once: the
// chosen period's first (the orders, then the collected invoices), then the
// period before's. Documents are summed by group and lines by product and
// branch as they come, with no sort in SQL; what the read holds is a slice
// of orders, the groups and the products the report shows.
void readSales(db::Executor& ex, const std::vector<db::SqlValue>& args, SalesReportData& out,
               SalesReadFootprint* footprint) {
    static const QString invoicesSql =
        QStringLiteral("SELECT rowid, prev, ck, bk, uk, pm, disc, day, number, at, net, qty FROM temp.sr_invoices");

    SaleFigures figures(out);
    std::size_t most = readOrders(ex, args, false, figures);
    ex.forEachRow(invoicesSql, {}, [&](db::ResultRow&& r) {
        SaleDocument d = figures.document(r, 1, true);
        d.net = r.at(10);
        d.quantity.add(r.at(11));
        figures.add(d);
    });
    readInvoiceLines(ex, false, figures);
    most = std::max(most, readOrders(ex, args, true, figures));
    readInvoiceLines(ex, true, figures);
    if (footprint) {
        footprint->ordersAtOnce = most;
        footprint->products = figures.productsKept();
    }
    figures.finish(ex);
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

SalesReportData readSalesReport(db::Executor& ex, const AppSession& session, const SalesReportRange& range,
                                SalesReadFootprint* footprint) {
    SalesReportData out;
    out.range = range;
    const std::vector<db::SqlValue> args = periodArgs(session, range);
    // One read transaction: the figures agree with each other.
    ex.reading([&] {
        readNames(ex, session, out);
        collectInvoices(ex, args);
        readSales(ex, args, out, footprint);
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
