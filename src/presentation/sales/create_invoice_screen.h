#pragma once

// The invoice form: the dates, the customer, the lines, the discount, the
// amount paid with its method and the totals; "Save & Print Invoice" saves
// through the controller, prints the saved invoice and then moves to the
// invoice list.

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vx {

class BusyButton;
class FieldError;
class InvoiceFormController;
class PrintTarget;
class ProviderContainer;
class SalesLinesTable;
class SuggestionField;

class CreateInvoiceScreen : public QWidget {
    Q_OBJECT
public:
    // Prints through `target` when given, otherwise through the system's
    // print dialog over the screen.
    explicit CreateInvoiceScreen(ProviderContainer& container, PrintTarget* target = nullptr,
                                 QWidget* parent = nullptr);
    ~CreateInvoiceScreen() override;

    InvoiceFormController& controller() const { return *controller_; }
    // The customers and products read when the screen was made have arrived.
    bool loaded() const { return loaded_; }

    QToolButton* issueDateButton() const { return issueDate_; }
    QToolButton* dueDateButton() const { return dueDate_; }
    SuggestionField* customerField() const { return customer_; }
    QPushButton* createCustomerButton() const { return createCustomer_; }
    SalesLinesTable* linesTable() const { return lines_; }
    QLabel* subtotalLabel() const { return subtotal_; }
    QLineEdit* discountField() const { return discount_; }
    FieldError* discountError() const { return discountError_; }
    QLabel* totalLabel() const { return total_; }
    QLineEdit* amountPaidField() const { return amountPaid_; }
    FieldError* amountPaidError() const { return amountPaidError_; }
    QComboBox* paymentMethodBox() const { return method_; }
    QLabel* balanceLabel() const { return balance_; }
    QPushButton* saveButton() const;

    // "Save & Print Invoice": saves, confirms, prints the invoice through the
    // print dialog and, once the dialog is closed, moves to the invoice list.
    // A failed save keeps the form; a form with a marked field is refused and
    // the focus goes to its first marked field; a failed print is shown and
    // the saved invoice stays (the move to the list still follows).
    QCoro::Task<void> save();

private:
    void showForm();
    void showTotals();
    void pickIssueDate();
    void pickDueDate();

    ProviderContainer& container_;
    std::shared_ptr<PrintTarget> printTarget_;
    InvoiceFormController* controller_ = nullptr;
    QToolButton* issueDate_ = nullptr;
    QToolButton* dueDate_ = nullptr;
    SuggestionField* customer_ = nullptr;
    QPushButton* createCustomer_ = nullptr;
    SalesLinesTable* lines_ = nullptr;
    QLabel* subtotal_ = nullptr;
    QLineEdit* discount_ = nullptr;
    FieldError* discountError_ = nullptr;
    QLabel* total_ = nullptr;
    QLineEdit* amountPaid_ = nullptr;
    FieldError* amountPaidError_ = nullptr;
    QComboBox* method_ = nullptr;
    QLabel* balance_ = nullptr;
    BusyButton* save_ = nullptr;
    QString currencyCode_;
    bool loaded_ = false;
};

}  // namespace vx
