/*
 * Builds the widgets that manufacturing pages and dialogs are put together from, and the model
 * behind their tables. The page widgets hold no list data: they emit what the user asked for, and
 * their owner answers by handing back new values to show. In a dialog, the field helpers fill a
 * column from top to bottom, the foot adds the buttons, and a submit handler can pass the foot's
 * button and note label to the write coroutine, which closes the dialog on success. Widgets are
 * created with a Qt parent, which owns them.
 */
#include "presentation/manufacturing/manufacturing_elements.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/kit/widgets/tinted_icon.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QResizeEvent>
#include <QStyle>

namespace vx::mfg {

// --- Page header --------------------------------------------------------------------

PageHeader::PageHeader(const QString& title, const QString& subtitle, const QString& actionLabel, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 8);
    top_ = new QGridLayout;
    titleBlock_ = new QWidget(this);
    auto* texts = new QVBoxLayout(titleBlock_);
    texts->setContentsMargins(0, 0, 0, 0);
    QLabel* heading = themedLabel(title, "heading", titleBlock_);
    QLabel* sub = themedLabel(subtitle, "muted", titleBlock_);
    sub->setWordWrap(true);
    texts->addWidget(heading);
    texts->addWidget(sub);
    action_ = new QPushButton(appIcon(AppIcon::Add, Qt::white, 18), actionLabel, this);
    action_->setObjectName(QStringLiteral("pageAction"));
    action_->setAccessibleName(actionLabel);
    action_->setProperty("vxRole", QStringLiteral("primary"));
    top_->addWidget(titleBlock_, 0, 0);
    top_->addWidget(action_, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    // The title column takes all the spare width, so the button beside it keeps its own size.
    top_->setColumnStretch(0, 1);
    column->addLayout(top_);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("pageSearch"));
    search_->setPlaceholderText(tr("Search by reference or product..."));
    search_->setAccessibleName(tr("Search by reference or product"));
    addFieldIcon(search_, appIcon(AppIcon::Search, QColor(0x64748B), 18), tr("Search"));
    search_->setClearButtonEnabled(true);
    // textChanged also fires for the clear button and for text set from code, so searchChanged
    // follows these as well as typing.
    connect(search_, &QLineEdit::textChanged, this, &PageHeader::searchChanged);
    column->addWidget(search_);
}

void PageHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= 700;
    // The layout is touched just when the width crosses 700 px: going from 720 to 690 moves the
    // button below the titles, while 690 to 650 changes nothing.
    if (wide == wide_) return;
    wide_ = wide;
    // removeWidget takes the button out of the grid but leaves it a child of the header, so the
    // same button, with its connections, can be put in the other cell.
    top_->removeWidget(action_);
    if (wide) {
        top_->addWidget(action_, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    } else {
        top_->addWidget(action_, 1, 0, Qt::AlignLeft);
    }
}

// --- Pagination bar ------------------------------------------------------------------

