/*
 * Stores a sub-branch's request for stock, or its return of stock, as one pending order with its
 * items. Both submit methods run the same coroutine, which checks the input, makes the ids and
 * hands a self-contained copy of everything to one database transaction. There the permission and
 * the stock are checked before the first write, so a refusal leaves nothing behind. The kind
 * decides the prefix of the number, the wording of a stock refusal, the flag set on the order and
 * whether product rows are lowered.
 */
#include "services/pos/branch_order_submission.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/products_table.h"
#include "services/auth/permission_keys.h"
#include "services/kit/service_kit.h"
#include "data/local/stock_days.h"
#include "services/pos/order_rows.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace vx {

namespace {

// Gives the functions below a tr() without a QObject. The class name in the macro is the
// translation context, so changing it detaches the existing translations.
struct SubmissionText {
    Q_DECLARE_TR_FUNCTIONS(BranchOrderSubmission)
};

enum class BranchOrderKind { Request, Return };

// Everything the transaction needs, copied for the database worker.
struct BranchOrderWrite {
    BranchOrderKind kind = BranchOrderKind::Request;
    // A copy, so the permission, business, branch and author all come from the session that
    // submitted, even if it ends meanwhile.
    AppSession session;
    QString orderId;
    QDateTime now;
    std::optional<QString> notes;
    std::vector<BranchOrderLine> lines;
    std::vector<QString> itemIds;  // one per line
};

// The figure held against a product's stock. Two lines of 3 and 4 need 7, so they are refused at a
// stock of 5, although each line alone would pass.
struct ProductTotal {
    QString productId;
    QString lineName;  // the name on the first line of the product
    qint64 total = 0;
};

// The lines summed per product, in the order in which the products first appear.
std::vector<ProductTotal> totalsOf(const std::vector<BranchOrderLine>& lines) {
    std::vector<ProductTotal> totals;
    for (const BranchOrderLine& line : lines) {
        // Searching the list, rather than sorting it, keeps the order of the lines, which decides
        // the product a refusal names when several fall short.
        auto found = std::find_if(totals.begin(), totals.end(),
                                  [&](const ProductTotal& t) { return t.productId == line.productId; });
        if (found == totals.end()) {
            totals.push_back({line.productId, line.name, line.qty});
        } else {
            found->total += line.qty;
        }
    }
    return totals;
}

QString branchOrderPrefix(BranchOrderKind kind) {
    return kind == BranchOrderKind::Request ? QStringLiteral("BORD-") : QStringLiteral("RET-");
}

// Checks the stock, stores the order, its items and (for a request) the
// reserved stock, and queues every row, in the caller's transaction. Gives
// the order number.
QString writeBranchOrder(db::Executor& ex, const BranchOrderWrite& w) {
    const AppSession& session = w.session;
    // Asked through the transaction's own executor and ahead of every write, so a refusal ends the
    // transaction with nothing stored.
    kit::requirePermission(ex, session, permission_keys::kSalesCreate, branchOrderPermissionMessage());
    const db::OrdersTable orders;
    const db::OrderItemsTable items;
    const db::ProductsTable products;
    const bool isRequest = w.kind == BranchOrderKind::Request;

    // A reservation is booked on today, and becomes the branch's goods
    // once the request is approved.
    // The stock as it is now, read in the transaction that reserves it.
    std::vector<db::Product> reserved;
    for (const ProductTotal& total : totalsOf(w.lines)) {
        db::Query byId;
        // The business is part of the condition: an id that belongs to another business finds no
        // row.
        byId.where = products.id().equals(total.productId) && products.businessId().equals(session.businessId);
        const std::optional<db::Product> row = ex.getSingleOrNull(products, byId);
        // A missing row counts as a stock of 0. As each line asks for at least 1, the check below
        // then throws, so the code after it can rely on the row being there.
        const qint64 available = row ? row->quantity : 0;
        if (total.total > available) {
            if (isRequest) throw Exception(BranchRequestService::stockMessage(total.lineName, available, total.total));
            throw Exception(BranchReturnService::stockMessage(row ? row->name : total.lineName, available, total.total));
        }
        // The lowered rows are only gathered here and written after the order and its items.
        // Working from totals gives each product one entry: a stock of 10 with lines of 3 and 4
        // becomes a single row of 3, where one write per line would leave only the last
        // subtraction.
        if (isRequest) {
            // Never below 0 (checked above), and a stock only lowered is never cut to the ceiling.
            db::Product lowered = *row;
            lowered.quantity = row->quantity - total.total;
            reserved.push_back(std::move(lowered));
        }
    }

    const QString orderNumber =
        pos::firstFreeOrderNumber(ex, session.businessId, branchOrderPrefix(w.kind), w.now.toMSecsSinceEpoch());

    db::OrdersCompanion order = db::OrdersCompanion::insert(w.orderId, session.businessId, orderNumber);
    order.branchId = session.branchId;
    order.customerId = std::optional<QString>();
    order.userId = std::optional<QString>(session.userId);
    // The review refuses an order that is not pending, so a new one has to start in this state.
    order.status = QStringLiteral("pending");
    order.paymentMethod = std::optional<QString>();
    order.paymentStatus = QStringLiteral("unpaid");
    order.notes = w.notes;
    order.isReturn = !isRequest;
    // Records that the quantities have already left the product rows, which is what a rejection or
    // cancellation goes by to give them back. A return has taken nothing yet.
    order.stockReserved = isRequest;
    order.createdAt = w.now;
    order.updatedAt = w.now;
    // The two column lists differ in one entry: each kind names the flag that is true for it,
    // stockReserved for a request and isReturn for a return.
    if (isRequest) {
        kit::insertQueued(ex, session, orders, order,
                          {orders.id(), orders.orderNumber(), orders.businessId(), orders.branchId(), orders.userId(),
                           orders.status(), orders.paymentStatus(), orders.stockReserved(), orders.notes(),
                           orders.createdAt(), orders.updatedAt()},
                          w.orderId);
    } else {
        kit::insertQueued(ex, session, orders, order,
                          {orders.id(), orders.orderNumber(), orders.businessId(), orders.branchId(), orders.userId(),
                           orders.status(), orders.paymentStatus(), orders.isReturn(), orders.notes(),
                           orders.createdAt(), orders.updatedAt()},
                          w.orderId);
    }

    // One item per line, not per product: a product on two lines keeps two items, though its stock
    // is lowered once by their sum.
    for (size_t i = 0; i < w.lines.size(); ++i) {
        const BranchOrderLine& line = w.lines[i];
        db::OrderItemsCompanion item = db::OrderItemsCompanion::insert(w.itemIds[i], w.orderId, line.productId, line.name);
        item.quantity = line.qty;
        item.unitPrice = Money();
        item.costPrice = Money();
        kit::insertQueued(ex, session, items, item,
                          {items.id(), items.orderId(), items.productId(), items.productName(), items.quantity(),
                           items.unitPrice(), items.costPrice()},
                          w.itemIds[i]);
    }

    // Writes the new stock as a finished figure, not as a difference; it holds because the row was
    // read in this same transaction. For a return the list is empty.
    for (const db::Product& row : reserved) {
        db::ProductsCompanion lowered;
        lowered.quantity = row.quantity;
        kit::updateQueued(ex, session, products, row.id, lowered, w.now);
    }
    return orderNumber;
}

// The flow shared by both services. Checks that need no database come first and throw before a
// transaction is begun. The arguments are taken by value because a coroutine may still need them
// after its caller has moved on.
QCoro::Task<std::optional<SubmittedBranchOrder>> submitBranchOrder(ProviderContainer& container,
                                                                   BranchOrderKind kind,
                                                                   std::vector<BranchOrderLine> lines, QString notes,
                                                                   QDateTime now) {
    // Comes before the session check, so an empty order gives none even when nobody is signed in.
    if (lines.empty()) co_return std::nullopt;
    const AppSession session = kit::requireSession(container);
    // A return moves stock from the branch's copy back to the main row: without
    // a branch there is no copy to take it from, and the main stock would grow
    // out of nothing.
    if (kind == BranchOrderKind::Return && (!session.branchId || session.branchId->isEmpty())) {
        throw Exception(branchReturnNeedsBranchMessage());
    }
    // The lower limit also protects the subtraction in writeBranchOrder: a line of -5 on a stock
    // of 10 would pass the stock check and raise the row to 15.
    for (const BranchOrderLine& line : lines) {
        if (line.qty < 1 || line.qty > kMaxQuantity) throw Exception(branchOrderQuantityMessage(line.name));
    }

    BranchOrderWrite write;
    write.kind = kind;
    write.session = session;
    write.orderId = kit::newId();
    write.now = now;
    write.notes = kit::trimmedOrNone(notes);
    write.lines = std::move(lines);
    // Matched to the lines by index when the items are written, so both vectors must keep the same
    // length and order. Counts write.lines because `lines` has been moved from.
    for (size_t i = 0; i < write.lines.size(); ++i) write.itemIds.push_back(kit::newId());

    // Captures the write by value, so the job does not depend on this coroutine's frame, and
    // write.orderId remains usable for the result.
    auto body = [write](db::Executor& ex) { return writeBranchOrder(ex, write); };
    QCoro::Task<QString> writing = kit::writeAndAnnounce(
        container, std::move(body), kit::Announcement::sync(QStringLiteral("The synchronisation after a branch order")));
    // An exception from the transaction surfaces here, so no order is reported unless it was
    // stored.
    const QString orderNumber = co_await std::move(writing);
    SubmittedBranchOrder submitted{write.orderId, orderNumber};
    co_return submitted;
}

}  // namespace

