#pragma once

#include "core/utils/formatters.h"
#include "data/local/tables/invoices_table.h"
#include "services/sales/customer_summaries.h"
#include "services/sales/listed_invoices.h"

#include <QCoroTask>
#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QStackedWidget;
class QStandardItemModel;
class QTableView;

namespace vx {

class StatChip;

// The first letter of a name in upper case, for a round avatar; "?" for a
// name without letters.
QString customerInitial(const QString& name);

// A customer's figures (as the list computed them, not again) and the
// customer's invoices, read anew each time the dialog opens: number, date,
// total, status and whether it is paid. A failed read says why in place of
// the list, never as a customer without invoices.
class CustomerDetailDialog : public QDialog {
    Q_OBJECT
public:
    using InvoiceReader = std::function<QCoro::Task<sales::ListedInvoices>()>;

    CustomerDetailDialog(sales::CustomerSummary summary, Fmt fmt, InvoiceReader readInvoices,
                         QWidget* parent = nullptr);

    enum Column { NumberColumn, DateColumn, TotalColumn, StatusColumn, PaymentColumn };

    // For tests.
    bool loading() const { return loading_; }
    QTableView* invoiceTable() const { return table_; }
    QLabel* noInvoices() const { return none_; }
    QLabel* readFailure() const { return failure_; }
    const std::vector<StatChip*>& cards() const { return cards_; }
    QLabel* phoneLabel() const { return phone_; }
    QLabel* addressLabel() const { return address_; }

private:
    void showInvoices(const sales::ListedInvoices& listed);
    void showReadFailure(const QString& message);

    Fmt fmt_;
    bool loading_ = true;
    QStackedWidget* stack_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* none_ = nullptr;
    QLabel* failure_ = nullptr;
    QLabel* phone_ = nullptr;
    QLabel* address_ = nullptr;
    std::vector<StatChip*> cards_;
};

}  // namespace vx
