#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "presentation/products/price_tiers_controller.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QWidget>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace vx {

class TierFormDialog;

// One product's tiers as cards: position, name, range and branch, price.
class ProductTiersModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SubtitleRole = Qt::UserRole + 1, PriceTextRole, PositionRole };

    ProductTiersModel(ProductTiersController& controller, Fmt fmt, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // "Qty: 10+  •  All branches", "Qty: 1 – 9  •  Branch-specific".
    static QString subtitleOf(const db::PriceTier& tier);

private:
    ProductTiersController& controller_;
    Fmt fmt_;
};

// The tiers of one product, with their form and their removal.
class PriceTiersScreen : public QWidget {
    Q_OBJECT
public:
    PriceTiersScreen(ProviderContainer& container, QString productId, QWidget* parent = nullptr);

    ProductTiersController& controller() { return *controller_; }
    QListView* list() const { return list_; }
    QPushButton* addButton() const { return add_; }

    // Opens the form to add a tier (no row) or to edit the tier of the row.
    TierFormDialog* showForm(int row = -1);
    // Asks to remove the tier of the row.
    QDialog* confirmDelete(int row);

private:
    void refresh();
    void showRowMenu(int row);

    ProviderContainer& container_;
    QPointer<ProductTiersController> controller_;
    ProductTiersModel* model_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* add_ = nullptr;
};

}  // namespace vx
