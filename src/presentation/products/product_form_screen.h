#pragma once

#include "core/providers/provider_container.h"
#include "presentation/products/product_form_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vx {

class BusyButton;
class FieldError;

// Creates a product, or edits one in full: name, codes, purpose, sale flag,
// prices, stock and description.
class ProductFormScreen : public QWidget {
    Q_OBJECT
public:
    // Without an id the form creates a product.
    ProductFormScreen(ProviderContainer& container, std::optional<QString> productId, QWidget* parent = nullptr);
    ~ProductFormScreen() override;

    ProductFormController& controller() const { return *controller_; }
    QLabel* title() const { return title_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* skuField() const { return sku_; }
    QLineEdit* barcodeField() const { return barcode_; }
    QComboBox* purposeBox() const { return purpose_; }
    QCheckBox* sellableSwitch() const { return sellable_; }
    QLineEdit* basePriceField() const { return basePrice_; }
    QLineEdit* costPriceField() const { return costPrice_; }
    QLineEdit* quantityField() const { return quantity_; }
    QLineEdit* minStockField() const { return minStock_; }
    QPlainTextEdit* descriptionField() const { return description_; }
    QPushButton* saveButton() const;
    // The edit form's way to the product's price tiers; null for a new product.
    QPushButton* tiersButton() const { return tiers_; }
    FieldError* nameError() const { return nameError_; }
    FieldError* skuError() const { return skuError_; }
    FieldError* basePriceError() const { return basePriceError_; }
    FieldError* costPriceError() const { return costPriceError_; }
    FieldError* quantityError() const { return quantityError_; }
    FieldError* minStockError() const { return minStockError_; }

    // The save button's action; tests may await it.
    QCoro::Task<void> submit();
    // The load of an edit, started with the screen; tests may await it.
    QCoro::Task<void> loaded() { return std::move(load_); }

private:
    void fill();
    void refresh();
    ProductFormTexts collect() const;

    ProviderContainer& container_;
    ProductFormController* controller_ = nullptr;
    QLabel* title_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* sku_ = nullptr;
    QLineEdit* barcode_ = nullptr;
    QComboBox* purpose_ = nullptr;
    QCheckBox* sellable_ = nullptr;
    QLabel* sellableNote_ = nullptr;
    QLineEdit* basePrice_ = nullptr;
    QLineEdit* costPrice_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    QLineEdit* minStock_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    BusyButton* save_ = nullptr;
    QPushButton* tiers_ = nullptr;
    FieldError* nameError_ = nullptr;
    FieldError* skuError_ = nullptr;
    FieldError* basePriceError_ = nullptr;
    FieldError* costPriceError_ = nullptr;
    FieldError* quantityError_ = nullptr;
    FieldError* minStockError_ = nullptr;
    QCoro::Task<void> load_;
};

}  // namespace vx
