/*
 * Builds a price tier's form in one of two layouts and carries its values between the widgets and
 * the controller's draft. The constructor lays out the widgets, fills them from the draft,
 * connects the signals and starts loading the choices, whose arrival fills the boxes. Choices made
 * in the boxes are written to the draft at once, while typed text reaches it only on submit. The
 * messages, the branch's visibility and the busy button are redrawn from the controller's state. A
 * save can outlast the dialog, so its task works through guarded pointers.
 */
#include "presentation/products/tier_form_dialog.h"

#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/keyboard.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace vx {

namespace {

QLabel* tierFormCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("textStyle", QStringLiteral("titleSmall"));
    return label;
}

// The caption must already hold its final text: it is copied here as the accessible name, and a
// later change to the caption would not reach it.
QLineEdit* tierFormField(QLabel* caption, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    nameByCaption(field, caption);
    field->setAccessibleName(caption->text());
    return field;
}

}  // namespace

TierFormDialog::TierFormDialog(ProviderContainer& container, TierFormKind kind, QString productId,
                               std::optional<db::PriceTier> editing, std::function<void()> onSaved, QWidget* parent)
    : QDialog(parent),
      container_(container),
      controller_(new TierFormController(container, kind, std::move(productId), std::move(editing), this)),
      onSaved_(std::move(onSaved)),
      dialog_(kind == TierFormKind::ManagementDialog) {
    setObjectName(QStringLiteral("TierFormDialog"));
    // Closing deletes the dialog, so code that resumes after an await has to check a QPointer
    // before touching it.
    setAttribute(Qt::WA_DeleteOnClose);
    setMaximumWidth(520);
    // Editing decides the title before the layout does: an existing tier gets "Edit Price Tier" in
    // both layouts.
    const bool editingTier = controller_->isEditing();
    const QString title = editingTier    ? tr("Edit Price Tier")
                          : dialog_      ? tr("Create Price Tier")
                                         : tr("Add Price Tier");
    setWindowTitle(title);
    setAccessibleName(title);

    auto* column = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    heading->setProperty("textStyle", QStringLiteral("heading"));
    column->addWidget(heading);

    if (dialog_) {
        specific_ = new QCheckBox(tr("Apply to a specific Branch"), this);
        specific_->setAccessibleName(tr("Apply to a specific Branch"));
        column->addWidget(specific_);
        auto* note = new QLabel(tr("If unchecked, the price tier applies **Globally** across all branches."), this);
        note->setWordWrap(true);
        note->setProperty("textStyle", QStringLiteral("muted"));
        column->addWidget(note);
        connect(specific_, &QCheckBox::toggled, this, [this](bool on) { controller_->setSpecificBranch(on); });
    }

    // Both layouts have the branch widgets, but in different places: above the product in the
    // dialog, below the price in the sheet. They are therefore built here and added to the column
    // later.
    branchCaption_ = tierFormCaption(dialog_ ? tr("Branch") : tr("Branch (optional)"), this);
    branch_ = new ChoiceBox(this);
    branch_->setAccessibleName(branchCaption_->text());
    nameByCaption(branch_, branchCaption_);
    if (dialog_) branch_->setPlaceholderText(tr("Select Branch"));
    branchError_ = new FieldError(branch_, this);

    if (dialog_) {
        column->addWidget(branchCaption_);
        column->addWidget(branch_);
        column->addWidget(branchError_);
        auto* productCaption = tierFormCaption(tr("Product *"), this);
        product_ = new ChoiceBox(this);
        product_->setPlaceholderText(tr("Select a Product"));
        product_->setAccessibleName(tr("Product"));
        nameByCaption(product_, productCaption);
        productError_ = new FieldError(product_, this);
        column->addWidget(productCaption);
        column->addWidget(product_);
        column->addWidget(productError_);
    }

    auto* nameCaption = tierFormCaption(dialog_ ? tr("Tier Name *") : tr("Tier Name (e.g. Wholesale)"), this);
    name_ = tierFormField(nameCaption, this);
    if (dialog_) name_->setPlaceholderText(tr("Enter any tier name"));
    nameError_ = new FieldError(name_, this);
    column->addWidget(nameCaption);
    column->addWidget(name_);
    column->addWidget(nameError_);

    if (dialog_) {
        auto* chips = new QHBoxLayout;
        // The names are not translated, so a chip gives the same tier name in every language:
        // "Gold" makes the button chipGold and replaces the field's text with Gold. The draft
        // takes it over on submit, like typed text.
        for (const char* text : {"Retail", "Wholesale", "Premium", "Gold", "Silver", "VIP", "Bulk"}) {
            const QString label = QString::fromLatin1(text);
            auto* chip = new QPushButton(label, this);
            chip->setProperty("variant", QStringLiteral("outlined"));
            chip->setAccessibleName(tr("Name the tier %1").arg(label));
            chip->setObjectName(QStringLiteral("chip") + label);
            connect(chip, &QPushButton::clicked, this, [this, label] { name_->setText(label); });
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        column->addLayout(chips);
    }

    // Captions, fields and errors each have their own grid row, so a long message that wraps under
    // one quantity leaves the two fields level.
    auto* quantities = new QGridLayout;
    auto* minCaption = tierFormCaption(dialog_ ? tr("Min Quantity *") : tr("Min Qty"), this);
    auto* maxCaption = tierFormCaption(dialog_ ? tr("Max Quantity *") : tr("Max Qty (blank=no limit)"), this);
    min_ = tierFormField(minCaption, this);
    max_ = tierFormField(maxCaption, this);
    // The hints only pick a suitable on-screen keyboard; other characters can still be entered, so
    // the text has to be checked after submit.
    min_->setInputMethodHints(Qt::ImhDigitsOnly);
    max_->setInputMethodHints(Qt::ImhDigitsOnly);
    if (dialog_) max_->setPlaceholderText(tr("Leave blank for no limit"));
    minError_ = new FieldError(min_, this);
    minError_->setWordWrap(true);
    maxError_ = new FieldError(max_, this);
    maxError_->setWordWrap(true);
    quantities->addWidget(minCaption, 0, 0);
    quantities->addWidget(maxCaption, 0, 1);
    quantities->addWidget(min_, 1, 0);
    quantities->addWidget(max_, 1, 1);
    quantities->addWidget(minError_, 2, 0, Qt::AlignTop);
    quantities->addWidget(maxError_, 2, 1, Qt::AlignTop);
    column->addLayout(quantities);

    auto* priceCaption = tierFormCaption(dialog_ ? tr("Price *") : tr("Unit Price"), this);
    price_ = tierFormField(priceCaption, this);
    price_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    priceError_ = new FieldError(price_, this);
    column->addWidget(priceCaption);
    column->addWidget(price_);
    column->addWidget(priceError_);

    if (!dialog_) {
        column->addWidget(branchCaption_);
        column->addWidget(branch_);
        branchError_->hide();
    }

    auto* buttons = new QHBoxLayout;
    if (dialog_) {
        buttons->addStretch(1);
        auto* cancel = new QPushButton(tr("Cancel"), this);
        cancel->setAccessibleName(tr("Cancel"));
        cancel->setProperty("variant", QStringLiteral("text"));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(cancel);
    }
    save_ = new BusyButton(dialog_ ? tr("Save") : tr("Save Tier"), this);
    save_->setObjectName(QStringLiteral("saveTier"));
    // Stretch 1 lets the sheet's only button fill the row; in the dialog the stretch before Cancel
    // pushes both buttons to the right.
    buttons->addWidget(save_, dialog_ ? 0 : 1);
    column->addLayout(buttons);
    connect(save_, &QPushButton::clicked, this, &TierFormDialog::submit);
    submitOnEnter(this, [this] { submit(); });

    const TierDraft& draft = controller_->draft();
    name_->setText(draft.name);
    min_->setText(draft.minQty);
    max_->setText(draft.maxQty);
    price_->setText(draft.price);
    // Checking the box fires toggled, which hands the controller the value the draft already has.
    // The controller's changed signal is connected only below, so this causes no redraw of a
    // half-prepared form.
    if (specific_) specific_->setChecked(draft.specificBranch);

    connect(controller_, &TierFormController::changed, this, &TierFormDialog::showState);
    connect(controller_, &TierFormController::choicesLoaded, this, &TierFormDialog::fillChoices);
    // activated fires for the user's choice only, not for clear() or setCurrentIndex(), so
    // refilling or resetting the box cannot overwrite the draft's branch. The empty id of "All
    // branches" becomes nullopt, meaning no particular branch.
    connect(branch_, &QComboBox::activated, this, [this](int index) {
        const QString id = branch_->itemData(index).toString();
        controller_->draft().branchId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    });
    if (product_) {
        connect(product_, &QComboBox::activated, this,
                [this](int index) { controller_->draft().productId = product_->itemData(index).toString(); });
    }
    // Draws the draft's state straight away, without waiting for the choices; the boxes are filled
    // when choicesLoaded arrives.
    showState();
    QPointer<TierFormController> form(controller_);
    runScreenTask(this, [form](ScreenScope&) -> QCoro::Task<void> {
        if (form) co_await form->loadChoices();
    });
}

void TierFormDialog::fillChoices() {
    const TierDraft& draft = controller_->draft();
    branch_->clear();
    if (!dialog_) branch_->addItem(tr("All branches"), QString());
    for (const db::Branche& b : controller_->branches()) branch_->addItem(b.name, b.id);
    // Without a branch in the draft, the sheet selects row 0, "All branches", and the dialog
    // selects -1, which shows the prompt. A branch missing from the list also gives -1 through
    // findData, while the draft keeps its id.
    const int chosen = draft.branchId ? branch_->findData(*draft.branchId) : (dialog_ ? -1 : 0);
    branch_->setCurrentIndex(chosen);
    if (product_) {
        product_->clear();
        for (const TierProductChoice& p : controller_->products()) product_->addItem(p.name, p.id);
        // A product that is not offered (a branch copy, a deleted product)
        // shows the prompt and stays the tier's product.
        product_->setCurrentIndex(draft.productId.isEmpty() ? -1 : product_->findData(draft.productId));
    }
}

// Copies the text as typed, without parsing, so a refused value stays in the draft unchanged.
// Branch, product and the check box are left out because their signals have already updated the
// draft.
void TierFormDialog::takeFields() {
    TierDraft& draft = controller_->draft();
    draft.name = name_->text();
    draft.minQty = min_->text();
    draft.maxQty = max_->text();
    draft.price = price_->text();
}

// Leaves the text fields alone, so a change reported while the user is typing loses nothing. An
// empty error text becomes nullopt, which stands for no message.
void TierFormDialog::showState() {
    const TierFieldErrors& errors = controller_->errors();
    auto message = [](const QString& text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
    branchError_->setMessage(message(errors.branch));
    // The sheet has no product choice, so this pointer is null there.
    if (productError_) productError_->setMessage(message(errors.product));
    nameError_->setMessage(message(errors.name));
    minError_->setMessage(message(errors.minQty));
    maxError_->setMessage(message(errors.maxQty));
    priceError_->setMessage(message(errors.price));
    if (dialog_) {
        const bool specific = controller_->draft().specificBranch;
        branchCaption_->setVisible(specific);
        branch_->setVisible(specific);
        // Clears the selection of the hidden box, so that it shows the prompt when it comes back.
        // This does not fire activated, so the draft is not written from here.
        if (!specific) branch_->setCurrentIndex(-1);
    }
    save_->setBusy(controller_->saving());
}

QPushButton* TierFormDialog::saveButton() const { return save_; }

void TierFormDialog::submit() {
    // The button is not the only way in: Enter and outside callers come here too, so the
    // controller's flag is what stops a second save.
    if (controller_->saving()) return;
    takeFields();
    QPointer<TierFormDialog> self(this);
    QPointer<TierFormController> form(controller_);
    save_->setBusy(true);
    // The task is started on the parent where there is one, since the dialog may be closed and
    // deleted while the save is still running.
    runScreenTask(parentWidget() ? parentWidget() : static_cast<QWidget*>(this),
                  [self, form](ScreenScope& scope) -> QCoro::Task<void> {
                      // The controller is the dialog's child and goes with it, so without it there
                      // is nothing left to submit.
                      if (!form) co_return;
                      QCoro::Task<bool> saving = scope.attempt(form->submit(), [self] {
                          if (self) self->showState();
                      });
                      const bool saved = co_await std::move(saving);
                      if (!self) co_return;
                      // A refused save keeps the dialog open. The errors are listed in the dialog
                      // layout's order from top to bottom, so focus goes to the first field
                      // concerned; in the sheet the product entry is null, and focusFirst has to
                      // accept that.
                      if (!saved) {
                          self->showState();
                          FieldError::focusFirst({self->branchError_, self->productError_, self->nameError_,
                                                  self->minError_, self->maxError_, self->priceError_});
                          co_return;
                      }
                      if (self->onSaved_) self->onSaved_();
                      // onSaved_ runs the caller's code, which may delete the dialog, so the
                      // pointer is checked again before closing.
                      if (self) self->accept();
                  });
}

}  // namespace vx
