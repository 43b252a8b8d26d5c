/*
 * Builds a modal form for a new customer and stores what is typed into it. The constructor lays
 * out captioned inputs and connects Save to save(), which checks the input, enters the saving
 * state and runs the write as a screen task. That task creates the customer through
 * CustomerService, closes the dialog, then passes the stored row to the caller's callback. saving_
 * guards against a second run while one is under way, and setSaving() keeps the flag, the button
 * and the signal in step.
 */
#include "presentation/kit/widgets/add_customer_dialog.h"

#include "core/utils/names.h"
#include "data/local/tables/customers_table.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/widgets/length_counter.h"
#include "presentation/kit/widgets/message_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

// The container is kept by reference, so it must outlive the dialog and any write still running.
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

    // A name field takes at most the shared length, its counter at the end
    // of the caption's line.
    auto addInput = [this, layout](const QString& label, const QString& objectName, bool isName = false) {
        auto* caption = new QLabel(label, this);
        caption->setProperty("vxRole", QStringLiteral("fieldLabel"));
        auto* input = new QLineEdit(this);
        input->setObjectName(objectName);
        input->setAccessibleName(label);
        caption->setBuddy(input);
        // The caption takes the row's whole stretch, which pushes the counter to the far end.
        if (isName) {
            auto* captionRow = new QHBoxLayout();
            captionRow->addWidget(caption, 1);
            auto* counter = new LengthCounter(input, kMaxNameLength, this);
            counter->setObjectName(QStringLiteral("nameLengthCounter"));
            counter->setProperty("vxRole", QStringLiteral("fieldLabel"));
            captionRow->addWidget(counter);
            layout->addLayout(captionRow);
        } else {
            layout->addWidget(caption);
        }
        layout->addWidget(input);
        return input;
    };
    name_ = addInput(tr("Name *"), QStringLiteral("customerName"), true);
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
    // Push buttons in a dialog are auto-default; with that off, Cancel does not take the default
    // role from Save when it gains focus.
    cancel_->setAutoDefault(false);
    save_ = new BusyButton(tr("Save"), this);
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setAccessibleName(tr("Save customer"));
    save_->setDefault(true);
    actions->addWidget(cancel_);
    actions->addWidget(save_);
    layout->addSpacing(8);
    layout->addLayout(actions);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    name_->setFocus();
}

// Defined here because converting BusyButton* to QPushButton* needs the full class, which the
// header only declares.
QPushButton* AddCustomerDialog::saveButton() const { return save_; }

void AddCustomerDialog::setSaving(bool saving) {
    // The flag changes before the signal, so a slot that asks saving() gets the new state.
    saving_ = saving;
    save_->setBusy(saving);
    save_->setEnabled(!saving);
    emit savingChanged(saving);
}

QCoro::Task<void> AddCustomerDialog::save() {
    // A direct call gets past the disabled button, so the flag is checked too. No await lies
    // between this check and setSaving(true).
    if (saving_) co_return;
    const NewCustomerInput input{name_->text(), phone_->text(), email_->text(), address_->text()};
    if (auto problem = CustomerService::validate(input)) {
        showMessage(this, MessageKind::warning, *problem, kMessageMs);
        co_return;
    }
    setSaving(true);
    ProviderContainer* container = &container_;
    // The write goes on through the container even if the dialog is closed
    // meanwhile; `this` is touched only while the dialog is still shown.
    ScreenRun run = [this, container, input](ScreenScope& scope) -> QCoro::Task<void> {
        CustomerService customers(*container);
        // The callback given here is the one place that ends the saving state.
        QCoro::Task<db::Customer> creating = scope.attempt(customers.create(input), [this] { setSaving(false); });
        const db::Customer created = co_await std::move(creating);
        // Has to come before onCreated_ and accept(), the first uses of the dialog after the wait.
        scope.ensureShown();
        // Copied first, because slots run by accept() may delete the dialog and its member with
        // it.
        const std::function<void(const db::Customer&)> onCreated = onCreated_;
        accept();
        if (onCreated) onCreated(created);
    };
    const ScreenTaskOptions options{.failurePrefix = tr("Failed to save: "), .messageMs = kMessageMs};
    // A coroutine lambda's captures live in the lambda object, not in the coroutine's frame, so
    // `run` must last until its task ends.
    QCoro::Task<void> screenTask = runScreenTask(this, std::move(run), options);
    co_await std::move(screenTask);
}

}  // namespace vx
