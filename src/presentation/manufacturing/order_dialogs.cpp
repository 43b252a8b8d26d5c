#include "presentation/manufacturing/order_dialogs.h"

#include "core/platform/clock.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/message_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace vx {

namespace {

constexpr int kOrderMessageMs = 4000;

// A caption over its field, the field's message under it.
struct OrderCaptionedField {
    QWidget* box;
    QLabel* caption;
};

OrderCaptionedField orderCaptioned(QWidget* parent, const QString& label, QWidget* field) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* caption = new QLabel(label, box);
    caption->setProperty("vxRole", QStringLiteral("fieldLabel"));
    // The field is known by its caption to a screen reader, a list too.
    nameByCaption(field, caption);
    layout->addWidget(caption);
    layout->addWidget(field);
    return {box, caption};
}

void addOrderChoices(ChoiceBox* box, std::initializer_list<std::pair<QString, QString>> choices) {
    for (const auto& [label, value] : choices) box->addItem(label, value);
    box->setCurrentIndex(0);
}

int orderChoiceIndex(const ChoiceBox* box, const QString& value) {
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toString() == value) return i;
    return -1;
}

// The row at the foot of a dialog: "Cancel", which rejects, and the busy
// button that acts; neither is pressed by Enter elsewhere in the dialog.
BusyButton* orderDialogActions(QDialog* dialog, QBoxLayout* layout, QPushButton** cancel, const QString& text,
                               const QString& objectName, const QString& accessibleName, std::function<void()> act) {
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    *cancel = new QPushButton(QObject::tr("Cancel"), dialog);
    (*cancel)->setObjectName(QStringLiteral("cancelButton"));
    (*cancel)->setProperty("variant", QStringLiteral("text"));
    (*cancel)->setAutoDefault(false);
    auto* button = new BusyButton(text, dialog);
    button->setObjectName(objectName);
    button->setAccessibleName(accessibleName);
    button->setAutoDefault(false);
    actions->addWidget(*cancel);
    actions->addWidget(button);
    layout->addLayout(actions);
    QObject::connect(*cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(button, &QPushButton::clicked, dialog, std::move(act));
    return button;
}

QPlainTextEdit* orderTextArea(QWidget* parent, int lines) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setTabChangesFocus(true);
    const int lineHeight = edit->fontMetrics().lineSpacing();
    edit->setFixedHeight(lineHeight * lines + 16);
    return edit;
}

}  // namespace

// --- The order dialog ----------------------------------------------------------

