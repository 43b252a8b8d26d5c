#include "services/finance/ledger_query.h"

#include "core/utils/logging.h"
#include "core/utils/search_folding.h"
#include "data/local/errors.h"
#include "data/local/document_texts.h"
#include "data/local/sql_value.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/transactions_table.h"
#include "services/kit/branch_scope.h"
#include "services/kit/payment_methods.h"
#include "services/kit/sales_definition.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTime>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace vx::finance {

QRgb labelColor(const QString& label) {
    if (label == QLatin1String(kPosLabel)) return 0xFF8B5CF6;
    if (label == QLatin1String(kReturnLabel) || label == QLatin1String(kQuotationLabel)) return 0xFFF97316;
    if (label == QLatin1String(kReceiptLabel)) return 0xFF22C55E;
    if (label == QLatin1String(kExpenseLabel)) return 0xFFEF4444;
    if (label == QLatin1String(kInvoiceLabel)) return 0xFF3B82F6;
    return 0xCCFFFFFF;
}

LedgerScope ledgerScopeOf(const AppSession& session) {
    LedgerScope scope;
    scope.businessId = session.businessId;
    scope.branchId = kit::scopedBranchId(session);
    if (session.branchId && !session.branchId->isEmpty()) scope.sessionBranchId = session.branchId;
    scope.userName = session.name;
    return scope;
}

namespace {

// The statement's arguments, each bound once and named by its number.
class LedgerArgs {
public:
    QString add(db::SqlValue value) {
        values_.push_back(std::move(value));
        return QStringLiteral("?%1").arg(values_.size());
    }
    const std::vector<db::SqlValue>& values() const { return values_; }
    // Binds another value to a placeholder that add() gave.
    void set(const QString& placeholder, db::SqlValue value) { values_.at(placeholder.mid(1).toInt() - 1) = std::move(value); }

private:
    std::vector<db::SqlValue> values_;
};

// The placeholders of a filter's dates, and their terms on a column of
// times (" AND ..." or "").
struct BoundDates {
    QString from;  // the first second's placeholder; empty: none
    QString to;    // the last second's placeholder; empty: none

    QString on(const QString& column) const {
        QString terms;
        if (!from.isEmpty()) terms += QStringLiteral(" AND %1 >= %2").arg(column, from);
        if (!to.isEmpty()) terms += QStringLiteral(" AND %1 <= %2").arg(column, to);
        return terms;
    }
};

// A JSON array as a statement's argument (json_each reads it).
QString jsonText(const QJsonArray& list) { return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)); }

// The rows of a source that a search may keep, found before its lines are
// read: their times and rowids, in time order.
using SearchRows = std::vector<std::pair<qint64, qint64>>;

// The filter's terms on the lines' columns, each bound once: the dates on
// the time column of any source, and the search on the named columns.
struct LedgerFilterSql {
    QString from;    // the first second's placeholder; empty: none
    QString to;      // the last second's placeholder; empty: none
    QString search;  // the search's condition; empty: none
    QString needle;  // the search's placeholder (folded); empty: none
    QString lowered; // the search, folded (searchFolded), for the texts compared here
    bool commaInSearch = false;
    // Whether any customer, branch or user of the business has a name that
    // contains the search (read once, before the lines).
    bool customerNamed = false;
    bool branchNamed = false;
    bool userNamed = false;
    // The placeholders of their ids, read with the question (a JSON array),
    // so that no statement looks for them again; empty when they are many.
    QString customerIds;
    QString branchIds;
    QString userIds;
    // The placeholders of the rowids of the orders and of the transactions of
    // the filter's dates that may match (JSON arrays), when they are few and
    // known without reading the rows of the dates (searchRowidsOf). Empty:
    // the source is read by time.
    QString orderRowids;
    QString transactionRowids;
    SearchRows orderRows;
    SearchRows transactionRows;
    // Set when the transactions' rows are those of the times from this
    // second on alone; the older ones are read by time.
    std::optional<qint64> transactionsSince;

    // Binds to the placeholders the rows of the times from `first` to `last`
    // seconds alone (a span of the filter's dates).
    void bindRowidsOf(LedgerArgs& args, qint64 first, qint64 last) const {
        if (!orderRowids.isEmpty()) args.set(orderRowids, rowidsBetween(orderRows, first, last));
        if (!transactionRowids.isEmpty()) args.set(transactionRowids, rowidsBetween(transactionRows, first, last));
    }
    // How far back from `last` seconds the `count` newest rows found before
    // reach (the seconds from the oldest of them to `last`, both counted); 0
    // when they are fewer. (Where a source is read by time, its lines may lie
    // further back or nearer: a guess of the span worth reading next.)
    qint64 reachOfRows(qint64 last, qint64 count) const {
        if ((orderRowids.isEmpty() && transactionRowids.isEmpty()) || count <= 0) return 0;
        std::vector<qint64> times;
        for (const auto* rows : {&orderRows, &transactionRows}) {
            auto end = std::upper_bound(rows->begin(), rows->end(), std::make_pair(last, std::numeric_limits<qint64>::max()));
            for (auto at = end; at != rows->begin() && end - at < count;) times.push_back((--at)->first);
        }
        if (qint64(times.size()) < count) return 0;
        std::nth_element(times.begin(), times.begin() + (count - 1), times.end(), std::greater<>());
        return last - times[std::size_t(count - 1)] + 1;
    }
    // The rowids of the rows of the times from `first` to `last`, as a JSON array.
    static QString rowidsBetween(const SearchRows& rows, qint64 first, qint64 last) {
        QJsonArray list;
        auto at = std::lower_bound(rows.begin(), rows.end(), std::make_pair(first, std::numeric_limits<qint64>::min()));
        for (; at != rows.end() && at->first <= last; ++at) list.append(at->second);
        return jsonText(list);
    }

    // Whether a text every line of a kind shows (a label, a name put in
    // where none is known) contains the search, as folded_contains() tells.
    bool folds(const QString& text) const { return !lowered.isEmpty() && searchFoldedContains(text, lowered); }
    // The dates on the column (" AND ..." or "").
    QString datesOn(const QString& column) const { return BoundDates{from, to}.on(column); }
    // The whole filter as a WHERE clause on the lines' columns ("" for none).
    QString where() const {
        QString terms = datesOn(QStringLiteral("created_at"));
        if (!search.isEmpty()) terms += QStringLiteral(" AND ") + search;
        return terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.mid(5);
    }
};

// Past this many customers (branches, users) whose names contain a search,
// the statements find them themselves.
constexpr int kMostNamedRows = 2'000;
// Past this many rows named by a text index (of any date), or this many that
// may match within the dates, a source's rows of the dates are read by time:
// a search that keeps that many soon fills a window.
constexpr int kMostTextMatches = 10'000;
constexpr int kMostSearchRows = 10'000;

qint64 firstSecondOf(QDate day) { return QDateTime(day, QTime(0, 0)).toSecsSinceEpoch(); }
qint64 lastSecondOf(QDate day) { return QDateTime(day, QTime(23, 59, 59)).toSecsSinceEpoch(); }

