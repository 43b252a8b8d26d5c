#pragma once

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/providers/value_notifier.h"
#include "core/utils/money.h"
#include "data/local/app_database.h"
#include "data/local/tables/products_table.h"
#include "services/kit/price_tier_resolver.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace vx {

// One line of the sale being built at the point of sale: a product, its
// units, the tier price for that many units, and the batch and expiry of the
// product's latest supplier invoice item.
struct CartLine {
    // The product row as the screen held it when the line was made or last
    // grown by an add: its stock (quantity) caps the line.
    db::Product product;
    qint64 quantity = 1;
    // Always names a tier.
    ResolvedPrice price;
    std::optional<QString> expiryDate;
    std::optional<QString> batchNumber;

    Money lineTotal() const { return price.price * quantity; }

    bool operator==(const CartLine&) const = default;
};

using CartLines = std::vector<CartLine>;

// The cart of the point of sale: at most one line per product, in the order
// the products were first added. Every change publishes a new list (lines());
// a published list is never altered, so a screen may keep the one it drew.
//
// A line only ever holds a tier price: a quantity for which none of the
// product's active tiers applies does not enter the cart, and the product's
// base price is never used.
//
// add() and setQty() read the database and publish when they end. They take
// turns: one that starts while another runs waits until that one has
// published, so two quick adds of a product give two units. A failed read
// ends the operation without a change and reaches the caller.
//
// Lives as long as its container (the whole run): leaving the point of sale
// and coming back finds the same lines, as long as the session stays that of
// the same user, business and branch (followSessions).
class CartNotifier : public QObject {
    Q_OBJECT
public:
    CartNotifier();
    ~CartNotifier() override;

    // The list published last; never null.
    std::shared_ptr<const CartLines> lines() const { return lines_; }
    bool isEmpty() const { return lines_->empty(); }

    // The sum of the line totals; 0 for an empty cart.
    Money subtotal() const;
    // A sale's total: the subtotal less the discount, never below 0.
    static Money saleTotal(Money subtotal, Money discount);

    // One more unit of the product. Nothing happens when the row has no stock,
    // when the line already holds the row's whole stock, or when no tier
    // applies at the new quantity. A growing line takes the given (newer)
    // row. Without a database the batch and expiry are not looked up; an
    // item without them leaves those the line had.
    QCoro::Task<void> add(db::Product product, PriceTierResolver resolver, QString businessId,
                          std::optional<QString> branchId, db::AppDatabase* database = nullptr);

    // Sets the line's units, clamped to the stock of the row the line holds,
    // and prices the whole line anew (also at an unchanged quantity). 0 or
    // less removes the line; a product without a line, or a quantity that no
    // tier covers, changes nothing.
    QCoro::Task<void> setQty(QString productId, qint64 quantity, PriceTierResolver resolver, QString businessId,
                             std::optional<QString> branchId);

    void remove(const QString& productId);
    // Empties the cart; an add or a quantity change still under way when it
    // is called changes nothing when it ends.
    void clear();

    // Empties the cart whenever the session moves on from the one its lines
    // were made under: a sign-out, another user, another business or another
    // branch. A save of the same session (a renewed sign-in) keeps the lines.
    void followSessions(ValueNotifier<std::optional<AppSession>>& sessions);

signals:
    // A new list is published.
    void changed();

private:
    class TurnAwaiter;
    class Turn;

    TurnAwaiter nextTurn();
    void endTurn();
    void publish(CartLines lines);

    std::shared_ptr<const CartLines> lines_;
    // Moves on with every clear(): an operation that sees it changed drops its result.
    quint64 generation_ = 0;
    // The user, business and branch of the session last seen; none when signed out.
    std::optional<QStringList> owner_;
    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiting_;
};

extern const Provider<CartNotifier> cartProvider;

}  // namespace vx
