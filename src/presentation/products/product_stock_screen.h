#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "presentation/kit/app/windowed_table_model.h"
#include "presentation/products/product_stock_controller.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace vx {

class BusyButton;
class FieldError;

// The stock report's rows that the search keeps, one column per figure; an
// admin's rows end with the adjust action.
class ProductStockModel : public WindowedTableModel {
    Q_OBJECT
public:
    enum Column {
        NameColumn,
        DescriptionColumn,
        OpeningColumn,
        InColumn,
        BuyingPriceColumn,
        OutColumn,
        DeliveriesColumn,
        ReturnedColumn,
        AdjustedColumn,
        ClosingColumn,
        RevenueColumn,
        SupplierColumn,
        CreatedByColumn,
        ActionsColumn,
    };

    ProductStockModel(ProductStockController& controller, Fmt fmt, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ProductStockController& controller_;
    Fmt fmt_;
    bool admin_ = false;
};

// "Adjust Stock — <name>": sets, adds to or removes from one product row's stock.
class StockAdjustDialog : public QDialog {
    Q_OBJECT
public:
    StockAdjustDialog(ProviderContainer& container, const db::Product& product, QWidget* parent = nullptr);

    StockAdjustController& controller() const { return *controller_; }
    QLineEdit* amountField() const { return amount_; }
    FieldError* amountError() const { return amountError_; }
    QPushButton* saveButton() const;
    QPushButton* modeButton(stock::AdjustMode mode) const;

private:
    void refresh();
    void submit();

    StockAdjustController* controller_ = nullptr;
    QLabel* caption_ = nullptr;
    QLineEdit* amount_ = nullptr;
    FieldError* amountError_ = nullptr;
    BusyButton* save_ = nullptr;
    QButtonGroup* modes_ = nullptr;
};

// "/products/stock": each product row's opening stock, movements, closing
// stock and value for a day, a month or a year, with three summary figures.
class ProductStockScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProductStockScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~ProductStockScreen() override;

    ProductStockController& controller() const { return *controller_; }
    QTableView* table() const { return table_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* periodButton(stock::StockPeriodMode mode) const;
    QPushButton* dateButton() const { return date_; }
    // The open adjustment, if any.
    StockAdjustDialog* adjustDialog() const { return dialog_; }
    // Opens the adjustment of a listed row (an admin's only).
    void openAdjust(int row);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void refreshPeriod();
    void layoutColumns();
    void pickFilterDate();

    ProviderContainer& container_;
    ProductStockController* controller_ = nullptr;
    ProductStockModel* model_ = nullptr;
    QLabel* branchLine_ = nullptr;
    QButtonGroup* periods_ = nullptr;
    QPushButton* date_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* totalValue_ = nullptr;
    QLabel* lowValue_ = nullptr;
    QLabel* outValue_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* empty_ = nullptr;
    // The open adjustment, if any: it deletes itself when closed.
    QPointer<StockAdjustDialog> dialog_;
    bool synced_ = false;
};

}  // namespace vx
