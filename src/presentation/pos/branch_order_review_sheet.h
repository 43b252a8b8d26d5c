#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "presentation/pos/branch_order_review_controller.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace vx {

// The review of one branch order, as a modal sheet over its screen: the
// header, the items (with steppers for whoever may change them), the grand
// total and the one action that applies. Closes after a change.
class BranchOrderReviewSheet : public QDialog {
    Q_OBJECT
public:
    BranchOrderReviewSheet(ProviderContainer& container, const db::Order& order, bool isMain,
                           std::optional<AppSession> session, bool canCreate, QWidget* parent = nullptr);

    BranchOrderReviewController* controller() const { return controller_; }
    QPushButton* approveButton() const { return approve_; }
    QPushButton* rejectButton() const { return reject_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* correctButton() const { return correct_; }
    QLabel* grandTotalLabel() const { return total_; }

signals:
    // The order was changed here, or was found changed elsewhere: its list refreshes.
    void orderChanged();

private:
    void refresh();
    void rebuildItems();
    void runAction(std::function<QCoro::Task<void>(BranchOrderReviewController&)> action);

    BranchOrderReviewController* controller_ = nullptr;
    Fmt fmt_;
    QStackedWidget* body_ = nullptr;
    QWidget* itemsBox_ = nullptr;
    QVBoxLayout* itemsLayout_ = nullptr;
    QWidget* totalRow_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* approve_ = nullptr;
    QPushButton* reject_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* correct_ = nullptr;
};

}  // namespace vx
