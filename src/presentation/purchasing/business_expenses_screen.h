/*
 * Declares the page that records and lists business expenses, together with the table model behind
 * its list. The model reads rows straight from the controller, and the screen creates both as its
 * children. Getters hand out the individual widgets, while the private methods bring them in line
 * with the controller and the available width.
 */
#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/widgets/money_figures.h"
#include "presentation/purchasing/business_expenses_controller.h"

#include <QAbstractTableModel>
#include <QWidget>

// Pointers need only these names, which keeps the widget headers out of files that include this
// one.
class QBoxLayout;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace vx {

class BusyButton;
class ChoiceBox;
class FieldError;

// The listed expenses: type, description, date, amount and, for an
// administrator, a delete mark.
class BusinessExpensesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The order is the order on screen. DeleteColumn must stay last before ColumnCount, because
    // columnCount() returns it as the number of columns when deletion is not offered.
    enum Column { TypeColumn, DescriptionColumn, DateColumn, AmountColumn, DeleteColumn, ColumnCount };

    explicit BusinessExpensesModel(BusinessExpensesController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Not owned; the controller has to exist for as long as the model is asked for data.
    BusinessExpensesController& controller_;
};

// Records what the business spends (a type, a description, an amount paid in
// cash today) and lists the recorded expenses with their total.
class BusinessExpensesScreen : public QWidget {
    Q_OBJECT
public:
    explicit BusinessExpensesScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~BusinessExpensesScreen() override;

    BusinessExpensesController& controller() const { return *controller_; }
    ChoiceBox* typeField() const { return type_; }
    QLineEdit* descriptionField() const { return description_; }
    QLineEdit* amountField() const { return amount_; }
    FieldError* amountError() const { return amountError_; }
    QPushButton* addButton() const;
    QLabel* totalLabel() const { return total_; }
    QWidget* totalBox() const { return totalBox_; }
    QTableView* table() const { return table_; }
    QLabel* emptyMessage() const { return empty_; }
    // Tells whether the last arrangeForm() put the fields one below the other.
    bool isStacked() const { return stacked_; }

    // Saves the form as it stands.
    QCoro::Task<void> add();
    // Asks "Delete Expense"; its "Delete" deletes the expense.
    QDialog* confirmDelete(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Copies the controller's state into the widgets, but leaves the typed description and amount
    // alone.
    void refresh();
    void clearForm();
    void arrangeForm();

    ProviderContainer& container_;
    BusinessExpensesController* controller_ = nullptr;
    BusinessExpensesModel* model_ = nullptr;
    // Holds the loading label at index 0 and the page at index 1.
    QStackedWidget* body_ = nullptr;
    QBoxLayout* formLayout_ = nullptr;
    ChoiceBox* type_ = nullptr;
    QLineEdit* description_ = nullptr;
    QLineEdit* amount_ = nullptr;
    FieldError* amountError_ = nullptr;
    QLabel* currency_ = nullptr;
    BusyButton* add_ = nullptr;
    QWidget* totalBox_ = nullptr;
    QLabel* total_ = nullptr;
    FiguresNotice figuresNotice_;
    // Shows either the table or the message for an empty list.
    QStackedWidget* listStack_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* empty_ = nullptr;
    bool stacked_ = false;
};

}  // namespace vx