// The filter's dates bound as a statement's next arguments.
BoundDates bindDates(std::vector<db::SqlValue>& args, const LedgerFilter& filter) {
    BoundDates dates;
    if (filter.from) {
        args.push_back(firstSecondOf(*filter.from));
        dates.from = QStringLiteral("?%1").arg(args.size());
    }
    if (filter.to) {
        args.push_back(lastSecondOf(*filter.to));
        dates.to = QStringLiteral("?%1").arg(args.size());
    }
    return dates;
}

// The few rows of the orders and of the transactions of the filter's dates
// that may match a search, found before the lines are read; none for a
// source when they cannot be known so or are many, and its rows are then
// read by time. Every row of the source that may match is among them. The
// search's terms on a row are its own texts (which the text indexes answer),
// its customer (the named ones, found by their indexes), for a payment its
// order's texts and customer, and its branch, its user and the labels and
// names every row shows, for which the source is read by time.
struct SearchRowids {
    std::optional<SearchRows> orders;
    std::optional<SearchRows> transactions;
    // Set when the transactions' rows found are those of the times from this
    // second on alone: the older payments of the dates are too many to name,
    // and are read by time.
    std::optional<qint64> transactionsSince;
};

SearchRowids searchRowidsOf(db::Executor& ex, const LedgerScope& scope, const LedgerFilter& filter,
                            const LedgerFilterSql& sql, const QString& customerIds) {
    const std::optional<QString> texts = db::documentTextsQuery(filter.search);
    if (!texts || sql.branchNamed || sql.userNamed || (sql.customerNamed && customerIds.isEmpty()) ||
        sql.folds(scope.userName) || sql.folds(QLatin1String(kPosLabel)) || sql.folds(QLatin1String(kReturnLabel)))
        return {};
    auto json = [](const auto& values) {
        QJsonArray list;
        for (const auto& value : values) list.append(value);
        return jsonText(list);
    };
    // The rows of an index whose texts may match, of any business and date;
    // none when they are many.
    auto named = [&](const char* index, const QString& query) -> std::optional<QList<qint64>> {
        QList<qint64> rowids;
        ex.forEachRow(QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ?1 LIMIT ?2").arg(QLatin1String(index)),
                      {query, qint64(kMostTextMatches + 1)},
                      [&](db::ResultRow&& r) { rowids << db::readInteger(r.at(0)); });
        if (rowids.size() > kMostTextMatches) return std::nullopt;
        return rowids;
    };
    // The rows of the table, of the business and the dates, that the
    // condition (on ?2) finds, by rowid; false when they pass the most. (The
    // business is compared on the rows found; the dates are an index's terms
    // only where the condition names the customer, `datesIndexed`.)
    std::vector<db::SqlValue> values{scope.businessId, QString()};
    const BoundDates dates = bindDates(values, filter);
    values.push_back(qint64(kMostSearchRows + 1));
    const QString limit = QStringLiteral(" LIMIT ?%1").arg(values.size());
    auto collect = [&](std::map<qint64, qint64>& rows, const char* table, const QString& where, const QString& list,
                       bool datesIndexed = false) {
        values[1] = list;
        ex.forEachRow(QStringLiteral("SELECT rowid, created_at FROM %1 WHERE %2 AND +business_id = ?1%3%4")
                          .arg(QLatin1String(table), where,
                               dates.on(datesIndexed ? QStringLiteral("created_at") : QStringLiteral("+created_at")),
                               limit),
                      values, [&](db::ResultRow&& r) {
                          // (A time stored otherwise than in whole seconds is in no span of
                          // whole seconds: it only has to be in none it is not in.)
                          const db::SqlValue& at = r.at(1);
                          const auto* seconds = std::get_if<qint64>(&at);
                          const auto* real = std::get_if<double>(&at);
                          rows.emplace(db::readInteger(r.at(0)),
                                       seconds                                  ? *seconds
                                       : real && std::abs(*real) < 9.0e18 ? qint64(std::floor(*real))
                                                                          : 0);
                      });
        return rows.size() <= std::size_t(kMostSearchRows);
    };
    auto inTimeOrder = [](const std::map<qint64, qint64>& rows) {
        SearchRows list;
        list.reserve(rows.size());
        for (const auto& [rowid, at] : rows) list.emplace_back(at, rowid);
        std::sort(list.begin(), list.end());
        return list;
    };
    const QString byRowid = QStringLiteral("rowid IN (SELECT value FROM json_each(?2))");
    const QString byCustomer = QStringLiteral("customer_id IN (SELECT value FROM json_each(?2))");
    SearchRowids found;

    // (The orders of every date: a payment of the dates may name an older one.)
    const std::optional<QList<qint64>> orders = named("order_texts", *texts);
    if (!orders) return found;
    // (The rows written since the last commit's update of an index are
    // noted, not yet in it: each one may match.)
    std::map<qint64, qint64> orderRows;
    bool few = (orders->isEmpty() || collect(orderRows, "orders", byRowid, json(*orders))) &&
               collect(orderRows, "orders", db::notedRowsSql("orders"), QString());
    if (few && sql.customerNamed) few = collect(orderRows, "orders", byCustomer, customerIds, true);
    if (few) found.orders = inTimeOrder(orderRows);
    // (The named customers' orders of the dates being many, their payments of
    // any date are more.)
    if (!few && sql.customerNamed) return found;

    // A payment shows its order's number, its method when the payment has
    // none, and its customer when the payment names none; "RECEIPT" and
    // "EXPENSE" stand for a type.
    if (sql.folds(QLatin1String(kReceiptLabel)) || sql.folds(QLatin1String(kExpenseLabel))) return found;
    // (The payments of the months of the dates alone.)
    std::optional<std::pair<qint64, qint64>> seconds;
    if (filter.from && filter.to) seconds = std::make_pair(firstSecondOf(*filter.from), lastSecondOf(*filter.to));
    const std::optional<QString> textsInDates = db::documentTextsQuery(filter.search, seconds);
    std::optional<QList<qint64>> transactions = named("transaction_texts", *textsInDates);
    if (!transactions && seconds) {
        // Too many for the whole dates: those of the newest months, as many
        // months as stay within the most, and the older ones read by time
        // (a window seldom reaches them).
        transactions.emplace();
        for (const auto& [first, last] : db::documentTextMonths(seconds->first, seconds->second)) {
            const std::optional<QList<qint64>> month =
                named("transaction_texts", *db::documentTextsQuery(filter.search, std::make_pair(first, last)));
            if (!month || transactions->size() + month->size() > kMostTextMatches) {
                found.transactionsSince = last + 1;
                break;
            }
            *transactions += *month;
        }
        if (found.transactionsSince && *found.transactionsSince > seconds->second) return found;
    }
    if (!transactions) return found;
    std::map<qint64, qint64> transactionRows;
    few = (transactions->isEmpty() || collect(transactionRows, "transactions", byRowid, json(*transactions))) &&
          collect(transactionRows, "transactions", db::notedRowsSql("transactions"), QString());
    // The payments of the orders named, of any date, and of the named customers' orders.
    QStringList orderIds;
    auto idsOf = [&](const QString& where, const QString& list) {
        ex.forEachRow(QStringLiteral("SELECT id FROM orders WHERE %1 AND +business_id = ?1 LIMIT %2")
                          .arg(where)
                          .arg(kMostTextMatches + 1),
                      list.isNull() ? std::vector<db::SqlValue>{values[0]} : std::vector<db::SqlValue>{values[0], list},
                      [&](db::ResultRow&& r) { orderIds << db::readText(r.at(0)); });
        return orderIds.size() <= kMostTextMatches;
    };
    if (few && !orders->isEmpty()) few = idsOf(byRowid, json(*orders));
    if (few) few = idsOf(db::notedRowsSql("orders"), QString());
    if (few && sql.customerNamed) {
        few = collect(transactionRows, "transactions", byCustomer, customerIds, true) && idsOf(byCustomer, customerIds);
    }
    if (few && !orderIds.isEmpty())
        few = collect(transactionRows, "transactions", QStringLiteral("order_id IN (SELECT value FROM json_each(?2))"),
                      json(orderIds));
    if (few) found.transactions = inTimeOrder(transactionRows);
    else found.transactionsSince.reset();
    return found;
}

