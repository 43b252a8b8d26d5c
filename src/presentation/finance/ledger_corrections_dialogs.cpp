/*
 * Builds the payment edit window and the three deletion confirmations. In the edit window the
 * widgets' signals feed a PaymentEditController, whose changed() leads back to refresh(), and a
 * save that returns true closes the window. The deletions share confirmLedgerDeletion(), which
 * joins their wording to a closure that starts the write.
 */
#include "presentation/finance/ledger_corrections_dialogs.h"

#include "core/utils/formatters.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/widgets/confirm_dialog.h"
#include "presentation/kit/widgets/field_error.h"

#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

namespace {

QString correctionQuoted(const QString& text) { return QStringLiteral("\"") + text + QStringLiteral("\""); }

// The edit of one payment over its controller.
class PaymentEditDialog : public QDialog {
public:
    // The controller is a child of the dialog and is destroyed with it.
    PaymentEditDialog(QWidget* parent, ProviderContainer& container, PaymentToEdit payment)
        : QDialog(parent), controller_(new PaymentEditController(container, std::move(payment), this)) {
        setObjectName(QStringLiteral("PaymentEditDialog"));
        // The dialog deletes itself once closed, so a caller that keeps the returned pointer needs
        // a guard such as QPointer.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(controller_->title());
        auto* column = new QVBoxLayout(this);
        column->addWidget(themedLabel(controller_->title(), "heading", this));

        auto* form = new QFormLayout;
        auto* amountRow = new QHBoxLayout;
        amountRow->addWidget(new QLabel(Fmt::of(container).currency().code + QStringLiteral(" "), this));
        amount_ = new QLineEdit(controller_->amountText(), this);
        amount_->setObjectName(QStringLiteral("amount"));
        amount_->setAccessibleName(tr("Amount"));
        // This is a hint to input methods such as on-screen keyboards. A hardware keyboard can
        // still enter other characters, so the controller has to judge the text.
        amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        amountRow->addWidget(amount_, 1);
        auto* amountBox = new QVBoxLayout;
        amountBox->addLayout(amountRow);
        amountError_ = new FieldError(amount_, this);
        amountBox->addWidget(amountError_);
        form->addRow(tr("Amount"), amountBox);

        method_ = new QComboBox(this);
        method_->setObjectName(QStringLiteral("paymentMethod"));
        method_->setAccessibleName(tr("Payment Method"));
        method_->addItems(controller_->methods());
        // A stored method that is none of the four shows as the placeholder
        // and stays chosen until another is.
        method_->setPlaceholderText(controller_->paymentMethod());
        // Must follow addItems(), which may select the first entry by itself. An index of -1
        // clears that selection, so the placeholder shows.
        method_->setCurrentIndex(controller_->methodIndex());
        form->addRow(tr("Payment Method"), method_);

        narration_ = new QPlainTextEdit(controller_->narration(), this);
        narration_->setObjectName(QStringLiteral("narration"));
        narration_->setAccessibleName(tr("Description / Narration"));
        // Tab moves on to the next field instead of entering a tab character.
        narration_->setTabChangesFocus(true);
        // Room for two lines of text plus 16 pixels for the frame and margins: a line spacing of
        // 15 gives a height of 46.
        narration_->setFixedHeight(QFontMetrics(narration_->font()).lineSpacing() * 2 + 16);
        form->addRow(tr("Description / Narration"), narration_);
        column->addLayout(form);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new QPushButton(tr("Cancel"), this);
        cancel->setObjectName(QStringLiteral("cancel"));
        cancel->setAccessibleName(tr("Cancel"));
        save_ = new BusyButton(tr("Save"), this);
        save_->setObjectName(QStringLiteral("save"));
        save_->setAccessibleName(tr("Save"));
        // With auto-default off on both buttons, Enter in the amount field neither saves nor
        // cancels.
        save_->setAutoDefault(false);
        cancel->setAutoDefault(false);
        buttons->addWidget(cancel);
        buttons->addWidget(save_);
        column->addLayout(buttons);
        setTabOrder(amount_, method_);
        setTabOrder(method_, narration_);
        setTabOrder(narration_, cancel);
        setTabOrder(cancel, save_);

        // textEdited and activated fire on the user's own input, not on values set by code, so
        // filling the widgets does not feed back into the controller.
        connect(amount_, &QLineEdit::textEdited, controller_, &PaymentEditController::setAmountText);
        connect(method_, &QComboBox::activated, controller_, &PaymentEditController::chooseMethod);
        connect(narration_, &QPlainTextEdit::textChanged, this,
                [this] { controller_->setNarration(narration_->toPlainText()); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(save_, &QPushButton::clicked, this, &PaymentEditDialog::startSave);
        connect(controller_, &PaymentEditController::changed, this, &PaymentEditDialog::refresh);
        refresh();
    }

private:
    // Redraws what depends on the controller's state. It leaves the amount and narration texts
    // alone, so a change reported while typing does not move the cursor.
    void refresh() {
        amountError_->setMessage(controller_->amountError().isEmpty() ? std::nullopt
                                                                      : std::optional(controller_->amountError()));
        save_->setBusy(controller_->saving());
        method_->setEnabled(!controller_->saving());
    }

    // While a save runs, the dialog cannot be closed without its outcome.
    void reject() override {
        // Cancel, Escape and the window's close button all arrive here, since QDialog answers a
        // close event by calling reject() and stays open if it is still visible afterwards.
        // accept() does not pass through here, so a finished save can still close the dialog.
        if (!controller_->saving()) QDialog::reject();
    }

    void startSave() {
        if (controller_->saving()) return;
        // A refused amount sends the focus back to its field and starts no task.
        if (!controller_->amountError().isEmpty()) {
            FieldError::focusFirst({amountError_});
            return;
        }
        // The dialog may be destroyed with its screen while the write runs, so what follows the
        // await goes through the guarded self. The raw controller pointer serves to start the
        // save, before any suspension.
        runScreenTask(this, [self = QPointer<PaymentEditDialog>(this), c = controller_](ScreenScope& scope) -> QCoro::Task<void> {
            QCoro::Task<bool> saving = scope.attempt(c->save(), [self] {
                if (self) self->refresh();
            });
            const bool saved = co_await std::move(saving);
            // A result of false means nothing was written, and the dialog stays open.
            if (saved && self) self->accept();
        });
    }

    PaymentEditController* controller_;
    QLineEdit* amount_ = nullptr;
    FieldError* amountError_ = nullptr;
    QComboBox* method_ = nullptr;
    QPlainTextEdit* narration_ = nullptr;
    BusyButton* save_ = nullptr;
};

// Supplies the "Delete" button that the three confirmations share. The action is handed over as a
// function, so building the dialog starts no write.
QDialog* confirmLedgerDeletion(QWidget* screen, const QString& objectName, const QString& title, const QString& text,
                         std::function<QCoro::Task<void>()> action) {
    return openConfirmDialog(screen, {.objectName = objectName, .title = title, .text = text, .confirm = QDialog::tr("Delete")},
                             std::move(action));
}

}  // namespace

QDialog* openPaymentEditDialog(QWidget* screen, ProviderContainer& container, PaymentToEdit payment) {
    auto* dialog = new PaymentEditDialog(screen, container, std::move(payment));
    // open() shows the dialog window-modal and returns at once, without waiting for the user's
    // answer.
    dialog->open();
    return dialog;
}

QDialog* confirmPaymentDeletion(QWidget* screen, ProviderContainer& container, QString transactionId,
                                QString transactionNumber) {
    // The closure keeps its own id but just the address of the container, which must therefore
    // outlive the dialog. The number is for display; the id selects what is deleted.
    return confirmLedgerDeletion(screen, QStringLiteral("DeleteTransactionDialog"), QDialog::tr("Delete Transaction"),
                           QDialog::tr("Delete %1? This cannot be undone.").arg(correctionQuoted(transactionNumber)),
                           [c = &container, id = std::move(transactionId)] { return LedgerDeletions(*c).deletePayment(id); });
}

QDialog* confirmInvoiceDeletion(QWidget* screen, ProviderContainer& container, QString invoiceId,
                                QString invoiceNumber) {
    return confirmLedgerDeletion(
        screen, QStringLiteral("DeleteInvoiceDialog"), QDialog::tr("Delete Invoice"),
        QDialog::tr("Delete %1? Product stock and invoice payments will be reversed.").arg(correctionQuoted(invoiceNumber)),
        [c = &container, id = std::move(invoiceId)] { return LedgerDeletions(*c).deleteInvoice(id); });
}

QDialog* confirmOrderDeletion(QWidget* screen, ProviderContainer& container, QString orderId, QString orderNumber) {
    return confirmLedgerDeletion(screen, QStringLiteral("DeleteOrderDialog"), QDialog::tr("Delete POS Order"),
                           QDialog::tr("Delete %1? This cannot be undone.").arg(correctionQuoted(orderNumber)),
                           [c = &container, id = std::move(orderId)] { return LedgerDeletions(*c).deleteOrder(id); });
}

}  // namespace vx