OrderDialog::OrderDialog(ProviderContainer& container, std::unique_ptr<OrderFormController> form, QWidget* parent)
    : QDialog(parent), container_(container), form_(std::move(form)) {
    setObjectName(QStringLiteral("OrderDialog"));
    setWindowTitle(form_->title());
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    auto* heading = new QLabel(form_->title(), this);
    heading->setProperty("vxRole", QStringLiteral("dialogTitle"));
    outer->addWidget(heading);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* body = new QWidget(scroll);
    body->setFixedWidth(500);
    auto* layout = new QVBoxLayout(body);
    layout->setSpacing(8);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    const OrderFormTexts initial = form_->initialTexts();
    auto addField = [this, body, layout](const QString& label, QWidget* field,
                                         std::optional<OrderFormController::Field> checked = std::nullopt) {
        const OrderCaptionedField c = orderCaptioned(body, label, field);
        if (checked) {
            auto* error = new FieldError(field, c.box);
            c.box->layout()->addWidget(error);
            errors_[*checked] = error;
        }
        layout->addWidget(c.box);
        return c.box;
    };

    reference_ = new QLineEdit(initial.reference, body);
    reference_->setObjectName(QStringLiteral("orderReference"));
    addField(tr("Reference *"), reference_, OrderFormController::Field::Reference);

    product_ = new ChoiceBox(body);
    product_->setObjectName(QStringLiteral("orderProduct"));
    for (const db::Product& p : form_->finishedProducts()) product_->addItem(p.name, p.id);
    product_->setCurrentIndex(0);
    addField(tr("Product *"), product_);
    connect(product_, &QComboBox::activated, this, [this](int index) {
        form_->chooseProduct(product_->itemData(index).toString());
    });

    if (form_->isScrap()) {
        scrapTarget_ = new ChoiceBox(body);
        scrapTarget_->setObjectName(QStringLiteral("scrapTarget"));
        addOrderChoices(scrapTarget_, {{tr("Inventory item"), QStringLiteral("inventory_item")},
                                  {tr("Completed built order"), QStringLiteral("built_order")},
                                  {tr("Specific batch / lot"), QStringLiteral("batch")}});
        addField(tr("Scrap from *"), scrapTarget_);
        connect(scrapTarget_, &QComboBox::activated, this, [this](int index) {
            form_->chooseScrapTarget(scrapTarget_->itemData(index).toString());
            refreshChoices();
        });
    }
    if (form_->isUnbuild() || form_->isScrap()) {
        sourceOrder_ = new ChoiceBox(body);
        sourceOrder_->setObjectName(QStringLiteral("sourceOrder"));
        sourceOrder_->setPlaceholderText(tr("Choose an order"));
        for (const manufacturing::SourceOrderChoice& s : form_->choices().sourceOrders)
            sourceOrder_->addItem(OrderFormController::sourceOrderLabel(s), s.id);
        sourceOrder_->setCurrentIndex(-1);
        sourceOrderRow_ = addField(form_->isUnbuild() ? tr("Manufacturing order *") : tr("Built order *"), sourceOrder_,
                                   OrderFormController::Field::SourceOrder);
        connect(sourceOrder_, &QComboBox::activated, this, [this](int index) {
            const std::optional<QString> quantity = form_->chooseSourceOrder(sourceOrder_->itemData(index).toString());
            if (quantity) quantity_->setText(*quantity);
            refreshChoices();
        });

        lot_ = new ChoiceBox(body);
        lot_->setObjectName(QStringLiteral("lotRecord"));
        lot_->setPlaceholderText(tr("None"));
        for (const db::ManufacturingRecord& r : form_->choices().lots) lot_->addItem(r.reference, r.id);
        lot_->setCurrentIndex(-1);
        lotRow_ = addField(form_->isUnbuild() ? tr("Lot / serial number") : tr("Batch / lot *"), lot_,
                           OrderFormController::Field::Batch);
        connect(lot_, &QComboBox::activated, this, [this](int index) {
            form_->chooseLot(lot_->itemData(index).toString());
            refreshChoices();
        });
    }

    sourceLocation_ = new QLineEdit(initial.sourceLocation, body);
    sourceLocation_->setObjectName(QStringLiteral("sourceLocation"));
    destinationLocation_ = new QLineEdit(initial.destinationLocation, body);
    destinationLocation_->setObjectName(QStringLiteral("destinationLocation"));
    {
        auto* row = new QHBoxLayout();
        row->addWidget(orderCaptioned(body, tr("Source location"), sourceLocation_).box);
        row->addWidget(orderCaptioned(body, tr("Destination location"), destinationLocation_).box);
        layout->addLayout(row);
    }

    quantity_ = new QLineEdit(initial.quantity, body);
    quantity_->setObjectName(QStringLiteral("orderQuantity"));
    quantity_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    addField(tr("Quantity *"), quantity_, OrderFormController::Field::Quantity);

    duration_ = new QLineEdit(initial.duration, body);
    duration_->setObjectName(QStringLiteral("orderDuration"));
    duration_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    durationUnit_ = new ChoiceBox(body);
    durationUnit_->setObjectName(QStringLiteral("durationUnit"));
    addOrderChoices(durationUnit_, {{tr("Hours"), QStringLiteral("hours")},
                               {tr("Weeks"), QStringLiteral("weeks")},
                               {tr("Months"), QStringLiteral("months")},
                               {tr("Years"), QStringLiteral("years")}});
    connect(durationUnit_, &QComboBox::activated, this,
            [this](int index) { form_->durationUnit = durationUnit_->itemData(index).toString(); });
    {
        auto* row = new QHBoxLayout();
        auto* durationBox = orderCaptioned(body, tr("Duration"), duration_).box;
        auto* durationError = new FieldError(duration_, durationBox);
        durationBox->layout()->addWidget(durationError);
        errors_[OrderFormController::Field::Duration] = durationError;
        row->addWidget(durationBox, 1);
        row->addWidget(orderCaptioned(body, tr("Unit"), durationUnit_).box);
        layout->addLayout(row);
    }

    nextActivity_ = orderTextArea(body, 2);
    nextActivity_->setObjectName(QStringLiteral("orderNextActivity"));
    addField(tr("Next activity"), nextActivity_);

    source_ = new QLineEdit(initial.source, body);
    source_->setObjectName(QStringLiteral("orderSource"));
    addField(tr("Source *"), source_, OrderFormController::Field::Source);

    componentStatus_ = new ChoiceBox(body);
    componentStatus_->setObjectName(QStringLiteral("componentStatus"));
    addOrderChoices(componentStatus_, {{tr("Pending"), QStringLiteral("pending")},
                                  {tr("Ready"), QStringLiteral("ready")},
                                  {tr("Missing"), QStringLiteral("missing")}});
    connect(componentStatus_, &QComboBox::activated, this,
            [this](int index) { form_->componentStatus = componentStatus_->itemData(index).toString(); });
    addField(tr("Component status"), componentStatus_);

    status_ = new ChoiceBox(body);
    status_->setObjectName(QStringLiteral("orderStatus"));
    addOrderChoices(status_, {{tr("Not started"), QStringLiteral("draft")},
                         {tr("In progress"), QStringLiteral("in_progress")},
                         {tr("Done"), QStringLiteral("done")}});
    connect(status_, &QComboBox::activated, this,
            [this](int index) { form_->status = status_->itemData(index).toString(); });
    addField(tr("Status"), status_);

    assignee_ = new ChoiceBox(body);
    assignee_->setObjectName(QStringLiteral("assignee"));
    assignee_->addItem(tr("Unassigned"), QString());
    for (const manufacturing::AssigneeChoice& u : form_->choices().users)
        assignee_->addItem(u.name + QStringLiteral(" · ") + u.role, u.id);
    assignee_->setCurrentIndex(0);
    connect(assignee_, &QComboBox::activated, this, [this](int index) {
        const QString id = assignee_->itemData(index).toString();
        form_->assignedUserId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    });
    addField(tr("Assign task to"), assignee_);

    notes_ = orderTextArea(body, 2);
    notes_->setObjectName(QStringLiteral("orderNotes"));
    addField(tr("Notes"), notes_);

    save_ = orderDialogActions(this, outer, &cancel_, tr("Save"), QStringLiteral("saveButton"),
                               tr("Save order"), [this] { save(); });
    refreshChoices();
    resize(560, 640);
    reference_->setFocus();
}

