#include "presentation/manufacturing/manufacturing_workspace_controller.h"

#include <QCoreApplication>

namespace vx::mfg {

namespace {

QString workspaceMfgTr(const char* text) { return QCoreApplication::translate("ManufacturingWorkspace", text); }

}  // namespace

void WorkspaceController::openArea(WorkspaceArea area) {
    area_ = area;
    feature_.reset();
    search_.clear();
    emit pageChanged();
}

void WorkspaceController::openFeature(const QString& key) {
    feature_ = key;
    search_.clear();
    if (area_ == WorkspaceArea::Operations) operationType_ = key;
    emit pageChanged();
}

void WorkspaceController::back() {
    if (feature_) {
        feature_.reset();
        emit pageChanged();
    } else if (area_ != WorkspaceArea::Home) {
        openArea(WorkspaceArea::Home);
    }
}

void WorkspaceController::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    emit searchChanged(text);
}

WorkspacePage WorkspaceController::page() const {
    if (area_ == WorkspaceArea::Home) return WorkspacePage::Home;
    if (!feature_) return WorkspacePage::AreaMenu;
    switch (area_) {
    case WorkspaceArea::Operations: return WorkspacePage::Operations;
    case WorkspaceArea::Products:
        if (*feature_ == QLatin1String("products")) return WorkspacePage::Operations;
        if (*feature_ == QLatin1String("bom")) return WorkspacePage::Products;
        return WorkspacePage::Records;
    case WorkspaceArea::Reports: return WorkspacePage::Reports;
    case WorkspaceArea::Configuration: return WorkspacePage::Settings;
    case WorkspaceArea::Home: break;
    }
    return WorkspacePage::Home;
}

QString WorkspaceController::title() const { return areaTitle(area_); }

std::optional<QString> WorkspaceController::backTooltip() const {
    if (area_ == WorkspaceArea::Home) return std::nullopt;
    if (!feature_) return workspaceMfgTr("Manufacturing overview");
    return workspaceMfgTr("Back to ") + areaTitle(area_);
}

QString WorkspaceController::operationsPageType() const {
    return area_ == WorkspaceArea::Operations ? operationType_ : QStringLiteral("manufacture");
}

QString WorkspaceController::areaTitle(WorkspaceArea area) {
    switch (area) {
    case WorkspaceArea::Home: return workspaceMfgTr("Manufacturing");
    case WorkspaceArea::Operations: return workspaceMfgTr("Operations");
    case WorkspaceArea::Products: return workspaceMfgTr("Products");
    case WorkspaceArea::Reports: return workspaceMfgTr("Reports");
    case WorkspaceArea::Configuration: return workspaceMfgTr("Configuration");
    }
    return {};
}

QString WorkspaceController::areaDescription(WorkspaceArea area) {
    switch (area) {
    case WorkspaceArea::Operations: return workspaceMfgTr("Plan, reverse, and account for production activity.");
    case WorkspaceArea::Products:
        return workspaceMfgTr("Define manufactured goods and the records behind production.");
    case WorkspaceArea::Reports: return workspaceMfgTr("Review daily output and production performance.");
    case WorkspaceArea::Configuration: return workspaceMfgTr("Set manufacturing defaults and operating rules.");
    case WorkspaceArea::Home: break;
    }
    return {};
}

std::vector<WorkspaceFeature> WorkspaceController::features(WorkspaceArea area) {
    switch (area) {
    case WorkspaceArea::Operations:
        return {{"manufacture", workspaceMfgTr("Manufacturing Orders"), workspaceMfgTr("Plan and complete production runs")},
                {"unbuild", workspaceMfgTr("Unbuild Orders"), workspaceMfgTr("Reverse products into components")},
                {"scrap", workspaceMfgTr("Scrap"), workspaceMfgTr("Record damaged material and wastage")}};
    case WorkspaceArea::Products:
        return {{"products", workspaceMfgTr("Products"), workspaceMfgTr("View finished manufactured goods")},
                {"bom", workspaceMfgTr("Bills of Materials"), workspaceMfgTr("Manage the components in each product")},
                {"lots", workspaceMfgTr("Lots / Serial Numbers"), workspaceMfgTr("Trace batches and individual units")},
                {"requisitions", workspaceMfgTr("Requisition Records"),
                 workspaceMfgTr("Track materials requested for production")},
                {"daily_records", workspaceMfgTr("Daily Production Records"),
                 workspaceMfgTr("Capture completed work by day")}};
    case WorkspaceArea::Reports:
        return {{"daily_report", workspaceMfgTr("Daily Production Report"),
                 workspaceMfgTr("Review production completed each day")},
                {"analysis", workspaceMfgTr("Production Analysis"),
                 workspaceMfgTr("Compare output, cost, and performance")}};
    case WorkspaceArea::Configuration:
        return {{"settings", workspaceMfgTr("Settings"), workspaceMfgTr("Configure manufacturing defaults and rules")}};
    case WorkspaceArea::Home: break;
    }
    return {};
}

std::vector<AreaCard> WorkspaceController::areaCards() {
    return {{WorkspaceArea::Operations, workspaceMfgTr("Operations"), workspaceMfgTr("Orders, unbuilds, and scrap"), 3},
            {WorkspaceArea::Products, workspaceMfgTr("Products"),
             workspaceMfgTr("Products, components, lots, and production records"), 5},
            {WorkspaceArea::Reports, workspaceMfgTr("Reports"), workspaceMfgTr("Daily reporting and production analysis"),
             2},
            {WorkspaceArea::Configuration, workspaceMfgTr("Configuration"), workspaceMfgTr("Manufacturing settings"), 1}};
}

QString WorkspaceController::toolsBadge(int tools) {
    return QString::number(tools) + (tools == 1 ? workspaceMfgTr(" tool") : workspaceMfgTr(" tools"));
}

}  // namespace vx::mfg