// With `bounded`, both dates have a placeholder, whatever the filter's (the
// caller binds the times it reads between), and the transactions' rows may
// be those of the newest times alone (`transactionsSince`).
LedgerFilterSql ledgerFilterSql(db::Executor& ex, LedgerArgs& args, const LedgerScope& scope,
                                const LedgerFilter& filter, bool bounded = false) {
    LedgerFilterSql sql;
    if (filter.from || bounded) sql.from = args.add(filter.from ? firstSecondOf(*filter.from) : 0);
    if (filter.to || bounded) sql.to = args.add(filter.to ? lastSecondOf(*filter.to) : 0);
    if (!filter.search.isEmpty()) {
        sql.lowered = searchFolded(filter.search);
        const QString needle = args.add(sql.lowered);
        sql.needle = needle;
        sql.commaInSearch = filter.search.contains(QLatin1Char(','));
        // Whether a name of the table contains the search, and which rows have one.
        // The JSON array of the ids, empty when they are many.
        QString customerIds;
        auto named = [&](const char* table, QString& placeholder, QString* ids = nullptr) {
            QStringList found;
            ex.forEachRow(QStringLiteral("SELECT id FROM %1 WHERE business_id = ?1 AND folded_contains(name, ?2) LIMIT ?3")
                              .arg(QLatin1String(table)),
                          {scope.businessId, sql.lowered, qint64(kMostNamedRows + 1)},
                          [&](db::ResultRow&& r) { found << db::readText(r.at(0)); });
            if (!found.isEmpty() && found.size() <= kMostNamedRows) {
                const QString json = jsonText(QJsonArray::fromStringList(found));
                placeholder = args.add(json);
                if (ids) *ids = json;
            }
            return !found.isEmpty();
        };
        sql.customerNamed = named("customers", sql.customerIds, &customerIds);
        sql.branchNamed = named("branches", sql.branchIds);
        sql.userNamed = named("users", sql.userIds);
        // Each source's rows found, all of them bound until a span binds its own.
        SearchRowids rowids = searchRowidsOf(ex, scope, filter, sql, customerIds);
        auto keep = [&](std::optional<SearchRows>& found, SearchRows& rows, QString& placeholder) {
            if (!found) return;
            rows = std::move(*found);
            placeholder = args.add(LedgerFilterSql::rowidsBetween(rows, std::numeric_limits<qint64>::min(),
                                                                  std::numeric_limits<qint64>::max()));
        };
        keep(rowids.orders, sql.orderRows, sql.orderRowids);
        // (Rows of the newest times alone serve a window read a span at a time.)
        if (!rowids.transactionsSince || bounded) {
            keep(rowids.transactions, sql.transactionRows, sql.transactionRowids);
            if (!sql.transactionRowids.isEmpty()) sql.transactionsSince = rowids.transactionsSince;
        }
        QStringList fields;
        for (const char* column :
             {"doc_no", "customer_name", "label", "branch_name", "cashier_name", "payment_method", "status"})
            fields << QStringLiteral("folded_contains(%1, %2)").arg(QLatin1String(column), needle);
        sql.search = QLatin1Char('(') + fields.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    return sql;
}

QString ledgerUnits(const QString& column) { return kit::unitsSql(column); }

// The merged lines of the scope, as one compound SELECT of the four sources
// with the same columns:
//   src (0 order, 1 transaction, 2 invoice, 3 quotation), id, doc_no, label,
//   amount_units, discount_units, customer_name, branch_name, cashier_name,
//   payment_method, status, created_at, seq (the source row's rowid),
//   order_id, transaction_id, invoice_id, quotation_id, customer_id,
//   sale_units, expense_units.
// `where` is the filter, on those column names, added to each source so that
// each is read in time order through its index: SQLite moves the filter into
// each source and merges the sources, newest first, stopping at the page's
// end, only when the sources' columns have one affinity each, so every column
// but the time and the row's number is an expression ("+x": no affinity).
// What the lines are read for: a window shows every column, in time order;
// the totals need the amounts and the payment method alone (and the names
// only when a search looks at them), in no order, so each order's net is
// worked out once.
enum class LedgerRead { Window, Totals };

QString ledgerLinesSql(LedgerArgs& args, const LedgerScope& scope, const LedgerFilterSql& filter, LedgerRead read) {
    const QString where = filter.where();
    const bool totals = read == LedgerRead::Totals;
    const bool named = !totals || !filter.search.isEmpty();
    auto name = [named](const QString& expression) { return named ? expression : QStringLiteral("NULL"); };
    const QString b = args.add(scope.businessId);
    // (Bound only when a column shows it: an argument the statement does not name cannot be bound.)
    const QString user = named ? args.add(scope.userName) : QStringLiteral("NULL");
    const QString sessionBranch = scope.sessionBranchId ? args.add(*scope.sessionBranchId) : QStringLiteral("NULL");
    const QString branch = scope.branchId ? args.add(*scope.branchId) : QString();
    auto inScope = [&](const QString& alias) {
        return branch.isEmpty() ? QString() : QStringLiteral(" AND %1.branch_id = %2").arg(alias, branch);
    };
    auto returnLabel = [](const QString& o) {
        return QStringLiteral("CASE WHEN substr(%1.order_number, 1, 3) = 'RET' OR %1.is_return = 1 "
                              "THEN 'RETURN' ELSE 'POS' END")
            .arg(o);
    };
    auto notStockRequest = [](const QString& o) { return QStringLiteral("substr(%1.order_number, 1, 4) <> 'BORD'").arg(o); };
    // A live invoice of the business named by the transaction of the alias.
    auto namesLiveInvoice = [&](const QString& t, const QString& i) {
        return QStringLiteral("EXISTS (SELECT 1 FROM invoices %2 WHERE %2.id = %1.invoice_id AND %2.business_id = %3 "
                              "AND %2.is_deleted = 0)")
            .arg(t, i, b);
    };
    // With a search, a necessary condition of a match on the source row
    // alone: its own texts, or its customer, branch or user among those whose
    // names match (a set read once per statement, and only when the business
    // has such a name at all); a payment's order is looked at only when the
    // payment's own texts do not match. It keeps every line the search keeps
    // (the search on the lines' columns decides, on the rows it lets through)
    // and spares the ledger's rules, joins, nets and names on the others, so
    // it comes first in each source's conditions. The texts that every line
    // of a source may show whatever its row (its label, the session user's
    // name as the cashier's, "Main Branch", "Credit") are compared here,
    // once: when one of them matches, any row of the source may match and
    // the source has no condition ("").
    auto folded = [&](const QString& text) { return QStringLiteral("folded_contains(%1, %2)").arg(text, filter.needle); };
    // The ids of the rows of the table whose names contain the search.
    auto namedSet = [&](const char* table, const QString& ids) {
        return ids.isEmpty() ? QStringLiteral("(SELECT id FROM %1 WHERE business_id = %2 AND %3)")
                                   .arg(QLatin1String(table), b, folded(QStringLiteral("name")))
                             : QStringLiteral("(SELECT value FROM json_each(%1))").arg(ids);
    };
    auto among = [&](QStringList& terms, const QString& customerId, const QString& branchId, const QString& userId) {
        auto add = [&](const QString& column, const char* table, const QString& ids) {
            if (!column.isEmpty()) terms << column + QStringLiteral(" IN ") + namedSet(table, ids);
        };
        if (filter.customerNamed) add(customerId, "customers", filter.customerIds);
        if (filter.branchNamed) add(branchId, "branches", filter.branchIds);
        if (filter.userNamed) add(userId, "users", filter.userIds);
    };
    auto anyOf = [](const QStringList& terms) { return QStringLiteral(" AND (") + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')'); };
    auto isReturn = [](const QString& o) {
        return QStringLiteral("(substr(%1.order_number, 1, 3) = 'RET' OR %1.is_return = 1)").arg(o);
    };
    QString orderMayMatch, paymentMayMatch, quotationMayMatch;
    const bool searched = !filter.needle.isEmpty();
    const bool anyCashier = filter.folds(scope.userName);
    const bool posFolds = filter.folds(QLatin1String(kPosLabel));
    const bool returnFolds = filter.folds(QLatin1String(kReturnLabel));
    if (!filter.orderRowids.isEmpty()) {
        // The few orders that may match, found before (see searchRowidsOf).
        orderMayMatch = QStringLiteral(" AND o.rowid = ok.value");
    } else if (searched && !anyCashier && !(posFolds && returnFolds)) {
        QStringList terms{folded(QStringLiteral("o.order_number")), folded(QStringLiteral("o.payment_method")),
                          folded(QStringLiteral("o.payment_status"))};
        if (returnFolds) terms << isReturn(QStringLiteral("o"));
        if (posFolds) terms << QStringLiteral("NOT ") + isReturn(QStringLiteral("o"));
        among(terms, QStringLiteral("o.customer_id"), QStringLiteral("o.branch_id"), QStringLiteral("o.user_id"));
        orderMayMatch = anyOf(terms);
    }
    if (!filter.transactionRowids.isEmpty()) {
        // The few transactions that may match, found before (see searchRowidsOf).
        paymentMayMatch = QStringLiteral(" AND t.rowid = tk.value");
    } else if (searched && !anyCashier) {
        // (The label of another type is the type in upper case, which the type's own term finds.)
        QStringList terms{folded(QStringLiteral("t.transaction_number")), folded(QStringLiteral("t.payment_method")),
                          folded(QStringLiteral("t.type"))};
        if (filter.folds(QLatin1String(kReceiptLabel))) terms << QStringLiteral("t.type = 'income'");
        if (filter.folds(QLatin1String(kExpenseLabel))) terms << QStringLiteral("t.type = 'expense'");
        among(terms, QStringLiteral("t.customer_id"), QStringLiteral("t.branch_id"), QStringLiteral("t.user_id"));
        if (posFolds || returnFolds) {
            terms << QStringLiteral("t.order_id IS NOT NULL");
        } else {
            // What the payment's line shows of its order: its number, its
            // method when the payment has none, its customer, branch and user
            // when the payment names none. The order is looked up only for a
            // payment where one of those may match.
            QStringList ofOrder{folded(QStringLiteral("x.order_number")),
                                QStringLiteral("(t.payment_method IS NULL AND %1)").arg(folded(QStringLiteral("x.payment_method")))};
            auto ofOrderNamed = [&](bool named, const char* column, const char* table, const QString& ids) {
                if (named)
                    ofOrder << QStringLiteral("(NULLIF(t.%1, '') IS NULL AND x.%1 IN %2)")
                                   .arg(QLatin1String(column), namedSet(table, ids));
            };
            ofOrderNamed(filter.customerNamed, "customer_id", "customers", filter.customerIds);
            ofOrderNamed(filter.branchNamed, "branch_id", "branches", filter.branchIds);
            ofOrderNamed(filter.userNamed, "user_id", "users", filter.userIds);
            terms << QStringLiteral("EXISTS (SELECT 1 FROM orders x WHERE x.id = t.order_id AND (%1))")
                         .arg(ofOrder.join(QStringLiteral(" OR ")));
        }
        paymentMayMatch = anyOf(terms);
    }
    if (searched && !filter.folds(QLatin1String(kQuotationLabel))) {
        // (A quotation's line shows no branch, cashier or payment method.)
        QStringList terms{folded(QStringLiteral("q.quotation_number")), folded(QStringLiteral("q.status"))};
        among(terms, QStringLiteral("q.customer_id"), QString(), QString());
        quotationMayMatch = anyOf(terms);
    }
    const QString orderNet = kit::orderNetUnitsSql(QStringLiteral("o"));
    const QString linkedNet = kit::orderNetUnitsSql(QStringLiteral("lo"));
    const QString nonZero = QStringLiteral("%1 <> 0");
    const QString blank = QStringLiteral("char(32, 9, 10, 13)");

    // The orders that may give a line. For the totals each one's net is
    // worked out once, in a subquery of its own (its LIMIT keeps SQLite from
    // merging it into the line's columns, which would repeat the net), with
    // the dates inside it.
    const QString ordersWhere =
        QStringLiteral("o.business_id = %1%5 AND o.is_deleted = 0%2 AND %3 AND NOT EXISTS (SELECT 1 FROM transactions ot "
                       "WHERE ot.order_id = o.id AND ot.business_id = %1%4)")
            .arg(b, inScope(QStringLiteral("o")), notStockRequest(QStringLiteral("o")), inScope(QStringLiteral("ot")),
                 orderMayMatch);
    // (The few orders found before are read by rowid, one after another, not by time.)
    const QString ordersTable = filter.orderRowids.isEmpty()
                                    ? QStringLiteral("orders o")
                                    : QStringLiteral("json_each(%1) ok CROSS JOIN orders o").arg(filter.orderRowids);
    const QString ordersFrom =
        totals ? QStringLiteral("(SELECT o.*, o.rowid AS ledger_seq, %1 AS ledger_net FROM %4 WHERE %2%3 LIMIT -1) o")
                     .arg(orderNet, ordersWhere, filter.datesOn(QStringLiteral("o.created_at")), ordersTable)
               : ordersTable;
    QString orders =
        QStringLiteral(
            "SELECT +0 AS src, +o.id AS id, +o.order_number AS doc_no, +(%3) AS label, +(%4) AS amount_units, "
            "+(%5) AS discount_units, +%7 AS customer_name, +%8 AS branch_name, +COALESCE(%9, %2) AS "
            "cashier_name, +o.payment_method AS payment_method, +o.payment_status AS status, o.created_at AS "
            "created_at, o.rowid AS seq, +o.id AS order_id, +NULL AS transaction_id, +NULL AS invoice_id, +NULL AS "
            "quotation_id, +o.customer_id AS customer_id, +(CASE WHEN %6 THEN %4 ELSE 0 END) AS sale_units, +0 AS "
            "expense_units "
            "FROM %10 "
            "LEFT JOIN customers oc ON oc.id = o.customer_id AND oc.business_id = %1 "
            "LEFT JOIN branches ob ON ob.id = o.branch_id AND ob.business_id = %1 "
            "LEFT JOIN users ou ON ou.id = o.user_id AND ou.business_id = %1 "
            "WHERE %11")
            .arg(b, name(user), name(returnLabel(QStringLiteral("o"))), totals ? QStringLiteral("o.ledger_net") : orderNet,
                 ledgerUnits(QStringLiteral("o.discount")), kit::saleOrderSql(QStringLiteral("o")), name(QStringLiteral("oc.name")),
                 name(QStringLiteral("ob.name")), name(QStringLiteral("ou.name")))
            .arg(ordersFrom, totals ? QStringLiteral("o.ledger_net > 0")
                                    : QStringLiteral("%1 AND %2 > 0").arg(ordersWhere, orderNet));
    // (A subquery has no rowid of its own: the totals' orders carry theirs.)
    if (totals) orders.replace(QStringLiteral("o.rowid AS seq"), QStringLiteral("o.ledger_seq AS seq"));

    // The order's net counts as a sale on its first payment's line alone.
    const QString firstPayment =
        QStringLiteral("(SELECT MIN(t2.rowid) FROM transactions t2 WHERE t2.order_id = lo.id AND t2.business_id = %1%2 "
                       "AND %3 AND NOT %4)")
            .arg(b, inScope(QStringLiteral("t2")), nonZero.arg(ledgerUnits(QStringLiteral("t2.amount"))),
                 namesLiveInvoice(QStringLiteral("t2"), QStringLiteral("i2")));
    const QString transactionLabel =
        QStringLiteral("CASE WHEN lo.id IS NOT NULL THEN %1 WHEN t.type = 'income' THEN 'RECEIPT' "
                       "WHEN t.type = 'expense' THEN 'EXPENSE' ELSE upper(t.type) END")
            .arg(returnLabel(QStringLiteral("lo")));
    const QString transactions =
        QStringLiteral(
            "SELECT +1, +COALESCE(lo.id, t.id), +COALESCE(lo.order_number, t.transaction_number), "
            "+(%3), +(%4), +0, "
            "+(%13), +(%14), +(%15), "
            "+COALESCE(t.payment_method, lo.payment_method), +t.type, t.created_at, t.rowid, +lo.id, +t.id, "
            "+t.invoice_id, +NULL, +COALESCE(NULLIF(t.customer_id, ''), lo.customer_id), "
            "+(CASE WHEN lo.id IS NOT NULL AND %5 AND t.rowid = %6 THEN %7 ELSE 0 END), "
            "+(CASE WHEN lo.id IS NULL AND t.type = 'expense' THEN %4 ELSE 0 END) "
            "FROM %16 "
            "LEFT JOIN orders lo ON lo.id = t.order_id AND lo.business_id = %1 AND lo.is_deleted = 0%8 "
            "LEFT JOIN invoices ti ON ti.id = t.invoice_id AND ti.business_id = %1 AND ti.is_deleted = 0 "
            "LEFT JOIN customers tc ON tc.id = t.customer_id AND tc.business_id = %1 "
            "LEFT JOIN customers loc ON loc.id = lo.customer_id AND loc.business_id = %1 "
            "LEFT JOIN branches tb ON tb.id = t.branch_id AND tb.business_id = %1 "
            "LEFT JOIN branches lob ON lob.id = lo.branch_id AND lob.business_id = %1 "
            "LEFT JOIN users tu ON tu.id = t.user_id AND tu.business_id = %1 "
            "LEFT JOIN users lou ON lou.id = lo.user_id AND lou.business_id = %1 "
            "WHERE t.business_id = %1%12%9 AND %10 AND (lo.id IS NULL OR %11) AND ti.id IS NULL")
            // (No %2 here: the user's name is in the cashier's column, %15.)
            .arg(b, transactionLabel, ledgerUnits(QStringLiteral("t.amount")),
                 kit::saleOrderSql(QStringLiteral("lo")), firstPayment, linkedNet, inScope(QStringLiteral("lo")),
                 inScope(QStringLiteral("t")), nonZero.arg(ledgerUnits(QStringLiteral("t.amount"))))
            // (The live invoice is a join rather than NOT EXISTS: with a date range SQLite then still reads
            // the transactions in time order through their index instead of sorting every one of the range.)
            .arg(notStockRequest(QStringLiteral("lo")), paymentMayMatch)
            .arg(name(QStringLiteral("CASE WHEN NULLIF(t.customer_id, '') IS NOT NULL THEN tc.name ELSE loc.name END")),
                 name(QStringLiteral("CASE WHEN NULLIF(t.branch_id, '') IS NOT NULL THEN tb.name ELSE lob.name END")),
                 name(QStringLiteral("CASE WHEN NULLIF(t.user_id, '') IS NOT NULL THEN COALESCE(tu.name, %1) "
                                     "ELSE COALESCE(lou.name, %1) END")
                          .arg(user)),
                 // (The few transactions found before are read by rowid, one after another, not by time.)
                 filter.transactionRowids.isEmpty()
                     ? QStringLiteral("transactions t")
                     : QStringLiteral("json_each(%1) tk CROSS JOIN transactions t").arg(filter.transactionRowids));

    // An invoice's payments: the transactions of the scope that name it with
    // an amount above 0.
    // (The business is no index's term here: the invoice's own index finds its few payments.)
    const QString payments = QStringLiteral("p.invoice_id = i.id AND +p.business_id = %1%2 AND %3 > 0")
                                 .arg(b, inScope(QStringLiteral("p")), ledgerUnits(QStringLiteral("p.amount")));
    const QString invoiceBranch =
        QStringLiteral("COALESCE(NULLIF(lp.branch_id, ''), NULLIF(i.branch_id, ''), NULLIF(ic.branch_id, ''), "
                       "NULLIF(iu0.branch_id, ''), %1)")
            .arg(sessionBranch);
    const QString invoiceUser =
        QStringLiteral("COALESCE(NULLIF(lp.user_id, ''), NULLIF(i.user_id, ''), (SELECT CASE WHEN COUNT(*) = 1 "
                       "THEN MIN(bu.id) END FROM users bu WHERE bu.business_id = %1 AND bu.branch_id = %2))")
            .arg(b, invoiceBranch);
    // (Each method once, in the form the application writes it: "cash" and
    // "Cash" are one method.)
    const QString paymentText =
        QStringLiteral("COALESCE((SELECT group_concat(m, ', ') FROM (SELECT DISTINCT %3 AS m "
                       "FROM transactions p WHERE %1 AND trim(p.payment_method, %2) <> '' ORDER BY m)), "
                       "NULLIF(trim(i.payment_method, %2), ''), 'Credit')")
            .arg(payments, blank, kit::paymentMethodFormSql(QStringLiteral("p.payment_method")));
    // The same for an invoice. Its branch and cashier are names of the
    // business's branches and users, or "Main Branch" and the session user's
    // name; its payment text is its payments' methods joined by ", " (or its
    // own method, or "Credit"): without a comma in the search, a match in it
    // lies within one method or starts at the blank before one. (When a
    // branch's or a user's name matches, any invoice may.)
    QString invoiceMayMatch;
    if (searched && !filter.commaInSearch && !filter.branchNamed && !filter.userNamed && !anyCashier &&
        !filter.folds(QLatin1String(kInvoiceLabel)) && !filter.folds(QStringLiteral("Main Branch")) &&
        !filter.folds(QStringLiteral("Credit"))) {
        QStringList terms{folded(QStringLiteral("i.invoice_number")), folded(QStringLiteral("i.status"))};
        among(terms, QStringLiteral("i.customer_id"), QString(), QString());
        terms << folded(QStringLiteral("' ' || trim(i.payment_method, %1)").arg(blank))
              << QStringLiteral("EXISTS (SELECT 1 FROM transactions p WHERE %1 AND %2)")
                     .arg(payments, folded(QStringLiteral("' ' || trim(p.payment_method, %1)").arg(blank)));
        invoiceMayMatch = anyOf(terms);
    }
    const QString invoices =
        QStringLiteral(
            "SELECT +2, +i.id, +i.invoice_number, +'INVOICE', +(%3), +(%4), +%11, +%12, +%13, +(%5), +i.status, "
            "i.created_at, i.rowid, +NULL, +NULL, +i.id, +NULL, "
            "+i.customer_id, +(CASE WHEN %6 THEN %7 ELSE 0 END), +0 "
            "FROM invoices i "
            "LEFT JOIN transactions lp ON lp.rowid = (SELECT p.rowid FROM transactions p WHERE %8 "
            "ORDER BY p.created_at DESC, p.rowid LIMIT 1) "
            "LEFT JOIN customers ic ON ic.id = i.customer_id AND ic.business_id = %1 "
            "LEFT JOIN users iu0 ON iu0.id = COALESCE(NULLIF(lp.user_id, ''), NULLIF(i.user_id, '')) "
            "AND iu0.business_id = %1 "
            "LEFT JOIN branches ib ON ib.id = %9 AND ib.business_id = %1 "
            "LEFT JOIN users iu ON iu.id = %10 AND iu.business_id = %1 "
            "WHERE i.business_id = %1%14 AND i.is_deleted = 0 AND %3 > 0")
            // (No %2 here: the user's name is in the cashier's column, %13.)
            .arg(b, ledgerUnits(QStringLiteral("i.grand_total")), ledgerUnits(QStringLiteral("i.discount_amount")),
                 paymentText, kit::saleInvoiceSql(QStringLiteral("i")), kit::invoiceSaleUnitsSql(QStringLiteral("i")),
                 payments, invoiceBranch, invoiceUser)
            .arg(name(QStringLiteral("ic.name")), name(QStringLiteral("COALESCE(ib.name, 'Main Branch')")),
                 name(QStringLiteral("COALESCE(iu.name, %1)").arg(user)), invoiceMayMatch);

    const QString quotations =
        QStringLiteral("SELECT +3, +q.id, +q.quotation_number, +'QUOTATION', +(%2), +0, +qc.name, +NULL, +NULL, +NULL, "
                       "+q.status, q.created_at, q.rowid, +NULL, +NULL, +NULL, +q.id, +q.customer_id, +0, +0 "
                       "FROM quotations q "
                       "LEFT JOIN customers qc ON qc.id = q.customer_id AND qc.business_id = %1 "
                       "WHERE q.business_id = %1%3 AND q.is_deleted = 0 AND %2 > 0")
            .arg(b, ledgerUnits(QStringLiteral("q.total_amount")), quotationMayMatch);

    return QStringLiteral("SELECT * FROM (%1 UNION ALL %2 UNION ALL %3 UNION ALL %4)%5")
        .arg(orders, transactions, invoices, quotations, where);
}

