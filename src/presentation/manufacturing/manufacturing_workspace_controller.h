#pragma once

// The manufacturing workspace without widgets: the area shown (home,
// operations, products, reports, configuration), the feature open in it, the
// operation type handed to the operations page and the search text handed to
// the pages that search.

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace vx::mfg {

enum class WorkspaceArea { Home, Operations, Products, Reports, Configuration };

struct WorkspaceFeature {
    QString key;
    QString title;
    QString subtitle;
};

struct AreaCard {
    WorkspaceArea area;
    QString title;
    QString description;
    int tools = 0;
};

// Which page the workspace shows.
enum class WorkspacePage { Home, AreaMenu, Operations, Products, Records, Reports, Settings };

class WorkspaceController : public QObject {
    Q_OBJECT
public:
    explicit WorkspaceController(QObject* parent = nullptr) : QObject(parent) {}

    WorkspaceArea area() const { return area_; }
    const std::optional<QString>& feature() const { return feature_; }
    const QString& operationType() const { return operationType_; }
    const QString& search() const { return search_; }

    // Shows the area's page: no feature open, the search emptied.
    void openArea(WorkspaceArea area);
    // Opens the feature of the current area with an empty search; in the
    // operations area the feature is also the operation type.
    void openFeature(const QString& key);
    // From a feature back to its area's page, from an area's page home.
    void back();
    void setSearch(const QString& text);

    WorkspacePage page() const;
    // The app bar's title: "Manufacturing" at home, else the area's title.
    QString title() const;
    // The back button's tooltip; none at home (no back button).
    std::optional<QString> backTooltip() const;
    // The operation type the operations page lists: "manufacture" for the
    // products area's "products".
    QString operationsPageType() const;

    static QString areaTitle(WorkspaceArea area);
    static QString areaDescription(WorkspaceArea area);
    static std::vector<WorkspaceFeature> features(WorkspaceArea area);
    static std::vector<AreaCard> areaCards();
    // "3 tools"; "1 tool".
    static QString toolsBadge(int tools);

signals:
    // A new page is to be shown (a new area or feature).
    void pageChanged();
    // The search text changed; the page stays.
    void searchChanged(const QString& text);

private:
    WorkspaceArea area_ = WorkspaceArea::Home;
    std::optional<QString> feature_;
    QString operationType_ = QStringLiteral("manufacture");
    QString search_;
};

}  // namespace vx::mfg
