#pragma once

// The line table of a sales document form (an invoice or a quotation) over a
// SalesLinesController: one row per line with the product field and its
// suggestions, the quantity, the price with its mode badge ("A": automatic
// while lit), the line total and the remove button; "Add Item" and
// "Recalculate All" below. A document holds a handful of lines, so each line
// has a row of its own. A refused quantity or price shows its message under
// its field; what the lines change by themselves (a quantity set back to the
// stock) shows in the window's message bar.

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace vx {

class FieldError;
class ProviderContainer;
class SalesLinesController;
class SuggestionField;

// One line's row.
class SalesLineRow : public QWidget {
    Q_OBJECT
public:
    SalesLineRow(SalesLinesController& lines, int index, QWidget* parent = nullptr);

    // Shows the line's values; a field is written only when its text differs.
    void refresh();

    SuggestionField* productField() const { return product_; }
    QLabel* tierLabel() const { return tier_; }
    QLineEdit* quantityField() const { return quantity_; }
    QLineEdit* priceField() const { return price_; }
    FieldError* quantityError() const { return quantityError_; }
    FieldError* priceError() const { return priceError_; }
    QToolButton* modeBadge() const { return badge_; }
    QLabel* totalLabel() const { return total_; }
    // Null while the line cannot be removed.
    QToolButton* removeButton() const { return remove_; }

private:
    SalesLinesController& lines_;
    int index_;
    SuggestionField* product_ = nullptr;
    QLabel* tier_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    QLineEdit* price_ = nullptr;
    FieldError* quantityError_ = nullptr;
    FieldError* priceError_ = nullptr;
    QToolButton* badge_ = nullptr;
    QLabel* total_ = nullptr;
    QToolButton* remove_ = nullptr;
};

class SalesLinesTable : public QWidget {
    Q_OBJECT
public:
    // With a currency code, the price and total titles name it: "Unit Price (UGX)".
    SalesLinesTable(ProviderContainer& container, SalesLinesController& lines,
                    std::optional<QString> currencyCode = std::nullopt, QWidget* parent = nullptr);

    int rowCount() const { return static_cast<int>(rows_.size()); }
    SalesLineRow* row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }
    QPushButton* addButton() const { return add_; }
    QPushButton* recalculateButton() const { return recalculate_; }
    // A refused form: the focus goes to the first marked field of the lines.
    // False when none is marked.
    bool focusFirstFieldError() const;

signals:
    // A line's values changed: the form's totals follow.
    void linesEdited();

private:
    void rebuildRows();

    ProviderContainer& container_;
    SalesLinesController& lines_;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<SalesLineRow*> rows_;
    QPushButton* add_ = nullptr;
    QPushButton* recalculate_ = nullptr;
};

}  // namespace vx
