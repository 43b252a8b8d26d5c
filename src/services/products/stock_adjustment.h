#pragma once

// An admin's correction of one product row's stock: set it to a number, add
// to it or remove from it. The product row, its queued change and today's
// daily stock record (shifted by the same amount) are written in one
// transaction.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "data/local/tables/products_table.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

namespace vx::stock {

enum class AdjustMode { Set, Add, Subtract };

class StockAdjustment {
public:
    // An optional sign and decimal digits, blanks around them ignored; any
    // other text (empty, letters, a decimal point) is 0.
    static qint64 parseAmount(const QString& text);

    // The stock after the change, from the base quantity shown: "set" takes
    // the amount as it is (no upper bound); adding and removing keep the
    // result within 0..999999.
    static qint64 newQuantity(AdjustMode mode, qint64 base, qint64 amount);

    explicit StockAdjustment(ProviderContainer& container) : container_(container) {}

    // Writes the new stock of the product row (as the report showed it, so
    // `product.quantity` is the base), queues it with "id", "business_id",
    // "quantity" and "updated_at", and shifts today's record by the change
    // from the stored stock: a second run of the same adjustment stores the
    // same stock and shifts nothing. Starts a synchronisation without waiting.
    // A negative amount is refused; gives the new stock.
    QCoro::Task<qint64> apply(db::Product product, AdjustMode mode, qint64 amount, QDateTime now);

private:
    ProviderContainer& container_;
};

}  // namespace vx::stock
