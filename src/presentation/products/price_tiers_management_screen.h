/*
 * Declares the table model and the screen for managing all of a business's tiers. The screen owns
 * the controller and the model, and the model reads its rows through a reference to that
 * controller. Changes flow one way: an action reaches the controller, whose signal then updates
 * both.
 */
#pragma once

#include "core/providers/provider_container.h"
#include "presentation/products/price_tiers_controller.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace vx {

class TierFormDialog;

// The business's tiers as a table: name, product, branch, range, price and
// the actions.
class BusinessTiersModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The order is the order on screen, and the column widths rely on it.
    enum Column { NameColumn, ProductColumn, BranchColumn, MinColumn, MaxColumn, PriceColumn, ActionsColumn };
    // True for a tier without a branch name; the delegate then paints a badge.
    enum Role { GlobalRole = Qt::UserRole + 1 };

    explicit BusinessTiersModel(TierManagementController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The whole part of the price, grouped by thousands ("1,500" for 1500.75).
    static QString priceText(Money price);

private:
    // Not owned; it must outlive the model's use.
    TierManagementController& controller_;
};

// Every active tier of the business, searched, created, edited and removed.
class PriceTiersManagementScreen : public QWidget {
    Q_OBJECT
public:
    explicit PriceTiersManagementScreen(ProviderContainer& container, QWidget* parent = nullptr);

    TierManagementController& controller() { return *controller_; }
    QTableView* table() const { return table_; }
    QLineEdit* searchField() const { return search_; }

    // Without a valid row the form starts a new tier.
    TierFormDialog* showDialog(int row = -1);
    // Gives null when the row doesn't exist.
    QDialog* confirmDelete(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void sizeColumns();

    ProviderContainer& container_;
    // Owned through the Qt parent, not by this pointer.
    QPointer<TierManagementController> controller_;
    BusinessTiersModel* model_ = nullptr;
    QLineEdit* search_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* message_ = nullptr;
};

}  // namespace vx
