/*
 * Serves a list of orders to a view, one row per order, with the texts and flags of its card given
 * through roles. setOrders() stores the sorted orders, the viewer's side and the name lookup
 * together inside one model reset, and data() reads those three for each row it is asked about.
 */
#include "presentation/pos/branch_order_list_model.h"

#include "core/utils/formatters.h"
#include "presentation/kit/widgets/reading_order.h"

#include <QCoreApplication>

namespace vx {

BranchOrderListModel::BranchOrderListModel(QObject* parent) : QAbstractListModel(parent) {}

// Three passes keep the given order inside each group without a sort. A pending return belongs to
// the second group: completed A, pending return B, pending C come out as C, B, A.
std::vector<db::Order> BranchOrderListModel::displayOrder(const std::vector<db::Order>& orders) {
    std::vector<db::Order> out;
    out.reserve(orders.size());
    for (const db::Order& o : orders) {
        if (!o.isReturn && o.status == QLatin1String("pending")) out.push_back(o);
    }
    for (const db::Order& o : orders) {
        if (o.isReturn) out.push_back(o);
    }
    for (const db::Order& o : orders) {
        if (!o.isReturn && o.status != QLatin1String("pending")) out.push_back(o);
    }
    return out;
}

void BranchOrderListModel::setOrders(const std::vector<db::Order>& orders, bool isMain, const BranchLookup& lookup) {
    beginResetModel();
    orders_ = displayOrder(orders);
    isMain_ = isMain;
    lookup_ = lookup;
    endResetModel();
}

QString BranchOrderListModel::branchLabel(const db::Order& order) const {
    // A branch id decides alone: when the lookup lacks it the label is empty, and the user's name
    // is not tried.
    if (order.branchId) return lookup_.branchNames.value(*order.branchId);
    if (order.userId) return lookup_.userNames.value(*order.userId);
    return QString();
}

QString BranchOrderListModel::orderedBy(const db::Order& order) const {
    // An unknown user gives no text at all, since the prefix without a name would read as
    // unfinished.
    if (!order.userId || !lookup_.userNames.contains(*order.userId)) return QString();
    return QCoreApplication::translate("BranchOrdersScreen", "Ordered by ") + lookup_.userNames.value(*order.userId);
}

int BranchOrderListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(orders_.size());
}

QVariant BranchOrderListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(orders_.size())) return {};
    const db::Order& o = orders_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case OrderNumberRole: return o.orderNumber;
    case Qt::AccessibleTextRole: return o.orderNumber + QStringLiteral(", ") + o.status;
    case StatusRole: return o.status;
    case ShowsNewRole: return isMain_ && o.status == QLatin1String("pending");
    case ShowsReturnRole: return o.isReturn;
    case BranchLabelRole: return branchLabel(o);
    case OrderedByRole: return orderedBy(o);
    case CreatedAtRole: return ShownFmt::dateTime(o.createdAt);
    default: return {};
    }
}

}  // namespace vx
