#pragma once

// A table model over a list that is read a window at a time (row_window.h):
// reset whenever its controller says the list changed, the rows a window read
// repainted when they arrive, and the rows counted later inserted at the end.

#include "presentation/kit/app/row_window.h"

#include <QAbstractTableModel>

namespace vx {

class WindowedTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

protected:
    // Every `changed` of the sender resets the model: every row may be another.
    template <class Sender, class Signal>
    void resetOn(const Sender* sender, Signal changed) {
        connect(sender, changed, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }

    // The rows first .. last that a window read are repainted, every column.
    void repaintArrivals(const RowWindowSignals& rows) {
        connect(&rows, &RowWindowSignals::rowsArrived, this, [this](int first, int last) {
            if (last < rowCount()) emit dataChanged(index(first, 0), index(last, columnCount() - 1));
        });
    }

    // Rows counted after the first are inserted at the end: the view keeps
    // its place, its current row and its selection.
    void followGrowth(const RowWindowSignals& rows) {
        connect(&rows, &RowWindowSignals::aboutToGrow, this,
                [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
        connect(&rows, &RowWindowSignals::grown, this, [this] { endInsertRows(); });
    }
};

}  // namespace vx
