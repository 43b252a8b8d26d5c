#include "services/products/stock_adjustment.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "services/products/stock_period.h"
#include "services/sync/sync_notifier.h"

#include <QRegularExpression>

#include <utility>

namespace vx::stock {

namespace {

// The stored stock moves by delta; so do today's opening and closing stock.
const QString kShiftTodaySql = QStringLiteral(
    "INSERT INTO product_stock_days"
    " (id, business_id, branch_id, product_id, stock_date, opening_stock, closing_stock, created_at, updated_at)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7, ?7)"
    " ON CONFLICT(id) DO UPDATE SET"
    " opening_stock = MIN(MAX(opening_stock + ?8, 0), 999999),"
    " closing_stock = MIN(MAX(closing_stock + ?8, 0), 999999),"
    " updated_at = excluded.updated_at");

}  // namespace

qint64 StockAdjustment::parseAmount(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch()) return 0;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok ? n : 0;
}

qint64 StockAdjustment::newQuantity(AdjustMode mode, qint64 base, qint64 amount) {
    switch (mode) {
    case AdjustMode::Set:
        return amount;
    case AdjustMode::Add:
        return clampStock(base + amount);
    case AdjustMode::Subtract:
        return clampStock(base - amount);
    }
    return base;
}

QCoro::Task<qint64> StockAdjustment::apply(db::Product product, AdjustMode mode, qint64 amount, QDateTime now) {
    if (amount < 0) throw Exception(QStringLiteral("The amount cannot be negative"));
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) throw Exception(QStringLiteral("Not logged in. Please log in again."));
    const qint64 quantity = newQuantity(mode, product.quantity, amount);
    db::AppDatabase& database = container_.read(db::dbProvider);

    auto write = [products = database.products(), session = *session, product = std::move(product), quantity,
                  now](db::Executor& ex) {
        db::Query q;
        q.where = products.id().equals(product.id) && products.businessId().equals(session.businessId);
        const std::optional<db::Product> stored = ex.getSingleOrNull(products, q);
        if (!stored) throw Exception(QStringLiteral("Product not found"));
        const qint64 delta = quantity - stored->quantity;

        db::Product row = *stored;
        row.quantity = quantity;
        row.updatedAt = now;
        db::ProductsCompanion changed;
        changed.quantity = row.quantity;
        changed.updatedAt = row.updatedAt;
        ex.update(products, q.where.value(), changed);
        SyncNotifier::queueIn(
            ex, SyncContext::of(session), products, SyncAction::Update,
            products.payloadOf(row, {products.id(), products.businessId(), products.quantity(), products.updatedAt()}),
            row.id);

        const QString day = businessDate(now).toString(QStringLiteral("yyyy-MM-dd"));
        ex.execute(kShiftTodaySql, {stockDayId(session.businessId, row.branchId, row.id, day), session.businessId,
                                    db::toSql(row.branchId), row.id, day, quantity, db::toSql(now), delta});
        ex.markWritten(QStringLiteral("product_stock_days"));
    };
    co_await database.transaction(std::move(write));

    co_await container_.read(syncProvider).announceWrite(QStringLiteral("The synchronisation after a stock adjustment"));
    co_return quantity;
}

}  // namespace vx::stock
