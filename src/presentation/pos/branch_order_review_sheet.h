#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "presentation/kit/widgets/money_figures.h"
#include "presentation/pos/branch_order_review_controller.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace vx {

class FieldError;

class BusyButton;

// The review of one branch order, as a modal sheet over its screen: the
// header, the items (with a quantity field and steppers for whoever may
// change them), the grand total and the one action that applies. Closes
// after a change.
class BranchOrderReviewSheet : public QDialog {
    Q_OBJECT
public:
    BranchOrderReviewSheet(ProviderContainer& container, const db::Order& order, bool isMain,
                           std::optional<AppSession> session, bool canCreate, QWidget* parent = nullptr);

    BranchOrderReviewController* controller() const { return controller_; }
    QPushButton* approveButton() const;
    QPushButton* rejectButton() const;
    QPushButton* cancelButton() const;
    QPushButton* correctButton() const;
    QLabel* grandTotalLabel() const { return total_; }
    // The item's quantity field (none without steppers) and its message.
    QLineEdit* quantityField(const QString& itemId) const;
    FieldError* quantityError(const QString& itemId) const;

signals:
    // The order was changed here, or was found changed elsewhere: its list refreshes.
    void orderChanged();

private:
    // The widgets of one item, kept while the sheet shows the same items so
    // that an edit never takes the focus away from the field or button used.
    struct ItemRow {
        QString itemId;
        QLineEdit* field = nullptr;  // with steppers
        FieldError* error = nullptr;
        QToolButton* minus = nullptr;
        QToolButton* plus = nullptr;
        QLabel* shown = nullptr;  // without steppers: "× n"
        QLabel* amount = nullptr;
    };

    void refresh();
    void rebuildItems();
    void updateItems();
    void runAction(std::function<QCoro::Task<void>(BranchOrderReviewController&)> action);
    // Runs a write of the review behind its button, busy until the write ends.
    void runWrite(BusyButton* button, std::function<QCoro::Task<void>(BranchOrderReviewController&)> action);

    BranchOrderReviewController* controller_ = nullptr;
    Fmt fmt_;
    QStackedWidget* body_ = nullptr;
    QWidget* itemsBox_ = nullptr;
    QVBoxLayout* itemsLayout_ = nullptr;
    std::vector<ItemRow> rows_;
    QWidget* totalRow_ = nullptr;
    QLabel* total_ = nullptr;
    FiguresNotice figuresNotice_;
    BusyButton* approve_ = nullptr;
    BusyButton* reject_ = nullptr;
    BusyButton* cancel_ = nullptr;
    BusyButton* correct_ = nullptr;
};

}  // namespace vx
