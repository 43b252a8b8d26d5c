/*
 * Shows one order in a modal dialog and lets the viewer edit its quantities and carry out the
 * action that applies. The constructor builds the header, a body of three pages and the buttons,
 * connects the controller, and only then starts the load. Input goes from a row's widgets to the
 * controller, whose changed() signal brings it back through refresh(), which picks the page,
 * remakes the rows if the items differ and updates their texts. Buttons write through runWrite(),
 * which also handles their busy state, while the load goes through runAction().
 */
#include "presentation/pos/branch_order_review_sheet.h"

#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/pos/branch_order_list_model.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {

namespace {

// The badge uses the status colour for its text and the same colour, at alpha 38 of 255 or about
// 15 percent, behind it. The capitals are for the eye only: the accessible name keeps the status
// as given.
QLabel* reviewStatusBadge(const QString& status, QWidget* parent) {
    auto* badge = new QLabel(status.toUpper(), parent);
    const QColor c = orderStatusColor(status);
    badge->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2, %3, %4, 38); border-radius: 4px;"
                                        "font-size: 10px; font-weight: bold; padding: 2px 6px;")
                             .arg(c.name())
                             .arg(c.red())
                             .arg(c.green())
                             .arg(c.blue()));
    // A free function has no tr() of its own, so the translation context is named here.
    badge->setAccessibleName(QCoreApplication::translate("BranchOrdersScreen", "Status ") + status);
    return badge;
}

QFrame* reviewDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    // A plain frame is drawn in the widget's text colour, which is why the style below sets color
    // and not a border.
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    return line;
}

}  // namespace

