/*
 * Builds the three sheets that show a ledger line: a receipt or expense, a point-of-sale sale, and
 * a plain entry. The receipt and entry sheets are complete once constructed, from the line alone.
 * The sale sheet starts from an empty detail, and load() later fills it through showDetail() or
 * replaces the items with a message through showReadFailure(). Edit and Delete close their sheet
 * before the line goes to the LedgerEntryActions, which is held by reference and must outlive the
 * sheet.
 */
#include "presentation/finance/ledger_sheet_dialogs.h"

#include "core/utils/exceptions.h"
#include "presentation/finance/transactions_screen.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/elided_label.h"
#include "presentation/kit/widgets/reading_order.h"
#include "services/kit/money_figure.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

namespace vx {

namespace {

const QColor kSheetRed(0xEF, 0x44, 0x44);
const QColor kSheetGreen(0x22, 0xC5, 0x5E);
const QColor kSheetBlue(0x3B, 0x82, 0xF6);
const QColor kSheetSlate(0x64, 0x74, 0x8B);

// Gives the helpers and the three sheets one shared translation context, "LedgerSheet".
struct SheetText {
    Q_DECLARE_TR_FUNCTIONS(LedgerSheet)
};

// QLabel guesses by default whether a text is rich text. Fixing the format to plain shows names
// and numbers from the records literally, so a customer called "<b>A</b>" appears with its tags.
QLabel* plainLabel(const QString& text, QWidget* parent, const QString& css = {}) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    if (!css.isEmpty()) label->setStyleSheet(css);
    return label;
}

// The coloured band at the top of a sheet: texts on the left, texts on the right.
QFrame* headerBand(const QString& gradientFrom, const QString& gradientTo, QWidget* parent) {
    auto* band = new QFrame(parent);
    band->setObjectName(QStringLiteral("LedgerSheetBand"));
    // The gradient is tied to the object name set above, so renaming one without the other loses
    // the background. The QLabel rule colours the labels placed inside the band.
    band->setStyleSheet(QStringLiteral("#LedgerSheetBand { border-radius: 10px; background: qlineargradient(x1:0, "
                                       "y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); } QLabel { color: white; }")
                            .arg(gradientFrom, gradientTo));
    return band;
}

// Adds a caption and value to the card and records the same pair in details, so that list follows
// the order of the rows on screen. The colour marks the bar to the left of the value.
void addDetail(QVBoxLayout* card, std::vector<std::pair<QString, QString>>& details, const QString& label,
               const QString& value, const QColor& color, QWidget* parent) {
    details.emplace_back(label, value);
    auto* caption = plainLabel(label, parent, QStringLiteral("color: #6b7280; font-size: 11px;"));
    auto* text = new ElidedLabel(parent);
    text->setFullText(value);
    text->setStyleSheet(QStringLiteral("color: #111827; border-left: 3px solid %1; padding-left: 6px;").arg(color.name()));
    card->addWidget(caption);
    card->addWidget(text);
}

QPushButton* sheetButton(const QString& text, const QString& css, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    // Keeps Enter from pressing one of these buttons as the dialog's default, which matters most
    // for Delete.
    button->setAutoDefault(false);
    button->setStyleSheet(css);
    return button;
}

const QString kOutlinedBlue = QStringLiteral("QPushButton { color: #3B82F6; border: 1px solid #3B82F6; "
                                             "border-radius: 6px; padding: 6px 12px; background: white; }");
const QString kOutlinedRed = QStringLiteral("QPushButton { color: #EF4444; border: 1px solid #EF4444; "
                                            "border-radius: 6px; padding: 6px 12px; background: white; }");
const QString kDarkButton = QStringLiteral("QPushButton { color: white; background: #1F2937; border-radius: 6px; "
                                           "padding: 8px 12px; }");

// Closes the sheet, then hands the line to the correction.
void handOver(QDialog* sheet, LedgerEntryActions& actions, const finance::LedgerEntry& entry, bool edit) {
    // The parent is read and the sheet closed first, so the correction opens over the screen
    // beneath and not over a sheet that is going away. A receipt's entry is the copy inside its
    // button's closure, so the sheet must not be destroyed within accept().
    QWidget* over = sheet->parentWidget();
    sheet->accept();
    if (edit) {
        actions.edit(over, entry);
    } else {
        actions.remove(over, entry);
    }
}

}  // namespace

// Accepts 1 to 64 ASCII letters, digits, underscores or hyphens: "INV-001" passes, while an empty
// id, "a/b" or 65 letters do not. The pattern is static, so it is built once and reused by later
// calls.
bool isWellFormedRecordId(const QString& id) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(id).hasMatch();
}

