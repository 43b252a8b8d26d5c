#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "services/pos/cart.h"
#include "services/pos/order_rows.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace vx {

// What the point-of-sale screen holds for the sale when "Complete Sale" is pressed.
struct CheckoutRequest {
    // The selected customer; none (or empty) when nobody is selected.
    std::optional<QString> customerId;
    QString customerName;
    // "Cash", "Mobile Money" or "Bank".
    QString paymentMethod;
    // The absolute amount read from the discount field.
    Money discount;
    // The day picked for a sale recorded later than it happened; none for a
    // sale of today. The time is always that of the checkout (saleTimeAt).
    std::optional<QDate> saleDay;
};

// A stored sale, with what its receipt prints.
struct CompletedSale {
    QString orderId;
    QString orderNumber;
    CartLines lines;  // the cart's lines at the sale
    Money subtotal;
    Money discount;
    Money total;
    QString paymentMethod;
    QString customerName;
    QDateTime saleDate;
};

// Turns the cart into a completed, paid sale of the signed-in session: the
// order, its items, the lowered stock and their queue rows in one
// transaction; then a synchronisation, started without waiting for it, and
// the cart emptied.
class CheckoutService {
public:
    explicit CheckoutService(ProviderContainer& container) : container_(container) {}

    // Completes the sale, stamped with the time of the checkout on the
    // application's clock (on the picked day when one was picked): the
    // order's times, its number and the receipt's date. Gives none when the
    // cart is empty or nobody is signed in (nothing happens). Throws, storing nothing and leaving the cart as
    // it is: "Select a customer" without a customer; the discount's problem
    // (discountProblem); the stock message (stockMessage) for the first line,
    // in cart order, whose product no longer has the units (a product row
    // removed or marked deleted counts as a stock of 0); and any failure of
    // the database, the queue rows included.
    //
    // The stock is read and lowered inside the transaction. The order number
    // is "POS-" and the sale's time in milliseconds since the epoch, moved on
    // by one millisecond at a time while the business already has an order
    // of that number.
    QCoro::Task<std::optional<CompletedSale>> checkout(CheckoutRequest request);

    // The time a sale checked out at `checkoutTime` is stamped with: that time
    // itself, or the same time of day on the picked day when another day was
    // picked.
    static QDateTime saleTimeAt(const std::optional<QDate>& saleDay, const QDateTime& checkoutTime);

    // Why the discount cannot be taken: it must be an amount from 0 to the
    // subtotal. None when it can.
    static std::optional<QString> discountProblem(Money discount, Money subtotal);

    // "<name> has only <stock> in stock. You cannot sell <quantity>."
    static QString stockMessage(const QString& productName, qint64 stock, qint64 quantity);

    // "POS-" and the time in milliseconds since the epoch.
    static QString orderNumberAt(qint64 msecsSinceEpoch);

private:
    ProviderContainer& container_;
};

}  // namespace vx