// The controller is a child of the dialog and is destroyed with it. It gets its own copy of the
// order, so the reference passed in is needed only during construction.
BranchOrderReviewSheet::BranchOrderReviewSheet(ProviderContainer& container, const db::Order& order, bool isMain,
                                               std::optional<AppSession> session, bool canCreate, QWidget* parent)
    : QDialog(parent),
      controller_(new BranchOrderReviewController(container, order, isMain, std::move(session), canCreate, this)),
      fmt_(Fmt::of(container)) {
    setObjectName(QStringLiteral("BranchOrderReviewSheet"));
    setModal(true);
    setWindowTitle(order.orderNumber);
    // The selector names this dialog, so the white background is not passed on to the widgets
    // inside it.
    setStyleSheet(QStringLiteral("QDialog#BranchOrderReviewSheet { background: white; }"));
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    // Takes 80 percent of the usable screen height but at least 360: 1000 gives 800, while 400
    // would give 320 and is raised to 360. Without a screen the height is 600.
    const int height = screen ? int(screen->availableGeometry().height() * 0.8) : 600;
    resize(520, std::max(height, 360));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);

    // Header: number and date, status badge, close.
    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    auto* number = new QLabel(order.orderNumber, this);
    QFont bold = number->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() + 2);
    number->setFont(bold);
    auto* date = new QLabel(ShownFmt::dateTime(order.createdAt), this);
    date->setStyleSheet(QStringLiteral("color: #757575;"));
    titles->addWidget(number);
    titles->addWidget(date);
    header->addLayout(titles, 1);
    header->addWidget(reviewStatusBadge(order.status, this), 0, Qt::AlignTop);
    auto* close = new QToolButton(this);
    close->setIcon(appIcon(AppIcon::Close, QColor(0x42, 0x42, 0x42), 18));
    close->setAutoRaise(true);
    close->setToolTip(tr("Close"));
    close->setAccessibleName(tr("Close"));
    // This is the dialog's own reject(), which closes the sheet without writing anything. The
    // controller's reject(), which cancels the order, belongs to the Reject button below.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);
    layout->addWidget(reviewDivider(this));

    // Body: loading, "No items", or the items and their total.
    body_ = new QStackedWidget(this);
    auto* loading = new QProgressBar(body_);
    // An empty range makes the bar a moving busy indicator, as there is no progress to measure.
    loading->setRange(0, 0);
    loading->setTextVisible(false);
    loading->setMaximumWidth(160);
    loading->setAccessibleName(tr("Loading"));
    auto* loadingBox = new QWidget(body_);
    auto* loadingLayout = new QVBoxLayout(loadingBox);
    loadingLayout->addWidget(loading, 0, Qt::AlignCenter);
    // The order in which the pages are added fixes their numbers, and refresh() selects them by
    // number: 0 for loading, 1 for no items, 2 for the list. A page added in between must be
    // matched there.
    body_->addWidget(loadingBox);
    auto* none = new QLabel(tr("No items"), body_);
    none->setAlignment(Qt::AlignCenter);
    body_->addWidget(none);
    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    // The rows have a box of their own so that rebuildItems() can empty its layout without
    // touching the total below it.
    itemsBox_ = new QWidget(content);
    itemsLayout_ = new QVBoxLayout(itemsBox_);
    itemsLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(itemsBox_);
    totalRow_ = new QWidget(content);
    auto* totalLayout = new QHBoxLayout(totalRow_);
    totalLayout->setContentsMargins(0, 8, 0, 0);
    auto* totalCaption = new QLabel(tr("Grand Total"), totalRow_);
    totalCaption->setFont(bold);
    total_ = new QLabel(totalRow_);
    total_->setFont(bold);
    total_->setAccessibleName(tr("Grand Total"));
    totalLayout->addWidget(totalCaption, 1);
    totalLayout->addWidget(total_);
    contentLayout->addWidget(reviewDivider(content));
    contentLayout->addWidget(totalRow_);
    // Takes up the spare height, so a short list stays at the top of the page.
    contentLayout->addStretch();
    scroll->setWidget(content);
    body_->addWidget(scroll);
    layout->addWidget(body_, 1);

    // The one action that applies.
    using Action = BranchOrderReviewController::Action;
    // Read once: the buttons are made for the order as it was opened and are not remade later. The
    // button members of the other actions are not assigned, so code that uses them has to test for
    // null.
    const Action action = controller_->action();
    if (action != Action::None) layout->addWidget(reviewDivider(this));
    auto note = [this, layout](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: #616161;"));
        layout->addWidget(label);
    };
    if (action == Action::Approve) {
        // A manager may approve without being an administrator, but only an administrator gets
        // steppers, so the hint is left out where there is nothing to adjust.
        if (controller_->isAdministrator()) note(tr("Adjust quantities above before approving"));
        auto* row = new QHBoxLayout();
        reject_ = new BusyButton(tr("Reject"), this);
        reject_->setIcon(appIcon(AppIcon::Close, QColor(0xc6, 0x28, 0x28), 16));
        reject_->setStyleSheet(QStringLiteral("color: #c62828; border: 1px solid #c62828; border-radius: 6px;"
                                              "padding: 8px; background: white;"));
        // A single ampersand would mark a shortcut letter, so it is doubled to show one; the
        // accessible name is plain text and takes it once.
        approve_ = new BusyButton(tr("Approve && Fulfill"), this);
        approve_->setAccessibleName(tr("Approve & Fulfill"));
        approve_->setStyleSheet(QStringLiteral("color: white; background: #2e7d32; border-radius: 6px; padding: 8px;"));
        row->addWidget(reject_, 1);
        row->addWidget(approve_, 1);
        layout->addLayout(row);
        connect(reject_, &QPushButton::clicked, this,
                [this] { runWrite(reject_, [](BranchOrderReviewController& c) { return c.reject(); }); });
        connect(approve_, &QPushButton::clicked, this,
                [this] { runWrite(approve_, [](BranchOrderReviewController& c) { return c.approve(); }); });
    } else if (action == Action::Correct) {
        note(tr("Editing received quantities will update main and branch stock by the difference."));
        // Only the caption tells a return from an order here; both are saved by the same
        // correction.
        correct_ = new BusyButton(order.isReturn ? tr("Save Return Changes") : tr("Save Order Changes"), this);
        layout->addWidget(correct_);
        connect(correct_, &QPushButton::clicked, this,
                [this] { runWrite(correct_, [](BranchOrderReviewController& c) { return c.saveCorrection(); }); });
    } else if (action == Action::Cancel) {
        note(tr("This order has not been approved yet. Cancelling will restore the reserved stock."));
        cancel_ = new BusyButton(tr("Cancel Order"), this);
        cancel_->setStyleSheet(QStringLiteral("color: #c62828; border: 1px solid #c62828; border-radius: 6px;"
                                              "padding: 8px; background: white;"));
        layout->addWidget(cancel_);
        connect(cancel_, &QPushButton::clicked, this,
                [this] { runWrite(cancel_, [](BranchOrderReviewController& c) { return c.cancel(); }); });
    }

    // Connected before the load starts, since load() reports its result only through changed().
    connect(controller_, &BranchOrderReviewController::changed, this, &BranchOrderReviewSheet::refresh);
    // The sheet's owner is told that the order changed, but the sheet stays open here; only
    // finished() closes it.
    connect(controller_, &BranchOrderReviewController::changedElsewhere, this, &BranchOrderReviewSheet::orderChanged);
    connect(controller_, &BranchOrderReviewController::finished, this, [this] {
        // Sent before accept(), so listeners hear of the change before the dialog reports that it
        // was accepted.
        emit orderChanged();
        accept();
    });
    // Shows the loading page and disables the buttons before the load begins, as the controller
    // starts out in its loading state.
    refresh();
    runAction([](BranchOrderReviewController& c) { return c.load(); });
}