std::optional<QString> optionalText(const db::SqlValue& value) {
    if (db::isNull(value)) return std::nullopt;
    return db::readText(value);
}

// The optional name of a line: a name that is not known is none.
std::optional<QString> nameOf(const db::SqlValue& value) {
    if (db::isNull(value)) return std::nullopt;
    QString text = db::readText(value);
    if (text.isEmpty()) return std::nullopt;
    return text;
}

LedgerEntry entryOf(const db::ResultRow& r) {
    LedgerEntry e;
    const qint64 src = db::readInteger(r.at(0));
    e.type = src == 2 ? EntryType::Invoice : src == 3 ? EntryType::Quotation : EntryType::Transaction;
    e.id = db::readText(r.at(1));
    e.docNo = db::readText(r.at(2));
    e.label = db::readText(r.at(3));
    e.color = labelColor(e.label);
    e.amount = kit::figureOfUnits(r.at(4));
    e.discount = kit::figureOfUnits(r.at(5));
    e.customerName = nameOf(r.at(6));
    e.branchName = nameOf(r.at(7));
    e.cashierName = nameOf(r.at(8));
    e.paymentMethod = nameOf(r.at(9));
    e.status = db::readText(r.at(10));
    e.date = db::readDateTime(r.at(11));
    e.orderId = optionalText(r.at(13));
    e.transactionId = optionalText(r.at(14));
    e.invoiceId = nameOf(r.at(15));
    e.quotationId = optionalText(r.at(16));
    e.customerId = nameOf(r.at(17));
    return e;
}

