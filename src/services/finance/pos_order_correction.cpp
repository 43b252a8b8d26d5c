#include "services/finance/pos_order_correction.h"

#include "data/local/tables/products_table.h"
#include "data/local/tables/transactions_table.h"
#include "services/auth/permission_keys.h"
#include "services/finance/ledger_corrections.h"
#include "services/kit/payment_methods.h"
#include "services/kit/service_kit.h"
#include "data/local/stock_days.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

#include <utility>

namespace vx::finance {

namespace {

struct PosCorrectionText {
    Q_DECLARE_TR_FUNCTIONS(PosOrderCorrection)
};

PosOrderToCorrect readSaleToCorrect(db::Executor& ex, const AppSession& session, const QString& orderId) {
    const db::OrdersTable orders;
    db::Query q;
    q.where = orders.id().equals(orderId) && orders.businessId().equals(session.businessId) &&
              orders.isDeleted().equals(false);
    std::optional<db::Order> order = ex.getSingleOrNull(orders, q);
    if (!order) throw Exception(entryNotFound());
    if (order->orderNumber.startsWith(QLatin1String("BORD")) || order->orderNumber.startsWith(QLatin1String("RET")) ||
        order->isReturn) {
        throw Exception(notAPointOfSaleSale());
    }
    const db::OrderItemsTable items;
    db::Query itemsOf;
    itemsOf.where = items.orderId().equals(order->id);
    return {std::move(*order), ex.select(items, itemsOf)};
}

// A typed value past what a person may enter is refused with the field's own words.
void checkEnteredQuantity(qint64 quantity) {
    const FieldReading<qint64> reading = readQuantityField(QString::number(quantity), QuantityRules{.minimum = 0});
    if (!reading) throw Exception(reading.message);
}

void correctLine(db::Executor& ex, const AppSession& session, const db::OrderItem& stored,
                 const PosOrderLineChange& line, const QDateTime& now) {
    // Stock: what the sale took before, less what it takes now.
    if (line.quantity != stored.quantity)
        moveStock(ex, session, stored.productId, stored.quantity - line.quantity, stored.productName, now);

    const db::OrderItemsTable items;
    // An item goes to the server with its order; a changed one whole, but for its discount.
    db::OrderItemsCompanion sentWith;
    sentWith.orderId = stored.orderId;
    if (line.quantity == 0) {
        kit::deleteQueued(ex, session, items, stored.id, sentWith);
        return;
    }
    sentWith.productId = stored.productId;
    sentWith.costPrice = stored.costPrice;
    sentWith.priceTierId = stored.priceTierId;
    sentWith.priceTierName = stored.priceTierName;
    sentWith.expiryDate = stored.expiryDate;
    sentWith.batchNumber = stored.batchNumber;
    const QString name = line.name.trimmed();
    db::OrderItemsCompanion changed;
    changed.productName = name.isEmpty() ? stored.productName : name;
    changed.quantity = line.quantity;
    changed.unitPrice = line.unitPrice;
    kit::updateQueued(ex, session, items, stored.id, changed, sentWith, now, kit::UpdateTime::NotSent);
}

PosOrderCorrected writeSaleCorrection(db::Executor& ex, const AppSession& session, const QString& orderId,
                                      const PosOrderChange& change, const QDateTime& now) {
    kit::requirePermission(ex, session, permission_keys::kSalesEdit, noPermissionToChange());
    const PosOrderToCorrect sale = readSaleToCorrect(ex, session, orderId);

    // Every line names an item of this sale, once; the items it does not
    // name stay as they are.
    QHash<QString, const PosOrderLineChange*> changes;
    for (const PosOrderLineChange& line : change.lines) {
        checkEnteredQuantity(line.quantity);
        kit::checkEnteredAmount(line.unitPrice);
        if (changes.contains(line.itemId)) throw Exception(saleChangedMeanwhile());
        changes.insert(line.itemId, &line);
    }
    kit::checkEnteredAmount(change.discount);
    qsizetype named = 0;
    for (const db::OrderItem& item : sale.items) named += changes.contains(item.id) ? 1 : 0;
    if (named != changes.size()) throw Exception(saleChangedMeanwhile());

    // The total the sale stood at: its items less its discount, never below 0.
    Money oldSubtotal;
    for (const db::OrderItem& item : sale.items) oldSubtotal += item.unitPrice * item.quantity;
    const Money oldTotal = std::max(oldSubtotal - sale.order.discount, Money());

    PosOrderCorrected corrected;
    bool anyLeft = false;
    for (const db::OrderItem& item : sale.items) {
        const auto found = changes.constFind(item.id);
        PosOrderLineChange line{item.id, item.productName, item.quantity, item.unitPrice};
        if (found != changes.cend()) {
            line = **found;
            correctLine(ex, session, item, line, now);
        }
        corrected.subtotal += line.unitPrice * line.quantity;
        anyLeft = anyLeft || line.quantity > 0;
    }
    if (change.discount > corrected.subtotal) throw Exception(discountAboveSubtotal());
    corrected.discount = change.discount;
    corrected.total = corrected.subtotal - corrected.discount;
    corrected.status = anyLeft ? sale.order.status : QStringLiteral("cancelled");

    const db::OrdersTable orders;
    const db::Order& order = sale.order;
    db::OrdersCompanion changedOrder;
    changedOrder.status = corrected.status;
    // (In its written form: a method that arrived as "cash" is corrected to "Cash".)
    const QString method = kit::paymentMethodForm(change.paymentMethod);
    changedOrder.paymentMethod = method;
    changedOrder.discount = corrected.discount;
    kit::updateQueued(ex, session, orders, order.id, changedOrder, now,
                      {orders.id(), orders.businessId(), orders.discount(), orders.paymentMethod(), orders.status()});

    // The sale's payments change as its total does: a part-paid sale stays part-paid.
    const db::TransactionsTable transactions;
    std::vector<db::Transaction> payments = linkedTransactions(ex, session, "order_id", order.id);
    std::vector<Money> stored;
    stored.reserve(payments.size());
    for (const db::Transaction& payment : payments) stored.push_back(payment.amount);
    const std::vector<Money> amounts = scaledPayments(stored, oldTotal, corrected.total);
    PaymentsTouched touched;
    for (size_t i = 0; i < payments.size(); ++i) {
        const db::Transaction& payment = payments[i];
        db::TransactionsCompanion changedPayment;
        changedPayment.amount = amounts[i];
        changedPayment.paymentMethod = method;
        // A payment's change carries no time: the table keeps none.
        kit::updateQueued(ex, session, transactions, payment.id, changedPayment, now, kit::UpdateTime::NotSent);
        touched.add(payment.customerId, payment.invoiceId);
    }
    touched.settle(ex, session, now);
    return corrected;
}

}  // namespace

QString discountAboveSubtotal() { return PosCorrectionText::tr("The discount cannot be more than the subtotal."); }

QString saleChangedMeanwhile() {
    return PosCorrectionText::tr("The sale has changed since it was opened. Open it again.");
}

std::vector<Money> scaledPayments(const std::vector<Money>& stored, Money oldTotal, Money newTotal) {
    if (stored.empty()) return {};
    Money storedSum;
    for (Money amount : stored) storedSum += amount;
    // Payments that add up to 0 have no shares to take.
    if (storedSum.isZero()) return stored;

    // What the payments add up to after the change: their sum by the ratio
    // (as it was for an unchanged total or no ratio), never above the new total.
    Money paid = storedSum;
    if (oldTotal > Money() && newTotal != oldTotal)
        paid = storedSum.scaled(newTotal.units(), oldTotal.units(), RoundingPoint::Cent);
    if (paid > newTotal) paid = std::max(newTotal, Money());
    if (paid == storedSum) return stored;

    // Each its share of that sum, in proportion to its amount, to the cent by
    // the largest remainder: none negative, and none above its old amount when
    // the sum goes down.
    return paid.split(stored, RoundingPoint::Cent);
}

QCoro::Task<PosOrderToCorrect> PosOrderCorrection::load(QString orderId) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    auto job = [session, orderId](db::Executor& ex) {
        return ex.reading([&] { return readSaleToCorrect(ex, session, orderId); });
    };
    QCoro::Task<PosOrderToCorrect> reading = container.read(db::dbProvider).run(std::move(job));
    PosOrderToCorrect sale = co_await std::move(reading);
    co_return sale;
}

QCoro::Task<PosOrderCorrected> PosOrderCorrection::correct(QString orderId, PosOrderChange change, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    auto body = [session, orderId, change, now](db::Executor& ex) {
        return writeSaleCorrection(ex, session, orderId, change, now);
    };
    QCoro::Task<PosOrderCorrected> writing = kit::writeAndAnnounce(
        container, std::move(body), kit::Announcement::sync(QStringLiteral("The synchronisation after a sale's correction")));
    const PosOrderCorrected corrected = co_await std::move(writing);
    co_return corrected;
}

}  // namespace vx::finance
