#pragma once

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/orders_table.h"
#include "services/pos/branch_order_lists.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// One list of the screen as its query delivers it: loading, failed (with the
// failure's text) or its orders, newest first.
struct BranchOrderListState {
    bool loading = true;
    QString error;
    std::vector<db::Order> orders;
};

// The texts of a list without orders.
struct EmptyListTexts {
    QString title;
    QString subtitle;
};

// The state of the branch orders screen, without widgets: the requests and
// returns the session may see, whether the viewer works as the main branch,
// the count of requests waiting for it, and the names the rows show.
class BranchOrdersController : public QObject {
    Q_OBJECT
public:
    explicit BranchOrdersController(ProviderContainer& container, QObject* parent = nullptr);
    ~BranchOrdersController() override;

    ProviderContainer& container() const { return container_; }
    std::optional<AppSession> session() const;

    // An administrator without a branch, or whose branch row has arrived and is main.
    bool isMain() const;
    QString title() const;
    // A branch user's screen offers the way home; the main branch's does not.
    bool showsHome() const { return !isMain(); }
    // Closes the screen when there is a page below it, otherwise goes to the dashboard.
    void goHome();
    // The pending requests to show on the bell: none unless at least one.
    std::optional<qint64> badgeCount() const;
    // May the viewer use the request and return forms and cancel an order.
    bool canCreate() const;
    // May the viewer return stock: only from a branch, whose copy the units leave.
    bool canReturn() const;

    const BranchOrderListState& requests() const { return requests_; }
    const BranchOrderListState& returns() const { return returns_; }
    const BranchLookup& lookup() const { return lookup_; }

    EmptyListTexts requestsEmptyTexts() const;
    EmptyListTexts returnsEmptyTexts() const;
    static EmptyListTexts defaultEmptyTexts(bool isMain);

    // A synchronisation that nobody waits for (the screen's first showing).
    void startSync();
    // Synchronises, then reads both lists and the pending count again.
    QCoro::Task<void> refreshAll();
    // Synchronises, then reads the returns again.
    QCoro::Task<void> refreshReturns();
    // An order was changed in its review, here or (found so) on another
    // device: the lists follow the write as it commits, and what the
    // synchronisation downloads, through their watches; the pending count is
    // read again now and after a synchronisation, which nobody waits for.
    void orderReviewed();
    // A form's order was stored: its list is read again.
    void requestSubmitted();
    void returnSubmitted();

signals:
    void changed();

private:
    void followSession();
    void watchRequests();
    void watchReturns();
    void recount();
    void reloadLookup();

    ProviderContainer& container_;
    db::QueryWatch requestsWatch_;
    db::QueryWatch returnsWatch_;
    db::QueryWatch branchWatch_;
    BranchOrderListState requests_;
    BranchOrderListState returns_;
    std::optional<db::Branche> branch_;
    std::optional<qint64> pending_;
    int countRun_ = 0;
    BranchLookup lookup_;
    int lookupRun_ = 0;
};

}  // namespace vx
