#pragma once

#include "core/providers/provider_container.h"
#include "presentation/admin/branch_stats_controller.h"
#include "presentation/kit/widgets/money_figures.h"

#include <QDialog>
#include <QFrame>
#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace vx {

class DetailPageStack;

// One figure: its label, icon and value; a click (or Enter or Space) opens
// its details.
class StatTile : public QFrame {
    Q_OBJECT
public:
    StatTile(StatTileContent content, QWidget* parent = nullptr);

    const StatTileContent& content() const { return content_; }
    QLabel* valueLabel() const { return value_; }

signals:
    void opened(const StatTileContent& content);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    StatTileContent content_;
    QLabel* value_ = nullptr;
};

// A figure's details, risen from the bottom of the window: its label and
// description, its value large, and its breakdown rows.
class StatDetailsSheet : public QDialog {
    Q_OBJECT
public:
    StatDetailsSheet(const StatTileContent& content, QWidget* parent = nullptr);
};

// The figures of one branch, read when the screen opens. An amount beyond
// range shows as "—" and the window's message bar says so once.
class BranchStatsScreen : public QWidget {
    Q_OBJECT
public:
    BranchStatsScreen(ProviderContainer& container, QString branchId, QWidget* parent = nullptr);
    ~BranchStatsScreen() override;

    BranchStatsController& controller() const { return *controller_; }
    DetailPageStack* pageStack() const { return stack_; }
    const std::vector<StatTile*>& tiles() const { return tiles_; }
    QWidget* recentOrders() const { return recent_; }
    // The columns of the tile grids: four when wider than 600 pixels, else two.
    int gridColumns() const { return columns_; }

    // Opens the tile's details sheet; it is the screen's child until closed.
    StatDetailsSheet* openDetails(const StatTileContent& content);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void layOutGrids();

    BranchStatsController* controller_ = nullptr;
    DetailPageStack* stack_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    std::vector<QGridLayout*> grids_;
    std::vector<StatTile*> tiles_;
    QWidget* recent_ = nullptr;
    int columns_ = 4;
    FiguresNotice figuresNotice_;
};

}  // namespace vx
