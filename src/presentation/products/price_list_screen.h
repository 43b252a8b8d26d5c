/*
 * Declares a table model and the screen that shows it, both fed by one PriceListController. The
 * screen creates and owns the controller, and the model refers to it for each count and cell. The
 * controller's signals drive the rest: one refreshes the page, another refills the branch choice.
 */
#pragma once

#include "core/providers/provider_container.h"
#include "presentation/products/price_tiers_controller.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableView;

namespace vx {

class ChoiceBox;

// The matrix: the product's name, then one cell per tier name.
class PriceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PriceListModel(PriceListController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Not owned; it must outlive the model, which reads it on each call.
    PriceListController& controller_;
};

// Every product's prices by tier name, narrowed by branch and search.
class PriceListScreen : public QWidget {
    Q_OBJECT
public:
    explicit PriceListScreen(ProviderContainer& container, QWidget* parent = nullptr);

    // Usable while the screen lives, as the controller is its child.
    PriceListController& controller() { return *controller_; }
    QTableView* table() const { return table_; }
    ChoiceBox* branchChoice() const { return branch_; }
    QLineEdit* searchField() const { return search_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void fillBranches();
    void placeHeader();

    ProviderContainer& container_;
    QPointer<PriceListController> controller_;
    PriceListModel* model_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* controls_ = nullptr;
    ChoiceBox* branch_ = nullptr;
    QLineEdit* search_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* message_ = nullptr;
    QGridLayout* header_ = nullptr;
    // The layout last applied by placeHeader, kept so that a resize rebuilds the header just when
    // the 680 pixel limit is crossed.
    bool narrow_ = false;
};

}  // namespace vx