// Each of these four is set only when the constructor chose the matching action; the approve and
// reject buttons come together.
QPushButton* BranchOrderReviewSheet::approveButton() const { return approve_; }
QPushButton* BranchOrderReviewSheet::rejectButton() const { return reject_; }
QPushButton* BranchOrderReviewSheet::cancelButton() const { return cancel_; }
QPushButton* BranchOrderReviewSheet::correctButton() const { return correct_; }

// Gives null for an unknown item, for rows not made yet, and for a row that shows its quantity as
// a plain label.
QLineEdit* BranchOrderReviewSheet::quantityField(const QString& itemId) const {
    for (const ItemRow& row : rows_) {
        if (row.itemId == itemId) return row.field;
    }
    return nullptr;
}

FieldError* BranchOrderReviewSheet::quantityError(const QString& itemId) const {
    for (const ItemRow& row : rows_) {
        if (row.itemId == itemId) return row.error;
    }
    return nullptr;
}

// Brings the whole sheet in line with the controller. It can be called at any time and any number
// of times, since it reads the state afresh and keeps none of its own.
void BranchOrderReviewSheet::refresh() {
    if (controller_->loading()) {
        body_->setCurrentIndex(0);
    } else if (controller_->items().empty()) {
        body_->setCurrentIndex(1);
    } else {
        body_->setCurrentIndex(2);
        // The rows are made once for the items; an edit updates them in place.
        bool same = rows_.size() == controller_->items().size();
        // Compares the item ids in order. Remaking the rows on each change would destroy the field
        // being typed in, with its focus and cursor, so it happens only when the items themselves
        // differ.
        for (size_t i = 0; same && i < rows_.size(); ++i) same = rows_[i].itemId == controller_->items()[i].item.id;
        if (!same) rebuildItems();
        updateItems();
    }
    const bool busy = controller_->busy();
    const bool readable = !controller_->hasQuantityMessages();
    for (BusyButton* b : {approve_, reject_, cancel_, correct_}) {
        // A button showing its own busy state is left alone; runWrite() ends that state and then
        // calls refresh() again.
        if (!b || b->isBusy()) continue;
        // Rejecting and cancelling stay possible while a field holds a refused text; approving and
        // correcting wait until each field can be read.
        const bool usesQuantities = b == approve_ || b == correct_;
        b->setEnabled(!busy && !controller_->loading() && (readable || !usesQuantities));
    }
}

