/*
 * Puts up a modal form over one sale and keeps it in step with its controller.
 * openPosOrderCorrection() loads the controller first and creates the dialog only when that
 * worked. Typing goes to the controller through its setters, and the controller's changed signal
 * comes back to refresh(), which rewrites errors, totals and the busy state but not the text being
 * typed. Saving goes through startSave(), which closes the dialog only on success. The dialog owns
 * the controller, and its rows match the controller's lines by index, so their number and order
 * must hold while it is open.
 */
#include "presentation/finance/pos_order_correction_dialog.h"

#include "presentation/finance/pos_order_correction_controller.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/reading_order.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace vx {

namespace {

// The widgets of one item's row.
struct PosLineWidgets {
    QLineEdit* name = nullptr;
    QLineEdit* quantity = nullptr;
    FieldError* quantityError = nullptr;
    QLineEdit* price = nullptr;
    FieldError* priceError = nullptr;
    QLabel* total = nullptr;
};

// The controller writes "no error" as an empty string, while the error widgets take an empty
// optional; without this step an empty text would count as a message.
std::optional<QString> posFieldMessage(const QString& message) {
    return message.isEmpty() ? std::nullopt : std::optional<QString>(message);
}

// The constructor lays out every widget once; later changes only update those widgets, and rows
// are not added or removed.
class PosOrderCorrectionDialog : public QDialog {
public:
    PosOrderCorrectionDialog(QWidget* parent, PosOrderCorrectionController* controller)
        : QDialog(parent), controller_(controller) {
        // The controller arrives as a child of the screen. Taking it over makes it live as long as
        // the dialog, so the raw pointer stays valid for the connections below.
        controller_->setParent(this);
        setObjectName(QStringLiteral("PosOrderCorrectionDialog"));
        // accept() and reject() both end in the deletion of the dialog, and of the controller with
        // it, so code that resumes after a save must check that the dialog still exists.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(controller_->title());
        setMaximumSize(860, 720);
        const QString code = controller_->currencyCode() + QStringLiteral(" ");
        auto* column = new QVBoxLayout(this);

        auto* titleRow = new QHBoxLayout;
        titleRow->addWidget(themedLabel(controller_->title(), "heading", this), 1);
        close_ = new QToolButton(this);
        close_->setObjectName(QStringLiteral("close"));
        close_->setText(QStringLiteral("✕"));
        close_->setToolTip(tr("Close"));
        close_->setAccessibleName(tr("Close"));
        titleRow->addWidget(close_);
        column->addLayout(titleRow);

        auto* choices = new QHBoxLayout;
        choices->addWidget(new QLabel(tr("Payment Method"), this));
        method_ = new QComboBox(this);
        method_->setObjectName(QStringLiteral("paymentMethod"));
        method_->setAccessibleName(tr("Payment Method"));
        method_->addItems(controller_->methods());
        // Shown while the index is -1, so a stored method that is not among the choices can still
        // be read.
        method_->setPlaceholderText(controller_->paymentMethod());
        // Set after the items are added, since an index into a still empty list would not hold.
        method_->setCurrentIndex(controller_->methodIndex());
        choices->addWidget(method_, 1);
        choices->addWidget(new QLabel(tr("Discount"), this));
        choices->addWidget(new QLabel(code, this));
        discount_ = new QLineEdit(controller_->discountText(), this);
        discount_->setObjectName(QStringLiteral("discount"));
        discount_->setAccessibleName(tr("Discount"));
        auto* discountBox = new QVBoxLayout;
        discountBox->addWidget(discount_);
        discountError_ = new FieldError(discount_, this);
        discountBox->addWidget(discountError_);
        choices->addLayout(discountBox, 1);
        column->addLayout(choices);

        auto* rows = new QWidget(this);
        auto* grid = new QGridLayout(rows);
        const QStringList heads{tr("Item"), tr("Qty"), tr("Unit Price"), tr("Total")};
        for (int i = 0; i < heads.size(); ++i) grid->addWidget(themedLabel(heads.at(i), "caption", rows), 0, i);
        QWidget* previous = discount_;
        for (int i = 0; i < static_cast<int>(controller_->lines().size()); ++i) {
            const PosOrderLineForm& form = controller_->lines()[i];
            PosLineWidgets w;
            // Row 0 holds the heads and each item takes two rows, its fields and then its errors:
            // item 0 uses rows 1 and 2, item 1 uses rows 3 and 4.
            const int row = 1 + i * 2;
            // The stored name, not the edited one, so the accessible names keep pointing to the
            // same item while its name is retyped.
            const QString which = form.stored.productName;
            w.name = new QLineEdit(form.nameText, rows);
            w.name->setPlaceholderText(tr("Item"));
            w.name->setAccessibleName(tr("Item name of %1").arg(which));
            w.quantity = new QLineEdit(form.quantityText, rows);
            w.quantity->setAlignment(Qt::AlignCenter);
            w.quantity->setAccessibleName(tr("Quantity of %1").arg(which));
            w.price = new QLineEdit(form.priceText, rows);
            w.price->setAlignment(Qt::AlignRight);
            w.price->setAccessibleName(tr("Unit price of %1").arg(which));
            w.total = new QLabel(rows);
            w.total->setAccessibleName(tr("Total of %1").arg(which));
            auto* cancel = new QToolButton(rows);
            cancel->setText(QStringLiteral("✕"));
            cancel->setToolTip(tr("Cancel item"));
            cancel->setAccessibleName(tr("Cancel item %1").arg(which));
            cancel->setStyleSheet(QStringLiteral("QToolButton { color: #ef4444; }"));
            w.quantityError = new FieldError(w.quantity, rows);
            w.priceError = new FieldError(w.price, rows);
            auto* priceRow = new QHBoxLayout;
            priceRow->addWidget(new QLabel(code, rows));
            priceRow->addWidget(w.price, 1);
            grid->addWidget(w.name, row, 0);
            grid->addWidget(w.quantity, row, 1);
            grid->addLayout(priceRow, row, 2);
            grid->addWidget(w.total, row, 3);
            grid->addWidget(cancel, row, 4);
            grid->addWidget(w.quantityError, row + 1, 1);
            grid->addWidget(w.priceError, row + 1, 2);
            // Tab goes from the discount through name, quantity, price and cancel of each item in
            // turn; `previous` carries the end of the chain to the next row, and after the loop to
            // the footer.
            setTabOrder(previous, w.name);
            setTabOrder(w.name, w.quantity);
            setTabOrder(w.quantity, w.price);
            setTabOrder(w.price, cancel);
            previous = cancel;

            // textEdited fires for the user's typing only, not for setText(), so text set by the
            // dialog does not come back as an edit. The lambdas keep the index rather than the
            // form, which is looked up again at each use.
            connect(w.name, &QLineEdit::textEdited, this, [this, i](const QString& t) { controller_->setName(i, t); });
            connect(w.quantity, &QLineEdit::textEdited, this,
                    [this, i](const QString& t) { controller_->setQuantityText(i, t); });
            connect(w.price, &QLineEdit::textEdited, this,
                    [this, i](const QString& t) { controller_->setPriceText(i, t); });
            connect(cancel, &QToolButton::clicked, this, [this, i] {
                controller_->cancelItem(i);
                // refresh() leaves the editors alone, so the quantity the controller set by
                // cancelling has to be copied into its field here.
                lines_[static_cast<size_t>(i)].quantity->setText(controller_->lines()[i].quantityText);
            });
            // Pushed once per pass, so item i sits at lines_[i], which the cancel handler and
            // refresh() rely on.
            lines_.push_back(w);
        }
        grid->setColumnStretch(0, 4);
        grid->setColumnStretch(2, 2);
        grid->setColumnStretch(3, 2);
        // Only the items scroll; the choices above and the footer stay in view when a long sale
        // meets the maximum height.
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setWidget(rows);
        column->addWidget(scroll, 1);

        auto* footer = new QHBoxLayout;
        subtotal_ = new QLabel(this);
        subtotal_->setObjectName(QStringLiteral("subtotal"));
        total_ = new QLabel(this);
        total_->setObjectName(QStringLiteral("total"));
        footer->addWidget(subtotal_);
        footer->addWidget(total_);
        footer->addStretch(1);
        cancel_ = new QPushButton(tr("Cancel"), this);
        cancel_->setObjectName(QStringLiteral("cancel"));
        cancel_->setAccessibleName(tr("Cancel"));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text
        // field would press one. Both footer buttons turn this off.
        cancel_->setAutoDefault(false);
        save_ = new BusyButton(tr("Save Changes"), this);
        save_->setObjectName(QStringLiteral("save"));
        save_->setAccessibleName(tr("Save Changes"));
        save_->setAutoDefault(false);
        footer->addWidget(cancel_);
        footer->addWidget(save_);
        column->addLayout(footer);
        setTabOrder(previous, cancel_);
        setTabOrder(cancel_, save_);

        connect(close_, &QToolButton::clicked, this, [this] { reject(); });
        connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
        // activated is sent for a choice by the user only, so setting the index above does not
        // count as choosing a method.
        connect(method_, &QComboBox::activated, controller_, &PosOrderCorrectionController::chooseMethod);
        connect(discount_, &QLineEdit::textEdited, controller_, &PosOrderCorrectionController::setDiscountText);
        connect(save_, &QPushButton::clicked, this, [this] { startSave(); });
        connect(controller_, &PosOrderCorrectionController::changed, this, [this] { refresh(); });
        // Comes last because refresh() uses the footer widgets, which are null until they are
        // created above.
        refresh();
    }

private:
    // Runs once at the end of construction, on each change the controller announces, and from the
    // save. It takes every figure from the controller and computes none itself.
    void refresh() {
        const bool saving = controller_->saving();
        for (size_t i = 0; i < lines_.size(); ++i) {
            const PosOrderLineForm& form = controller_->lines()[i];
            PosLineWidgets& w = lines_[i];
            w.quantityError->setMessage(posFieldMessage(form.quantityError));
            w.priceError->setMessage(posFieldMessage(form.priceError));
            w.total->setText(shownFigure(controller_->money(form.total())));
            // A cancelled item keeps its row and shows its total in red, so it can still be seen
            // and edited before saving.
            w.total->setStyleSheet(form.cancelled() ? QStringLiteral("QLabel { color: #ef4444; font-weight: bold; }")
                                                    : QStringLiteral("QLabel { color: #0f172a; font-weight: bold; }"));
        }
        discountError_->setMessage(posFieldMessage(controller_->discountError()));
        subtotal_->setText(tr("Subtotal: ") + shownFigure(controller_->money(controller_->subtotal())));
        total_->setText(tr("Total: ") + shownFigure(controller_->money(controller_->total())));
        save_->setBusy(saving);
        close_->setEnabled(!saving);
        method_->setEnabled(!saving);
        cancel_->setEnabled(!saving);
    }