// --- Receipt sheet -------------------------------------------------------------------

ReceiptSheet::ReceiptSheet(const finance::LedgerEntry& entry, const Fmt& fmt, LedgerSheetRights rights,
                           LedgerEntryActions& actions, std::function<void(QString)> openInvoice, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ReceiptSheet"));
    setWindowTitle(entry.docNo);
    setAccessibleName(SheetText::tr("Transaction detail"));
    // A line without a transaction is drawn from a default one, so the code below can read tx
    // without testing for it.
    const db::Transaction tx = entry.tx.value_or(db::Transaction{});
    // Being an expense decides the band's gradient, the accent colour and the caption of the
    // amount box.
    const bool expense = entry.isExpense();
    const QColor accent = expense ? kSheetRed : kSheetGreen;
    auto* root = new QVBoxLayout(this);

    QFrame* band = expense ? headerBand(QStringLiteral("#EF4444"), QStringLiteral("#DC2626"), this)
                           : headerBand(QStringLiteral("#10B981"), QStringLiteral("#059669"), this);
    auto* bandRow = new QHBoxLayout(band);
    auto* left = new QVBoxLayout;
    left->addWidget(plainLabel(entry.docNo, band, QStringLiteral("font-size: 18px; font-weight: bold;")));
    left->addWidget(plainLabel(shownFigure(tx.transactionDate), band));
    if (entry.customerName) left->addWidget(plainLabel(*entry.customerName, band));
    bandRow->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(plainLabel(entry.label, band, QStringLiteral("font-weight: bold;")), 0, Qt::AlignRight);
    right->addWidget(plainLabel(shownFigure(fmt.money(tx.amount)), band, QStringLiteral("font-size: 18px; font-weight: bold;")), 0,
                     Qt::AlignRight);
    bandRow->addLayout(right);
    root->addWidget(band);

    // The card has no parent yet. Whether it is used is decided further down, once it is known if
    // any detail was added.
    auto* card = new QVBoxLayout;
    if (tx.paymentMethod)
        addDetail(card, details_, SheetText::tr("Payment Method"), *tx.paymentMethod,
                  paymentMethodColor(*tx.paymentMethod), this);
    if (tx.invoiceId) {
        const QString invoiceId = *tx.invoiceId;
        // A well-formed id becomes a link to the invoice. Any other id is replaced by "Unknown
        // invoice", with no link and without showing the id itself.
        if (isWellFormedRecordId(invoiceId)) {
            // The link is a button and does not go through addDetail(), so its pair is recorded
            // here. Without this, a receipt whose sole detail is the invoice would count as having
            // none, and its card would be dropped.
            details_.emplace_back(SheetText::tr("Invoice Ref"), invoiceId);
            invoice_ =
                sheetButton(SheetText::tr("Invoice Ref") + QStringLiteral(": ") + invoiceId + QStringLiteral("  ↗"),
                            QStringLiteral("QPushButton { color: #3B82F6; text-align: left; border: none; }"), this);
            // The sheet closes before the invoice opens. The closure has its own copies of the id
            // and the callback, and with an empty callback the click just closes the sheet.
            connect(invoice_, &QPushButton::clicked, this, [this, openInvoice, invoiceId] {
                accept();
                if (openInvoice) openInvoice(invoiceId);
            });
            card->addWidget(invoice_);
        } else {
            addDetail(card, details_, SheetText::tr("Invoice Ref"), SheetText::tr("Unknown invoice"), kSheetBlue, this);
        }
    }
    // A narration that is stored but empty gets no row, just like a missing one.
    if (tx.description && !tx.description->isEmpty())
        addDetail(card, details_, SheetText::tr("Narration"), *tx.description, kSheetSlate, this);
    // setLayout() gives the card to the frame and moves the card's widgets into it. With no
    // details nothing would own the layout, so the other branch deletes it.
    if (!details_.empty()) {
        auto* frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("LedgerDetailCard"));
        frame->setStyleSheet(
            QStringLiteral("#LedgerDetailCard { border: 1px solid #e5e7eb; border-radius: 8px; background: #f9fafb; }"));
        frame->setLayout(card);
        root->addWidget(frame);
    } else {
        delete card;
    }

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("LedgerAmountBox"));
    // The accent is used at two strengths, with alpha out of 255: 51 is 20 percent for the border
    // and 15 about 6 percent for the fill. For an expense the border becomes rgba(239, 68, 68,
    // 51). Each arg() call replaces both uses of its marker.
    box->setStyleSheet(QStringLiteral("#LedgerAmountBox { border: 1px solid rgba(%1, %2, %3, 51); border-radius: 8px; "
                                      "background: rgba(%1, %2, %3, 15); } QLabel { color: %4; font-weight: bold; }")
                           .arg(accent.red())
                           .arg(accent.green())
                           .arg(accent.blue())
                           .arg(accent.name()));
    auto* boxRow = new QHBoxLayout(box);
    amountCaption_ = plainLabel(expense ? SheetText::tr("Amount Spent") : SheetText::tr("Amount Received"), box);
    boxRow->addWidget(amountCaption_, 1);
    boxRow->addWidget(plainLabel(shownFigure(fmt.money(tx.amount)), box));
    root->addWidget(box);

    // With neither right the whole row is left out, and edit_ and delete_ are not assigned here.
    if (rights.canEdit || rights.canDelete) {
        auto* buttons = new QHBoxLayout;
        if (rights.canEdit) {
            edit_ = sheetButton(SheetText::tr("Edit"), kOutlinedBlue, this);
            // The entry is captured by value because the constructor's reference may end long
            // before the click. actions is captured by reference.
            connect(edit_, &QPushButton::clicked, this, [this, &actions, entry] { handOver(this, actions, entry, true); });
            buttons->addWidget(edit_, 1);
        }
        if (rights.canDelete) {
            delete_ = sheetButton(SheetText::tr("Delete"), kOutlinedRed, this);
            connect(delete_, &QPushButton::clicked, this,
                    [this, &actions, entry] { handOver(this, actions, entry, false); });
            buttons->addWidget(delete_, 1);
        }
        root->addLayout(buttons);
    }
    close_ = sheetButton(SheetText::tr("Close"), kDarkButton, this);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    root->addWidget(close_);
    // Starting the focus on Close keeps a stray press of the space bar from reaching Edit or
    // Delete.
    close_->setFocus();
}

