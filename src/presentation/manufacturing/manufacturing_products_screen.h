#pragma once

// The bills-of-materials page: the finished products as a searchable, paged
// table, each opening its product detail, and the dialog that adds a
// finished product.

#include "presentation/manufacturing/manufacturing_elements.h"
#include "presentation/manufacturing/manufacturing_operations_slot.h"
#include "presentation/manufacturing/manufacturing_page.h"
#include "presentation/manufacturing/manufacturing_page_controllers.h"

#include <QCoroTask>
#include <QDialog>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace vx {
class BusyButton;
class FieldError;
}  // namespace vx

namespace vx::mfg {

class ProductsPage : public ManufacturingPage {
    Q_OBJECT
public:
    ProductsPage(ProviderContainer& container, std::function<void(const QString&)> onSearch,
                 OpenProductDetail openDetail, QWidget* parent = nullptr);

    ProductsPageController* controller() const { return controller_; }
    PageHeader* header() const { return header_; }
    QTableView* table() const { return table_; }
    PaginationBar* pagination() const { return pagination_; }
    // Opens the dialog that adds a finished product.
    class ProductDialog* openDialog();

private:
    void refresh();

    ProductsPageController* controller_ = nullptr;
    QWidget* empty_ = nullptr;    // no finished product at all
    QWidget* noMatch_ = nullptr;  // none that the search keeps
    QWidget* list_ = nullptr;
    QTableView* table_ = nullptr;
    LinesModel* model_ = nullptr;
    PaginationBar* pagination_ = nullptr;
    std::vector<FinishedProductLine> shown_;
};

class ProductDialog : public QDialog {
    Q_OBJECT
public:
    ProductDialog(ProductsPageController& controller, QWidget* parent);

    QLineEdit* nameField() const { return name_; }
    QLineEdit* codeField() const { return code_; }
    QLineEdit* priceField() const { return price_; }
    QLineEdit* quantityField() const { return quantity_; }
    BusyButton* addButton() const { return add_; }
    QCoro::Task<void> submit();

private:
    QPointer<ProductsPageController> controller_;
    QLineEdit* name_ = nullptr;
    QLineEdit* code_ = nullptr;
    QLineEdit* price_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    FieldError* nameError_ = nullptr;
    FieldError* priceError_ = nullptr;
    FieldError* quantityError_ = nullptr;
    QLabel* saving_ = nullptr;
    BusyButton* add_ = nullptr;
};

}  // namespace vx::mfg
