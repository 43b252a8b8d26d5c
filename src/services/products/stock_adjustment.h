#pragma once

// An admin's correction of one product row's stock: set it to a number, add
// to it or remove from it. The product row, its queued change and today's
// daily stock record (which keeps the change as a movement of the day) are
// written in one transaction.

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
    // The stock after the change from `base`: "set" takes the amount as it
    // is, adding adds it, removing takes it away but never below 0. The
    // ceiling is not applied here: apply() refuses a result above it.
    static qint64 newQuantity(AdjustMode mode, qint64 base, qint64 amount);

    // "Only an administrator can adjust stock."
    static QString adminMessage();

    explicit StockAdjustment(ProviderContainer& container) : container_(container) {}

    // Changes the stock of the product row as it is stored when the
    // transaction runs (a sale made since the report was read stays
    // counted), queues it with "id", "business_id", "quantity" and
    // "updated_at", and records the change in today's record as the day's
    // adjustment (its opening stays; its closing follows the stock); a day
    // without a record yet first gets the one the report would store. Starts
    // a synchronisation without waiting. Gives the new stock.
    //
    // Throws, writing nothing: without a session; adminMessage() for a role
    // other than "admin"; for a negative amount; "Product not found" for a row
    // of another business or one deleted meanwhile; the kit's stock ceiling
    // message when the row would pass 999,999.
    QCoro::Task<qint64> apply(db::Product product, AdjustMode mode, qint64 amount, QDateTime now);

private:
    ProviderContainer& container_;
};

}  // namespace vx::stock