// Reads the lines of the statement and gives each line built from a
// transaction its transactions row.
std::vector<LedgerEntry> readEntries(db::Executor& ex, const QString& sql, const std::vector<db::SqlValue>& args,
                                     const QString& businessId) {
    std::vector<LedgerEntry> entries;
    QStringList transactionIds;
    ex.forEachRow(sql, args, [&](db::ResultRow&& r) {
        entries.push_back(entryOf(r));
        if (entries.back().transactionId) transactionIds << *entries.back().transactionId;
    });
    if (transactionIds.isEmpty()) return entries;
    const db::TransactionsTable table;
    QHash<QString, db::Transaction> byId;
    const QString ids = jsonText(QJsonArray::fromStringList(transactionIds));
    // By id (the business is checked on each row, not used to find them).
    ex.forEachRow(QStringLiteral("SELECT * FROM transactions WHERE +business_id = ?1 AND id IN "
                                 "(SELECT value FROM json_each(?2))"),
                  {businessId, ids}, [&](db::ResultRow&& r) {
                      // A row whose amount Money cannot hold (as the server may send) still lists as its
                      // line, amount "—", without its transactions row.
                      try {
                          db::Transaction t = table.map(r);
                          byId.insert(t.id, std::move(t));
                      } catch (const db::FormatError& e) {
                          qCWarning(lcDb) << "A ledger line's transaction cannot be read:" << e.message();
                      }
                  });
    for (LedgerEntry& e : entries) {
        if (!e.transactionId) continue;
        auto found = byId.constFind(*e.transactionId);
        if (found != byId.constEnd()) e.tx = *found;
    }
    return entries;
}

