#include "services/pos/branch_stock_rows.h"

#include "services/kit/service_kit.h"
#include "services/sync/sync_notifier.h"

namespace vx::pos {

std::optional<db::Product> BranchStockRows::byId(const QString& id) const {
    db::Query q;
    q.where = table_.id().equals(id) && table_.businessId().equals(session_.businessId);
    return ex_.getSingleOrNull(table_, q);
}

std::optional<db::Product> BranchStockRows::mainRowNamed(const QString& name) const {
    db::Query q;
    q.where = table_.businessId().equals(session_.businessId) && table_.name().equals(name) &&
              table_.branchId().isNull() && table_.isDeleted().equals(false);
    if (std::optional<db::Product> named = ex_.getSingleOrNull(table_, q)) return named;
    // Renamed since: the main row that carried the name last (the products'
    // rename trigger keeps a row's former names).
    db::Query former;
    former.where = table_.businessId().equals(session_.businessId) && table_.branchId().isNull() &&
                   table_.isDeleted().equals(false) &&
                   db::Expr(QStringLiteral("\"products\".\"id\" = (SELECT f.product_id FROM product_former_names f "
                                           "WHERE f.business_id = ? AND f.name_key = product_fold_key(NULL, ?) "
                                           "ORDER BY f.until DESC, f.id DESC LIMIT 1)"),
                            {session_.businessId, name});
    return ex_.getSingleOrNull(table_, former);
}

std::optional<db::Product> BranchStockRows::branchCopyNamed(const QString& name, const QString& branchId) const {
    db::Query q;
    q.where = table_.businessId().equals(session_.businessId) && table_.name().equals(name) &&
              table_.branchId().equals(branchId) && table_.isDeleted().equals(false);
    return ex_.getSingleOrNull(table_, q);
}

void BranchStockRows::setStock(db::Product row, qint64 quantity, bool withBranch) const {
    // Only a rise is held to the ceiling: a row above it (as a download may
    // bring) may still give units away.
    db::ProductsCompanion changed;
    changed.quantity = quantity > row.quantity ? kit::checkedStock(row.name, quantity) : quantity;
    // A branch's copy goes to the server with its branch.
    db::ProductsCompanion sentWith;
    if (withBranch) sentWith.branchId = row.branchId;
    kit::updateQueued(ex_, session_, table_, row.id, changed, sentWith, now_);
}

QString BranchStockRows::createCopy(const db::Product& source, const QString& branchId, qint64 quantity) const {
    const QString id = kit::newId();
    db::ProductsCompanion copy;
    copy.branchId = std::optional<QString>(branchId);
    copy.description = source.description;
    copy.sku = source.sku;
    copy.basePrice = source.basePrice;
    copy.costPrice = source.costPrice;
    copy.quantity = kit::checkedStock(source.name, quantity);
    copy.minStock = source.minStock;
    copy.categoryId = source.categoryId;
    copy.supplierId = source.supplierId;
    copy.isSynced = false;
    copy.createdAt = now_;
    copy.updatedAt = now_;
    copy = db::ProductsCompanion::insert(id, session_.businessId, source.name, copy);
    kit::insertQueued(ex_, session_, table_, copy,
                      {table_.id(), table_.businessId(), table_.branchId(), table_.name(), table_.description(),
                       table_.sku(), table_.basePrice(), table_.costPrice(), table_.quantity(), table_.minStock(),
                       table_.categoryId(), table_.supplierId(), table_.createdAt(), table_.updatedAt()},
                      id);
    return id;
}

}  // namespace vx::pos
