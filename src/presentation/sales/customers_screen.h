#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/app/windowed_table_model.h"
#include "presentation/kit/widgets/money_figures.h"
#include "presentation/sales/customers_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <vector>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace vx {

class AddCustomerDialog;
class CustomerDetailDialog;
class PagedTable;
class PrintTarget;
class StatChip;

// The shown customers with their figures, in columns "NAME", "PHONE",
// "LOCATION", "INVOICED", "PAID", "BALANCE", "INVOICES", "ACTIONS".
class CustomersTableModel : public WindowedTableModel {
    Q_OBJECT
public:
    enum Column {
        NameColumn,
        PhoneColumn,
        LocationColumn,
        InvoicedColumn,
        PaidColumn,
        BalanceColumn,
        InvoicesColumn,
        ActionsColumn,
        ColumnCount
    };
    enum Role { CanDeleteRole = Qt::UserRole + 1, InitialRole };

    explicit CustomersTableModel(CustomersController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    CustomersController& controller_;
};

// The business's customers with what each was invoiced, paid and still owes,
// the totals over all of them, a search, pages, adding a customer, each
// customer's detail, the deletion (role "admin") and the export of all.
class CustomersScreen : public QWidget {
    Q_OBJECT
public:
    // Without a target, PDFs go to the system's print dialog.
    explicit CustomersScreen(ProviderContainer& container, PrintTarget* target = nullptr, QWidget* parent = nullptr);
    ~CustomersScreen() override;

    CustomersController& controller() const { return *controller_; }
    PagedTable* table() const { return table_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* addButton() const { return add_; }
    QToolButton* exportButton() const { return export_; }
    const std::vector<StatChip*>& totals() const { return chips_; }
    QWidget* totalsRow() const { return totalsRow_; }
    QLabel* countLabel() const { return count_; }
    QLabel* message() const { return message_; }
    // The page shown: the list, loading, the failure, or "No customers found".
    QWidget* currentState() const;
    QLabel* noCustomers() const { return none_; }

    // Where the "View" and "Delete" of an actions cell drawn in `cell` are.
    static QRect viewRectIn(const QRect& cell);
    static QRect deleteRectIn(const QRect& cell);

    // The row of the page at `pageRow` in the shown (searched) list.
    int shownRowOf(int pageRow) const;
    // The detail of the shown customer at `row`.
    CustomerDetailDialog* openDetail(int row);
    // Asks "Delete Customer" for the shown customer; null for a user who may not delete.
    QDialog* confirmDelete(int row);
    AddCustomerDialog* openAddCustomer();
    // The exports of every customer, whatever the search, read first in one
    // job (the returned task ends when the export has been made).
    QCoro::Task<void> exportCsv();
    QCoro::Task<void> exportPdf();

private:
    void refresh();

    ProviderContainer& container_;
    std::unique_ptr<PrintTarget> ownTarget_;
    PrintTarget* target_ = nullptr;
    CustomersController* controller_ = nullptr;
    CustomersTableModel* model_ = nullptr;
    FiguresNotice figuresNotice_;
    QLineEdit* search_ = nullptr;
    QPushButton* add_ = nullptr;
    QToolButton* export_ = nullptr;
    QWidget* totalsRow_ = nullptr;
    std::vector<StatChip*> chips_;
    QLabel* count_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    PagedTable* table_ = nullptr;
    QWidget* loadingBox_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* none_ = nullptr;
};

}  // namespace vx
