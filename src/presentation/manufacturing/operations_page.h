#pragma once

// The operations page: the manufacturing orders of one operation type as a
// table a page at a time, with the state and component filters, the search
// field whose text the workspace keeps, and the button that opens the order
// dialog. Each line shows the order and offers its priority star, its next
// activity and its actions (view, approve components, complete).
//
//     auto* page = new OperationsPage(container, QStringLiteral("manufacture"), searchText, parent);
//     connect(page, &OperationsPage::searchChanged, workspace, &Workspace::storeSearch);
//     connect(page, &OperationsPage::viewRequested, workspace, &Workspace::openProductDetail);
//
// The workspace hands a new search text in with setSearch(); the page then
// returns to its first page and keeps its filters and page size.

#include "core/providers/provider_container.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace vx {

class ChoiceBox;
class OperationsController;

// The lines of the page shown, one column per field of the order.
class OperationsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Priority, Reference, Start, Product, NextActivity, Source, Components, Quantity, Unit, State,
                  Actions, ColumnCount };

    explicit OperationsTableModel(OperationsController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "Draft"-style words of a status and a component status, as the pills show them.
    static QString statusText(const QString& status);
    static QString componentStatusText(const QString& status);

    void reload();

private:
    OperationsController& controller_;
    int rows_ = 0;
};

class OperationsPage : public QWidget {
    Q_OBJECT
public:
    OperationsPage(ProviderContainer& container, const QString& operationType, const QString& search = {},
                   QWidget* parent = nullptr);
    ~OperationsPage() override;

    // The workspace's search text: the page returns to its first page.
    void setSearch(const QString& text);

    OperationsController& controller() const { return *controller_; }
    QTableView* table() const { return table_; }
    QPushButton* headerButton() const { return headerButton_; }
    ChoiceBox* stateChoice() const { return stateChoice_; }
    ChoiceBox* componentChoice() const { return componentChoice_; }
    QLineEdit* searchField() const { return searchField_; }
    QLabel* emptyTitle() const { return emptyTitle_; }
    QLabel* rangeLabel() const { return rangeLabel_; }

    // The line's actions, as its "Actions" menu runs them.
    void approve(const QString& orderId);
    void complete(const QString& orderId);
    void togglePriority(int row);
    // Opens the next-activity dialog of the line's order.
    void editNextActivity(int row);
    // Opens the dialog for a new order of the page's type.
    void openOrderDialog();

signals:
    // Every change of the search field, for the workspace to keep.
    void searchChanged(const QString& text);
    // "View": the product detail of the finished product, for the order.
    void viewRequested(const QString& productId, const QString& orderId);

private:
    void showState();
    void placeRowWidgets();
    // Each line's actions enabled unless a run of its order is still going.
    void offerActions();

    ProviderContainer& container_;
    OperationsController* controller_ = nullptr;
    OperationsTableModel* model_ = nullptr;
    QPushButton* headerButton_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    ChoiceBox* stateChoice_ = nullptr;
    ChoiceBox* componentChoice_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QLabel* loadingLabel_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QWidget* tableArea_ = nullptr;
    QTableView* table_ = nullptr;
    ChoiceBox* pageSizeChoice_ = nullptr;
    QLabel* rangeLabel_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
};

}  // namespace vx