PaginationBar::PaginationBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("paginationBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    QLabel* caption = themedLabel(tr("Rows per page"), "muted", this);
    row->addWidget(caption);
    sizes_ = new ChoiceBox(this);
    sizes_->setObjectName(QStringLiteral("rowsPerPage"));
    sizes_->setAccessibleName(tr("Rows per page"));
    // Each entry carries its size as item data; display() finds the entry by that number and the
    // signal reads it back, so neither parses the text.
    for (int size : kPageSizes) sizes_->addItem(QString::number(size), size);
    row->addWidget(sizes_);
    row->addStretch(1);
    range_ = themedLabel(QString(), "muted", this);
    range_->setObjectName(QStringLiteral("pageRange"));
    row->addWidget(range_);
    previous_ = new QPushButton(appIcon(readingArrow(true, layoutDirection()), QColor(0x334155), 18), QString(), this);
    previous_->setObjectName(QStringLiteral("previousPage"));
    previous_->setToolTip(tr("Previous page"));
    previous_->setAccessibleName(tr("Previous page"));
    row->addWidget(previous_);
    position_ = themedLabel(QString(), "body", this);
    position_->setObjectName(QStringLiteral("pagePosition"));
    row->addWidget(position_);
    next_ = new QPushButton(appIcon(readingArrow(false, layoutDirection()), QColor(0x334155), 18), QString(), this);
    next_->setObjectName(QStringLiteral("nextPage"));
    next_->setToolTip(tr("Next page"));
    next_->setAccessibleName(tr("Next page"));
    row->addWidget(next_);
    // activated fires for a user's choice and not for setCurrentIndex, so display() can set the
    // box without sending pageSizeChosen back to the owner.
    connect(sizes_, &QComboBox::activated, this,
            [this](int index) { emit pageSizeChosen(sizes_->itemData(index).toLongLong()); });
    // The arrows ask for a page but do not move the bar: shownPage_ stays as it is until the owner
    // calls display() with the new page.
    connect(previous_, &QPushButton::clicked, this, [this] { emit pageChosen(shownPage_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { emit pageChosen(shownPage_ + 1); });
    // Until the owner reports real figures the bar stands for an empty list on its first page,
    // with the previous button disabled.
    display(0, 10, 0);
}

void PaginationBar::display(qint64 total, qint64 size, qint64 shownPage) {
    // Pages count from zero, and the arrow handlers work from this stored number.
    shownPage_ = shownPage;
    const int index = sizes_->findData(size);
    // A size that is not among the entries leaves the box on its earlier choice, while the texts
    // and the arrows still follow the size passed in.
    if (index >= 0) sizes_->setCurrentIndex(index);
    range_->setText(pageRangeText(total, size, shownPage));
    position_->setText(pagePositionText(total, size, shownPage));
    previous_->setEnabled(shownPage >= 1);
    // With 5 pages the last one is number 4: 4 + 1 < 5 is false, so the next button is disabled
    // there; on page 3 it is still enabled.
    next_->setEnabled(shownPage + 1 < pageCountOf(total, size));
}

QString PaginationBar::rangeText() const { return range_->text(); }
QString PaginationBar::positionText() const { return position_->text(); }

// --- Pills, cards, notices ------------------------------------------------------------

QColor toneColor(StatusTone tone) {
    switch (tone) {
    case StatusTone::Green: return QColor(0x16, 0xA3, 0x4A);
    case StatusTone::Red: return QColor(0xDC, 0x26, 0x26);
    // Amber leaves the switch for the return below, which also gives a colour to a value outside
    // the enumerators.
    case StatusTone::Amber: break;
    }
    return QColor(0xD9, 0x77, 0x06);
}

// Component statuses have their own colours and wording, so componentStatus must match where the
// word comes from; the flag switches both lookups together.
QLabel* statusPill(const QString& word, QWidget* parent, bool componentStatus) {
    const QColor color = toneColor(componentStatus ? componentStatusTone(word) : statusTone(word));
    auto* pill = new QLabel(componentStatus ? componentStatusText(word) : statusText(word), parent);
    pill->setTextFormat(Qt::PlainText);
    pill->setAlignment(Qt::AlignCenter);
    // The text has the full tone and the background the same tone at alpha 31 of 255, about 12%.
    // Green gives the text #16a34a and the background rgba(22, 163, 74, 31).
    pill->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 31); border-radius: 10px; "
                                       "padding: 2px 10px; font-weight: 600; }")
                            .arg(color.name())
                            .arg(color.red())
                            .arg(color.green())
                            .arg(color.blue()));
    // The pill may shrink but does not grow beyond its text, so a wide cell or row does not
    // stretch it into a bar.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

