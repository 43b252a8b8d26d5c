#pragma once

// The table of a list read a window at a time (the transactions ledger, the
// customers): a PagedTable of 10, 25, 50 or 100 lines over the list's model,
// its lines per page kept by the list's controller, in the look every such
// list has.

#include "presentation/kit/widgets/paged_table.h"

#include <QObject>
#include <QString>

class QAbstractItemModel;
class QTableView;

namespace vx {

// The look of a windowed list's view: whole rows, one at a time, read-only;
// each row one line of 40 px whose long texts end in an ellipsis; no grid and
// no row numbers, a thin line under each row. Named for screen readers.
void setUpListView(QTableView* view, const QString& accessibleName);

// The list's table over `model`, with setUpListView's look. It starts at the
// controller's lines per page, tells the controller the lines per page chosen
// (setPageSize) and, when the controller's filter changes (filterChanged),
// takes its lines per page again and goes back to the first page.
template <class Controller>
PagedTable* windowedListTable(QAbstractItemModel* model, Controller* controller, const QString& accessibleName,
                              QWidget* parent) {
    auto* table = new PagedTable({10, 25, 50, 100}, parent);
    table->setSourceModel(model);
    table->setPageSize(controller->pageSize());
    QObject::connect(table, &PagedTable::pageSizeChosen, controller, &Controller::setPageSize);
    QObject::connect(controller, &Controller::filterChanged, table, [table, controller] {
        table->setPageSize(controller->pageSize());
        table->setPage(0);
    });
    setUpListView(table->view(), accessibleName);
    return table;
}

}  // namespace vx