OrderDialog::~OrderDialog() = default;

QPushButton* OrderDialog::saveButton() const { return save_; }

OrderFormTexts OrderDialog::texts() const {
    OrderFormTexts t;
    t.reference = reference_->text();
    t.sourceLocation = sourceLocation_->text();
    t.destinationLocation = destinationLocation_->text();
    t.quantity = quantity_->text();
    t.duration = duration_->text();
    t.nextActivity = nextActivity_->toPlainText();
    t.source = source_->text();
    t.notes = notes_->toPlainText();
    return t;
}

QString OrderDialog::messageOf(OrderFormController::Field field) const {
    const auto found = errors_.find(field);
    if (found == errors_.end() || !found->second->hasMessage()) return {};
    return found->second->text();
}

void OrderDialog::refreshChoices() {
    // The product follows a source order or a batch; an unbuild's is fixed once its order is chosen.
    const int productIndex = orderChoiceIndex(product_, form_->productId());
    if (productIndex >= 0) product_->setCurrentIndex(productIndex);
    product_->setEnabled(!form_->productFixed());
    if (form_->isScrap()) {
        const QString target = form_->scrapTarget();
        sourceOrderRow_->setVisible(target == QLatin1String("built_order"));
        lotRow_->setVisible(target == QLatin1String("batch"));
        if (!form_->sourceOrderId()) sourceOrder_->setCurrentIndex(-1);
        if (!form_->lotRecordId()) lot_->setCurrentIndex(-1);
    }
    if (lot_) {
        const int lotIndex = form_->lotRecordId() ? orderChoiceIndex(lot_, *form_->lotRecordId()) : -1;
        lot_->setCurrentIndex(lotIndex);
    }
}

void OrderDialog::showMessages(const std::map<OrderFormController::Field, QString>& messages) {
    for (auto& [field, error] : errors_) {
        const auto found = messages.find(field);
        error->setMessage(found == messages.end() ? std::nullopt : std::optional<QString>(found->second));
    }
    std::vector<const FieldError*> order;
    for (const OrderFormController::Field f :
         {OrderFormController::Field::Reference, OrderFormController::Field::SourceOrder,
          OrderFormController::Field::Batch, OrderFormController::Field::Quantity,
          OrderFormController::Field::Duration, OrderFormController::Field::Source}) {
        const auto found = errors_.find(f);
        if (found != errors_.end() && found->second->hasMessage()) {
            found->second->field()->setFocus();
            break;
        }
    }
}

void OrderDialog::setSaving(bool saving) {
    saving_ = saving;
    save_->setBusy(saving);
    save_->setEnabled(!saving);
    cancel_->setEnabled(!saving);
}

