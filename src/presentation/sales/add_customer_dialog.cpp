/*
 * Takes a new customer's details, stores them with a matching entry for synchronisation and hands
 * the stored row to the caller's callback. The dialog's `save()` checks the input, locks the Save
 * button and awaits `AddCustomerController::create`, which does all the database work without
 * touching a widget. The dialog can therefore be closed or destroyed during the write, and
 * `save()` checks for that before it uses any member again. On success the dialog closes first and
 * the callback runs after it.
 */
#include "presentation/sales/add_customer_dialog.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "presentation/kit/widgets/message_bar.h"
#include "services/sync/sync_notifier.h"
#include "presentation/auth/auth_widgets.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

namespace vx {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("AddCustomerDialog", text); }

}  // namespace

// --- The rules and the write ----------------------------------------------------------

std::optional<QString> AddCustomerController::validate(const NewCustomerInput& input) {
    // A name of spaces alone counts as missing. The other three fields are not checked and may
    // stay empty.
    if (input.name.trimmed().isEmpty()) return tr("Name is required");
    return std::nullopt;
}

std::optional<QString> AddCustomerController::optionalText(const QString& text) {
    // " 555 " becomes "555", while "   " becomes no value at all, so blank text is never stored as
    // an empty string.
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

QCoro::Task<db::Customer> AddCustomerController::create(ProviderContainer& container, NewCustomerInput input) {
    // Checked here as well as in the dialog, so a direct caller can't store a nameless customer.
    // Both this and a missing session throw before anything is written.
    if (auto problem = validate(input)) throw Exception(*problem);
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    if (!session) throw Exception(tr("Not logged in. Please log in again."));

    const QDateTime now = QDateTime::currentDateTime();
    // The id is made before the write because the row, the queued entry and the read at the end
    // all have to name the same customer.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const SyncContext context = SyncContext::of(*session);
    db::CustomersCompanion row = db::CustomersCompanion::insert(id, session->businessId, input.name.trimmed(),
                                                                {.createdAt = now, .updatedAt = now});
    // Given only when typed: the row leaves them NULL, the payload leaves them out.
    if (auto phone = optionalText(input.phone)) row.phone = *phone;
    if (auto email = optionalText(input.email)) row.email = *email;
    if (auto address = optionalText(input.address)) row.address = *address;

    db::AppDatabase& database = container.read(db::dbProvider);
    const auto customers = database.customers();
    const auto payload = customers.payloadOf(row, {customers.id(), customers.businessId(), customers.name(),
                                                   customers.phone(), customers.email(), customers.address()});
    // The row and its queue entry are written in one transaction, so neither can be stored without
    // the other. Everything is captured by value, so the function doesn't depend on this
    // coroutine's locals.
    auto write = [customers, row, payload, id, context](db::Executor& ex) {
        ex.insert(customers, row);
        SyncNotifier::queueIn(ex, context, customers, SyncAction::Create, payload, id);
    };
    co_await database.transaction(std::move(write));

    SyncNotifier& sync = container.read(syncProvider);
    // Comes after the transaction has finished, when the queued entry is in the database.
    co_await sync.publishPending();
    sync.sync();  // reports through the synchronisation state

    db::Query byId{.where = customers.id().equals(id)};
    // Read back by id, so the caller gets the row as the database holds it and not the values as
    // typed.
    db::Customer stored = co_await database.getSingle(customers, byId);
    co_return stored;
}

// --- The dialog ---------------------------------------------------------------------------

AddCustomerDialog::AddCustomerDialog(ProviderContainer& container, std::function<void(const db::Customer&)> onCreated,
                                     QWidget* parent)
    : QDialog(parent), container_(container), onCreated_(std::move(onCreated)) {
    setObjectName(QStringLiteral("AddCustomerDialog"));
    setWindowTitle(tr("Add Customer"));
    setModal(true);
    setMinimumWidth(380);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);

    auto* title = new QLabel(tr("Add Customer"), this);
    title->setProperty("vxRole", QStringLiteral("dialogTitle"));
    layout->addWidget(title);

    auto addInput = [this, layout](const QString& label, const QString& objectName) {
        auto* caption = new QLabel(label, this);
        caption->setProperty("vxRole", QStringLiteral("fieldLabel"));
        auto* input = new QLineEdit(this);
        input->setObjectName(objectName);
        input->setAccessibleName(label);
        // The buddy ties the caption to its field, so a mnemonic in the label would move the focus
        // there.
        caption->setBuddy(input);
        layout->addWidget(caption);
        layout->addWidget(input);
        return input;
    };
    name_ = addInput(tr("Name *"), QStringLiteral("customerName"));
    name_->setAccessibleDescription(tr("Required"));
    phone_ = addInput(tr("Phone"), QStringLiteral("customerPhone"));
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    email_ = addInput(tr("Email"), QStringLiteral("customerEmail"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    address_ = addInput(tr("Location / Address"), QStringLiteral("customerAddress"));

    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    cancel_->setAccessibleName(tr("Cancel"));
    // Buttons in a dialog are auto-default, so a focused Cancel would take over the Enter key's
    // default role from Save.
    cancel_->setAutoDefault(false);
    save_ = new auth::BusyButton(tr("Save"), this);
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setAccessibleName(tr("Save customer"));
    save_->setDefault(true);
    actions->addWidget(cancel_);
    actions->addWidget(save_);
    layout->addSpacing(8);
    layout->addLayout(actions);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    name_->setFocus();
}

QPushButton* AddCustomerDialog::saveButton() const { return save_; }

void AddCustomerDialog::setSaving(bool saving) {
    // The flag guards `save()` itself, while the button's state is what the user sees. Cancel
    // stays enabled, so the dialog can be closed during a write.
    saving_ = saving;
    save_->setBusy(saving);
    save_->setEnabled(!saving);
    emit savingChanged(saving);
}

QCoro::Task<void> AddCustomerDialog::save() {
    // A second call while a write is pending ends here, which keeps one form from creating two
    // customers.
    if (saving_) co_return;
    // The texts are copied before the first suspension, so later edits or the loss of the fields
    // don't change what is written.
    const NewCustomerInput input{name_->text(), phone_->text(), email_->text(), address_->text()};
    if (auto problem = AddCustomerController::validate(input)) {
        showMessage(this, MessageKind::warning, *problem, kMessageMs);
        co_return;
    }
    setSaving(true);

    // The write goes on through the container even if the dialog goes away meanwhile.
    QPointer<AddCustomerDialog> self(this);
    ProviderContainer& container = container_;
    std::optional<db::Customer> created;
    std::exception_ptr failure;
    try {
        db::Customer stored = co_await AddCustomerController::create(container, input);
        created = std::move(stored);
    } catch (...) {
        // Kept for later, because the dialog has to be found alive and visible before the failure
        // can be shown on it.
        failure = std::current_exception();
    }
    // If the dialog was closed or destroyed meanwhile, the result is dropped: no message appears
    // and the callback isn't called, even when the customer was stored.
    if (!self || !self->isVisible()) co_return;
    if (failure) {
        // Unlocks the form with its texts still in place, so the user can try again.
        setSaving(false);
        showFailure(this, tr("Failed to save: "), failure, kMessageMs);
        co_return;
    }
    // `accept()` emits signals whose handlers may delete the dialog, so the callback is copied
    // first and no member is used after that call.
    const std::function<void(const db::Customer&)> onCreated = onCreated_;
    accept();
    if (onCreated) onCreated(*created);
}

}  // namespace vx
