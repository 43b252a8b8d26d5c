#pragma once

#include "core/providers/provider_container.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// One line of a branch stock request or return: a product row and a quantity.
// The same product may stand on several lines; they are checked by their sum.
struct BranchOrderLine {
    QString name;       // the product's name when it was picked
    QString productId;  // the chosen products row
    qint64 qty = 1;
};

// A stored branch order.
struct SubmittedBranchOrder {
    QString orderId;
    QString orderNumber;
};

// A sub-branch asks the main branch for stock: a pending "BORD-" order whose
// quantities are taken out of the chosen product rows at once (the order is
// marked stock_reserved until the review settles it).
class BranchRequestService {
public:
    explicit BranchRequestService(ProviderContainer& container) : container_(container) {}

    // Submits the request of the signed-in session. Gives none when there are
    // no lines. The session needs the permission "sales.create", and every
    // line a quantity from 1 to 999,999 (branchOrderQuantityMessage). The stock of
    // each product (the sum of its lines) is read, checked and lowered in the
    // transaction that stores the order, its items and their queue rows;
    // afterwards a synchronisation starts without being waited for. Throws,
    // storing nothing: without a session or the permission; the stock message
    // (stockMessage) for the first product, in the order of the lines, whose
    // row (of the session's business) holds less than the total; any failure
    // of the database.
    QCoro::Task<std::optional<SubmittedBranchOrder>> submit(std::vector<BranchOrderLine> lines, QString notes,
                                                            QDateTime now);

    // "<name> has only <available> in stock. You cannot request <total>."
    static QString stockMessage(const QString& name, qint64 available, qint64 total);
    // "BORD-" and the time in milliseconds since the epoch.
    static QString orderNumberAt(qint64 msecsSinceEpoch);

private:
    ProviderContainer& container_;
};

// A sub-branch sends stock back to the main branch: a pending "RET-" order
// marked is_return. Submitting moves no stock; the review's approval does.
// Only a session with a branch returns stock (branchReturnNeedsBranchMessage):
// the approval takes the units from the branch's copy.
class BranchReturnService {
public:
    explicit BranchReturnService(ProviderContainer& container) : container_(container) {}

    // Submits the return of the signed-in session, as BranchRequestService
    // does a request, except that no product row changes and the stock check
    // (in the transaction) names the row's name, or the first line's name of
    // a product whose row is missing.
    QCoro::Task<std::optional<SubmittedBranchOrder>> submit(std::vector<BranchOrderLine> lines, QString notes,
                                                            QDateTime now);

    // "<name> has only <available> in stock. You cannot return <total>."
    static QString stockMessage(const QString& name, qint64 available, qint64 total);
    // "RET-" and the time in milliseconds since the epoch.
    static QString orderNumberAt(qint64 msecsSinceEpoch);

private:
    ProviderContainer& container_;
};

// The message of a session that lacks the permission to place branch orders.
QString branchOrderPermissionMessage();
// The refusal of a return by a session without a branch.
QString branchReturnNeedsBranchMessage();
// The refusal of a line whose quantity is below 1 or above the stock ceiling.
QString branchOrderQuantityMessage(const QString& productName);

}  // namespace vx
