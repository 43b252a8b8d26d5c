#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/purchasing/supplier_invoices_controller.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <array>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vx {

class DetailPageStack;
class FieldError;

// One supplier invoice as a document: the business's name, the supplier,
// the date, due date and status, the items and the total, paid and
// remaining amounts; "Edit" opens the invoice's editor.
class SupplierInvoiceViewScreen : public QWidget {
    Q_OBJECT
public:
    SupplierInvoiceViewScreen(ProviderContainer& container, QString invoiceId, QWidget* parent = nullptr);
    ~SupplierInvoiceViewScreen() override;

    SupplierInvoiceViewController& controller() const { return *controller_; }
    QLabel* title() const { return title_; }
    QLabel* message() const;
    QPushButton* editButton() const { return edit_; }
    // The body of the loaded invoice; none before.
    QWidget* body() const;

    // Opens the editor over the loaded invoice; a saved edit reads it again.
    QDialog* openEditor();

private:
    void refresh();
    QWidget* buildBody(const purchasing::SupplierInvoiceDetail& d);

    ProviderContainer& container_;
    Fmt fmt_;
    SupplierInvoiceViewController* controller_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* edit_ = nullptr;
    DetailPageStack* stack_ = nullptr;
};

// The editor of a supplier invoice: the supplier's name, the number, the date
// and each item's description, quantity, unit cost and expiry date, with the
// new total. "Save Changes" saves and closes; a refusal keeps it open.
class SupplierInvoiceEditDialog : public QDialog {
    Q_OBJECT
public:
    SupplierInvoiceEditDialog(ProviderContainer& container, const purchasing::SupplierInvoiceDetail& detail,
                              const QString& supplierText, QWidget* parent = nullptr);
    ~SupplierInvoiceEditDialog() override;

    SupplierInvoiceEditController& controller() const { return *controller_; }
    QLineEdit* supplierField() const { return supplier_; }
    QLineEdit* numberField() const { return number_; }
    QPushButton* dateButton() const { return date_; }
    QLabel* totalLabel() const { return total_; }
    QPushButton* saveButton() const { return save_; }
    // The item's fields: 0 description, 1 quantity, 2 unit cost.
    QLineEdit* itemField(std::size_t item, int field) const;
    // The message under the item's quantity (field 1) or unit cost (field 2).
    FieldError* itemError(std::size_t item, int field) const;
    QLabel* itemTotal(std::size_t item) const;

    // Validates, then saves; the dialog closes once saved.
    void submit();
    void reject() override;

private:
    void refresh();

    ProviderContainer& container_;
    Fmt fmt_;
    SupplierInvoiceEditController* controller_ = nullptr;
    QLineEdit* supplier_ = nullptr;
    QLineEdit* number_ = nullptr;
    QPushButton* date_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* cancel_ = nullptr;
    BusyButton* save_ = nullptr;
    std::vector<std::array<QLineEdit*, 3>> itemFields_;
    std::vector<std::array<FieldError*, 2>> itemErrors_;
    std::vector<QPushButton*> expiryButtons_;
    std::vector<QLabel*> itemTotals_;
};

}  // namespace vx