// --- Point-of-sale sheet -------------------------------------------------------------

PosSheet::PosSheet(const finance::LedgerEntry& entry, const Fmt& fmt, LedgerSheetRights rights,
                   LedgerEntryActions& actions, std::function<QCoro::Task<finance::PosOrderDetail>()> read,
                   QWidget* parent)
    : QDialog(parent), entry_(entry), fmt_(fmt), read_(std::move(read)) {
    setObjectName(QStringLiteral("PosSheet"));
    setWindowTitle(entry.docNo);
    setAccessibleName(SheetText::tr("Sale detail"));
    setMinimumWidth(440);
    auto* root = new QVBoxLayout(this);

    QFrame* band = headerBand(QStringLiteral("#6366F1"), QStringLiteral("#7C3AED"), this);
    auto* bandRow = new QHBoxLayout(band);
    auto* left = new QVBoxLayout;
    left->addWidget(plainLabel(entry.docNo, band, QStringLiteral("font-size: 18px; font-weight: bold;")));
    // The date is shown in the local time zone, so a sale stored as 23:30 UTC reads as the next
    // day where clocks are an hour or more ahead.
    left->addWidget(plainLabel(entry.date.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")), band));
    if (entry.customerName) left->addWidget(plainLabel(*entry.customerName, band));
    bandRow->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(plainLabel(QStringLiteral("POS"), band, QStringLiteral("font-weight: bold;")), 0, Qt::AlignRight);
    // The header's total and discount start empty, like the labels under the table; showDetail()
    // writes them all from the same figures.
    headerTotal_ = plainLabel(QString(), band, QStringLiteral("font-size: 18px; font-weight: bold;"));
    right->addWidget(headerTotal_, 0, Qt::AlignRight);
    headerDiscount_ = plainLabel(QString(), band);
    right->addWidget(headerDiscount_, 0, Qt::AlignRight);
    bandRow->addLayout(right);
    root->addWidget(band);

    noItems_ = plainLabel(SheetText::tr("No items found"), this);
    noItems_->setAlignment(Qt::AlignCenter);
    root->addWidget(noItems_);
    items_ = new QTableWidget(0, 4, this);
    items_->setAccessibleName(SheetText::tr("Items"));
    items_->setHorizontalHeaderLabels(
        {SheetText::tr("Item"), SheetText::tr("Qty"), SheetText::tr("Price"), SheetText::tr("Total")});
    items_->verticalHeader()->hide();
    items_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The item name takes the width that is left over, while the three figure columns stay as wide
    // as their contents.
    items_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 4; ++column)
        items_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // A few lines show at once whatever the sheet's first size; more scroll.
    items_->setMinimumHeight(160);
    root->addWidget(items_, 1);
    // The subtotal, discount and total share one container, so a sale without items can hide them
    // together.
    totals_ = new QWidget(this);
    auto* totals = new QVBoxLayout(totals_);
    totals->setContentsMargins(0, 0, 0, 0);
    subtotal_ = plainLabel(QString(), totals_);
    discount_ = plainLabel(QString(), totals_, QStringLiteral("color: #EF4444;"));
    total_ = plainLabel(QString(), totals_, QStringLiteral("color: #22C55E; font-weight: bold;"));
    totals->addWidget(subtotal_);
    totals->addWidget(discount_);
    totals->addWidget(total_);
    root->addWidget(totals_);

    if (rights.canEdit) {
        edit_ = sheetButton(SheetText::tr("Edit Order"), kOutlinedBlue, this);
        // Uses the sheet's entry_ rather than the constructor's parameter, which may be gone when
        // the button is clicked.
        connect(edit_, &QPushButton::clicked, this, [this, &actions] { handOver(this, actions, entry_, true); });
        root->addWidget(edit_);
    }
    if (rights.canDelete) {
        delete_ = sheetButton(SheetText::tr("Delete Order"), kOutlinedRed, this);
        connect(delete_, &QPushButton::clicked, this, [this, &actions] { handOver(this, actions, entry_, false); });
        root->addWidget(delete_);
    }
    close_ = sheetButton(SheetText::tr("Close"), kDarkButton, this);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    root->addWidget(close_);
    // As on the receipt, the first key press lands on Close and not on Edit Order or Delete Order.
    close_->setFocus();
    // Until the read ends: no items, the line's own discount, a total of 0.
    showDetail(finance::PosOrderDetail{});
}

// Works out the totals from the items and writes the table and both sets of figures. Items of 3 at
// 500 and 1 at 200 give a subtotal of 1700; a discount of 200 leaves a total of 1500, shown below
// the table and in the band.
void PosSheet::showDetail(const finance::PosOrderDetail& detail) {
    kit::MoneyFigure subtotal;
    // Sets the row count to this detail's items, so rows left from an earlier call are dropped and
    // the cells below overwrite the rest.
    items_->setRowCount(int(detail.items.size()));
    int row = 0;
    for (const db::OrderItem& item : detail.items) {
        // The line total is computed here from the unit price and quantity. It is a MoneyFigure,
        // which can be out of range, so later code asks inRange() before it reads an amount.
        const kit::MoneyFigure line = kit::MoneyFigure::product(item.unitPrice, item.quantity);
        subtotal += line;
        const QStringList cells{item.productName, QString::number(item.quantity), Fmt::num(item.unitPrice.toReal()),
                                kit::figureText(line, [](Money m) { return Fmt::num(m.toReal()); })};
        for (int c = 0; c < cells.size(); ++c) {
            // The figures read in their English order right to left.
            auto* cell = new QTableWidgetItem(c > 0 ? shownFigure(cells[c]) : cells[c]);
            // Assistive technology gets the figure as it was before shownFigure() prepared it for
            // display.
            if (c > 0) cell->setData(Qt::AccessibleTextRole, cells[c]);
            if (c >= 2) cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == 1) cell->setTextAlignment(Qt::AlignCenter);
            // The table takes ownership of the cell and deletes the one it replaces.
            items_->setItem(row, c, cell);
        }
        ++row;
    }
    // The order's own discount wins once it has been read; without an order the ledger line's
    // discount is used, as on the first call from the constructor.
    const kit::MoneyFigure discount = detail.order ? kit::MoneyFigure(detail.order->discount) : entry_.discount;
    kit::MoneyFigure total = subtotal - discount;
    // A discount larger than the subtotal shows a total of 0: 1700 less 2000 would be -300. An
    // out-of-range total has no amount to compare and is left as it is.
    if (total.inRange() && total.amount()->isNegative()) total = Money();
    const bool hasItems = !detail.items.empty();
    // A discount that is out of range still counts as one, so it is not silently hidden. The range
    // test must come first, because amount() is read just when it fails to be out of range.
    const bool hasDiscount = !discount.inRange() || discount.amount()->units() > 0;
    noItems_->setVisible(!hasItems);
    items_->setVisible(hasItems);
    totals_->setVisible(hasItems);
    // Without a discount the subtotal would repeat the total, so both lines are hidden.
    subtotal_->setVisible(hasDiscount);
    discount_->setVisible(hasDiscount);
    subtotal_->setText(SheetText::tr("Subtotal") + QStringLiteral(": ") + kit::figureMoney(fmt_, subtotal));
    discount_->setText(SheetText::tr("Discount") + QStringLiteral(": - ") + kit::figureMoney(fmt_, discount));
    total_->setText(SheetText::tr("TOTAL") + QStringLiteral(": ") + kit::figureMoney(fmt_, total));
    headerTotal_->setText(kit::figureMoney(fmt_, total));
    headerDiscount_->setVisible(hasDiscount);
    headerDiscount_->setText(QStringLiteral("Disc: ") + kit::figureMoney(fmt_, discount));
}

