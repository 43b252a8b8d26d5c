#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/app/windowed_table_model.h"
#include "presentation/products/product_list_controller.h"

#include <QWidget>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace vx {

// The shown lines of the product list, one product each, in columns "#",
// "Name", "Description", "Product Code", "Supplier", "Date Added", "Actions".
class ProductListModel : public WindowedTableModel {
    Q_OBJECT
public:
    enum Column { NumberColumn, NameColumn, DescriptionColumn, CodeColumn, SupplierColumn, DateColumn, ActionsColumn };
    enum Role { CanEditRole = Qt::UserRole + 1, CanDeleteRole };

    explicit ProductListModel(ProductListController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ProductListController& controller_;
};

// The business's catalogue, one line per product, with a search over names,
// codes and suppliers; a permitted user renames a product or deletes it.
class ProductListScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProductListScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~ProductListScreen() override;

    ProductListController& controller() const { return *controller_; }
    QTableView* table() const { return table_; }
    QLineEdit* searchField() const { return search_; }
    QLabel* message() const { return message_; }
    QWidget* emptyState() const { return empty_; }
    // "New Product" (with "products.create") opens the empty product form;
    // "Edit" (with "products.edit") the form of the chosen line.
    QPushButton* newProductButton() const { return newProduct_; }
    QPushButton* editProductButton() const { return editProduct_; }

    // Where the "Edit" and "Delete" of an actions cell drawn in `cell` are.
    static QRect editRectIn(const QRect& cell);
    static QRect deleteRectIn(const QRect& cell);

    // The dialog "Edit Product" for the shown line; null when it may not be edited.
    QDialog* openEdit(int row);
    // Opens the product form of the shown line; false when it may not be edited.
    bool openForm(int row);
    // Asks "Delete Product" for the shown line; null when it may not be deleted.
    QDialog* confirmDelete(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void refreshActions();
    void layoutColumns();

    ProviderContainer& container_;
    ProductListController* controller_ = nullptr;
    ProductListModel* model_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QTableView* table_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyHint_ = nullptr;
    QPushButton* toStock_ = nullptr;
    QPushButton* newProduct_ = nullptr;
    QPushButton* editProduct_ = nullptr;
};

}  // namespace vx
