#pragma once

#include "data/local/tables/orders_table.h"
#include "presentation/pos/order_status.h"
#include "services/pos/branch_order_lists.h"

#include <QAbstractListModel>
#include <QColor>
#include <QString>

#include <vector>

namespace vx {

// The rows of a list of branch orders, in the order they are shown: the
// pending requests, then every return, then the rest, each group keeping
// the order it was given in; with the texts each row's card shows.
class BranchOrderListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        OrderNumberRole = Qt::UserRole + 1,
        StatusRole,
        ShowsNewRole,     // a pending order seen by the main branch
        ShowsReturnRole,  // a return
        BranchLabelRole,  // empty when unknown
        OrderedByRole,    // "Ordered by <name>", empty when unknown
        CreatedAtRole,    // formatted
    };

    explicit BranchOrderListModel(QObject* parent = nullptr);

    // The orders in the order they are shown.
    static std::vector<db::Order> displayOrder(const std::vector<db::Order>& orders);

    void setOrders(const std::vector<db::Order>& orders, bool isMain, const BranchLookup& lookup);

    const db::Order& orderAt(int row) const { return orders_.at(size_t(row)); }
    const std::vector<db::Order>& orders() const { return orders_; }

    QString branchLabel(const db::Order& order) const;
    QString orderedBy(const db::Order& order) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<db::Order> orders_;
    bool isMain_ = false;
    BranchLookup lookup_;
};

}  // namespace vx
