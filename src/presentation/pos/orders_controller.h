#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/app_database.h"
#include "presentation/kit/app/watched_pages.h"
#include "services/kit/money_figure.h"
#include "services/pos/orders_service.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <map>
#include <vector>

namespace vx {

// The state and the actions of the orders list, without widgets: the stock
// requests of the business, read a page at a time as the list is scrolled.
class OrdersController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 200;

    explicit OrdersController(ProviderContainer& container, QObject* parent = nullptr);
    ~OrdersController() override;

    const std::vector<db::Order>& orders() const { return pages_.page().orders; }
    bool loading() const { return pages_.loading(); }
    // The failed read's text; empty when it did not fail.
    const QString& error() const { return pages_.error(); }
    // More orders than those read follow.
    bool hasMore() const { return pages_.hasMore(); }
    // Reads the next page.
    void fetchMore();

    bool isAdmin() const;
    // An administrator may delete an order that is not completed.
    bool canDelete(const db::Order& order) const;
    bool deleting(const QString& orderId) const { return deleting_.contains(orderId); }

    // Deletes the order; a further call for the same order while one runs does nothing.
    QCoro::Task<void> deleteOrder(QString orderId);

signals:
    void ordersChanged();
    void deletingChanged();

private:
    void followSession();
    void watch();

    ProviderContainer& container_;
    WatchedPages<OrderListPage> pages_{kPageSize};
    QSet<QString> deleting_;
};

// The state and the actions of one order's detail: its lines, the quantities
// on screen and, for an administrator on a completed order, their correction.
class OrderDetailController : public QObject {
    Q_OBJECT
public:
    OrderDetailController(ProviderContainer& container, QString orderId, QObject* parent = nullptr);
    ~OrderDetailController() override;

    const QString& orderId() const { return orderId_; }
    bool loading() const { return loading_; }
    // The order, once loaded; none while loading or when it was not found.
    const std::optional<db::Order>& order() const { return order_; }
    const std::vector<db::OrderItem>& items() const { return items_; }
    // The load's failure text ("Order not found"); empty otherwise.
    const QString& error() const { return error_; }

    // Reads the order and its lines; the quantities on screen start over.
    QCoro::Task<void> load();

    // An administrator may correct a completed branch request or return.
    bool canEdit() const;
    qint64 quantityOf(const QString& itemId) const;
    bool isChanged(const QString& itemId) const;
    bool hasChanges() const;
    // A line's price times its quantity on screen.
    kit::MoneyFigure lineAmount(const db::OrderItem& item) const;
    // The sum of every line's amount. Past Money's range (downloaded prices
    // may hold any amount), a figure is beyond range.
    kit::MoneyFigure total() const;
    void increment(const QString& itemId);
    // Does nothing once the quantity on screen is 0.
    void decrement(const QString& itemId);

    bool saving() const { return saving_; }
    bool canSave() const { return canEdit() && hasChanges() && !saving_; }
    // Corrects the stored quantities and the stock by the difference, then
    // reads the order again. A refusal reaches the caller with the
    // quantities on screen kept and the saving flag cleared.
    QCoro::Task<void> save();

    // "Order quantities updated and stock adjusted."
    static QString savedMessage();

signals:
    void changed();

private:
    ProviderContainer& container_;
    QString orderId_;
    bool loading_ = true;
    bool saving_ = false;
    std::optional<db::Order> order_;
    std::vector<db::OrderItem> items_;
    std::map<QString, qint64> edited_;
    QString error_;
};

}  // namespace vx