QCoro::Task<void> OrderDialog::save() {
    if (saving_) co_return;
    const OrderFormTexts t = texts();
    const auto messages = form_->check(t);
    showMessages(messages);
    if (!messages.empty()) co_return;
    setSaving(true);
    OrderFormController* form = form_.get();
    QPointer<QWidget> messagesTo(parentWidget());
    ScreenRun run = [this, form, t, messagesTo](ScreenScope& scope) -> QCoro::Task<void> {
        QCoro::Task<OrderFormSaved> saving = scope.attempt(form->save(t), [this] { setSaving(false); });
        const OrderFormSaved saved = co_await std::move(saving);
        if (saved.completion && !saved.completion->message.isEmpty() && messagesTo) {
            const MessageKind kind = saved.completion->tone == manufacturing::Tone::Refusal ? MessageKind::error
                                     : saved.completion->tone == manufacturing::Tone::Success ? MessageKind::success
                                                                                             : MessageKind::info;
            showMessage(messagesTo, kind, saved.completion->message, kOrderMessageMs);
        }
        scope.ensureShown();
        emit this->saved(saved.orderId);
        accept();
    };
    const ScreenTaskOptions options{.failurePrefix = tr("Failed to save: "), .messageMs = kOrderMessageMs};
    QCoro::Task<void> screenTask = runScreenTask(this, std::move(run), options);
    co_await std::move(screenTask);
}

QCoro::Task<void> openOrderDialog(ProviderContainer& container, QWidget* page, const QString& operationType,
                                  std::vector<db::Product> finished, std::function<void()> onSaved) {
    auto form = std::make_unique<OrderFormController>(container, operationType, std::move(finished));
    if (!form->hasFinishedProducts()) {
        showMessage(page, MessageKind::info, manufacturing::ManufacturingOrders::noFinishedProductMessage(),
                    kOrderMessageMs);
        co_return;
    }
    auto shared = std::make_shared<std::unique_ptr<OrderFormController>>(std::move(form));
    ProviderContainer* containerPtr = &container;
    ScreenRun run = [shared, containerPtr, page, onSaved](ScreenScope& scope) -> QCoro::Task<void> {
        QCoro::Task<void> loading = scope.step((*shared)->load());
        co_await std::move(loading);
        auto* dialog = new OrderDialog(*containerPtr, std::move(*shared), page);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        if (onSaved) QObject::connect(dialog, &OrderDialog::saved, page, [onSaved] { onSaved(); });
        dialog->open();
    };
    QCoro::Task<void> screenTask = runScreenTask(page, std::move(run));
    co_await std::move(screenTask);
}

// --- The next activity ---------------------------------------------------------

