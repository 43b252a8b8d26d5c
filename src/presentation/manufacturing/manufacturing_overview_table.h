#pragma once

// "Products to manufacture" on the workspace's home page: the products that
// manufacture orders were made for, searched, filtered by their latest
// order's status and paged; a row opens the product's detail for that order.

#include "presentation/manufacturing/manufacturing_elements.h"
#include "presentation/manufacturing/manufacturing_operations_slot.h"
#include "presentation/manufacturing/manufacturing_page_controllers.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace vx {
class ChoiceBox;
}

namespace vx::mfg {

class OverviewTable : public QWidget {
    Q_OBJECT
public:
    OverviewTable(ProviderContainer& container, OpenProductDetail openDetail, QWidget* parent = nullptr);

    OverviewController* controller() const { return controller_; }
    QLineEdit* searchField() const { return search_; }
    ChoiceBox* statusChoice() const { return status_; }
    QTableView* table() const { return table_; }
    PaginationBar* pagination() const { return pagination_; }
    bool showsNoGroupNotice() const;

private:
    void refresh();

    OverviewController* controller_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* state_ = nullptr;
    QWidget* none_ = nullptr;
    QWidget* list_ = nullptr;
    QLineEdit* search_ = nullptr;
    ChoiceBox* status_ = nullptr;
    QTableView* table_ = nullptr;
    LinesModel* model_ = nullptr;
    PaginationBar* pagination_ = nullptr;
};

}  // namespace vx::mfg
