#pragma once

#include "core/providers/provider_container.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <map>

namespace vx {

// Corrects the quantities of a completed branch order (a stock request or a
// return; a till's sale is corrected in the transactions' ledger) after the
// fact: each changed
// item moves its product's main row and, for a branch order, the branch's
// copy of it by the difference between the new and the stored quantity. A
// request that grows takes from the main row and gives to the branch; a
// return that grows gives to the main row and takes from the branch. The
// order stays "completed".
class OrderCorrectionService {
public:
    explicit OrderCorrectionService(ProviderContainer& container) : container_(container) {}

    // Stores `quantities` (item id to the new quantity, from 0 to 999,999; an
    // item not named keeps its stored quantity) for the completed branch
    // order of the session's business, and always marks the order updated.
    // The order, its items and the product rows are read, checked and
    // written, and every changed row queued, in one transaction with `now` as
    // the time of every change; afterwards a synchronisation starts without
    // being waited for. Throws, storing nothing: without a session;
    // notFound() when the order is not a live order of the business;
    // notBranchOrder() when it is not a branch's request or return;
    // BranchOrderReviewService::changedElsewhere() when it is no longer
    // "completed"; BranchOrderReviewService::quantityMessage() for a quantity
    // below 0 or above 999,999; mainShortMessage() or branchShortMessage()
    // when a row would fall below 0 (or the branch has no copy to take from);
    // BranchOrderReviewService::noMainRowMessage() for a returned branch row
    // that no main row answers for;
    // the kit's stock ceiling message when a row would rise past 999,999; any
    // failure of the database.
    QCoro::Task<void> correct(QString orderId, std::map<QString, qint64> quantities, QDateTime now);

    // "Order not found"
    static QString notFound();
    // The refusal of an order that is not a branch's request or return.
    static QString notBranchOrder();
    // "Bad state: <name> has only <held> in main stock."
    static QString mainShortMessage(const QString& name, qint64 held);
    // "Bad state: <name> has only <held> in branch stock."
    static QString branchShortMessage(const QString& name, qint64 held);

private:
    ProviderContainer& container_;
};

}  // namespace vx
