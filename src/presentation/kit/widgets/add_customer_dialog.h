#pragma once

#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "data/local/tables/customers_table.h"
#include "services/kit/customer_service.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;

namespace vx {

class BusyButton;

// The modal "Add Customer" dialog: name (required), phone, e-mail and
// address. A successful save closes the dialog and hands the stored row to
// `onCreated`; Cancel closes it without calling it. The dialog is not deleted
// on close; the caller owns it.
class AddCustomerDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMessageMs = 4000;

    AddCustomerDialog(ProviderContainer& container, std::function<void(const db::Customer&)> onCreated,
                      QWidget* parent = nullptr);

    bool saving() const { return saving_; }

    // The save button's action: validates, then stores, queues and
    // synchronises through the customer service, closes and reports. The
    // write runs to its end even when the dialog is closed meanwhile; only
    // closing and reporting need it still open. Failures show in red; the
    // dialog then stays open with the inputs as typed. The task never fails.
    QCoro::Task<void> save();

    QLineEdit* nameInput() const { return name_; }
    QLineEdit* phoneInput() const { return phone_; }
    QLineEdit* emailInput() const { return email_; }
    QLineEdit* addressInput() const { return address_; }
    QPushButton* saveButton() const;
    QPushButton* cancelButton() const { return cancel_; }

signals:
    void savingChanged(bool saving);

private:
    void setSaving(bool saving);

    ProviderContainer& container_;
    std::function<void(const db::Customer&)> onCreated_;
    QLineEdit* name_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPushButton* cancel_ = nullptr;
    BusyButton* save_ = nullptr;
    bool saving_ = false;
};

}  // namespace vx