const QString kLedgerOrder = QStringLiteral(" ORDER BY created_at DESC, seq DESC");

// While it lives, the statements of the connection stop once the flag is
// set (SQLite asks every few thousand steps); a read whose flag is set
// before it starts does not start.
class StopWhenAsked {
public:
    StopWhenAsked(db::Executor& ex, const LedgerStop& stop) : handle_(ex.handle()), stop_(stop) {
        if (!stop_) return;
        if (stop_->load()) throw LedgerReadStopped();
        sqlite3_progress_handler(handle_, kSteps, &StopWhenAsked::asked, stop_.get());
    }
    ~StopWhenAsked() {
        if (stop_) sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
    }
    StopWhenAsked(const StopWhenAsked&) = delete;
    StopWhenAsked& operator=(const StopWhenAsked&) = delete;

    // Runs the read; a statement stopped by the flag fails as a stopped read.
    template <class F>
    auto operator()(F&& read) -> std::invoke_result_t<F&> {
        try {
            return read();
        } catch (const db::SqliteException& e) {
            if (stop_ && stop_->load() && e.primaryCode() == SQLITE_INTERRUPT) throw LedgerReadStopped();
            throw;
        }
    }

private:
    static constexpr int kSteps = 4000;
    static int asked(void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed) ? 1 : 0; }

    sqlite3* handle_;
    LedgerStop stop_;
};

}  // namespace

