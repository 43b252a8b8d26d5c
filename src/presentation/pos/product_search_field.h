#pragma once

#include "data/local/tables/products_table.h"
#include "presentation/kit/widgets/suggestion_field.h"

#include <QString>

#include <vector>

class QStyledItemDelegate;

namespace vx {

// Picks a product row of the branch order dialogs: the name, SKU or
// description typed, at most 30 options, each with its name, its SKU and a
// badge of "<stock label>: <quantity>", red when the quantity is at most the
// row's minimum stock.
class ProductSearchField : public SuggestionField {
    Q_OBJECT
public:
    static constexpr int kMaxProductOptions = 30;
    // The option's roles, beside its name (Qt::DisplayRole).
    enum Role { SkuRole = Qt::UserRole + 1, BadgeRole, LowStockRole };

    ProductSearchField(const QString& label, const QString& stockLabel, QWidget* parent = nullptr);

    void setProducts(std::vector<db::Product> products);
    const std::vector<db::Product>& products() const { return products_; }
    const QString& stockLabel() const { return stockLabel_; }

signals:
    void productChosen(const db::Product& product);

private:
    QVariant describe(int entry, int role) const;

    QString stockLabel_;
    std::vector<db::Product> products_;
    QStyledItemDelegate* delegate_ = nullptr;
};

}  // namespace vx
