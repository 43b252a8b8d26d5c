#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "presentation/pos/orders_controller.h"

#include <QAbstractListModel>
#include <QWidget>

#include <functional>

class QDialog;
class QLabel;
class QListView;
class QPushButton;

namespace vx {

class CardListFrame;

// The listed orders, one row each, drawn by a delegate; rows are read a page
// at a time as the view scrolls to the end.
class OrdersModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        OrderIdRole = Qt::UserRole + 1,
        DateTextRole,
        StatusRole,
        PaymentTextRole,  // the payment method, or "-"
        CanDeleteRole,
    };

    explicit OrdersModel(OrdersController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    OrdersController& controller_;
};

// The business's stock requests, newest first; a tap opens one, an
// administrator deletes one that is not completed.
class OrdersScreen : public QWidget {
    Q_OBJECT
public:
    explicit OrdersScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~OrdersScreen() override;

    OrdersController& controller() const { return *controller_; }
    QListView* listView() const { return list_; }
    QLabel* message() const { return message_; }
    QPushButton* newSaleButton() const { return newSale_; }

    // Where the delete mark of a row drawn in `row` is.
    static QRect deleteRectIn(const QRect& row);

    void openOrderAt(int row);
    // Asks "Delete Order"; its "Delete" deletes the order and then closes it.
    QDialog* confirmDelete(int row);

private:
    void refresh();

    ProviderContainer& container_;
    OrdersController* controller_ = nullptr;
    OrdersModel* model_ = nullptr;
    CardListFrame* frame_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* newSale_ = nullptr;
};

}  // namespace vx
