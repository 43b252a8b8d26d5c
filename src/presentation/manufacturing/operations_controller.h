#pragma once

// The state and the actions of the operations page, without widgets: the
// orders of one operation type ("manufacture", "unbuild" or "scrap") a page
// at a time with the state and component filters and the workspace's search
// text, the finished products the order dialog offers, and the actions of an
// order's line (priority, next activity, approval, completion).

#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "services/manufacturing/manufacturing_orders.h"
#include "services/manufacturing/manufacturing_stock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

class OperationsController : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultPageSize = 10;

    OperationsController(ProviderContainer& container, QString operationType, QObject* parent = nullptr);
    ~OperationsController() override;

    const QString& operationType() const { return type_; }

    // The page's texts by its type.
    QString title() const;
    QString subtitle() const;
    QString headerButtonText() const;
    // "No " + title + " yet"
    QString emptyTitle() const;
    static QString emptyText();

    // The filters: "all" or a value.
    const QString& stateFilter() const { return filter_.state; }
    const QString& componentFilter() const { return filter_.components; }
    const QString& search() const { return filter_.search; }
    // Each returns to the first page; the other filters and the page size stay.
    void setStateFilter(const QString& state);
    void setComponentFilter(const QString& components);
    void setSearch(const QString& text);

    // Paging: the page size (10, 50 or 100) and the stored page; the page
    // shown is the stored one limited to the pages there are.
    int pageSize() const { return pageSize_; }
    void setPageSize(int size);  // returns to the first page
    int storedPage() const { return page_; }
    void setPage(int page);
    int shownPage() const { return shownPage_; }
    int pageCount() const;
    qint64 total() const { return window_.total; }

    bool loading() const { return loading_; }
    // A read for the latest filters, page or page size has not delivered yet.
    bool reading() const { return reading_; }
    // The failed read's text; empty when it did not fail.
    const QString& error() const { return error_; }
    const std::vector<manufacturing::OrderLine>& lines() const { return window_.lines; }
    // The finished products read so far (empty until the first delivery).
    const std::vector<db::Product>& finishedProducts() const { return finished_; }

    // The line's actions.
    static bool canView(const manufacturing::OrderLine& line) { return line.productName.has_value(); }
    static bool canApprove(const db::ManufacturingOrder& order);
    // "Complete", "Unbuild" or "Apply scrap"; empty when the order offers no completion.
    static QString completionLabel(const db::ManufacturingOrder& order);
    // "Next activity: …" or "No next activity — click to schedule".
    static QString nextActivityTip(const db::ManufacturingOrder& order);
    static bool hasNextActivity(const db::ManufacturingOrder& order);

    // Whether an action of the order is running.
    bool busy(const QString& orderId) const;

    // The writes. Each throws what its service refuses with.
    QCoro::Task<void> togglePriority(db::ManufacturingOrder order);
    QCoro::Task<void> saveNextActivity(QString orderId, QString text);
    QCoro::Task<manufacturing::StockOutcome> approve(QString orderId);
    QCoro::Task<manufacturing::StockOutcome> complete(QString orderId);

signals:
    void changed();
    void finishedProductsChanged();
    // A run of an order started or ended, wherever it was started.
    void busyChanged();

private:
    void followSession();
    void watch();

    ProviderContainer& container_;
    QString type_;
    manufacturing::OrderFilter filter_;
    int pageSize_ = kDefaultPageSize;
    int page_ = 0;
    int shownPage_ = 0;
    bool loading_ = true;
    bool reading_ = false;
    QString error_;
    manufacturing::OrdersWindow window_;
    std::vector<db::Product> finished_;
    db::QueryWatch ordersWatch_;
    db::QueryWatch productsWatch_;
};

}  // namespace vx
