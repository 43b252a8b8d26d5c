#pragma once

// The purchase entry: a supplier invoice received with the goods it brought.
// The supplier and the invoice above, one row per line bought (product name
// with the business's products suggested, description, batch, expiry date,
// quantity, unit cost and amount), the running total and "Save Invoice",
// which saves through the controller and moves back to the page before.

#include <QCoroTask>
#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace vx {

class BusyButton;
class ProviderContainer;
class PurchaseFormController;
class PurchaseLineRow;

class NewPurchaseScreen : public QWidget {
    Q_OBJECT
public:
    // The lines table is never laid out narrower than this; it scrolls sideways.
    static constexpr int kLinesMinimumWidth = 880;

    explicit NewPurchaseScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~NewPurchaseScreen() override;

    PurchaseFormController& controller() const { return *controller_; }

    QLineEdit* supplierNameField() const { return supplierName_; }
    QLineEdit* invoiceNumberField() const { return invoiceNumber_; }
    QToolButton* invoiceDateButton() const { return invoiceDate_; }
    QLineEdit* addressField() const { return address_; }
    QLineEdit* emailField() const { return email_; }
    QLineEdit* phoneField() const { return phone_; }
    const std::vector<PurchaseLineRow*>& rows() const { return rows_; }
    QPushButton* addLineButton() const { return addLine_; }
    QLabel* totalLabel() const { return total_; }
    QPushButton* saveButton() const;

    // "Save Invoice": saves, confirms and moves back; a failure keeps the form.
    QCoro::Task<void> save();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildRows();
    void showSaving();
    void showTotal();
    void placeSupplierFields();
    void fitLinesHeight();
    void pickInvoiceDate();

    ProviderContainer& container_;
    PurchaseFormController* controller_ = nullptr;
    QWidget* supplierCard_ = nullptr;
    QGridLayout* supplierGrid_ = nullptr;
    std::vector<QWidget*> supplierFields_;
    int supplierColumns_ = 0;
    QLineEdit* supplierName_ = nullptr;
    QLineEdit* invoiceNumber_ = nullptr;
    QToolButton* invoiceDate_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QScrollArea* linesScroll_ = nullptr;
    QWidget* linesTable_ = nullptr;
    QVBoxLayout* rowsColumn_ = nullptr;
    std::vector<PurchaseLineRow*> rows_;
    QPushButton* addLine_ = nullptr;
    QLabel* total_ = nullptr;
    BusyButton* save_ = nullptr;
};

}  // namespace vx
