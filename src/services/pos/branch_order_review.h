#pragma once

#include "core/providers/provider_container.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <map>

namespace vx {

// The main branch's decision on a pending branch order, or its author's
// cancellation: approval moves stock between the main row of each product and
// the branch's copy of it (found by the exact name, a return's main row also
// by the branch row's former names and SKU; a request creates the copy when
// the branch has none), rejection or cancellation gives a reserved request
// its quantities back.
class BranchOrderReviewService {
public:
    explicit BranchOrderReviewService(ProviderContainer& container) : container_(container) {}

    // Sets the order of the session's business to `status`, "completed"
    // (approve) or "cancelled" (reject or cancel), with `quantities` (item id
    // to the approved quantity; an item not named keeps its stored quantity).
    // The order and its items are read, the stock checked and moved, and
    // every changed row queued, in one transaction, with `now` as the time of
    // every change; afterwards a synchronisation starts without being waited
    // for. Throws, storing nothing: without a session; changedElsewhere()
    // when the order is gone or no longer "pending"; quantityMessage() for a
    // quantity below 0 or above the ceiling; the kit's stock ceiling message
    // when a product row would rise past it; for a return, the stock
    // message of the first item whose product row, or whose branch copy,
    // holds less than the quantity returned, and noMainRowMessage() for the
    // first branch row that no main row answers for (by its names and its
    // SKU: data/local/branch_order_rows.h); for a request, shortMessage()
    // when the main row cannot give the quantity approved; any failure of the
    // database.
    QCoro::Task<void> updateStatus(QString orderId, QString status, std::map<QString, qint64> quantities,
                                   QDateTime now);

    // "This order was changed elsewhere"
    static QString changedElsewhere();
    // "The quantity of <name> must be a whole number from 0 to 999,999."
    static QString quantityMessage(const QString& productName);
    // "<name> has no product at the main branch to take it back."
    static QString noMainRowMessage(const QString& name);
    // "<name> has only <held> extra in main stock."
    static QString shortMessage(const QString& name, qint64 held);

private:
    ProviderContainer& container_;
};

}  // namespace vx
