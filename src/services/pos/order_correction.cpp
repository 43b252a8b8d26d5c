#include "services/pos/order_correction.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "services/kit/service_kit.h"
#include "data/local/stock_days.h"
#include "services/pos/branch_order_review.h"
#include "services/pos/branch_stock_rows.h"
#include "services/pos/order_rows.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <vector>

namespace vx {

namespace {

struct CorrectionText {
    Q_DECLARE_TR_FUNCTIONS(OrderCorrection)
};

struct CorrectionWrite {
    AppSession session;
    QString orderId;
    std::map<QString, qint64> quantities;
    QDateTime now;
};

void correctItem(db::Executor& ex, const CorrectionWrite& w, const pos::BranchStockRows& products,
                 const db::Order& order, const db::OrderItem& item, qint64 next) {
    const qint64 old = item.quantity;
    const qint64 delta = next - old;  // what the branch received (or returned) more than recorded

    // Without its product row the item keeps its stored quantity.
    const std::optional<db::Product> named = products.byId(item.productId);
    if (!named) return;
    // The rows of the review: the named row, or for a return of a branch row
    // the main row it stands for; without one nothing could move.
    const std::optional<db::Product> mainRow = products.mainSide(order, item, *named);
    if (!mainRow) throw Exception(BranchOrderReviewService::noMainRowMessage(named->name));
    const db::Product& source = *mainRow;
    const qint64 sourceQuantity = order.isReturn ? source.quantity + delta : source.quantity - delta;
    if (sourceQuantity < 0) throw Exception(OrderCorrectionService::mainShortMessage(source.name, source.quantity));
    products.setStock(source, sourceQuantity, false);

    if (order.branchId && !order.branchId->isEmpty()) {
        const std::optional<db::Product> copy = products.branchSide(order, item, *named, *order.branchId);
        const qint64 branchDelta = order.isReturn ? -delta : delta;
        if (copy) {
            const qint64 copyQuantity = copy->quantity + branchDelta;
            if (copyQuantity < 0) {
                throw Exception(OrderCorrectionService::branchShortMessage(copy->name, copy->quantity));
            }
            products.setStock(*copy, copyQuantity, true);
        } else if (branchDelta < 0) {
            // The branch holds nothing of it to give back.
            throw Exception(OrderCorrectionService::branchShortMessage(named->name, 0));
        }
    }

    const db::OrderItemsTable itemsTable;
    db::OrderItemsCompanion changed;
    changed.quantity = next;
    // An item goes to the server with its order.
    db::OrderItemsCompanion sentWith;
    sentWith.orderId = item.orderId;
    // What was asked and approved stays as the review left it.
    if (item.requestedQuantity) sentWith.requestedQuantity = item.requestedQuantity;
    if (item.approvedQuantity) sentWith.approvedQuantity = item.approvedQuantity;
    kit::updateQueued(ex, w.session, itemsTable, item.id, changed, sentWith, w.now);
}

void writeCorrection(db::Executor& ex, const CorrectionWrite& w) {
    const db::OrdersTable orders;
    const db::OrderItemsTable itemsTable;

    db::Query byId;
    byId.where = orders.id().equals(w.orderId) && orders.businessId().equals(w.session.businessId) &&
                 orders.isDeleted().equals(false);
    const std::optional<db::Order> order = ex.getSingleOrNull(orders, byId);
    if (!order) throw Exception(OrderCorrectionService::notFound());
    // A till's sale moves no stock between branches: it is corrected through
    // the transactions' ledger, never here.
    if (!pos::isBranchOrder(*order)) throw Exception(OrderCorrectionService::notBranchOrder());
    if (order->status != QLatin1String("completed")) throw Exception(BranchOrderReviewService::changedElsewhere());

    db::Query itemsOf;
    itemsOf.where = itemsTable.orderId().equals(order->id);
    const std::vector<db::OrderItem> items = ex.select(itemsTable, itemsOf);

    // The stock moves today; the order's lines are booked on its own day.
    const pos::BranchStockRows products(ex, w.session, w.now);
    for (const db::OrderItem& item : items) {
        const auto found = w.quantities.find(item.id);
        const qint64 next = found == w.quantities.end() ? item.quantity : found->second;
        if (next < 0 || next > kMaxQuantity) {
            throw Exception(BranchOrderReviewService::quantityMessage(item.productName));
        }
        if (next == item.quantity) continue;
        correctItem(ex, w, products, *order, item, next);
    }

    // The order itself changes only its time; its review's stays.
    db::OrdersCompanion sentWith;
    if (order->reviewedAt) sentWith.reviewedAt = order->reviewedAt;
    kit::updateQueued(ex, w.session, orders, order->id, db::OrdersCompanion{}, sentWith, w.now);
}

}  // namespace

QString OrderCorrectionService::notFound() { return CorrectionText::tr("Order not found"); }

QString OrderCorrectionService::notBranchOrder() {
    return CorrectionText::tr("Only a branch's stock request or return is corrected here; a sale is corrected in the "
                        "transactions ledger.");
}

QString OrderCorrectionService::mainShortMessage(const QString& name, qint64 held) {
    return CorrectionText::tr("Bad state: ") + name + CorrectionText::tr(" has only ") + QString::number(held) +
           CorrectionText::tr(" in main stock.");
}

QString OrderCorrectionService::branchShortMessage(const QString& name, qint64 held) {
    return CorrectionText::tr("Bad state: ") + name + CorrectionText::tr(" has only ") + QString::number(held) +
           CorrectionText::tr(" in branch stock.");
}

QCoro::Task<void> OrderCorrectionService::correct(QString orderId, std::map<QString, qint64> quantities,
                                                  QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);

    CorrectionWrite write{.session = session,
                          .orderId = std::move(orderId),
                          .quantities = std::move(quantities),
                          .now = std::move(now)};
    auto body = [write](db::Executor& ex) { writeCorrection(ex, write); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(body),
        kit::Announcement::sync(QStringLiteral("The synchronisation after an order correction")));
    co_await std::move(writing);
}

}  // namespace vx
