#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/app/windowed_table_model.h"
#include "presentation/kit/widgets/money_figures.h"
#include "presentation/sales/debtors_controller.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace vx {

class PagedTable;
class PrintTarget;

// The debtors the search keeps, one row each: name (and phone), latest
// invoice (and "+k more"), branch, cashier, invoice date, amount due, due date.
class DebtorsTableModel : public WindowedTableModel {
    Q_OBJECT
public:
    enum Column { Name, Invoice, Branch, Cashier, InvoiceDate, AmountDue, DueDate, ColumnCount };

    explicit DebtorsTableModel(DebtorsController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    DebtorsController& controller_;
};

// Who owes how much: the debtors computed each time the screen opens, a
// search, ten to a page, each debtor's invoices and transactions, and the
// exports of every debtor (CSV to the clipboard, PDF through the print dialog).
class DebtorsScreen : public QWidget {
    Q_OBJECT
public:
    // Without a target the exports print through the system print dialog.
    explicit DebtorsScreen(ProviderContainer& container, PrintTarget* target = nullptr, QWidget* parent = nullptr);
    ~DebtorsScreen() override;

    DebtorsController& controller() const { return *controller_; }
    DebtorsTableModel* model() const { return model_; }
    PagedTable* table() const { return table_; }
    QLineEdit* searchField() const { return search_; }
    QLabel* totalValue() const { return total_; }
    QLabel* countBadge() const { return badge_; }
    QLabel* footerCount() const { return footer_; }
    QLabel* stateText() const { return stateText_; }
    QWidget* currentView() const;
    QWidget* tableView() const { return tableView_; }
    QWidget* emptyView() const { return emptyView_; }
    QToolButton* exportButton() const { return export_; }
    QPushButton* invoicesButton() const { return invoices_; }
    QPushButton* transactionsButton() const { return transactions_; }

    // The sheets of the debtor on a row of the current page.
    QDialog* openInvoices(int row);
    // Reads the debtor's transactions, then opens their sheet (after a failed
    // read, the sheet says why in place of the list).
    QCoro::Task<void> openTransactions(int row);
    QDialog* openSheet() const { return sheet_.data(); }

    // The exports of every debtor, read first in one job (the returned task
    // ends when the export has been made or refused).
    QCoro::Task<void> exportPdf();
    QCoro::Task<void> exportCsv();

private:
    void refresh();
    const DebtorEntry* entryAt(int row) const;
    QDialog* makeSheet(const QString& title);

    ProviderContainer& container_;
    PrintTarget* target_ = nullptr;
    std::unique_ptr<PrintTarget> ownTarget_;
    DebtorsController* controller_ = nullptr;
    DebtorsTableModel* model_ = nullptr;
    PagedTable* table_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* total_ = nullptr;
    FiguresNotice figuresNotice_;
    QLabel* badge_ = nullptr;
    QLabel* footer_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* loadingView_ = nullptr;
    QLabel* stateText_ = nullptr;
    QWidget* emptyView_ = nullptr;
    QWidget* tableView_ = nullptr;
    QToolButton* export_ = nullptr;
    QPushButton* invoices_ = nullptr;
    QPushButton* transactions_ = nullptr;
    QPointer<QDialog> sheet_;
};

}  // namespace vx
