#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "presentation/pos/branch_orders_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QListView;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace vx {

class BranchOrderListModel;

// One list of branch orders: a progress text while it loads, the failure's
// text, the empty state, or the cards. A click on a card opens the review.
class BranchOrderListPanel : public QWidget {
    Q_OBJECT
public:
    explicit BranchOrderListPanel(QWidget* parent = nullptr);

    void display(const BranchOrderListState& state, bool isMain, const BranchLookup& lookup, const EmptyListTexts& empty);

    QListView* view() const { return view_; }
    BranchOrderListModel* model() const { return model_; }
    // 0 loading, 1 failed, 2 empty, 3 the cards.
    int page() const;
    QString emptyTitle() const;
    QString emptySubtitle() const;
    QString errorText() const;

signals:
    void orderActivated(const db::Order& order);

private:
    QStackedWidget* stack_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptySubtitle_ = nullptr;
    QListView* view_ = nullptr;
    BranchOrderListModel* model_ = nullptr;
};

// Branch stock requests and returns: a branch sends them, the main branch
// reviews them. Three tabs: the requests, the new request form, the returns.
class BranchOrdersScreen : public QWidget {
    Q_OBJECT
public:
    explicit BranchOrdersScreen(ProviderContainer& container, QWidget* parent = nullptr);

    BranchOrdersController* controller() const { return controller_; }
    QTabWidget* tabs() const { return tabs_; }
    BranchOrderListPanel* requestsList() const { return requests_; }
    BranchOrderListPanel* returnsList() const { return returns_; }
    QLabel* titleLabel() const { return title_; }
    QToolButton* homeButton() const { return home_; }
    QToolButton* bell() const { return bell_; }
    // The badge's text; empty when hidden.
    QString badgeText() const;

    // Opens the review of the order as a modal sheet; its lists follow its
    // changes as they commit (BranchOrdersController::orderReviewed).
    void openReview(const db::Order& order);

    // The forms' submissions: a request shows the Orders tab, a return stays.
    void onRequestSubmitted();
    void onReturnSubmitted();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void rebuildForms();

    ProviderContainer& container_;
    BranchOrdersController* controller_ = nullptr;
    bool synced_ = false;
    int formsFor_ = -1;  // the layout the form tabs were built for: 1 main branch, 0 branch user

    QLabel* title_ = nullptr;
    QToolButton* home_ = nullptr;
    QToolButton* bell_ = nullptr;
    QLabel* badge_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    BranchOrderListPanel* requests_ = nullptr;
    BranchOrderListPanel* returns_ = nullptr;
    QWidget* newOrderTab_ = nullptr;
    QVBoxLayout* newOrderLayout_ = nullptr;
    QWidget* returnsTab_ = nullptr;
    QVBoxLayout* returnsLayout_ = nullptr;
};

}  // namespace vx
