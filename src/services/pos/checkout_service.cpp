/*
 * Stores the cart as a completed, paid order in one database transaction and gives back what its
 * receipt prints. checkout() first settles everything that needs no stock: it takes the lines and
 * the session as they stand, checks customer and discount, fixes the sale's time and makes the
 * ids. writeSale() then works inside the transaction from its own copy of that data, choosing the
 * order number and writing order, items and lowered stock; an exception there undoes all of it.
 * The cart is emptied only after the transaction has succeeded, so a refused sale can be changed
 * and tried again.
 */
#include "services/pos/checkout_service.h"

#include "services/pos/order_rows.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/products_table.h"
#include "services/kit/payment_methods.h"
#include "services/kit/service_kit.h"
#include "data/local/stock_days.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <map>
#include <utility>

namespace vx {

namespace {

// Gives tr() to the free functions and static methods here, under the translation context
// "CheckoutService".
struct CheckoutText {
    Q_DECLARE_TR_FUNCTIONS(CheckoutService)
};

// Everything the transaction needs, copied for the database worker.
struct SaleWrite {
    AppSession session;
    QString businessId;
    std::optional<QString> branchId;
    QString userId;
    QString orderId;
    qint64 saleMsecs = 0;
    QDateTime saleDate;
    QDateTime checkoutTime;  // the sale's day may be an earlier one
    QString customerId;
    QString paymentMethod;
    Money discount;
    CartLines lines;
    // Relies on the cart's rule of one line per product: two lines of one product would share an
    // item id.
    std::map<QString, QString> itemIds;  // product id -> item id
};

// Stores the sale and queues its rows, in the caller's transaction; gives the
// order number.
QString writeSale(db::Executor& ex, const SaleWrite& sale, const db::OrdersTable& orders,
                  const db::OrderItemsTable& items, const db::ProductsTable& products) {
    // The number may run ahead of the sale's time: if POS-1000 and POS-1001 are taken, the order
    // becomes POS-1002 while createdAt stays at millisecond 1000. The receipt must therefore print
    // the number returned from here, not one worked out from the date.
    const QString orderNumber =
        pos::firstFreeOrderNumber(ex, sale.businessId, QStringLiteral("POS-"), sale.saleMsecs);
    // The sale is booked on its own day as the write commits.

    db::OrdersCompanion order = db::OrdersCompanion::insert(sale.orderId, sale.businessId, orderNumber);
    order.branchId = sale.branchId;
    order.customerId = std::optional<QString>(sale.customerId);
    order.userId = std::optional<QString>(sale.userId);
    order.status = QStringLiteral("completed");
    order.paymentMethod = std::optional<QString>(sale.paymentMethod);
    order.paymentStatus = QStringLiteral("paid");
    order.discount = sale.discount;
    order.createdAt = sale.saleDate;
    order.updatedAt = sale.saleDate;
    // The order goes in before any stock is checked. A line refused further down throws, and the
    // transaction takes this row back with it.
    kit::insertQueued(ex, sale.session, orders, order,
                      {orders.id(), orders.orderNumber(), orders.businessId(), orders.branchId(), orders.userId(),
                       orders.customerId(), orders.status(), orders.paymentMethod(), orders.paymentStatus(),
                       orders.discount(), orders.createdAt(), orders.updatedAt()},
                      sale.orderId);

    for (const CartLine& line : sale.lines) {
        // The stock as it is now, read in the same transaction that lowers it.
        db::Query byId;
        byId.where = products.id().equals(line.product.id);
        const std::optional<db::Product> current = ex.getSingleOrNull(products, byId);
        // A missing row and one marked deleted both count as 0, so they are refused with the same
        // message as a product that is sold out.
        const qint64 stock = current && !current->isDeleted ? current->quantity : 0;
        if (stock < line.quantity) {
            throw Exception(CheckoutService::stockMessage(line.product.name, stock, line.quantity));
        }

        const QString& itemId = sale.itemIds.at(line.product.id);
        db::OrderItemsCompanion item =
            db::OrderItemsCompanion::insert(itemId, sale.orderId, line.product.id, line.product.name);
        item.quantity = line.quantity;
        // The price of one unit, not the line total. Price, tier and cost come from the cart's
        // line, so the sale is stored at the price the cart showed even if the product row has
        // changed since.
        item.unitPrice = line.price.price;
        item.costPrice = line.product.costPrice;
        item.priceTierId = line.price.priceTierId;
        item.priceTierName = line.price.priceTierName;
        item.expiryDate = line.expiryDate;
        item.batchNumber = line.batchNumber;
        kit::insertQueued(ex, sale.session, items, item,
                          {items.id(), items.orderId(), items.productId(), items.productName(), items.quantity(),
                           items.unitPrice(), items.costPrice(), items.priceTierId(), items.priceTierName(),
                           items.expiryDate(), items.batchNumber()},
                          itemId);

        // Never below 0 (checked above); a stock above the ceiling (a
        // download's) only goes down, so it is kept as it is, never cut.
        db::ProductsCompanion lowered;
        // current is set here: without a row the stock counts as 0, and a cart line holds at least
        // 1 unit, so the check above has already thrown. With 10 in stock and 3 sold, 7 is
        // written.
        lowered.quantity = stock - line.quantity;
        kit::updateQueued(ex, sale.session, products, current->id, lowered, sale.saleDate);
    }
    return orderNumber;
}

}  // namespace

// Moves only the day: a checkout on Wednesday at 14:30 for a sale picked as Monday gives Monday
// 14:30. An invalid day is treated like none.
QDateTime CheckoutService::saleTimeAt(const std::optional<QDate>& saleDay, const QDateTime& checkoutTime) {
    if (!saleDay || !saleDay->isValid() || *saleDay == checkoutTime.date()) return checkoutTime;
    return QDateTime(*saleDay, checkoutTime.time());
}

// Both ends are allowed: with a subtotal of 1300, a discount of 1300 passes and gives a total of
// 0, while 1301 is refused.
std::optional<QString> CheckoutService::discountProblem(Money discount, Money subtotal) {
    if (discount.isNegative() || discount > subtotal) {
        return CheckoutText::tr("The discount must be an amount from 0 to the subtotal (%1).").arg(subtotal.toText());
    }
    return std::nullopt;
}

// Joined piece by piece instead of with arg(), so a product name that contains "%1" is shown
// unchanged. The spaces inside the translated pieces separate the words and must survive
// translation.
QString CheckoutService::stockMessage(const QString& productName, qint64 stock, qint64 quantity) {
    return productName + CheckoutText::tr(" has only ") + QString::number(stock) +
           CheckoutText::tr(" in stock. You cannot sell ") + QString::number(quantity) + QStringLiteral(".");
}

QString CheckoutService::orderNumberAt(qint64 msecsSinceEpoch) {
    return pos::orderNumberAt(QStringLiteral("POS-"), msecsSinceEpoch);
}

QCoro::Task<std::optional<CompletedSale>> CheckoutService::checkout(CheckoutRequest request) {
    ProviderContainer& container = container_;
    CartNotifier& cart = container.read(cartProvider);
    // Published lists are never altered, so this pointer keeps the same lines across the co_await
    // below, even if the cart changes meanwhile.
    const std::shared_ptr<const CartLines> lines = cart.lines();
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    // Comes before the customer check, so an empty cart gives none even when no customer is
    // selected.
    if (lines->empty() || !session) co_return std::nullopt;
    if (!request.customerId || request.customerId->isEmpty()) throw Exception(CheckoutText::tr("Select a customer"));

    Money subtotal;
    for (const CartLine& line : *lines) subtotal += line.lineTotal();
    if (auto problem = discountProblem(request.discount, subtotal)) throw Exception(*problem);
    const Money discount = request.discount;
    // The sale happens now, at its checkout, not when its screen was opened.
    const QDateTime checkoutTime = container.read(clockProvider).now();
    const QDateTime saleDate = saleTimeAt(request.saleDay, checkoutTime);

    SaleWrite sale;
    sale.session = *session;
    sale.businessId = session->businessId;
    sale.branchId = session->branchId;
    sale.userId = session->userId;
    sale.orderId = kit::newId();
    sale.saleMsecs = saleDate.toMSecsSinceEpoch();
    sale.saleDate = saleDate;
    sale.checkoutTime = checkoutTime;
    sale.customerId = *request.customerId;
    sale.paymentMethod = kit::paymentMethodForm(request.paymentMethod);
    sale.discount = discount;
    sale.lines = *lines;
    // Ids are made before the transaction; writeSale() finds each one by product id.
    for (const CartLine& line : sale.lines) sale.itemIds.emplace(line.product.id, kit::newId());

    db::AppDatabase& database = container.read(db::dbProvider);
    auto write = [sale, orders = database.orders(), items = database.orderItems(),
                  products = database.products()](db::Executor& ex) {
        return writeSale(ex, sale, orders, items, products);
    };
    // A failure leaves the coroutine here, before the cart is cleared.
    const QString orderNumber = co_await database.transaction(std::move(write));

    CompletedSale completed;
    completed.orderId = sale.orderId;
    completed.orderNumber = orderNumber;
    completed.lines = *lines;
    completed.subtotal = subtotal;
    completed.discount = discount;
    completed.total = CartNotifier::saleTotal(subtotal, discount);
    completed.paymentMethod = sale.paymentMethod;
    completed.customerName = request.customerName;
    completed.saleDate = saleDate;

    // The sale is stored: the cart is done with, whatever follows.
    cart.clear();
    co_await kit::announce(container, kit::Announcement::sync(QStringLiteral("The synchronisation after a sale")));
    co_return completed;
}

}  // namespace vx
