#pragma once

#include "core/providers/provider_container.h"
#include "data/local/app_database.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace vx {

namespace auth {
class BusyButton;
}

// What the person typed into the add-customer form, untrimmed.
struct NewCustomerInput {
    QString name;
    QString phone;
    QString email;
    QString address;
};

// The rules and the write behind the add-customer form; independent of the
// dialog, so that a save runs to its end even when the dialog has closed.
class AddCustomerController {
public:
    // "Name is required" when the trimmed name is empty; none otherwise.
    // Phone and e-mail take any text.
    static std::optional<QString> validate(const NewCustomerInput& input);

    // The trimmed text, or none (NULL) when that is empty.
    static std::optional<QString> optionalText(const QString& text);

    // Stores a new customer of the session's business and its queue row in
    // one transaction, publishes the pending count, starts a synchronisation
    // without waiting for it and gives back the stored row (defaults filled
    // in). The queued payload holds "id", "business_id", "name", then "phone",
    // "email" and "address" only when present; all values are texts. Throws when the input is invalid, without a session ("Not logged
    // in. Please log in again.") and when the database fails.
    static QCoro::Task<db::Customer> create(ProviderContainer& container, NewCustomerInput input);
};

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

    // The save button's action: validates, stores, queues, synchronises,
    // closes and reports. Failures show in red; the dialog then stays open
    // with the inputs as typed.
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
    auth::BusyButton* save_ = nullptr;
    bool saving_ = false;
};

}  // namespace vx
