#pragma once

// One line of the purchase entry as a row of fields, in the columns of the
// lines table's header: product name (with the business's products
// suggested as it is typed), description, batch, expiry date, quantity, unit
// cost, the line's amount and its remove button.

#include <QWidget>

#include <vector>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vx {

class FieldError;
class PurchaseFormController;
class SuggestionField;

class PurchaseLineRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kQuantityWidth = 74;
    static constexpr int kActionWidth = 56;

    // The columns of the header and of every row: stretch factors, the two
    // fixed columns at their widths.
    static void addColumns(QBoxLayout* row, const std::vector<QWidget*>& cells);

    // The row of the line whose key is `key`.
    PurchaseLineRow(PurchaseFormController& form, int key, const QString& currencyCode, QWidget* parent = nullptr);

    int key() const { return key_; }
    SuggestionField* nameField() const { return name_; }
    QLineEdit* descriptionField() const { return description_; }
    QLineEdit* batchField() const { return batch_; }
    QToolButton* expiryButton() const { return expiry_; }
    QLineEdit* quantityField() const { return quantity_; }
    QLineEdit* unitCostField() const { return unitCost_; }
    // The messages under the quantity and the unit cost while their text is refused.
    FieldError* quantityError() const { return quantityError_; }
    FieldError* unitCostError() const { return unitCostError_; }
    QLabel* amountLabel() const { return amount_; }
    QToolButton* removeButton() const { return remove_; }

    // Shows the line's values; the text fields keep what is being typed.
    void showLine();

private:
    int index() const;
    void pickExpiry();
    void showSuggestions();

    PurchaseFormController& form_;
    int key_;
    SuggestionField* name_ = nullptr;
    QLineEdit* description_ = nullptr;
    QLineEdit* batch_ = nullptr;
    QToolButton* expiry_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    QLineEdit* unitCost_ = nullptr;
    FieldError* quantityError_ = nullptr;
    FieldError* unitCostError_ = nullptr;
    QLabel* amount_ = nullptr;
    QToolButton* remove_ = nullptr;
};

}  // namespace vx