// Reuses the "No items found" label for the failure, so the message stands where the table would
// have been.
void PosSheet::showReadFailure(const QString& message) {
    items_->setRowCount(0);
    items_->setVisible(false);
    totals_->setVisible(false);
    noItems_->setText(SheetText::tr("The items could not be read: ") + message);
    noItems_->setWordWrap(true);
    setStyleProperty(noItems_, "textStyle", QStringLiteral("error"));
    noItems_->setVisible(true);
    // Without its items the sale has no total to show.
    headerTotal_->setVisible(false);
    headerDiscount_->setVisible(false);
}

// Fills the sheet once and ends when the items or the failure are shown. Without a read function
// it returns at once and the sheet keeps the state the constructor gave it.
QCoro::Task<void> PosSheet::load() {
    if (!read_) co_return;
    // The task works with its own copy of the read function and a guarded pointer, so it does not
    // depend on the sheet's members if the sheet goes while the read runs.
    auto read = read_;
    QPointer<PosSheet> self(this);
    // A failing read says so in place of the items: the sale is not shown as
    // one without items.
    QCoro::Task<void> screenTask = runScreenTask(
        this,
        [self, read](ScreenScope& scope) -> QCoro::Task<void> {
            finance::PosOrderDetail detail;
            // ScreenClosed is caught first and passed on unchanged; otherwise the catch-all would
            // present it as a failed read.
            try {
                detail = co_await scope.step(read());
            } catch (const ScreenClosed&) {
                throw;
            } catch (...) {
                const QString message = userMessageOf(std::current_exception());
                scope.ensureShown();
                if (self) self->showReadFailure(message);
                co_return;
            }
            // The sheet is checked again after the await, as it may have been destroyed in the
            // meantime.
            if (self) self->showDetail(detail);
        });
    co_await std::move(screenTask);
}

