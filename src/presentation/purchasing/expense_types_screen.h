#pragma once

#include "core/providers/provider_container.h"
#include "presentation/purchasing/expense_types_controller.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace vx {

class BusyButton;

class AppMenuGrid;

// The expenses hub: a card for the expense types and one for the business
// expenses, each pushing its page.
class ExpensesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExpensesScreen(ProviderContainer& container, QWidget* parent = nullptr);
    AppMenuGrid* grid() const { return grid_; }

private:
    AppMenuGrid* grid_ = nullptr;
};

// The business's expense types: the name in upper case and the description.
class ExpenseTypesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, DescriptionColumn, ColumnCount };

    explicit ExpenseTypesModel(ExpenseTypesController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ExpenseTypesController& controller_;
};

// Creates a type (none given) or edits one: its name and description.
class ExpenseTypeDialog : public QDialog {
    Q_OBJECT
public:
    ExpenseTypeDialog(ExpenseTypesController& controller, std::optional<db::ExpenseType> type, QWidget* parent);

    QLineEdit* nameField() const { return name_; }
    QPlainTextEdit* descriptionField() const { return description_; }
    QPushButton* saveButton() const;
    QPushButton* cancelButton() const { return cancel_; }

    // Saves the typed values; a blank name does nothing.
    QCoro::Task<void> save();

private:
    ExpenseTypesController& controller_;
    std::optional<QString> typeId_;
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    BusyButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The list of the business's expense types with their creation, edit and
// deletion.
class ExpenseTypesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExpenseTypesScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~ExpenseTypesScreen() override;

    ExpenseTypesController& controller() const { return *controller_; }
    QTableView* table() const { return table_; }
    QLabel* message() const { return message_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* editButton() const { return edit_; }
    QPushButton* deleteButton() const { return delete_; }

    ExpenseTypeDialog* openCreate();
    ExpenseTypeDialog* openEdit(int row);
    // Asks "Delete Expense Type"; its "Delete" deletes the type.
    QDialog* confirmDelete(int row);

private:
    void refresh();
    int selectedRow() const;

    ProviderContainer& container_;
    ExpenseTypesController* controller_ = nullptr;
    ExpenseTypesModel* model_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* create_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* delete_ = nullptr;
};

}  // namespace vx
