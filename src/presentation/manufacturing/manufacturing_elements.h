#pragma once

// The page elements every manufacturing page shares: the page header with its
// search field, the pagination bar, the status pill, the area and feature
// cards, the empty state and a read-only table over a model.

#include "presentation/manufacturing/manufacturing_paging.h"

#include <QCoroTask>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

class QBoxLayout;
class QComboBox;
class QGridLayout;

#include <functional>
class QLineEdit;

namespace vx {
class BusyButton;
class ChoiceBox;
class FieldError;
}

namespace vx::mfg {

// A title, a subtitle, an action button with a plus and a search field
// ("Search by reference or product..."). The button sits beside the title
// block from 700 px of width, under it below.
class PageHeader : public QWidget {
    Q_OBJECT
public:
    PageHeader(const QString& title, const QString& subtitle, const QString& actionLabel, QWidget* parent = nullptr);

    QPushButton* action() const { return action_; }
    QLineEdit* searchField() const { return search_; }

signals:
    void searchChanged(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* titleBlock_ = nullptr;
    QPushButton* action_ = nullptr;
    QLineEdit* search_ = nullptr;
    QGridLayout* top_ = nullptr;
    bool wide_ = true;
};

// "Rows per page" with 10, 50 and 100, the range "first–last of total", the
// previous and next buttons and the position "page / pages".
class PaginationBar : public QWidget {
    Q_OBJECT
public:
    explicit PaginationBar(QWidget* parent = nullptr);

    // The bar of `total` rows at `size` a page, the clamped page shown.
    void display(qint64 total, qint64 size, qint64 shownPage);

    QComboBox* sizes() const { return sizes_; }
    QPushButton* previous() const { return previous_; }
    QPushButton* next() const { return next_; }
    QString rangeText() const;
    QString positionText() const;

signals:
    void pageSizeChosen(qint64 size);
    void pageChosen(qint64 page);

private:
    QComboBox* sizes_ = nullptr;
    QLabel* range_ = nullptr;
    QPushButton* previous_ = nullptr;
    QLabel* position_ = nullptr;
    QPushButton* next_ = nullptr;
    qint64 shownPage_ = 0;
};

// The colour of a tone: green 16A34A, red DC2626, amber D97706.
QColor toneColor(StatusTone tone);
// A rounded label of the status word in its tone.
QLabel* statusPill(const QString& word, QWidget* parent, bool componentStatus = false);

// A card of the workspace: an icon tile, an optional badge, a forward arrow,
// the title and the subtitle; a click anywhere on it (or Enter, Space) runs it.
class CompositionCard : public QPushButton {
    Q_OBJECT
public:
    CompositionCard(const QString& title, const QString& subtitle, const QColor& accent, const QString& badge,
                    QWidget* parent = nullptr);
};

// A centred title in bold and its message in grey.
QWidget* emptyState(const QString& title, const QString& message, QWidget* parent);
// The failure's words, centred, in red.
QLabel* errorText(const QString& text, QWidget* parent);

// A captioned text field of a dialog, added to the column with its error
// line when `error` is given; its accessible name is the caption.
QLineEdit* dialogField(QBoxLayout* column, const QString& caption, const QString& text, QWidget* parent,
                       vx::FieldError** error);
// A quantity field and a unit choice beside it, added to the column as one
// row; the field's error line goes under the field.
vx::ChoiceBox* quantityWithUnit(QBoxLayout* column, const QString& caption, const QString& text,
                                const QStringList& units, QWidget* parent, QLineEdit** quantity,
                                vx::FieldError** error);
// The foot of a dialog: the "Saving..." line (into `saving`), then "Cancel",
// which rejects, and the primary busy button named `objectName`, which
// calls `submit`.
vx::BusyButton* dialogFoot(QBoxLayout* column, QDialog* dialog, const QString& text, const QString& objectName,
                           QLabel** saving, std::function<void()> submit);
// Runs a dialog's write behind its busy button, "Saving..." beside it: the
// dialog closes when the write is done; a failure shows "Failed to save: "
// and the reason in red, gives the button back and clears "Saving...".
QCoro::Task<void> runDialogWrite(QDialog* dialog, vx::BusyButton* button, QLabel* saving,
                                 std::function<QCoro::Task<void>()> write);
// Gives the label another text style of the theme.
void setTextStyle(QLabel* label, const char* style);

// A read-only table of whole rows, named for screen readers, sized to its rows.
QTableView* listTable(const QString& accessibleName, QWidget* parent);

}  // namespace vx::mfg

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

#include <optional>
#include <vector>

namespace vx::mfg {

// One line of a table: its cells' texts, and a colour for the cells that
// have one (a status, a shortage).
struct TableLine {
    QStringList cells;
    std::vector<std::optional<QColor>> colors;  // by column; absent: the table's own
    bool boldFirst = false;
};

// The rows a page shows, as the table and a screen reader read them.
class LinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LinesModel(QStringList headers, QObject* parent = nullptr);

    void setLines(std::vector<TableLine> lines);
    const std::vector<TableLine>& lines() const { return lines_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList headers_;
    std::vector<TableLine> lines_;
};

}  // namespace vx::mfg