LedgerTotals& operator+=(LedgerTotals& totals, const LedgerTotals& part) {
    totals.lines += part.lines;
    totals.sales += part.sales;
    totals.expenses += part.expenses;
    totals.discount += part.discount;
    totals.cash += part.cash;
    totals.mobile += part.mobile;
    totals.bank += part.bank;
    return totals;
}

LedgerReadStopped::LedgerReadStopped() : Exception(QStringLiteral("A newer read of the ledger took the place of this one.")) {}

namespace {

LedgerTotals totalsOf(db::Executor& ex, const LedgerScope& scope, const LedgerFilter& filter) {
    LedgerArgs args;
    const LedgerFilterSql where = ledgerFilterSql(ex, args, scope, filter);
    const QString lines = ledgerLinesSql(args, scope, where, LedgerRead::Totals);
    auto byMethod = [](const char* method) {
        return QStringLiteral("exact_sum(CASE WHEN src <> 3 AND %1 THEN amount_units ELSE 0 END)")
            .arg(kit::paymentMethodIsSql(QStringLiteral("payment_method"), kit::paymentMethodSql(method)));
    };
    const QString sql =
        QStringLiteral("SELECT COUNT(*), exact_sum(sale_units), exact_sum(expense_units), "
                       "exact_sum(CASE WHEN src <> 3 THEN discount_units ELSE 0 END), %2, %3, %4 FROM (%1)")
            .arg(lines, byMethod(kit::kCashMethod), byMethod(kit::kMobileMoneyMethod), byMethod(kit::kBankMethod));
    LedgerTotals totals;
    const std::vector<db::ResultRow> rows = ex.query(sql, args.values());
    if (rows.empty()) return totals;
    const db::ResultRow& r = rows.front();
    totals.lines = db::readInteger(r.at(0));
    totals.sales = kit::figureOfUnits(r.at(1));
    totals.expenses = kit::figureOfUnits(r.at(2));
    totals.discount = kit::figureOfUnits(r.at(3));
    totals.cash = kit::figureOfUnits(r.at(4));
    totals.mobile = kit::figureOfUnits(r.at(5));
    totals.bank = kit::figureOfUnits(r.at(6));
    return totals;
}

// The first and the last creation time of the business's rows of the four
// sources within the filter's dates, each a MIN or a MAX alone at one end of
// a source's index of times; none when there is none.
std::optional<std::pair<qint64, qint64>> timeBounds(db::Executor& ex, const QString& businessId,
                                                    const LedgerFilter& filter) {
    std::vector<db::SqlValue> args{businessId};
    const QString dates = bindDates(args, filter).on(QStringLiteral("created_at"));
    QStringList bounds;
    for (const char* aggregate : {"MIN", "MAX"})
        for (const char* table : {"orders", "transactions", "invoices", "quotations"})
            bounds << QStringLiteral("(SELECT %1(created_at) FROM %2 WHERE business_id = ?1%3)")
                          .arg(QLatin1String(aggregate), QLatin1String(table), dates);
    const std::vector<db::ResultRow> rows = ex.query(QStringLiteral("SELECT ") + bounds.join(QStringLiteral(", ")), args);
    std::optional<qint64> first, last;
    for (int i = 0; i < 8; ++i) {
        const db::SqlValue& value = rows.front().at(i);
        if (db::isNull(value)) continue;
        const qint64 at = db::readInteger(value);
        if (i < 4) first = first ? std::min(*first, at) : at;
        else last = last ? std::max(*last, at) : at;
    }
    if (!first || !last) return std::nullopt;
    return std::make_pair(*first, *last);
}

// A window of a search, read a span of time at a time, newest first, until
// the window is full: the last day, newest first (a search that keeps many
// lines stops there after the window's lines), then older spans whose rows
// are read in their stored order, which SQLite reads much faster than newest
// first, and whose lines the search keeps are sorted. (One statement over the
// whole range, newest first, would read every row of a source that has few
// lines to keep before it could give the first line of another.) Each next
// span is as long as the lines found so far say the lines still wanted need,
// with a quarter more, or twice the time read so far when no line was found
// yet; two weeks at most, since every line a span keeps is worked out before
// the newest are taken.
constexpr qint64 kFirstSpanSeconds = 24 * 3600;
constexpr qint64 kLongestSpanSeconds = 14 * kFirstSpanSeconds;

qint64 nextSpan(qint64 readSeconds, qint64 found, qint64 wanted) {
    if (found <= 0) return std::min(2 * readSeconds, kLongestSpanSeconds);
    const double needed = double(readSeconds) * double(wanted - found) / double(found) * 1.25;
    return std::clamp(qint64(std::min(needed, double(kLongestSpanSeconds))), kFirstSpanSeconds / 24, kLongestSpanSeconds);
}

std::vector<LedgerEntry> searchedWindowOf(db::Executor& ex, const LedgerScope& scope, const LedgerFilter& filter,
                                          qint64 offset, qint64 limit) {
    std::vector<LedgerEntry> found;
    const std::optional<std::pair<qint64, qint64>> bounds = timeBounds(ex, scope.businessId, filter);
    if (!bounds || limit <= 0) return found;
    // The statements of a span, newest first and sorted, with their arguments.
    struct Reading {
        LedgerArgs args;
        QString newestFirst;
        QString sorted;
    };
    LedgerArgs args;
    const LedgerFilterSql where = ledgerFilterSql(ex, args, scope, filter, true);
    const QString limitArg = args.add(qint64(0));
    auto readingOf = [&](LedgerArgs spanArgs, const LedgerFilterSql& spanWhere) {
        const QString lines = ledgerLinesSql(spanArgs, scope, spanWhere, LedgerRead::Window);
        // (Of equal times and rows, the sources in the order of the merge of the first span.)
        return Reading{std::move(spanArgs), lines + kLedgerOrder + QStringLiteral(" LIMIT %1").arg(limitArg),
                       lines + QStringLiteral(" ORDER BY +created_at DESC, +seq DESC, +src LIMIT %1").arg(limitArg)};
    };
    Reading rowsFound = readingOf(args, where);
    // Before the transactions' rows found begin, their rows are read by time.
    std::optional<Reading> byTime;
    if (where.transactionsSince) {
        LedgerFilterSql older = where;
        older.transactionRowids.clear();
        older.transactionRows.clear();
        older.transactionsSince.reset();
        byTime = readingOf(args, older);
    }
    const qint64 wanted = offset + limit;
    qint64 span = kFirstSpanSeconds;
    qint64 end = bounds->second;
    while (qint64(found.size()) < wanted) {
        qint64 start = end - bounds->first < span ? bounds->first : end - span + 1;
        // (A span lies on one side of where the rows found begin.)
        const bool older = where.transactionsSince && end < *where.transactionsSince;
        if (where.transactionsSince && !older) start = std::max(start, *where.transactionsSince);
        Reading& reading = older ? *byTime : rowsFound;
        reading.args.set(where.from, start);
        reading.args.set(where.to, end);
        where.bindRowidsOf(reading.args, start, end);
        reading.args.set(limitArg, wanted - qint64(found.size()));
        const QString& sql = end == bounds->second ? reading.newestFirst : reading.sorted;
        for (LedgerEntry& e : readEntries(ex, sql, reading.args.values(), scope.businessId)) found.push_back(std::move(e));
        if (start == bounds->first) break;
        end = start - 1;
        span = nextSpan(bounds->second - end, qint64(found.size()), wanted);
        // The rows found before tell where the lines still wanted may lie:
        // no further back than their own.
        if (const qint64 reach = where.reachOfRows(end, wanted - qint64(found.size())); reach > 0)
            span = std::min(span, std::max(reach, kFirstSpanSeconds / 24));
    }
    if (qint64(found.size()) <= offset) return {};
    found.erase(found.begin(), found.begin() + offset);
    if (qint64(found.size()) > limit) found.resize(std::size_t(limit));
    return found;
}

std::vector<LedgerEntry> windowOf(db::Executor& ex, const LedgerScope& scope, const LedgerFilter& filter,
                                  qint64 offset, qint64 limit) {
    if (!filter.search.isEmpty()) return searchedWindowOf(ex, scope, filter, offset, limit);
    LedgerArgs args;
    const LedgerFilterSql where = ledgerFilterSql(ex, args, scope, filter);
    const QString lines = ledgerLinesSql(args, scope, where, LedgerRead::Window);
    const QString limitArg = args.add(limit);
    const QString offsetArg = args.add(offset);
    return readEntries(ex, lines + kLedgerOrder + QStringLiteral(" LIMIT %1 OFFSET %2").arg(limitArg, offsetArg),
                       args.values(), scope.businessId);
}

}  // namespace

