#pragma once

// The home page's "Products to manufacture": one row per finished product
// that manufacture orders were made for, a product's rows (its main row and
// branch copies, or rows typed with another case or surrounding blanks) folded
// by their code, or by their name without one. Unbuild and scrap orders, and
// orders of a product that is deleted or no finished product, count nowhere.

#include "data/local/app_database.h"
#include "data/local/tables/products_table.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace vx::mfg {

struct OverviewRow {
    db::Product product;  // the product of the group's latest order
    qint64 orders = 0;    // of every status
    double plannedQuantity = 0;
    QString latestStatus;
    QString latestOrderId;
    qint64 components = 0;  // bill-of-materials lines of the product
};

struct OverviewPage {
    bool anyGroup = false;  // whether any finished product has a manufacture order
    qint64 total = 0;       // the groups that pass the search and the filter
    qint64 shownPage = 0;   // the page asked for, clamped into range
    std::vector<OverviewRow> rows;
};

// The groups, newest latest order first, that pass the search (trimmed and
// lower-cased, in the product's name or code) and the status filter ("all",
// or the latest order's status): `pageSize` of them from the page asked for,
// clamped into 0 .. pages - 1.
OverviewPage overviewPage(db::Executor& ex, const QString& businessId, const QString& search,
                          const QString& statusFilter, qint64 page, qint64 pageSize);
db::QueryWatch watchOverviewPage(db::AppDatabase& database, const QString& businessId, const QString& search,
                                 const QString& statusFilter, qint64 page, qint64 pageSize,
                                 std::function<void(OverviewPage)> onData,
                                 std::function<void(std::exception_ptr)> onError);

// The statuses of the filter, as (label, value).
std::vector<std::pair<QString, QString>> overviewStatusFilters();

}  // namespace vx::mfg