// The whole card is one push button with labels laid out inside it, so a click, the keyboard and a
// screen reader all meet a single control. An empty badge leaves out both the pill and its part of
// the spoken description.
CompositionCard::CompositionCard(const QString& title, const QString& subtitle, const QColor& accent,
                                 const QString& badge, QWidget* parent)
    : QPushButton(parent) {
    setObjectName(QStringLiteral("compositionCard"));
    setProperty("vxRole", QStringLiteral("card"));
    setAccessibleName(title);
    // The button has no text of its own, so a screen reader depends on these two: the title as the
    // name, then for example "Subtitle, badge".
    setAccessibleDescription(badge.isEmpty() ? subtitle : subtitle + QStringLiteral(", ") + badge);
    setFixedHeight(180);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    auto* top = new QHBoxLayout;
    auto* tile = new QLabel(this);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(appIcon(AppIcon::Factory, accent, 24).pixmap(24, 24));
    tile->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 31); border-radius: 10px;")
                            .arg(accent.red())
                            .arg(accent.green())
                            .arg(accent.blue()));
    top->addWidget(tile);
    top->addStretch(1);
    if (!badge.isEmpty()) {
        QLabel* badgeLabel = themedLabel(badge, "bodySmall", this);
        badgeLabel->setObjectName(QStringLiteral("cardBadge"));
        badgeLabel->setStyleSheet(QStringLiteral("border: 1px solid #CBD5E1; border-radius: 8px; padding: 2px 8px;"));
        // A small pill beside the tile, not as tall as the tile.
        top->addWidget(badgeLabel, 0, Qt::AlignVCenter);
    }
    top->addWidget(new TintedIcon(AppIcon::ArrowForward, QColor(0x64748B), 18, 18, false, this));
    column->addLayout(top);
    column->addStretch(1);
    QLabel* heading = themedLabel(title, "cardTitle", this);
    heading->setWordWrap(true);
    // Room for two wrapped lines plus 4 px: a line spacing of 20 gives 44 px. The card's height is
    // fixed, so a longer title is cut off instead of pushing the subtitle out.
    heading->setMaximumHeight(heading->fontMetrics().lineSpacing() * 2 + 4);
    column->addWidget(heading);
    QLabel* text = themedLabel(subtitle, "cardText", this);
    text->setWordWrap(true);
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 4);
    column->addWidget(text);
    // The labels let the mouse through, so a press on the text or the tile reaches the button.
    // This must come after the last label is created, since findChildren sees just those that
    // exist; the arrow is not a QLabel and sets the attribute itself.
    for (QLabel* label : findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The box is returned without being placed in a layout; the caller adds it where the list would
// stand.
QWidget* emptyState(const QString& title, const QString& message, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 32, 24, 32);
    auto* icon = new QLabel(box);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(appIcon(AppIcon::InventoryBox, QColor(0x94A3B8), 56).pixmap(56, 56));
    column->addWidget(icon);
    QLabel* heading = themedLabel(title, "cardTitle", box);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    QLabel* text = themedLabel(message, "muted", box);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    return box;
}

QLabel* errorText(const QString& text, QWidget* parent) {
    QLabel* label = themedLabel(text, "error", parent);
    label->setObjectName(QStringLiteral("errorText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QTableView* listTable(const QString& accessibleName, QWidget* parent) {
    auto* table = new QTableView(parent);
    table->setAccessibleName(accessibleName);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(44);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Columns are as wide as their contents and the last one takes what is left, so the table
    // fills its width. The user cannot drag columns that are sized this way.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setMinimumHeight(160);
    return table;
}

}  // namespace vx::mfg

namespace vx::mfg {

LinesModel::LinesModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)) {}

void LinesModel::setLines(std::vector<TableLine> lines) {
    // The whole list is replaced as a model reset, so attached views drop their selection and
    // current row; a caller that wants to keep them must restore them afterwards. The lines may
    // change just between the begin and end calls.
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

// A table has no child rows, so a valid parent yields zero here and in columnCount, as Qt expects
// of a flat model.
int LinesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(lines_.size()); }

int LinesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(headers_.size()); }

QVariant LinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TableLine& line = lines_[std::size_t(index.row())];
    const int column = index.column();
    switch (role) {
    // The column count comes from the headers, so a line may hold fewer cells than there are
    // columns: with 5 headers and 3 cells, columns 3 and 4 show empty text.
    case Qt::DisplayRole: return column < line.cells.size() ? line.cells[column] : QString();
    // A cell's figures are shown in their English order right to left
    // (reading_order.h); a tooltip and a screen reader take the plain text.
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return column < line.cells.size() ? withoutIsolates(line.cells[column]) : QString();
    case Qt::ForegroundRole:
        // Colours are optional twice over: the list may be shorter than the cells, and an entry
        // may be unset. Either way the view's own text colour is used.
        if (std::size_t(column) < line.colors.size() && line.colors[std::size_t(column)]) {
            return *line.colors[std::size_t(column)];
        }
        return {};
    case Qt::FontRole:
        if (column == 0 && line.boldFirst) {
            // Just the weight is set on this font; the delegate takes the family and size from the
            // view's font.
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    default: return {};
    }
}

QVariant LinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers and other roles get an empty value, and so does a section past the last header.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= headers_.size()) return {};
    return headers_[section].toUpper();
}

}  // namespace vx::mfg

