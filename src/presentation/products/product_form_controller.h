#pragma once

#include "core/providers/provider_container.h"
#include "services/products/product_catalogue.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace vx {

// The state and the actions of the product form, without widgets: a new
// product, or the edit of one product of the business in full.
class ProductFormController : public QObject {
    Q_OBJECT
public:
    enum class SaveOutcome { Saved, Refused, BarcodeTaken };

    // Without an id the form creates a product.
    ProductFormController(ProviderContainer& container, std::optional<QString> productId, QObject* parent = nullptr);
    ~ProductFormController() override;

    bool isEdit() const { return productId_.has_value(); }
    const std::optional<QString>& productId() const { return productId_; }
    // The product read by load(); none for a new product or an id that names none.
    const std::optional<db::Product>& loaded() const { return loaded_; }

    const ProductFormTexts& texts() const { return texts_; }
    // What the fields hold now (the purpose and the flag included).
    void setTexts(ProductFormTexts texts);
    // Stores the purpose; any purpose but "resale" switches the sale off.
    void choosePurpose(const QString& purpose);
    void setSellable(bool sellable);

    // The checks' messages of the last save; empty before one.
    const ProductFormErrors& errors() const { return errors_; }
    bool saving() const { return saving_; }

    // Reads the product of an edit and fills the texts; a new form stays as it is.
    QCoro::Task<void> load();
    // Checks the texts, then writes and queues the product and goes back to
    // the product list. Refused by the checks, a taken barcode or a SKU of
    // another product (its message then in errors().sku), nothing is
    // written; a failure of the write reaches the caller. Either way the
    // form keeps its texts and leaves its busy state.
    QCoro::Task<SaveOutcome> save();

signals:
    // The texts were filled from the stored product.
    void loadedChanged();
    // The purpose, the flag, the errors or the busy state changed.
    void changed();

private:
    ProviderContainer& container_;
    std::optional<QString> productId_;
    std::optional<db::Product> loaded_;
    ProductFormTexts texts_;
    ProductFormErrors errors_;
    bool saving_ = false;
};

}  // namespace vx
