/*
 * Offers matching entries in a popup list while the typing stays in the line edit. An edit is
 * announced first, then the filter runs, its entry indexes go into the model, and the popup is
 * placed and shown or, without matches, hidden. The popup never has the focus, so the event filter
 * on the line edit steers it with the keys. A click and Enter both end in choose(), which closes
 * the list, writes the text and announces the entry. The indexes point into the owner's list, so
 * the owner has to call refresh() when that list changes under an open popup.
 */
#include "presentation/kit/widgets/suggestion_field.h"

#include "presentation/kit/widgets/accessibility.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScreen>

#include <algorithm>

namespace vx {

void SuggestionModel::setEntries(std::vector<int> entries) {
    // The reset makes the view drop its current index, which is why applyFilter() sets one again
    // afterwards.
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

int SuggestionModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant SuggestionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int entry = entries_[size_t(index.row())];
    // Answered before the callback is looked at, so choosing works without a describe function.
    if (role == EntryRole) return entry;
    if (!describe_) return {};
    // The callback may give a separate spoken text; if it returns an invalid value, the displayed
    // text is read out instead.
    if (role == Qt::AccessibleTextRole) {
        const QVariant spoken = describe_(entry, role);
        return spoken.isValid() ? spoken : describe_(entry, Qt::DisplayRole);
    }
    return describe_(entry, role);
}

SuggestionField::SuggestionField(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    caption_ = new QLabel(this);
    caption_->setProperty("vxRole", QStringLiteral("fieldLabel"));
    caption_->hide();
    column->addWidget(caption_);
    edit_ = new QLineEdit(this);
    edit_->setClearButtonEnabled(true);
    column->addWidget(edit_);
    setFocusProxy(edit_);

    // Has to exist before the popup is given its model, and setDescribe() uses it without a check.
    model_ = new SuggestionModel(this);
    // A window of its own that never takes the focus: the typing stays in the field.
    popup_ = new QListView(this);
    popup_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    popup_->setAttribute(Qt::WA_ShowWithoutActivating);
    popup_->setFocusPolicy(Qt::NoFocus);
    popup_->setObjectName(QStringLiteral("suggestionPopup"));
    popup_->setSelectionMode(QAbstractItemView::SingleSelection);
    popup_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    popup_->setUniformItemSizes(true);
    popup_->setModel(model_);
    popup_->hide();

    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Emitted before the filter runs, so an owner that reacts to the text has done so by the
        // time its entries are asked for. QLineEdit sends textEdited for the user's edits and not
        // for setText(), so setting the text from code opens no list.
        emit textEdited(text);
        showPopup();
    });
    connect(popup_, &QListView::clicked, this, [this](const QModelIndex& index) {
        choose(index.data(SuggestionModel::EntryRole).toInt());
    });
}

SuggestionField::~SuggestionField() = default;

void SuggestionField::setLabel(const QString& label) {
    caption_->setText(label);
    caption_->setVisible(!label.isEmpty());
    nameByCaption(edit_, caption_);
    popup_->setAccessibleName(label + tr(" options"));
}

void SuggestionField::setPlaceholderText(const QString& text) { edit_->setPlaceholderText(text); }

void SuggestionField::setItemDelegate(QAbstractItemDelegate* delegate) { popup_->setItemDelegate(delegate); }

void SuggestionField::refresh() {
    // A closed list needs no work, because showPopup() filters afresh when it opens.
    if (popupShown()) applyFilter();
}

QString SuggestionField::text() const { return edit_->text(); }

void SuggestionField::setText(const QString& text) { edit_->setText(text); }

bool SuggestionField::popupShown() const { return popup_->isVisible(); }

void SuggestionField::applyFilter() {
    std::vector<int> entries = filter_ ? filter_(edit_->text(), maxOptions_) : std::vector<int>{};
    // Holds the limit even if the filter ignores the one it was given.
    if (int(entries.size()) > maxOptions_) entries.resize(size_t(maxOptions_));
    model_->setEntries(std::move(entries));
    // Makes the first option current, so Enter right after typing chooses it.
    if (model_->rowCount() > 0) popup_->setCurrentIndex(model_->index(0));
}