// --- Entry sheet ---------------------------------------------------------------------

EntrySheet::EntrySheet(const finance::LedgerEntry& entry, const Fmt& fmt, QWidget* parent) : QDialog(parent) {
    // This sheet takes no rights and no actions, so it offers nothing but Close.
    setObjectName(QStringLiteral("EntrySheet"));
    setWindowTitle(entry.docNo);
    setAccessibleName(SheetText::tr("Entry detail"));
    auto* root = new QVBoxLayout(this);
    QFrame* band = headerBand(QStringLiteral("#F97316"), QStringLiteral("#EA580C"), this);
    auto* bandRow = new QHBoxLayout(band);
    bandRow->addWidget(plainLabel(entry.docNo, band, QStringLiteral("font-size: 18px; font-weight: bold;")), 1);
    bandRow->addWidget(plainLabel(entry.label, band, QStringLiteral("font-weight: bold;")));
    root->addWidget(band);
    // A missing value is shown as "-" so that its row stays in place. A value that is present but
    // empty is shown empty, because value_or() replaces absent ones alone.
    auto dash = [](const std::optional<QString>& text) { return text.value_or(QStringLiteral("-")); };
    auto* card = new QVBoxLayout;
    addDetail(card, details_, SheetText::tr("Date"), entry.date.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")),
              kSheetSlate, this);
    addDetail(card, details_, SheetText::tr("Customer"), dash(entry.customerName), kSheetSlate, this);
    addDetail(card, details_, SheetText::tr("Branch"), dash(entry.branchName), kSheetSlate, this);
    addDetail(card, details_, SheetText::tr("Cashier"), dash(entry.cashierName), kSheetSlate, this);
    addDetail(card, details_, SheetText::tr("Payment Mode"), dash(entry.paymentMethod), kSheetSlate, this);
    // The discount row is the one that can be left out; the others are added for every entry.
    if (entry.hasDiscount())
        addDetail(card, details_, SheetText::tr("Discount"), kit::figureMoney(fmt, entry.discount), kSheetRed, this);
    addDetail(card, details_, SheetText::tr("Amount"), kit::figureMoney(fmt, entry.amount), kSheetGreen, this);
    // The date row is always there, so the card cannot be empty and goes straight into the sheet,
    // without the receipt's check.
    root->addLayout(card);
    auto* close = sheetButton(SheetText::tr("Close"), kDarkButton, this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    root->addWidget(close);
    close->setFocus();
}

}  // namespace vx
