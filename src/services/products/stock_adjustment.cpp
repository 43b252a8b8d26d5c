/*
 * Changes one product's stock to a figure worked out inside the write itself. The session, the
 * role and the sign of the amount are checked before the job is handed to the kit; the job then
 * reads the stored row, runs newQuantity() on its quantity, checks the result and queues the
 * update. The new stock comes back through the awaited task, and the kit is given a
 * synchronisation to announce.
 */
#include "services/products/stock_adjustment.h"

#include "core/utils/exceptions.h"
#include "services/kit/service_kit.h"
#include "data/local/stock_days.h"
#include "data/local/stock_bases.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace vx::stock {

namespace {

struct AdjustmentText {
    Q_DECLARE_TR_FUNCTIONS(StockAdjustment)
};

}  // namespace

qint64 StockAdjustment::newQuantity(AdjustMode mode, qint64 base, qint64 amount) {
    switch (mode) {
    case AdjustMode::Set:
        return amount;
    case AdjustMode::Add:
        return base + amount;
    // Removing 8 from a stock of 5 gives 0, not -3.
    case AdjustMode::Subtract:
        return std::max<qint64>(base - amount, 0);
    }
    return base;
}

QString StockAdjustment::adminMessage() { return AdjustmentText::tr("Only an administrator can adjust stock."); }

QCoro::Task<qint64> StockAdjustment::apply(db::Product product, AdjustMode mode, qint64 amount, QDateTime now) {
    const AppSession session = kit::requireSession(container_);
    kit::requireAdmin(session, adminMessage());
    // A negative amount would turn the modes round: removing -3 from 5 would give 8.
    if (amount < 0) throw Exception(AdjustmentText::tr("The amount cannot be negative"));
    db::AppDatabase& database = container_.read(db::dbProvider);

    auto write = [products = database.products(), session, id = product.id, mode, amount, now](db::Executor& ex) {
        db::Query q;
        // The business is part of the condition, so another business's row reads as not found.
        q.where = products.id().equals(id) && products.businessId().equals(session.businessId);
        const std::optional<db::Product> stored = ex.getSingleOrNull(products, q);
        if (!stored || stored->isDeleted) throw Exception(AdjustmentText::tr("Product not found"));
        // Works from the stored quantity, not that of the product passed in: with 10 passed in, 7
        // stored and 5 to add, the result is 12.
        const qint64 quantity = kit::checkedStock(stored->name, newQuantity(mode, stored->quantity, amount));
        // The change is booked on today's record as the write commits.

        db::ProductsCompanion changed;
        changed.quantity = quantity;
        kit::updateQueued(ex, session, products, stored->id, changed, now);
        // A figure set is a count: it stands against what other devices
        // changed before it (adding and removing move the stock as theirs do).
        if (mode == AdjustMode::Set) db::noteStockSet(ex, stored->id, now);
        return quantity;
    };
    QCoro::Task<qint64> writing = kit::writeAndAnnounce(
        container_, std::move(write),
        kit::Announcement::sync(QStringLiteral("The synchronisation after a stock adjustment")));
    const qint64 quantity = co_await std::move(writing);
    co_return quantity;
}

}  // namespace vx::stock
