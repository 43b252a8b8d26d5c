#include "services/reports/sales_report_data.h"

#include "core/providers/session_provider.h"
#include "data/local/app_database.h"
#include "data/local/sql_value.h"
#include "services/kit/branch_scope.h"
#include "services/kit/sales_definition.h"
#include "services/kit/service_kit.h"

#include <QCoreApplication>
#include <QLocale>

namespace vx::reports {

namespace {

QString dayText(QDate day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

// The day of a stored "yyyy-MM-dd" text (a date-time text keeps its date part).
QDate dayOf(const db::SqlValue& value) {
    if (db::isNull(value)) return {};
    return QDate::fromString(db::readText(value).left(10), QStringLiteral("yyyy-MM-dd"));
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
    for (const char* table : {"sr_order_lines", "sr_invoices", "sr_documents", "sr_products"}) {
        ex.execute(QStringLiteral("DELETE FROM temp.") + QLatin1String(table));
    }
}

// The period's rows are read once, into tables of the connection's own
// (temporary, kept empty between reports), and every figure is summed from
// them: the item lines of the sale orders with their orders' keys, and the
// sale invoices with their latest payment's keys.
void collectRows(db::Executor& ex, const std::vector<db::SqlValue>& args) {
    static const QStringList tables{
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sr_order_lines (oid, prev, ck, bk, uk, payment, discount, "
                       "number, at, pk, name, amt, qty)"),
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sr_invoices (id, prev, ck, bk, uk, pm, net, disc, qty, day, "
                       "number, at)"),
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sr_documents (prev, inv, ck, bk, uk, pm, net, disc, qty, "
                       "day, number, at)"),
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sr_products (pk, bk, name, cur, previous, qty, lines)")};
    for (const QString& table : tables) ex.execute(table);
    dropRows(ex);
    static const QString orderLines =
        QStringLiteral("INSERT INTO temp.sr_order_lines SELECT o.id, o.created_at < ?3, "
                       "COALESCE(o.customer_id, '__walkin__'), COALESCE(o.branch_id, '__main__'), "
                       "COALESCE(o.user_id, '__unknown__'), o.payment_method, o.discount, o.order_number, "
                       "o.created_at, i.product_id, i.product_name, %1, i.quantity "
                       "FROM orders o JOIN order_items i ON i.order_id = o.id WHERE %2")
            .arg(kit::orderItemUnitsSql(QStringLiteral("i")), saleOrdersWhere());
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
        QStringLiteral("INSERT INTO temp.sr_documents SELECT prev, 0, ck, bk, uk, %1, %2, %3, SUM(qty), "
                       "date(at, 'unixepoch', 'localtime'), number, at FROM temp.sr_order_lines o GROUP BY oid "
                       "HAVING exact_sum(amt) > 0 "
                       "UNION ALL "
                       "SELECT prev, 1, ck, bk, uk, pm, net, disc, qty, day, number, at FROM temp.sr_invoices")
            .arg(paymentOf(QStringLiteral("o.payment")),
                 kit::orderNetOfItemsUnitsSql(QStringLiteral("exact_sum(amt)"), QStringLiteral("o")),
                 kit::unitsSql(QStringLiteral("o.discount")));
    // The lines of each product in each branch: the chosen period's name
    // (the greatest), amounts, quantity and number of lines, and the
    // previous period's amount.
    static const QString products =
        QStringLiteral("INSERT INTO temp.sr_products SELECT pk, bk, MAX(CASE WHEN prev = 0 THEN name END), "
                       "exact_sum(CASE WHEN prev = 0 THEN amt END), exact_sum(CASE WHEN prev = 1 THEN amt END), "
                       "SUM(CASE WHEN prev = 0 THEN qty ELSE 0 END), SUM(prev = 0) FROM ("
                       "SELECT prev, pk, name, amt, qty, bk FROM temp.sr_order_lines "
                       "UNION ALL "
                       "SELECT v.prev, COALESCE(ii.product_id, ii.description), ii.description, %1, ii.quantity, v.bk "
                       "FROM temp.sr_invoices v JOIN invoice_items ii ON ii.invoice_id = v.id"
                       ") GROUP BY pk, bk")
            .arg(kit::unitsSql(QStringLiteral("ii.total")));
    ex.execute(orderLines, args);
    ex.execute(invoices, args);
    ex.execute(documents);
    ex.execute(products);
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

void readProductGroups(db::Executor& ex, SalesReportData& out) {
    static const QString sql =
        QStringLiteral("SELECT pk, MAX(name), exact_sum(cur) AS amount, exact_sum(previous), SUM(qty), SUM(lines), "
                       "COALESCE((SELECT p.category_id FROM products p WHERE p.id = pk), '-') "
                       "FROM temp.sr_products GROUP BY pk HAVING SUM(lines) > 0 ORDER BY amount DESC, 2, pk");
    ex.forEachRow(sql, {}, [&out](db::ResultRow&& r) {
        SalesProductGroup& g = out.products.emplace_back();
        g.key = db::readText(r.at(0));
        g.name = textOr(r.at(1), QString());
        g.amount = kit::figureOfUnits(r.at(2));
        g.previousAmount = kit::figureOfUnits(r.at(3));
        g.quantity = countOf(r.at(4));
        g.lines = countOf(r.at(5));
        g.categoryId = textOr(r.at(6), QStringLiteral("-"));
        g.current = true;
    });
    static const QString topSql =
        QStringLiteral("SELECT bk, name FROM (SELECT bk, name, ROW_NUMBER() OVER (PARTITION BY bk ORDER BY cur DESC, "
                       "name, pk) AS place FROM temp.sr_products WHERE lines > 0) WHERE place = 1");
    ex.forEachRow(topSql, {}, [&out](db::ResultRow&& r) {
        out.topProductByBranch.insert(db::readText(r.at(0)), textOr(r.at(1), QString()));
    });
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
        readProductGroups(ex, out);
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