    // While a save runs, the dialog cannot be closed without its outcome.
    void reject() override {
        // Escape and the window's own close button also end up here, so disabling the two buttons
        // in refresh() would not be enough. accept() does not pass through this check, which lets
        // a successful save close the dialog.
        if (!controller_->saving()) QDialog::reject();
    }

    // Saves only when no field shows an error. Otherwise the focus goes to the first faulty field:
    // items from top to bottom, quantity before price within an item, and the discount last.
    void startSave() {
        if (controller_->saving()) return;
        for (const PosLineWidgets& w : lines_) {
            if (w.quantityError->hasMessage() || w.priceError->hasMessage()) {
                (w.quantityError->hasMessage() ? w.quantity : w.price)->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        if (discountError_->hasMessage()) {
            discount_->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The task can outlast the dialog, so it holds a QPointer and tests it before each use.
        runScreenTask(this, [self = QPointer<PosOrderCorrectionDialog>(this),
                             c = controller_](ScreenScope& scope) -> QCoro::Task<void> {
            QCoro::Task<bool> saving = scope.attempt(c->save(), [self] {
                if (self) self->refresh();
            });
            const bool saved = co_await std::move(saving);
            // When the save did not succeed the dialog stays open with the editors untouched, so
            // the user can correct and try again.
            if (saved && self) self->accept();
        });
    }

    // Owned through the Qt parent set in the constructor, not deleted by hand.
    PosOrderCorrectionController* controller_;
    // One entry per controller line, in the same order; the widgets belong to the Qt parent tree.
    std::vector<PosLineWidgets> lines_;
    QToolButton* close_ = nullptr;
    QComboBox* method_ = nullptr;
    QLineEdit* discount_ = nullptr;
    FieldError* discountError_ = nullptr;
    QLabel* subtotal_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* cancel_ = nullptr;
    BusyButton* save_ = nullptr;
};

}  // namespace

void openPosOrderCorrection(QWidget* screen, ProviderContainer& container, QString orderId) {
    // Parented to the screen while loading, so that a screen closed in the meantime takes the
    // controller with it and both guarded pointers below turn null.
    auto* controller = new PosOrderCorrectionController(container, std::move(orderId), screen);
    runScreenTask(screen, [screen = QPointer<QWidget>(screen), c = QPointer<PosOrderCorrectionController>(controller)](
                              ScreenScope& scope) -> QCoro::Task<void> {
        // The failure is kept so that the controller can be dropped first and the same exception
        // then passed on to the screen task.
        std::exception_ptr failure;
        try {
            QCoro::Task<void> loading = scope.step(c->load());
            co_await std::move(loading);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // No dialog took the controller over, so without this it would linger as a child of
            // the screen until the screen closes.
            if (c) c->deleteLater();
            std::rethrow_exception(failure);
        }
        // The screen may have closed during the wait; then there is nothing to open the dialog
        // over and the task ends quietly.
        if (!screen || !c) co_return;
        auto* dialog = new PosOrderCorrectionDialog(screen, c);
        // open() returns at once, so the task ends here while the dialog lives on and deletes
        // itself when closed.
        dialog->open();
    });
}

}  // namespace vx
