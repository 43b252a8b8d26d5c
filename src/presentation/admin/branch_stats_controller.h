#pragma once

// The branch statistics' state: the figures of one branch, read once when the
// screen opens, and the tiles they are shown on.

#include "core/providers/provider_container.h"
#include "presentation/kit/widgets/app_icons.h"
#include "services/admin/branch_statistics.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// One line of a tile's details: a label and its value as shown.
struct StatBreakdownRow {
    QString label;
    QString value;

    bool operator==(const StatBreakdownRow&) const = default;
};

// One figure as a tile shows it.
struct StatTileContent {
    QString label;
    QString value;  // amounts as plain numbers ("#,##0.##", "—" beyond range), counts as integers, as
                    // shown (shownFigure()): read through withoutIsolates()
    QString description;
    std::vector<StatBreakdownRow> breakdown;
    AppIcon icon;
    QColor accent;
};

// A heading over four tiles.
struct StatSection {
    QString title;
    std::vector<StatTileContent> tiles;
};

// The four sections of figures, in the order they are shown.
std::vector<StatSection> branchStatSections(const admin::BranchStatistics& stats);

// An order status's badge colour: green completed, orange pending, red
// cancelled, grey otherwise.
QColor orderStatusColour(const QString& status);

class BranchStatsController : public QObject {
    Q_OBJECT
public:
    BranchStatsController(ProviderContainer& container, QString branchId, QObject* parent = nullptr);

    const QString& branchId() const { return branchId_; }
    bool loading() const { return loading_; }
    // The figures once read; none while loading or after a failure.
    const std::optional<admin::BranchStatistics>& stats() const { return stats_; }
    // The failure's text ("Branch not found"); empty otherwise.
    const QString& error() const { return error_; }

    // Reads the figures. A failure ends the loading, is kept as error() and
    // reaches the caller.
    QCoro::Task<void> load();

signals:
    void changed();

private:
    ProviderContainer& container_;
    QString branchId_;
    bool loading_ = true;
    std::optional<admin::BranchStatistics> stats_;
    QString error_;
};

}  // namespace vx