void SuggestionField::showPopup() {
    applyFilter();
    if (model_->rowCount() == 0) {
        hidePopup();
        return;
    }
    // Placed after filtering, since the height depends on the rows now in the model.
    placePopup();
    popup_->show();
}

void SuggestionField::hidePopup() { popup_->hide(); }

void SuggestionField::placePopup() {
    const int width = std::min(popupMax_.width(), edit_->width());
    int rowsHeight = 0;
    // Stops measuring once the greatest height is reached, so a long list costs no more than its
    // visible part. Each row counts for at least 1, which keeps the sum growing when a size hint
    // is zero or negative. With rows of 20, a frame of 1 and a limit of 280, three rows give 62,
    // and fifty rows stop after 14 and are cut to 280.
    for (int row = 0; row < model_->rowCount() && rowsHeight < popupMax_.height(); ++row) {
        rowsHeight += std::max(popup_->sizeHintForRow(row), 1);
    }
    const int frame = 2 * popup_->frameWidth();
    const int height = std::min(popupMax_.height(), rowsHeight + frame);
    QPoint at = edit_->mapToGlobal(QPoint(0, edit_->height()));
    // Lines up the right edges: under a field 500 wide a popup of 360 moves 140 to the right.
    if (isRightToLeft()) at.rx() += edit_->width() - width;
    popup_->setGeometry(QRect(at, QSize(width, height)));
}

void SuggestionField::moveCurrent(int step) {
    const int rows = model_->rowCount();
    if (rows == 0) return;
    // Without a current row, -1 makes a step down land on row 0. The clamp stops at both ends
    // instead of wrapping round.
    const int current = popup_->currentIndex().isValid() ? popup_->currentIndex().row() : -1;
    const int next = std::clamp(current + step, 0, rows - 1);
    popup_->setCurrentIndex(model_->index(next));
    popup_->scrollTo(model_->index(next));
}

void SuggestionField::choose(int entry) {
    hidePopup();
    // With entries 7, 3, 9, entry 9 is row 2. An entry not on offer gives a row equal to the row
    // count, and its text is then asked from the callback directly.
    const int row = int(std::find(model_->entries().begin(), model_->entries().end(), entry) - model_->entries().begin());
    const QString shown = row < model_->rowCount() ? model_->index(row).data(Qt::DisplayRole).toString()
                                                   : model_->describe(entry, Qt::DisplayRole).toString();
    // The text is set before the signal, so a receiver already reads the chosen text in the field.
    edit_->setText(shown);
    emit chosen(entry);
}

bool SuggestionField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        // A click on the list takes no focus, so leaving means elsewhere.
        if (!popup_->underMouse()) hidePopup();
        return false;
    }
    // The popup is a window of its own and would stay on the screen when the field's page is
    // hidden.
    if (event->type() == QEvent::Hide) {
        hidePopup();
        return false;
    }
    // Qt sends ShortcutOverride before the key press. Accepting it makes the key arrive here as a
    // normal press instead of setting off a shortcut, so Enter and Escape are claimed that way,
    // but only while the list is open.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool open = popupShown();
    switch (key->key()) {
        case Qt::Key_Down:
            if (event->type() == QEvent::ShortcutOverride) return false;
            if (!open) {
                showPopup();
            } else {
                moveCurrent(1);
            }
            return true;
        case Qt::Key_Up:
            if (event->type() == QEvent::ShortcutOverride) return false;
            // With the list closed, Up is left to the line edit.
            if (open) moveCurrent(-1);
            return open;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!open) return false;
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            // Returning true below keeps the press from the line edit, so the Enter that chooses
            // an option doesn't also count as Enter in the field.
            if (popup_->currentIndex().isValid()) {
                choose(popup_->currentIndex().data(SuggestionModel::EntryRole).toInt());
            } else {
                hidePopup();
            }
            return true;
        case Qt::Key_Escape:
            if (!open) return false;
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            hidePopup();
            return true;
        default:
            return false;
    }
}

}  // namespace vx
