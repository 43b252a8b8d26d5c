#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "presentation/sales/invoices_controller.h"

#include <QPointer>
#include <QCoroTask>
#include <QWidget>

#include <memory>

class QDialog;
class QBoxLayout;
class QLabel;
class QResizeEvent;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace vx {

class DetailPageStack;
class PrintTarget;

// One invoice, read-only: its header, branch and cashier, customer, lines,
// totals and notes, with "Update Status", "Record Payment" and the print.
class InvoiceDetailScreen : public QWidget {
    Q_OBJECT
public:
    // Prints through `target` when given, otherwise through the system's
    // print dialog over the screen.
    InvoiceDetailScreen(ProviderContainer& container, QString invoiceId, PrintTarget* target = nullptr,
          QWidget* parent = nullptr);
    ~InvoiceDetailScreen() override;

    InvoiceDetailController& controller() const { return *controller_; }
    QLabel* title() const { return title_; }
    QLabel* message() const;
    QToolButton* printButton() const { return print_; }
    // The body of the loaded invoice; none before.
    QWidget* body() const;

    // Opens "Update Status" with the invoice's status chosen; "Save" writes
    // the chosen one and closes it, a failure keeps it open.
    QDialog* openStatusDialog();
    void recordPayment();
    // Asks for the invoice's print: printRequested with what is shown.
    void print();

    // Prints the invoice through the print dialog (nothing without a
    // session); a failure is shown in the message bar. Run on printRequested.
    QCoro::Task<void> printDocument(sales::InvoiceDetail detail);

signals:
    // The loaded invoice with its lines, customer, branch and cashier, to be printed.
    void printRequested(const vx::sales::InvoiceDetail& detail);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    QWidget* buildBody(const sales::InvoiceDetail& d);
    // Below a phone's width the header's two sides and the actions stack.
    void fitToWidth();

    ProviderContainer& container_;
    std::shared_ptr<PrintTarget> printTarget_;
    InvoiceDetailController* controller_ = nullptr;
    Fmt fmt_;
    QLabel* title_ = nullptr;
    QToolButton* print_ = nullptr;
    DetailPageStack* stack_ = nullptr;
    QBoxLayout* headerRow_ = nullptr;
    QBoxLayout* actions_ = nullptr;
};

}  // namespace vx
