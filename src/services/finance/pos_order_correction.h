#pragma once

// The correction of a point-of-sale sale after the fact: the names,
// quantities and unit prices of its items (a quantity of 0 cancels an item),
// its discount and its payment method. Stock moves by the change of each
// quantity; the items, the order and the order's payments are rewritten and
// every change queued, in one transaction that lands whole or not at all.

#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <vector>

namespace vx::finance {

// A sale as the correction opens it: the order and its items in the order
// the table returns them.
struct PosOrderToCorrect {
    db::Order order;
    std::vector<db::OrderItem> items;
};

// One item as corrected: its id, the name as typed (a blank one keeps the
// stored name), the quantity (0 cancels it) and the unit price.
struct PosOrderLineChange {
    QString itemId;
    QString name;
    qint64 quantity = 0;
    Money unitPrice;
};

// The correction: the items (those not named keep what they hold), the
// discount (0 up to the new subtotal) and the payment method.
struct PosOrderChange {
    std::vector<PosOrderLineChange> lines;
    Money discount;
    QString paymentMethod;
};

// What the correction stored.
struct PosOrderCorrected {
    Money subtotal;
    Money discount;
    Money total;
    QString status;
};

// The payments of a sale whose total goes from `oldTotal` to `newTotal`:
// each changes by the ratio of the new total to the old one, their new sum
// shared in proportion to their amounts to the cent (Money::split: of equal
// remainders the later payment takes the cent). So an unchanged sale keeps its
// payments, a part-paid sale stays part-paid (10,000 paid 4,000 and raised
// to 12,000 is paid 4,800), a fully paid one stays fully paid. Their sum
// never exceeds the new total: payments above it are cut to it, each in
// proportion to its amount. A sale whose old total was 0 has no ratio, and
// payments that add up to 0 none to share: they keep their amounts (cut to
// the new total as above). Empty for no payments.
std::vector<Money> scaledPayments(const std::vector<Money>& stored, Money oldTotal, Money newTotal);

// "The discount cannot be more than the subtotal."
QString discountAboveSubtotal();
// "The sale has changed since it was opened. Open it again."
QString saleChangedMeanwhile();

class PosOrderCorrection {
public:
    explicit PosOrderCorrection(ProviderContainer& container) : container_(container) {}

    // The live point-of-sale sale of the session's business with its items.
    // Throws: without a session; entryNotFound() when the business has no
    // such live order; notAPointOfSaleSale() for a branch's request or return.
    QCoro::Task<PosOrderToCorrect> load(QString orderId);

    // Stores the correction with `now` as the time of every change: for each
    // line whose quantity changed, the product row of the business gets the
    // difference back in stock (its "update" queued); a line of quantity 0 is
    // deleted (its "delete" queued: "id", "order_id"); any other is rewritten
    // (its "update" queued with the item's columns). The order gets the
    // discount, the payment method, `updated_at` and, when no item is left
    // with a quantity, the status "cancelled" (its "update" queued: "id",
    // "business_id", "discount", "payment_method", "status",
    // "updated_at"). The payments of the business linked to the order change
    // by the ratio of the new total to the old (scaledPayments) and take the
    // method (each
    // "update": "id", "business_id", "amount", "payment_method"), and the
    // balances of their customers and the statuses of their invoices
    // recomputed. Needs "sales.edit".
    //
    // Throws, storing and queueing nothing: without a session;
    // noPermissionToChange() without the right (read in the transaction);
    // entryNotFound() / notAPointOfSaleSale() as load() does;
    // saleChangedMeanwhile() for a line that names no item of the order;
    // the field readers' messages for a quantity outside 0..999,999, a price
    // or a discount below 0 or past the largest amount;
    // discountAboveSubtotal(); "<stored name> has only <stock> in stock."
    // when a product would fall below 0; the kit's stock ceiling message;
    // any failure of the database.
    QCoro::Task<PosOrderCorrected> correct(QString orderId, PosOrderChange change, QDateTime now);

private:
    ProviderContainer& container_;
};

}  // namespace vx::finance
