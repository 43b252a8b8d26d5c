#include "services/pos/branch_order_review.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/products_table.h"
#include "services/kit/service_kit.h"
#include "data/local/stock_days.h"
#include "services/pos/branch_order_submission.h"
#include "services/pos/branch_stock_rows.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>
#include <vector>

namespace vx {

namespace {

struct ReviewText {
    Q_DECLARE_TR_FUNCTIONS(BranchOrderReview)
};

// Everything the transaction needs, copied for the database worker.
struct ReviewWrite {
    AppSession session;
    QString orderId;
    bool approve = false;
    std::map<QString, qint64> quantities;
    QDateTime now;
};

void approveItems(db::Executor& ex, const ReviewWrite& w, const db::Order& order,
                  const std::vector<db::OrderItem>& items) {
    const pos::BranchStockRows products(ex, w.session, w.now);
    const db::OrderItemsTable itemsTable;
    const auto quantityOf = [&](const db::OrderItem& item) {
        const auto found = w.quantities.find(item.id);
        return found == w.quantities.end() ? item.quantity : found->second;
    };

    // A return can only give what the named rows hold.
    if (order.isReturn) {
        for (const db::OrderItem& item : items) {
            const qint64 q = quantityOf(item);
            if (q < 1) continue;
            const std::optional<db::Product> row = products.byId(item.productId);
            const qint64 held = row ? row->quantity : 0;
            if (held < q) throw Exception(BranchReturnService::stockMessage(item.productName, held, q));
        }
    }

    const std::optional<QString> branchId =
        order.branchId && !order.branchId->isEmpty() ? order.branchId : std::optional<QString>();
    for (const db::OrderItem& item : items) {
        const qint64 q = quantityOf(item);
        db::OrderItemsCompanion received;
        received.quantity = q;
        // What was asked and what the approval gave stay with the line (a
        // later correction changes its quantity alone), so that every device
        // books the approval's goods on its day, the correction's on its own.
        received.requestedQuantity = std::optional<qint64>(item.quantity);
        received.approvedQuantity = std::optional<qint64>(q);
        // An item goes to the server with its order.
        db::OrderItemsCompanion sentWith;
        sentWith.orderId = item.orderId;
        kit::updateQueued(ex, w.session, itemsTable, item.id, received, sentWith, w.now);

        const std::optional<db::Product> named = products.byId(item.productId);
        if (!named) continue;

        // The source: the main row, or for a return of a branch row the main
        // row it stands for. Without one the goods returned could go nowhere:
        // the approval is refused, and the return stays pending.
        const std::optional<db::Product> mainRow = products.mainSide(order, item, *named);
        if (!mainRow) {
            if (q < 1) continue;
            throw Exception(BranchOrderReviewService::noMainRowMessage(named->name));
        }
        const db::Product& source = *mainRow;
        qint64 sourceQuantity = 0;
        if (order.isReturn) {
            sourceQuantity = source.quantity + q;
        } else {
            const qint64 reserved = order.stockReserved ? item.quantity : 0;
            sourceQuantity = source.quantity + reserved - q;
            if (sourceQuantity < 0) throw Exception(BranchOrderReviewService::shortMessage(source.name, source.quantity));
        }
        products.setStock(source, sourceQuantity, false);

        if (!branchId) continue;
        // The branch row that asked: a request's goods go to the row of the
        // name it asked by, whatever the main row is called by now.
        const std::optional<db::Product> copy = products.branchSide(order, item, *named, *branchId);
        if (order.isReturn) {
            const qint64 held = copy ? copy->quantity : 0;
            if (q >= 1 && held < q) throw Exception(BranchReturnService::stockMessage(item.productName, held, q));
            if (copy) products.setStock(*copy, copy->quantity - q, true);
        } else if (copy) {
            products.setStock(*copy, copy->quantity + q, true);
        } else {
            products.createCopy(*named, *branchId, q);
        }
    }
}

void giveReservationBack(db::Executor& ex, const ReviewWrite& w, const std::vector<db::OrderItem>& items) {
    const pos::BranchStockRows products(ex, w.session, w.now);
    for (const db::OrderItem& item : items) {
        const std::optional<db::Product> row = products.byId(item.productId);
        if (!row) continue;
        products.setStock(*row, row->quantity + item.quantity, false);
    }
}

void writeReview(db::Executor& ex, const ReviewWrite& w) {
    const db::OrdersTable orders;
    const db::OrderItemsTable itemsTable;

    // The order as it is now: another device, a synchronisation or another
    // screen may have settled or removed it since it was shown.
    db::Query byId;
    byId.where = orders.id().equals(w.orderId) && orders.businessId().equals(w.session.businessId) &&
                 orders.isDeleted().equals(false);
    const std::optional<db::Order> order = ex.getSingleOrNull(orders, byId);
    if (!order || order->status != QLatin1String("pending")) {
        throw Exception(BranchOrderReviewService::changedElsewhere());
    }

    db::Query itemsOf;
    itemsOf.where = itemsTable.orderId().equals(order->id);
    const std::vector<db::OrderItem> items = ex.select(itemsTable, itemsOf);
    for (const db::OrderItem& item : items) {
        const auto found = w.quantities.find(item.id);
        if (found != w.quantities.end() && (found->second < 0 || found->second > kMaxQuantity)) {
            throw Exception(BranchOrderReviewService::quantityMessage(item.productName));
        }
    }

    // The stock moves today: the main row's goods leave on the day of the
    // request (in the place of its reservation), the branch receives them
    // today (booked as the write commits).
    if (w.approve) {
        approveItems(ex, w, *order, items);
    } else if (order->stockReserved) {
        giveReservationBack(ex, w, items);
    }

    db::OrdersCompanion changed;
    changed.status = w.approve ? QStringLiteral("completed") : QStringLiteral("cancelled");
    changed.stockReserved = false;
    changed.reviewedAt = std::optional<QDateTime>(w.now);
    kit::updateQueued(ex, w.session, orders, order->id, changed, w.now);
}

}  // namespace

QString BranchOrderReviewService::changedElsewhere() { return ReviewText::tr("This order was changed elsewhere"); }

QString BranchOrderReviewService::quantityMessage(const QString& productName) {
    return ReviewText::tr("The quantity of %1 must be a whole number from 0 to 999,999.").arg(productName);
}

QString BranchOrderReviewService::noMainRowMessage(const QString& name) {
    return ReviewText::tr("%1 has no product at the main branch to take it back.").arg(name);
}

QString BranchOrderReviewService::shortMessage(const QString& name, qint64 held) {
    return name + ReviewText::tr(" has only ") + QString::number(held) + ReviewText::tr(" extra in main stock.");
}

QCoro::Task<void> BranchOrderReviewService::updateStatus(QString orderId, QString status,
                                                         std::map<QString, qint64> quantities, QDateTime now) {
    const bool approve = status == QLatin1String("completed");
    if (!approve && status != QLatin1String("cancelled")) {
        throw Exception(ReviewText::tr("A branch order can only be completed or cancelled."));
    }
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);

    ReviewWrite write{.session = session,
                      .orderId = std::move(orderId),
                      .approve = approve,
                      .quantities = std::move(quantities),
                      .now = std::move(now)};
    auto body = [write](db::Executor& ex) { writeReview(ex, write); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(body),
        kit::Announcement::sync(QStringLiteral("The synchronisation after a branch order review")));
    co_await std::move(writing);
}

}  // namespace vx
