#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/widgets/money_figures.h"
#include "presentation/products/sold_products_controller.h"

#include <QAbstractTableModel>
#include <QWidget>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace vx {

// The ledger's table: the first rows of the list, as many as the filter's
// page size; name (in capitals), total price, quantity.
class SoldProductsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, PriceColumn, QuantityColumn, ColumnCount };

    explicit SoldProductsModel(SoldProductsController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    SoldProductsController& controller_;
};

// The sold products ledger: for a date range, per product, the quantities
// and amounts of the business's paid orders, most sold first, with the total
// revenue, quantity and number of products. Read-only.
class SoldProductsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SoldProductsScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~SoldProductsScreen() override;

    SoldProductsController& controller() const { return *controller_; }
    QTableView* table() const { return table_; }
    QLabel* message() const { return message_; }
    QWidget* summary() const { return summary_; }
    QLabel* revenueValue() const { return revenue_; }
    QLabel* quantityValue() const { return quantity_; }
    QLabel* productsValue() const { return products_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* fromButton() const { return fromButton_; }
    QPushButton* toButton() const { return toButton_; }
    QComboBox* perPageBox() const { return perPage_; }

    // The fields, the summary tiles and the title's date stand one under the
    // other below this width.
    static constexpr int kNarrowWidth = 820;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void pickFrom();
    void pickTo();
    void layOutColumns();

    ProviderContainer& container_;
    SoldProductsController* controller_ = nullptr;
    SoldProductsModel* model_ = nullptr;
    QWidget* summary_ = nullptr;
    QLabel* revenue_ = nullptr;
    FiguresNotice figuresNotice_;
    QLabel* quantity_ = nullptr;
    QLabel* products_ = nullptr;
    QBoxLayout* titleRow_ = nullptr;
    QBoxLayout* tiles_ = nullptr;
    QBoxLayout* fields_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* fromButton_ = nullptr;
    QPushButton* toButton_ = nullptr;
    QComboBox* perPage_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* message_ = nullptr;
};

}  // namespace vx
