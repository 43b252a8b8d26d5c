#pragma once

// The quotation form: the issue date, the user card, the valid-until date,
// the customer, the lines, the discount and the totals; "Save Quotation"
// saves through the controller and closes the form.

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vx {

class BusyButton;
class FieldError;
class ProviderContainer;
class QuotationFormController;
class SalesLinesTable;
class SuggestionField;

class CreateQuotationScreen : public QWidget {
    Q_OBJECT
public:
    explicit CreateQuotationScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~CreateQuotationScreen() override;

    QuotationFormController& controller() const { return *controller_; }
    // The customers and products read when the screen was made have arrived.
    bool loaded() const { return loaded_; }

    QToolButton* issueDateButton() const { return issueDate_; }
    // "Set date" until a valid-until date is picked.
    QToolButton* validUntilButton() const { return validUntil_; }
    // Null without a session.
    QWidget* userCard() const { return userCard_; }
    SuggestionField* customerField() const { return customer_; }
    SalesLinesTable* linesTable() const { return lines_; }
    QLabel* subtotalLabel() const { return subtotal_; }
    QLineEdit* discountField() const { return discount_; }
    FieldError* discountError() const { return discountError_; }
    QLabel* totalLabel() const { return total_; }
    QPushButton* saveButton() const;

    // "Save Quotation": saves, confirms and goes back (to the quotation list
    // when there is nothing to go back to). A form with a marked field is
    // refused and the focus goes to its first marked field.
    QCoro::Task<void> save();

private:
    void showForm();
    void showTotals();
    void pickIssueDate();
    void pickValidUntil();

    ProviderContainer& container_;
    QuotationFormController* controller_ = nullptr;
    QToolButton* issueDate_ = nullptr;
    QToolButton* validUntil_ = nullptr;
    QWidget* userCard_ = nullptr;
    SuggestionField* customer_ = nullptr;
    SalesLinesTable* lines_ = nullptr;
    QLabel* subtotal_ = nullptr;
    QLineEdit* discount_ = nullptr;
    FieldError* discountError_ = nullptr;
    QLabel* total_ = nullptr;
    BusyButton* save_ = nullptr;
    QString currencyCode_;
    bool loaded_ = false;
};

}  // namespace vx