LedgerTotals ledgerTotals(db::Executor& ex, const LedgerScope& scope, const LedgerFilter& filter,
                          const LedgerStop& stop) {
    StopWhenAsked stopping(ex, stop);
    return stopping([&] { return totalsOf(ex, scope, filter); });
}

std::vector<LedgerEntry> ledgerWindow(db::Executor& ex, const LedgerScope& scope, const LedgerFilter& filter,
                                      qint64 offset, qint64 limit, const LedgerStop& stop) {
    StopWhenAsked stopping(ex, stop);
    return stopping([&] { return windowOf(ex, scope, filter, offset, limit); });
}

std::optional<std::pair<QDate, QDate>> ledgerDays(db::Executor& ex, const LedgerScope& scope, const LedgerFilter& filter) {
    const std::optional<std::pair<qint64, qint64>> bounds = timeBounds(ex, scope.businessId, filter);
    if (!bounds) return std::nullopt;
    return std::make_pair(QDateTime::fromSecsSinceEpoch(bounds->first).date(),
                          QDateTime::fromSecsSinceEpoch(bounds->second).date());
}

LedgerTotalsParts::LedgerTotalsParts(LedgerFilter filter, QDate first, QDate last)
    : filter_(std::move(filter)), first_(first), end_(last) {}

std::optional<LedgerFilter> LedgerTotalsParts::next() const {
    if (!first_.isValid() || !end_.isValid() || end_ < first_) return std::nullopt;
    LedgerFilter part = filter_;
    part.from = std::max(first_, end_.addDays(1 - days_));
    part.to = end_;
    return part;
}

void LedgerTotalsParts::read(qint64 tookMs) {
    end_ = std::max(first_, end_.addDays(1 - days_)).addDays(-1);
    // Scaled by at most four either way, so that one slow or quick part does not swing the next.
    const double scale = tookMs <= 0 ? 4.0 : std::clamp(double(kPartMs) / double(tookMs), 0.25, 4.0);
    days_ = std::clamp(int(double(days_) * scale), 1, kMostDays);
}

std::vector<LedgerEntry> everyLedgerEntry(db::Executor& ex, const LedgerScope& scope, const LedgerFilter& filter) {
    return ex.reading([&] {
        LedgerArgs args;
        const LedgerFilterSql where = ledgerFilterSql(ex, args, scope, filter);
        const QString lines = ledgerLinesSql(args, scope, where, LedgerRead::Window);
        return readEntries(ex, lines + kLedgerOrder, args.values(), scope.businessId);
    });
}

PosOrderDetail posOrderDetail(db::Executor& ex, const QString& businessId, const QString& orderId) {
    return ex.reading([&] {
        PosOrderDetail detail;
        const db::OrdersTable orders;
        ex.forEachRow(QStringLiteral("SELECT * FROM orders WHERE id = ?1 AND business_id = ?2"), {orderId, businessId},
                      [&](db::ResultRow&& r) { detail.order = orders.map(r); });
        if (!detail.order) return detail;
        const db::OrderItemsTable items;
        ex.forEachRow(QStringLiteral("SELECT * FROM order_items WHERE order_id = ?1"), {orderId},
                      [&](db::ResultRow&& r) { detail.items.push_back(items.map(r)); });
        return detail;
    });
}

}  // namespace vx::finance