void BranchOrderReviewSheet::rebuildItems() {
    // takeAt() hands over the layout item but not its widget, so both are disposed of. The widget
    // is hidden at once and deleted later, because this may run inside a signal sent by a widget
    // of the old row.
    while (QLayoutItem* item = itemsLayout_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // The rows hold plain pointers to the widgets just given up, so they are dropped before new
    // ones are added.
    rows_.clear();
    const bool steppers = controller_->showsSteppers();
    bool first = true;
    for (const ReviewItem& entry : controller_->items()) {
        if (!first) itemsLayout_->addWidget(reviewDivider(itemsBox_));
        first = false;
        const QString id = entry.item.id;
        const QString name = entry.item.productName;
        const qint64 shown = controller_->quantityOf(id);
        ItemRow widgets;
        widgets.itemId = id;
        auto* row = new QWidget(itemsBox_);
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 6, 0, 6);
        auto* top = new QHBoxLayout();
        auto* nameLabel = new QLabel(name, row);
        nameLabel->setWordWrap(true);
        top->addWidget(nameLabel, 1);
        if (entry.tierName && !entry.tierName->isEmpty()) {
            auto* tag = new QLabel(*entry.tierName, row);
            tag->setStyleSheet(QStringLiteral("background: #e3f2fd; color: #1565c0; border-radius: 3px; "
                                              "font-size: 10px; padding: 1px 5px;"));
            top->addWidget(tag);
        }
        if (steppers) {
            auto* minus = new QToolButton(row);
            minus->setText(QStringLiteral("−"));
            minus->setAccessibleName(tr("Fewer of %1").arg(name));
            // The quantity may be typed as well as stepped: it is read as every
            // quantity field reads it, and a refused text shows its message.
            auto* qty = new QLineEdit(QString::number(shown), row);
            qty->setObjectName(QStringLiteral("reviewQuantity"));
            QFont f = qty->font();
            f.setBold(true);
            qty->setFont(f);
            qty->setAlignment(Qt::AlignCenter);
            // Wide enough for seven digits, one more than the largest quantity, 999,999, has, plus
            // 16 pixels for the frame and margins.
            qty->setFixedWidth(qty->fontMetrics().horizontalAdvance(QStringLiteral("9999999")) + 16);
            // This only suggests a number pad to on-screen keyboards and blocks nothing;
            // setQuantityText() decides what is accepted.
            qty->setInputMethodHints(Qt::ImhDigitsOnly);
            qty->setAccessibleName(tr("Quantity of %1").arg(name));
            auto* plus = new QToolButton(row);
            plus->setText(QStringLiteral("+"));
            plus->setAccessibleName(tr("More of %1").arg(name));
            // The id is captured by value because the connection lives on after this pass of the
            // loop.
            connect(minus, &QToolButton::clicked, controller_, [c = controller_, id] { c->decrement(id); });
            connect(plus, &QToolButton::clicked, controller_, [c = controller_, id] { c->increment(id); });
            // textEdited is sent for the user's typing only, so the setText() in updateItems()
            // does not come back here as a new edit.
            connect(qty, &QLineEdit::textEdited, controller_,
                    [c = controller_, id](const QString& text) { c->setQuantityText(id, text); });
            top->addWidget(minus);
            top->addWidget(qty);
            top->addWidget(plus);
            widgets.minus = minus;
            widgets.field = qty;
            widgets.plus = plus;
        } else {
            widgets.shown = new QLabel(QStringLiteral("× ") + QString::number(shown), row);
            top->addWidget(widgets.shown);
        }
        rowLayout->addLayout(top);
        // Only a row with a field can have a refused text, so error is set exactly when field is,
        // and code that finds one may use the other.
        if (widgets.field) {
            widgets.error = new FieldError(widgets.field, row);
            rowLayout->addWidget(widgets.error, 0, Qt::AlignRight);
        }
        auto* second = new QHBoxLayout();
        // The stored quantity is what was asked until the order is approved,
        // and what was approved (and corrected since) afterwards: it is named
        // for what it is, never called the request once the approval wrote it.
        // An approved line that kept what was asked shows that, and what was
        // approved beside it where they differ.
        const bool approved = controller_->order().status == QLatin1String("completed");
        const std::optional<qint64> asked = approved ? entry.item.requestedQuantity : std::nullopt;
        QString storedText;
        // For an approved line that asked for 10 and stores 8, both numbers are shown; when it
        // stores 10, only the request is. An approved line with no recorded request shows just the
        // approved number, and an order not approved shows its stored quantity as the request.
        if (asked) {
            storedText = tr("Requested: ") + QString::number(*asked);
            if (*asked != entry.item.quantity)
                storedText += QStringLiteral("  ·  ") + tr("Approved: ") + QString::number(entry.item.quantity);
        } else {
            storedText = (approved ? tr("Approved: ") : tr("Requested: ")) + QString::number(entry.item.quantity);
        }
        auto* stored = new QLabel(storedText, row);
        stored->setObjectName(QStringLiteral("reviewStoredQuantity"));
        stored->setStyleSheet(QStringLiteral("color: #757575;"));
        second->addWidget(stored, 1);
        // The label stays empty here and is filled by updateItems(), which takes a missing amount
        // label as the sign that the line has no price.
        if (entry.price > Money()) {
            widgets.amount = new QLabel(row);
            widgets.amount->setTextFormat(Qt::RichText);  // the line's amount in bold
            second->addWidget(widgets.amount);
        } else {
            auto* noPrice = new QLabel(tr("No price set"), row);
            noPrice->setStyleSheet(QStringLiteral("color: #9e9e9e;"));
            second->addWidget(noPrice);
        }
        rowLayout->addLayout(second);
        itemsLayout_->addWidget(row);
        rows_.push_back(widgets);
    }
}

