/*
 * Gives a list's table view its shared look and its row-wise, read-only behaviour.
 */
#include "presentation/kit/widgets/windowed_list_table.h"

#include <QHeaderView>
#include <QTableView>

namespace vx {

void setUpListView(QTableView* view, const QString& accessibleName) {
    view->setAccessibleName(accessibleName);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    view->setShowGrid(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(40);
    // The grid is off, so the item rule's bottom border draws the line between rows; the side
    // padding keeps the texts off the cell edges.
    view->setStyleSheet(QStringLiteral("QTableView { border: none; } "
                                       "QTableView::item { border-bottom: 1px solid #e6e6e6; padding: 0 6px; }"));
}

}  // namespace vx
