/*
 * Decides which manufacturing page is shown from two values, the current area and the optional
 * feature open in it. openArea(), openFeature() and back() change them and then emit
 * pageChanged(), after which listeners can read page(), title() and backTooltip(), all worked out
 * on demand. The operation type and the search text are kept beside them for the pages that use
 * them. The static functions supply the menu texts, and their feature keys are the same strings
 * that openFeature() receives and page() compares.
 */
#include "presentation/manufacturing/manufacturing_workspace_controller.h"

#include <QCoreApplication>

namespace vx::mfg {

namespace {

// Gives all texts here one translation context, ManufacturingWorkspace, whichever function uses
// them. Renaming that context would detach existing translations.
struct WorkspaceMfgText {
    Q_DECLARE_TR_FUNCTIONS(ManufacturingWorkspace)
};

}  // namespace

// The signal comes last, so a listener sees the new area with no feature and an empty search. It
// is emitted even when the area is already the current one, and clearing the search does not emit
// searchChanged().
void WorkspaceController::openArea(WorkspaceArea area) {
    area_ = area;
    feature_.reset();
    search_.clear();
    emit pageChanged();
}

// The key is stored without being checked against features(). The operation type changes only in
// the operations area and outlives leaving it.
void WorkspaceController::openFeature(const QString& key) {
    feature_ = key;
    search_.clear();
    if (area_ == WorkspaceArea::Operations) operationType_ = key;
    emit pageChanged();
}

// Goes up one level at a time: from scrap to the operations menu, then to home. At home it does
// nothing and emits no signal.
void WorkspaceController::back() {
    if (feature_) {
        feature_.reset();
        emit pageChanged();
    } else if (area_ != WorkspaceArea::Home) {
        openArea(WorkspaceArea::Home);
    }
}

void WorkspaceController::setSearch(const QString& text) {
    // Unchanged text ends here, so a search field that writes back the text it was just given does
    // not set off a loop of signals.
    if (text == search_) return;
    search_ = text;
    emit searchChanged(text);
}

// Home is tested before the feature, so a key set while at home has no effect on the page.
WorkspacePage WorkspaceController::page() const {
    if (area_ == WorkspaceArea::Home) return WorkspacePage::Home;
    if (!feature_) return WorkspacePage::AreaMenu;
    switch (area_) {
    case WorkspaceArea::Operations: return WorkspacePage::Operations;
    case WorkspaceArea::Products:
        // The products area spreads over three pages. Its products entry reuses the operations
        // page, bom opens the products page, and every other key, such as lots or requisitions,
        // ends at the records page.
        if (*feature_ == QLatin1String("products")) return WorkspacePage::Operations;
        if (*feature_ == QLatin1String("bom")) return WorkspacePage::Products;
        return WorkspacePage::Records;
    case WorkspaceArea::Reports: return WorkspacePage::Reports;
    case WorkspaceArea::Configuration: return WorkspacePage::Settings;
    // Already handled above; listed so that the switch names every area and a compiler can warn
    // when a new one is added.
    case WorkspaceArea::Home: break;
    }
    return WorkspacePage::Home;
}

QString WorkspaceController::title() const { return areaTitle(area_); }

// Names the place back() leads to: with scrap open it reads "Back to Operations", and on the
// operations menu "Manufacturing overview".
std::optional<QString> WorkspaceController::backTooltip() const {
    if (area_ == WorkspaceArea::Home) return std::nullopt;
    if (!feature_) return WorkspaceMfgText::tr("Manufacturing overview");
    return WorkspaceMfgText::tr("Back to ") + areaTitle(area_);
}

// Outside the operations area the remembered type is ignored. After scrap was opened there, the
// products entry still lists manufacture, while operationType_ remains scrap.
QString WorkspaceController::operationsPageType() const {
    return area_ == WorkspaceArea::Operations ? operationType_ : QStringLiteral("manufacture");
}

QString WorkspaceController::areaTitle(WorkspaceArea area) {
    switch (area) {
    case WorkspaceArea::Home: return WorkspaceMfgText::tr("Manufacturing");
    case WorkspaceArea::Operations: return WorkspaceMfgText::tr("Operations");
    case WorkspaceArea::Products: return WorkspaceMfgText::tr("Products");
    case WorkspaceArea::Reports: return WorkspaceMfgText::tr("Reports");
    case WorkspaceArea::Configuration: return WorkspaceMfgText::tr("Configuration");
    }
    return {};
}

// Home has no description and yields an empty string.
QString WorkspaceController::areaDescription(WorkspaceArea area) {
    switch (area) {
    case WorkspaceArea::Operations: return WorkspaceMfgText::tr("Plan, reverse, and account for production activity.");
    case WorkspaceArea::Products:
        return WorkspaceMfgText::tr("Define manufactured goods and the records behind production.");
    case WorkspaceArea::Reports: return WorkspaceMfgText::tr("Review daily output and production performance.");
    case WorkspaceArea::Configuration: return WorkspaceMfgText::tr("Set manufacturing defaults and operating rules.");
    case WorkspaceArea::Home: break;
    }
    return {};
}

// Lists the menu entries in display order. The keys are identifiers, not translated text: those
// for operations become the operation type, and page() compares products and bom, so a changed key
// has to be changed there too.
std::vector<WorkspaceFeature> WorkspaceController::features(WorkspaceArea area) {
    switch (area) {
    case WorkspaceArea::Operations:
        return {{"manufacture", WorkspaceMfgText::tr("Manufacturing Orders"),
                 WorkspaceMfgText::tr("Plan and complete production runs")},
                {"unbuild", WorkspaceMfgText::tr("Unbuild Orders"),
                 WorkspaceMfgText::tr("Reverse products into components")},
                {"scrap", WorkspaceMfgText::tr("Scrap"), WorkspaceMfgText::tr("Record damaged material and wastage")}};
    case WorkspaceArea::Products:
        return {
            {"products", WorkspaceMfgText::tr("Products"), WorkspaceMfgText::tr("View finished manufactured goods")},
            {"bom", WorkspaceMfgText::tr("Bills of Materials"),
             WorkspaceMfgText::tr("Manage the components in each product")},
            {"lots", WorkspaceMfgText::tr("Lots / Serial Numbers"),
             WorkspaceMfgText::tr("Trace batches and individual units")},
            {"requisitions", WorkspaceMfgText::tr("Requisition Records"),
             WorkspaceMfgText::tr("Track materials requested for production")},
            {"daily_records", WorkspaceMfgText::tr("Daily Production Records"),
             WorkspaceMfgText::tr("Capture completed work by day")}};
    case WorkspaceArea::Reports:
        return {{"daily_report", WorkspaceMfgText::tr("Daily Production Report"),
                 WorkspaceMfgText::tr("Review production completed each day")},
                {"analysis", WorkspaceMfgText::tr("Production Analysis"),
                 WorkspaceMfgText::tr("Compare output, cost, and performance")}};
    case WorkspaceArea::Configuration:
        return {{"settings", WorkspaceMfgText::tr("Settings"),
                 WorkspaceMfgText::tr("Configure manufacturing defaults and rules")}};
    case WorkspaceArea::Home: break;
    }
    return {};
}

// The numbers are written by hand and have to match the sizes of the lists in features(): 3, 5, 2
// and 1. Adding a feature there means raising the count here. Home has no card.
std::vector<AreaCard> WorkspaceController::areaCards() {
    return {{WorkspaceArea::Operations, WorkspaceMfgText::tr("Operations"),
             WorkspaceMfgText::tr("Orders, unbuilds, and scrap"), 3},
            {WorkspaceArea::Products, WorkspaceMfgText::tr("Products"),
             WorkspaceMfgText::tr("Products, components, lots, and production records"), 5},
            {WorkspaceArea::Reports, WorkspaceMfgText::tr("Reports"),
             WorkspaceMfgText::tr("Daily reporting and production analysis"), 2},
            {WorkspaceArea::Configuration, WorkspaceMfgText::tr("Configuration"),
             WorkspaceMfgText::tr("Manufacturing settings"), 1}};
}

// Only exactly 1 takes the singular, so 0 gives "0 tools". The space before the word belongs to
// the translated text, and a translation has to keep it.
QString WorkspaceController::toolsBadge(int tools) {
    return QString::number(tools) + (tools == 1 ? WorkspaceMfgText::tr(" tool") : WorkspaceMfgText::tr(" tools"));
}

}  // namespace vx::mfg
