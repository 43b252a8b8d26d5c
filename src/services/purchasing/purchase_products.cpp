/*
 * Finds name suggestions with one query and thins them in memory: the typed text becomes an
 * escaped LIKE pattern, the database filters and sorts, and a set of name keys drops repeats until
 * the limit is reached.
 */
#include "services/purchasing/purchase_products.h"

#include <QSet>

namespace vx::purchasing {

namespace {

// The text as a LIKE pattern that finds it anywhere: its wildcards escaped.
QString containsPattern(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        // The query declares the backslash as its escape character, so it is escaped as well:
        // 50%_a becomes 50\%\_a, and the outer percent signs stay the only wildcards.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

}  // namespace

QCoro::Task<std::vector<db::Product>> purchaseProductsMatching(db::AppDatabase& database, QString businessId,
                                                               QString text, int limit) {
    std::vector<db::Product> offered;
    // A limit of zero or less has to leave here, because the size test that ends the loop below
    // could not match it.
    if (text.trimmed().isEmpty() || limit <= 0) co_return offered;
    const auto& products = database.products();
    db::Query q;
    q.where = products.businessId().equals(businessId) && products.isDeleted().equals(false) &&
              products.branchId().isNull() &&
              db::Expr(products.name().qualifiedSql() + QStringLiteral(" LIKE ? ESCAPE '\\'"),
                       {db::SqlValue(containsPattern(text))});
    q.orderBy = {products.name().asc()};
    // Names met twice are dropped below: read a few more than are shown.
    q.limit = qint64(limit) * 2;
    std::vector<db::Product> rows = co_await database.select(products, std::move(q));
    QSet<QString> seen;
    for (db::Product& row : rows) {
        const QString key = row.name.trimmed().toLower();
        if (seen.contains(key)) continue;
        seen.insert(key);
        offered.push_back(std::move(row));
        if (int(offered.size()) == limit) break;
    }
    co_return offered;
}

}  // namespace vx::purchasing
