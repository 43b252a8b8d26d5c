#pragma once

// Every movement of money the device records, each counted once, as one SQL
// source: the payment-method ledgers list it a channel at a time and the cash
// flow sums it, so the cash flow of a range is what the cash, bank and mobile
// ledgers of that range show together (for movements whose payment method
// names one of them).
//
// - A sale at the till (the kit's one definition of a sale) is money in at
//   its net, by the order's payment method.
// - A paid return (profit_rule.h) is money out at its net: the refund, by the
//   return's payment method.
// - A transaction is money out when its type is "expense" (in any letter
//   case) and money in otherwise, at its amount as stored, by its payment
//   method; one that names an order of the two kinds above is that order's
//   payment and is not counted again.
// - An expense of the expenses page is money out at its amount, by its
//   payment method ("Cash" when it records none: the page pays in cash).
// - A supplier invoice is money out at what was paid on it, in cash (the
//   payment records no method), at the time of its last change (the device
//   keeps no time of each payment).
// Deposits move money between the business's own accounts and are no
// movement here. Times are the rows' stored times (created_at; a supplier
// invoice's updated_at).

#include <QString>

#include <functional>

namespace vx::reports {

// What a movement is (the `kind` column).
enum class MovementKind { Sale = 0, Refund = 1, Transaction = 2, Expense = 3, SupplierPayment = 4 };

// The movements as a compound SELECT with these columns, in this order:
//   kind, id, at (stored seconds), money_in, money_out (units of Money, 0 or
//   more on their side), customer_id, branch_id, user_id, number (the
//   order's, transaction's or supplier invoice's number; NULL for an
//   expense), method (the payment method), text (an order's notes, a
//   transaction's or expense's description), day (a transaction's or
//   expense's date as stored; NULL otherwise), party (an expense's type name,
//   a supplier invoice's supplier name; NULL otherwise).
// Arguments: ?1 the business; ?2 and ?3 the first stored second and the one
// after the last (half open); ?4 the branch whose movements count (NULL:
// every branch; a supplier invoice carries none and counts for the business
// alone). `methodCondition` gives, for a payment-method expression, the
// condition that keeps a movement ("1" for all).
QString moneyMovementsSql(const std::function<QString(const QString& method)>& methodCondition);

}  // namespace vx::reports
