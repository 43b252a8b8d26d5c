/*
 * Declares the three parts of the scrapped items page: a controller that loads the lines, a table
 * model with its own copy of them, and the screen that joins the two. Data runs one way, from the
 * controller's changed() signal through the screen's refresh() into the model. The screen is the
 * parent of both objects, so they end with it.
 */
#pragma once

#include "core/providers/provider_container.h"
#include "services/products/scrapped_items.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QWidget>

#include <vector>

class QDialog;
class QLabel;
class QStackedWidget;

namespace vx {

class PagedTable;

// The scrapped lines of the session's business, loaded each time the screen
// is made and again when the session changes; a failed load keeps its text.
class ScrappedItemsController : public QObject {
    Q_OBJECT
public:
    // Starts the first load itself; its changed() comes before anyone can connect, so read the
    // state once after construction.
    explicit ScrappedItemsController(ProviderContainer& container, QObject* parent = nullptr);

    bool loading() const { return loading_; }
    const QString& error() const { return error_; }  // empty unless the load failed
    // Still the previous result while loading() is true, and empty after a failed load.
    const std::vector<ScrapLine>& lines() const { return lines_; }

    void reload();

signals:
    // Sent when a load starts and again when the latest one ends.
    void changed();

private:
    ProviderContainer& container_;
    bool loading_ = true;
    QString error_;
    std::vector<ScrapLine> lines_;
    // The number of the latest load; a result carrying an older number is dropped.
    int run_ = 0;
};

// The nine columns of the scrapped lines.
class ScrapTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The order fixes the column positions and must match the titles in headerData(); ColumnCount
    // stays last.
    enum Column { Reference, Product, Lot, Quantity, Unit, Source, Date, Status, Actions, ColumnCount };

    explicit ScrapTableModel(QObject* parent = nullptr);

    void setLines(std::vector<ScrapLine> lines);
    // Throws std::out_of_range for a row outside the list.
    const ScrapLine& line(int row) const { return lines_.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<ScrapLine> lines_;
};

class ScrappedInventoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit ScrappedInventoryScreen(ProviderContainer& container, QWidget* parent = nullptr);

    ScrappedItemsController& controller() const { return *controller_; }
    PagedTable* table() const { return table_; }
    ScrapTableModel* model() const { return model_; }
    QLabel* header() const { return header_; }
    QLabel* stateText() const { return stateText_; }
    QWidget* currentView() const;

    // The line's details; "Close" closes it.
    QDialog* openLine(int row);

private:
    void refresh();

    ScrappedItemsController* controller_ = nullptr;
    ScrapTableModel* model_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* loadingView_ = nullptr;
    QLabel* stateText_ = nullptr;
    QWidget* emptyView_ = nullptr;
    QWidget* tableView_ = nullptr;
    PagedTable* table_ = nullptr;
    QLabel* header_ = nullptr;
};

}  // namespace vx