namespace vx::mfg {

// A captioned field of a manufacturing dialog, with its error line.
QLineEdit* dialogField(QBoxLayout* column, const QString& caption, const QString& text, QWidget* parent,
                       FieldError** error) {
    column->addWidget(themedLabel(caption, "muted", parent));
    auto* field = new QLineEdit(text, parent);
    // The caption's required mark is for the eye, so "Quantity *" is announced as "Quantity".
    field->setAccessibleName(QString(caption).remove(QStringLiteral(" *")));
    column->addWidget(field);
    // A caller that passes null gets the field without an error line.
    if (error) {
        *error = new FieldError(field, parent);
        column->addWidget(*error);
    }
    return field;
}

ChoiceBox* quantityWithUnit(QBoxLayout* column, const QString& caption, const QString& text,
                            const QStringList& units, QWidget* parent, QLineEdit** quantity, FieldError** error) {
    // The quantity and its unit stand side by side with equal stretch. The field goes out through
    // quantity, which must not be null, while error may be; the unit box is the return value.
    auto* numbers = new QHBoxLayout;
    auto* quantityColumn = new QVBoxLayout;
    *quantity = dialogField(quantityColumn, caption, text, parent, error);
    numbers->addLayout(quantityColumn, 1);
    auto* unitColumn = new QVBoxLayout;
    unitColumn->addWidget(themedLabel(QObject::tr("Unit"), "muted", parent));
    auto* unit = new ChoiceBox(parent);
    unit->setAccessibleName(QObject::tr("Unit"));
    unit->addItems(units);
    unitColumn->addWidget(unit);
    // Takes up the spare height under the unit box, so it stays level with the quantity field when
    // an error line makes the other column taller.
    unitColumn->addStretch(1);
    numbers->addLayout(unitColumn, 1);
    column->addLayout(numbers);
    return unit;
}

BusyButton* dialogFoot(QBoxLayout* column, QDialog* dialog, const QString& text, const QString& objectName,
                       QLabel** saving, std::function<void()> submit) {
    *saving = themedLabel(QString(), "muted", dialog);
    // The note label starts empty above the buttons and goes out through saving, so that the
    // submit handler can show progress in it, as runDialogWrite does.
    column->addWidget(*saving);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QObject::tr("Cancel"), dialog);
    cancel->setAccessibleName(QObject::tr("Cancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* button = new BusyButton(text, dialog);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setProperty("vxRole", QStringLiteral("primary"));
    // The dialog is the connection's context, so submit is no longer called once the dialog is
    // destroyed. Submitting does not close the dialog by itself; cancel, in contrast, rejects it
    // directly.
    QObject::connect(button, &QPushButton::clicked, dialog, std::move(submit));
    buttons->addWidget(button);
    column->addLayout(buttons);
    return button;
}

void setTextStyle(QLabel* label, const char* style) {
    // A style sheet rule that selects on a property is not matched again when the property
    // changes, so the new value is set first and the label is then unpolished and polished to pick
    // up its style.
    label->setProperty("textStyle", QString::fromLatin1(style));
    label->style()->unpolish(label);
    label->style()->polish(label);
}

}  // namespace vx::mfg

namespace vx::mfg {

QCoro::Task<void> runDialogWrite(QDialog* dialog, BusyButton* button, QLabel* saving,
                                 std::function<QCoro::Task<void>()> write) {
    // A second click while a write is running ends here, before write is called, so the same data
    // is not saved twice from one dialog.
    if (button->isBusy()) co_return;
    button->setBusy(true);
    saving->setText(QObject::tr("Saving..."));
    // The user may close the dialog during the write, and its button and label go with it. The
    // lambdas therefore hold QPointers and test them before each use.
    QPointer<QDialog> self(dialog);
    QPointer<BusyButton> busy(button);
    QPointer<QLabel> note(saving);
    ScreenTaskOptions options{.failurePrefix = QObject::tr("Failed to save: ")};
    QCoro::Task<void> screenTask = runScreenTask(
        dialog,
        [write, self, busy, note](ScreenScope& scope) -> QCoro::Task<void> {
            // write() is called here, once the button is busy and the note is shown. The callback
            // given to attempt undoes both, so the form can be used again.
            QCoro::Task<void> writing = scope.attempt(write(), [busy, note] {
                if (busy) busy->setBusy(false);
                if (note) note->clear();
            });
            co_await std::move(writing);
            scope.ensureShown();
            // Reached when the write has finished without throwing and ensureShown has returned. A
            // failed write leaves by its exception at the co_await, so the dialog is not accepted
            // and the entered values stay.
            if (self) self->accept();
        },
        options);
    co_await std::move(screenTask);
}

}  // namespace vx::mfg
