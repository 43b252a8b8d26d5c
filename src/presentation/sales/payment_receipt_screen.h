#pragma once

#include "core/providers/provider_container.h"
#include "presentation/sales/payment_receipt_controller.h"

#include <QStringList>
#include <QWidget>

#include <memory>

#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vx {

class BusyButton;
class FieldError;
class PrintTarget;

// Money received from a customer, against one unpaid invoice (in full or in
// part) or on the customer's account. A saved receipt confirms, hands the
// receipt to the controller's saved() hook, returns to the sales hub and
// prints the receipt through the print dialog.
class PaymentReceiptScreen : public QWidget {
    Q_OBJECT
public:
    // Prints through `target` when given, otherwise through the system's
    // print dialog over the screen.
    PaymentReceiptScreen(ProviderContainer& container, std::optional<QString> invoiceId = std::nullopt,
                         PrintTarget* target = nullptr, QWidget* parent = nullptr);

    PaymentReceiptController& controller() const { return *controller_; }
    QFrame* headerCard() const { return header_; }
    QLabel* headerName() const { return headerName_; }
    QPushButton* generalButton() const { return general_; }
    QPushButton* invoiceButton() const { return invoice_; }
    QComboBox* customerBox() const { return customer_; }
    QPushButton* dateButton() const { return date_; }
    QFrame* invoicesCard() const { return invoicesCard_; }
    QLabel* invoicesFound() const { return found_; }
    QLabel* invoicesInfo() const { return info_; }
    QListWidget* invoiceList() const { return invoices_; }
    QPushButton* fullButton() const { return full_; }
    QPushButton* partialButton() const { return partial_; }
    QLineEdit* amountField() const { return amount_; }
    FieldError* amountError() const { return amountError_; }
    QLabel* amountWords() const { return words_; }
    QComboBox* methodBox() const { return method_; }
    QLineEdit* bankField() const { return bank_; }
    QPlainTextEdit* notesField() const { return notes_; }
    QPushButton* saveButton() const;

    // The save as the button runs it; tests await it. A refusal of the form
    // shows in the message bar (a refused amount also beside its field, which
    // takes the focus) and nothing is written.
    QCoro::Task<void> save();

private:
    void refresh();
    void pickReceiptDate();

    ProviderContainer& container_;
    std::shared_ptr<PrintTarget> printTarget_;
    PaymentReceiptController* controller_ = nullptr;
    QFrame* header_ = nullptr;
    QLabel* headerName_ = nullptr;
    QLabel* headerEmail_ = nullptr;
    QPushButton* general_ = nullptr;
    QPushButton* invoice_ = nullptr;
    QComboBox* customer_ = nullptr;
    QPushButton* date_ = nullptr;
    QFrame* invoicesCard_ = nullptr;
    QLabel* found_ = nullptr;
    QLabel* info_ = nullptr;
    QListWidget* invoices_ = nullptr;
    QWidget* payToggles_ = nullptr;
    QPushButton* full_ = nullptr;
    QPushButton* partial_ = nullptr;
    QLineEdit* amount_ = nullptr;
    FieldError* amountError_ = nullptr;
    QLabel* words_ = nullptr;
    QComboBox* method_ = nullptr;
    QWidget* bankBox_ = nullptr;
    QLineEdit* bank_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    BusyButton* save_ = nullptr;
    QStringList listedIds_;
    bool refreshing_ = false;
};

}  // namespace vx