QString branchOrderPermissionMessage() {
    return SubmissionText::tr("You do not have permission to place branch orders.");
}

QString branchReturnNeedsBranchMessage() {
    return SubmissionText::tr("Only a branch can return stock to the main branch, and your account has no branch.");
}

// The limits are spelled out in the text and must change together with kMaxQuantity and the check
// in submitBranchOrder.
QString branchOrderQuantityMessage(const QString& productName) {
    return SubmissionText::tr("The quantity of %1 must be a whole number from 1 to 999,999.").arg(productName);
}

QCoro::Task<std::optional<SubmittedBranchOrder>> BranchRequestService::submit(std::vector<BranchOrderLine> lines,
                                                                              QString notes, QDateTime now) {
    return submitBranchOrder(container_, BranchOrderKind::Request, std::move(lines), std::move(notes), std::move(now));
}

// The spaces at the ends of the translated pieces separate them from the name and the figures, so
// translations must keep them.
QString BranchRequestService::stockMessage(const QString& name, qint64 available, qint64 total) {
    return name + SubmissionText::tr(" has only ") + QString::number(available) +
           SubmissionText::tr(" in stock. You cannot request ") + QString::number(total) + QStringLiteral(".");
}

QString BranchRequestService::orderNumberAt(qint64 msecsSinceEpoch) {
    return pos::orderNumberAt(branchOrderPrefix(BranchOrderKind::Request), msecsSinceEpoch);
}

QCoro::Task<std::optional<SubmittedBranchOrder>> BranchReturnService::submit(std::vector<BranchOrderLine> lines,
                                                                             QString notes, QDateTime now) {
    return submitBranchOrder(container_, BranchOrderKind::Return, std::move(lines), std::move(notes), std::move(now));
}

QString BranchReturnService::stockMessage(const QString& name, qint64 available, qint64 total) {
    return name + SubmissionText::tr(" has only ") + QString::number(available) +
           SubmissionText::tr(" in stock. You cannot return ") + QString::number(total) + QStringLiteral(".");
}

// Takes its prefix from the same function as the stored number, so the two cannot drift apart.
QString BranchReturnService::orderNumberAt(qint64 msecsSinceEpoch) {
    return pos::orderNumberAt(branchOrderPrefix(BranchOrderKind::Return), msecsSinceEpoch);
}

}  // namespace vx