NextActivityDialog::NextActivityDialog(const QString& reference, const QString& current,
                                       std::function<QCoro::Task<void>(QString)> write, QWidget* parent)
    : QDialog(parent), save_(std::move(write)) {
    setObjectName(QStringLiteral("NextActivityDialog"));
    const QString title = tr("Next Activity • %1").arg(reference);
    setWindowTitle(title);
    setModal(true);
    setFixedWidth(500);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    heading->setProperty("vxRole", QStringLiteral("dialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    layout->addWidget(heading);
    auto* hint = new QLabel(tr("Record what should be done next for this manufacturing order."), this);
    hint->setProperty("textStyle", QStringLiteral("muted"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    text_ = orderTextArea(this, 4);
    text_->setObjectName(QStringLiteral("nextActivityText"));
    text_->setPlaceholderText(tr("For example: Check quality and prepare packaging"));
    text_->setPlainText(current.trimmed());
    layout->addWidget(orderCaptioned(this, tr("Next activity"), text_).box);

    saveButton_ = orderDialogActions(this, layout, &cancel_, tr("Save activity"), QStringLiteral("saveActivityButton"),
                                     tr("Save activity"), [this] { save(); });
    if (current.trimmed().isEmpty()) text_->setFocus();
}

QPushButton* NextActivityDialog::saveButton() const { return saveButton_; }

void NextActivityDialog::setSaving(bool saving) {
    saving_ = saving;
    saveButton_->setText(saving ? tr("Saving...") : tr("Save activity"));
    saveButton_->setBusy(saving);
    saveButton_->setEnabled(!saving);
    cancel_->setEnabled(!saving);
}

QCoro::Task<void> NextActivityDialog::save() {
    if (saving_) co_return;
    setSaving(true);
    const QString text = text_->toPlainText();
    std::function<QCoro::Task<void>(QString)> write = save_;
    ScreenRun run = [this, text, write](ScreenScope& scope) -> QCoro::Task<void> {
        QCoro::Task<void> saving = scope.attempt(write(text), [this] { setSaving(false); });
        co_await std::move(saving);
        scope.ensureShown();
        accept();
    };
    const ScreenTaskOptions options{.failurePrefix = tr("Failed to save: "), .messageMs = kOrderMessageMs};
    QCoro::Task<void> screenTask = runScreenTask(this, std::move(run), options);
    co_await std::move(screenTask);
}

// --- The number of bags ---------------------------------------------------------

BagQuantityDialog::BagQuantityDialog(ProviderContainer& container, const db::ManufacturingOrder& order, QWidget* parent)
    : QDialog(parent), container_(container), orderId_(order.id) {
    setObjectName(QStringLiteral("BagQuantityDialog"));
    setWindowTitle(tr("Change number of bags"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(tr("Change number of bags"), this);
    heading->setProperty("vxRole", QStringLiteral("dialogTitle"));
    layout->addWidget(heading);

    auto* row = new QHBoxLayout();
    bags_ = new QLineEdit(OrderFormController::numberText(order.quantity), this);
    bags_->setObjectName(QStringLiteral("bagsField"));
    bags_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    const OrderCaptionedField field = orderCaptioned(this, tr("Bags to manufacture"), bags_);
    row->addWidget(field.box, 1);
    auto* unit = new QLabel(order.unit, this);
    unit->setTextFormat(Qt::PlainText);
    row->addWidget(unit, 0, Qt::AlignBottom);
    layout->addLayout(row);
    error_ = new FieldError(bags_, this);
    layout->addWidget(error_);
    auto* hint = new QLabel(tr("Material requirements will be recalculated immediately."), this);
    hint->setProperty("textStyle", QStringLiteral("muted"));
    layout->addWidget(hint);

    recalculate_ = orderDialogActions(this, layout, &cancel_, tr("Recalculate"), QStringLiteral("recalculateButton"),
                                      tr("Recalculate"), [this] { recalculate(); });
    // Enter in the field recalculates, as the button does (not while it runs).
    submitOnEnter(this, [this] {
        if (recalculate_->isEnabled()) recalculate();
    });
    bags_->setFocus();
    bags_->selectAll();
}

QPushButton* BagQuantityDialog::recalculateButton() const { return recalculate_; }

QString BagQuantityDialog::message() const { return error_->hasMessage() ? error_->text() : QString(); }

void BagQuantityDialog::setSaving(bool saving) {
    saving_ = saving;
    recalculate_->setBusy(saving);
    recalculate_->setEnabled(!saving);
    cancel_->setEnabled(!saving);
}

QCoro::Task<void> BagQuantityDialog::recalculate() {
    if (saving_) co_return;
    OrderFormController reader(container_, QString::fromLatin1(manufacturing::kManufacture), {});
    OrderFormTexts texts;
    texts.reference = QStringLiteral("-");
    texts.source = QStringLiteral("-");
    texts.duration = QStringLiteral("1");
    texts.quantity = bags_->text();
    const auto messages = reader.check(texts);
    const auto found = messages.find(OrderFormController::Field::Quantity);
    error_->setMessage(found == messages.end() ? std::nullopt : std::optional<QString>(found->second));
    if (found != messages.end()) {
        bags_->setFocus();
        co_return;
    }
    const double bags = reader.orderOf(texts)->quantity;
    setSaving(true);
    ProviderContainer* container = &container_;
    const QString orderId = orderId_;
    QPointer<QWidget> messagesTo(parentWidget());
    ScreenRun run = [this, container, orderId, bags, messagesTo](ScreenScope& scope) -> QCoro::Task<void> {
        manufacturing::ManufacturingStock stock(*container);
        const QDateTime now = container->read(clockProvider).now();
        QCoro::Task<manufacturing::StockOutcome> adjusting =
            scope.attempt(stock.adjustBags(orderId, bags, now), [this] { setSaving(false); });
        const manufacturing::StockOutcome outcome = co_await std::move(adjusting);
        if (!outcome.message.isEmpty() && messagesTo) {
            showMessage(messagesTo,
                        outcome.tone == manufacturing::Tone::Refusal ? MessageKind::error : MessageKind::info,
                        outcome.message, kOrderMessageMs);
        }
        scope.ensureShown();
        if (outcome.applied) {
            accept();
        } else {
            setSaving(false);
        }
    };
    const ScreenTaskOptions options{.failurePrefix = tr("Failed to save: "), .messageMs = kOrderMessageMs};
    QCoro::Task<void> screenTask = runScreenTask(this, std::move(run), options);
    co_await std::move(screenTask);
}

}  // namespace vx