// Writes whatever depends on the quantities, the messages or the busy flag into the existing row
// widgets, then the total. The rows must already match the controller's items, which refresh()
// sees to.
void BranchOrderReviewSheet::updateItems() {
    const bool busy = controller_->busy();
    for (const ItemRow& row : rows_) {
        const qint64 shown = controller_->quantityOf(row.itemId);
        if (row.field) {
            const QString message = controller_->quantityMessage(row.itemId);
            // The field keeps what is being typed ("05" reads as 5); a step
            // or a reload shows the quantity the review holds.
            const FieldReading<qint64> typed = readQuantityField(row.field->text(), QuantityRules{.minimum = 0});
            // The text is replaced only when it reads as another number than the one held: after a
            // step from 7 to 8 the field still says 7 and is set to 8. While a message stands, the
            // refused text is left for the user to mend.
            if (message.isEmpty() && typed.value != std::optional<qint64>(shown)) {
                row.field->setText(QString::number(shown));
            }
            // Orange marks a quantity that differs from the stored one; going back to the stored
            // number removes it.
            row.field->setStyleSheet(controller_->edited(row.itemId) ? QStringLiteral("color: #ef6c00;") : QString());
            row.field->setEnabled(!busy);
            row.error->setMessage(message.isEmpty() ? std::nullopt : std::optional<QString>(message));
            // The limits stop the steppers at both ends: minus is off at 0 and plus at the largest
            // quantity. Both are off during a write, as is the field.
            row.minus->setEnabled(controller_->canDecrement(row.itemId) && !busy);
            row.plus->setEnabled(controller_->canIncrement(row.itemId) && !busy);
        }
        if (row.shown) row.shown->setText(QStringLiteral("× ") + QString::number(shown));
        if (row.amount) {
            for (const ReviewItem& entry : controller_->items()) {
                // A row keeps only its item's id, so the price is found again among the
                // controller's items.
                if (entry.item.id != row.itemId) continue;
                // The sum reads in its English order right to left.
                row.amount->setText(shownFigure(fmt_.money(entry.price) + QStringLiteral(" × ") +
                                                QString::number(shown) + QStringLiteral(" = <b>") +
                                                figureMoney(fmt_, controller_->lineAmount(entry)).toHtmlEscaped() +
                                                QStringLiteral("</b>")));
            }
        }
    }
    const std::optional<kit::MoneyFigure> total = controller_->grandTotal();
    // Without a single priced line there is no total, and its caption is hidden along with it.
    totalRow_->setVisible(total.has_value());
    total_->setText(total ? figureMoney(fmt_, *total) : QString());
    // Passed on at each update, because an edit can take the total out of Money's range or bring
    // it back.
    figuresNotice_.follow(this, total && !total->inRange());
}

// Runs one of the writes for the button that was pressed and shows that button as busy meanwhile.
// A second press during the write returns at the first test.
void BranchOrderReviewSheet::runWrite(BusyButton* button,
                                      std::function<QCoro::Task<void>(BranchOrderReviewController&)> action) {
    if (!button || button->isBusy()) return;
    // The controller would return from these two actions without a word while a text is refused,
    // so the first field with a message gets the focus instead and no task is started.
    if (controller_->hasQuantityMessages() && (button == approve_ || button == correct_)) {
        for (const ItemRow& row : rows_) {
            if (row.error && row.error->hasMessage()) {
                row.field->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
        return;
    }
    button->setBusy(true);
    // The write can outlast the sheet, so the task holds guarded pointers that turn null when
    // their objects are destroyed, and each is tested before use.
    QPointer<BranchOrderReviewController> c(controller_);
    QPointer<BranchOrderReviewSheet> self(this);
    QPointer<BusyButton> busy(button);
    // A refusal keeps the sheet: the button comes back. After a change the sheet closes.
    auto done = [self, busy] {
        if (busy) busy->setBusy(false);
        // Comes after the button has left its busy state, because refresh() skips busy buttons.
        // After a successful write the controller is still busy, so this leaves the buttons
        // disabled and no second write can start while the sheet closes.
        if (self) self->refresh();
    };
    runScreenTask(this, [c, action = std::move(action), done](ScreenScope& scope) -> QCoro::Task<void> {
        // The controller may be gone before the task gets to run; then there is nothing to write
        // and no button to restore.
        if (!c) co_return;
        co_await scope.attempt(action(*c), done);
        scope.ensureShown();
        done();
    });
}

// Runs a controller task that belongs to no button, as the first load does. The result arrives
// through changed(), and an exception is not caught here but leaves through the screen task.
void BranchOrderReviewSheet::runAction(std::function<QCoro::Task<void>(BranchOrderReviewController&)> action) {
    QPointer<BranchOrderReviewController> c(controller_);
    runScreenTask(this, [c, action = std::move(action)](ScreenScope&) -> QCoro::Task<void> {
        if (c) co_await action(*c);
    });
}

}  // namespace vx
