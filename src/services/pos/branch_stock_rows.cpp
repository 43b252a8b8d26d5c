/*
 * Finds and changes the two product rows that a line of a branch order moves, the head office's
 * and the branch's. A lookup first settles on an id, from the order's booking or by name, and then
 * loads the row within the session's business. Changes are stored and queued together under the
 * object's one time. It holds references to the executor and the session, so it must not outlive
 * the caller's transaction.
 */
#include "services/pos/branch_stock_rows.h"

#include "data/local/branch_order_rows.h"
#include "services/kit/service_kit.h"
#include "services/sync/sync_notifier.h"

namespace vx::pos {

std::optional<db::Product> BranchStockRows::byId(const QString& id) const {
    db::Query q;
    q.where = table_.id().equals(id) && table_.businessId().equals(session_.businessId);
    return ex_.getSingleOrNull(table_, q);
}

std::optional<db::Product> BranchStockRows::mainSide(const db::Order& order, const db::OrderItem& item,
                                                     const db::Product& named) const {
    if (!order.isReturn || !named.branchId) return named;
    // Once approved, the row the approval took the goods back to.
    std::optional<QString> id = db::bookedSideOf(ex_, order.id, item.productId);
    // Reached only when nothing is booked for the line. The booking goes first because names may
    // have changed since the approval.
    if (!id) id = db::returnReceivingRow(ex_, session_.businessId, named.id, item.productName, named.name);
    return byIdOrNone(id);
}

std::optional<db::Product> BranchStockRows::branchSide(const db::Order& order, const db::OrderItem& item,
                                                       const db::Product& named, const QString& branchId) const {
    // A return's booking is its main row (see mainSide), so the branch's row is found by the named
    // row's present name instead.
    if (order.isReturn) return byIdOrNone(db::branchRowOfName(ex_, session_.businessId, branchId, named.name));
    // Once approved, the row the approval delivered to.
    std::optional<QString> id = db::bookedSideOf(ex_, order.id, item.productId);
    if (!id) id = db::requestReceivingRow(ex_, session_.businessId, branchId, item.productName, named.name);
    return byIdOrNone(id);
}

std::optional<db::Product> BranchStockRows::byIdOrNone(const std::optional<QString>& id) const {
    return id ? byId(*id) : std::nullopt;
}

// Takes the new total, not the difference, and `row` must hold the stock just read, since the
// comparison below depends on it.
void BranchStockRows::setStock(db::Product row, qint64 quantity, bool withBranch) const {
    // Only a rise is held to the ceiling: a row above it (as a download may
    // bring) may still give units away.
    db::ProductsCompanion changed;
    // With a ceiling of 999,999, a row at 1,000,200 may go down to 1,000,100, but not up to
    // 1,000,300.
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
    // Adds the required fields to those set above. The name is copied unchanged because later
    // lookups match it exactly.
    copy = db::ProductsCompanion::insert(id, session_.businessId, source.name, copy);
    kit::insertQueued(ex_, session_, table_, copy,
                      {table_.id(), table_.businessId(), table_.branchId(), table_.name(), table_.description(),
                       table_.sku(), table_.basePrice(), table_.costPrice(), table_.quantity(), table_.minStock(),
                       table_.categoryId(), table_.supplierId(), table_.createdAt(), table_.updatedAt()},
                      id);
    return id;
}

}  // namespace vx::pos
