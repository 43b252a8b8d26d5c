/*
 * Reads what a sales form can offer: a product list and the batch for a chosen product. For the
 * list, SQL narrows by business, kind and branch and sorts by name, then repeated products are
 * dropped in memory. Both functions are coroutines that hold the database by reference, so it must
 * outlive the task.
 */
#include "services/sales/sales_form_offers.h"

#include "services/kit/branch_scope.h"
#include "services/kit/product_kinds.h"

#include <QSet>

#include <utility>

namespace vx::sales {

namespace {

// With the SKU, " Soap " and "A1" give "soap|a1". A missing SKU counts as an empty one, so two
// such products of the same name are still duplicates.
QString offeredProductKey(const db::Product& product, bool withSku) {
    QString key = product.name.trimmed().toLower();
    if (withSku) key += QLatin1Char('|') + product.sku.value_or(QString()).trimmed().toLower();
    return key;
}

}  // namespace

QCoro::Task<std::vector<db::Product>> loadOfferedProducts(db::AppDatabase& database, AppSession session,
                                                          OfferedProducts offered) {
    const db::ProductsTable products;
    db::Query query;
    query.where = products.businessId().equals(session.businessId) && products.isDeleted().equals(false);
    if (offered.sellableRowsOnly) {
        *query.where = *query.where && db::Expr(kit::notKindConditionSql(kit::ProductKind::RawMaterial,
                                                                          QStringLiteral("\"products\"")));
        // Without a branch scope only rows with no branch are taken; leaving out that condition
        // would mix in the branches' copies.
        if (const std::optional<QString> branch = kit::scopedBranchId(session)) {
            *query.where = *query.where && products.branchId().equals(*branch);
        } else {
            *query.where = *query.where && products.branchId().isNull();
        }
    }
    query.orderBy = {products.name().asc()};
    std::vector<db::Product> rows = co_await database.select(products, query);

    std::vector<db::Product> kept;
    QSet<QString> seen;
    for (db::Product& row : rows) {
        const QString key = offeredProductKey(row, offered.distinctBySku);
        // The first row in query order wins and later ones with the same key are dropped, which
        // keeps the list sorted by name.
        if (seen.contains(key)) continue;
        seen.insert(key);
        kept.push_back(std::move(row));
    }
    co_return kept;
}

QCoro::Task<LineBatch> loadLatestSupplierBatch(db::AppDatabase& database, QString businessId, QString productId) {
    // The ids are captured by value, so the read owns them for as long as it needs them.
    auto read = [businessId, productId](db::Executor& ex) { return latestSupplierBatch(ex, businessId, productId); };
    const LineBatch batch = co_await database.run(std::move(read));
    co_return batch;
}

}  // namespace vx::sales
