#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "presentation/kit/widgets/money_figures.h"
#include "presentation/purchasing/supplier_invoices_controller.h"

#include <QAbstractTableModel>
#include <QWidget>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class QStackedWidget;
class QTableView;

namespace vx {

// The shown supplier invoices as the rows of a table.
class SupplierInvoicesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Position, Number, Date, Supplier, Total, Paid, Remaining, ColumnCount };
    enum Role { InvoiceIdRole = Qt::UserRole + 1 };

    SupplierInvoicesModel(SupplierInvoicesController& controller, QString currencyCode, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    SupplierInvoicesController& controller_;
    QString code_;
};

// The business's supplier invoices: the sum of the shown ones, the search,
// and for the chosen row "Pay", "View" and, for an administrator, "Delete";
// "+ New Invoice" opens the purchase entry. The list is read again whenever
// the screen is shown again.
class SupplierInvoicesScreen : public QWidget {
    Q_OBJECT
public:
    explicit SupplierInvoicesScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~SupplierInvoicesScreen() override;

    SupplierInvoicesController& controller() const { return *controller_; }
    QTableView* table() const { return table_; }
    QLineEdit* searchField() const { return search_; }
    QLabel* summaryTotal() const { return summaryTotal_; }
    QLabel* message() const { return message_; }
    QPushButton* payButton() const { return pay_; }
    QPushButton* viewButton() const { return view_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* newInvoiceButton() const { return newInvoice_; }

    // "Pay Invoice <number>": the amount to pay, "Cancel" and "Pay".
    QDialog* openPayDialog(int row);
    // "Delete Supplier Invoice"; its "Delete" deletes the invoice.
    QDialog* confirmDelete(int row);
    void openView(int row);
    // The row chosen in the table; -1 when none.
    int currentRow() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void updateActions();
    void reload();

    ProviderContainer& container_;
    Fmt fmt_;
    SupplierInvoicesController* controller_ = nullptr;
    SupplierInvoicesModel* model_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* message_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* summaryTotal_ = nullptr;
    FiguresNotice figuresNotice_;
    QPushButton* pay_ = nullptr;
    QPushButton* view_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* newInvoice_ = nullptr;
    bool shownOnce_ = false;
};

}  // namespace vx
