/*
 * Builds the manufacturing overview: one row per group of finished products that share a fold key,
 * with the group's order count, planned sum and latest order. One SQL pass yields all the groups,
 * and the status filter, search and paging are then applied in memory, so the total counts what
 * passed the filters. Component counts are read last, for the rows of the shown page only. The
 * watch reruns the same read with the same arguments.
 */
#include "services/manufacturing/manufacturing_overview.h"

#include "services/kit/product_kinds.h"
#include "services/manufacturing/manufacturing_catalogue.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace vx::mfg {

namespace {

struct OverviewMfgText {
    Q_DECLARE_TR_FUNCTIONS(ManufacturingOverview)
};

// One line per group: its latest order (newest created, the later stored of
// equals) with that order's product, its count and planned sum. One GROUP BY
// pass: the group's row is the one of its greatest key "creation time, row
// number", both written as 20 digits so that the text orders as the pair does
// (every stored time is a count of seconds from 1970), which SQLite's max()
// hands its bare columns from.
QString mfgGroupsSql() {
    // The joins are inner, so an order whose product is deleted, of another business or not
    // finished adds to no count or sum. When several products share a fold key, the latest order's
    // product stands for the group. TOTAL gives 0.0 where SUM would give NULL. The four columns of
    // g come before pr.* because the reader takes them by position, 0 to 3.
    return QStringLiteral(
               "WITH g AS ("
               " SELECT MAX(printf('%020d%020d', m.created_at, m.rowid)) AS latest, m.id AS order_id,"
               " m.status AS status, m.created_at AS created_at, m.rowid AS order_row, p.id AS product_id,"
               " COUNT(*) AS orders, TOTAL(m.quantity) AS planned"
               " FROM manufacturing_orders m JOIN products p ON p.id = m.product_id"
               " WHERE m.business_id = ?1 AND m.operation_type = 'manufacture'"
               " AND p.business_id = ?1 AND p.is_deleted = 0 AND ") +
           kit::kindConditionSql(kit::ProductKind::Finished, QStringLiteral("p")) +
           QStringLiteral(
               " GROUP BY product_fold_key(p.sku, p.name))"
               " SELECT g.order_id, g.status, g.orders, g.planned, pr.*"
               " FROM g JOIN products pr ON pr.id = g.product_id"
               " ORDER BY g.created_at DESC, g.order_row DESC");
}

}  // namespace

std::vector<std::pair<QString, QString>> overviewStatusFilters() {
    // The first of each pair is the translated label, the second the value that overviewPage()
    // compares with the order's status.
    return {{OverviewMfgText::tr("All statuses"), QStringLiteral("all")},
            {OverviewMfgText::tr("Not started"), QStringLiteral("draft")},
            {OverviewMfgText::tr("In progress"), QStringLiteral("in_progress")},
            {OverviewMfgText::tr("Done"), QStringLiteral("done")}};
}

OverviewPage overviewPage(db::Executor& ex, const QString& businessId, const QString& search,
                          const QString& statusFilter, qint64 page, qint64 pageSize) {
    return ex.reading([&] {
        OverviewPage result;
        const QString needle = search.trimmed().toLower();
        const db::ProductsTable products;
        std::vector<OverviewRow> passing;
        ex.forEachRow(mfgGroupsSql(), {businessId}, [&](db::ResultRow&& r) {
            // Set before the filters, so that a business without groups can be told from filters
            // that keep none.
            result.anyGroup = true;
            const QString status = db::readText(r.at(1));
            // Tests the latest order only: a group with an older draft and a newer done order
            // passes "done", not "draft".
            if (statusFilter != QLatin1String("all") && status != statusFilter) return;
            db::Product product = products.map(r);
            if (!needle.isEmpty() && !product.name.toLower().contains(needle) &&
                !product.sku.value_or(QString()).toLower().contains(needle)) {
                return;
            }
            passing.push_back(OverviewRow{.product = std::move(product),
                                          .orders = db::readInteger(r.at(2)),
                                          .plannedQuantity = db::readReal(r.at(3)),
                                          .latestStatus = status,
                                          .latestOrderId = db::readText(r.at(0))});
        });
        result.total = qint64(passing.size());
        // At least 1, as the page count divides by it.
        const qint64 size = std::max<qint64>(1, pageSize);
        const qint64 pages = (result.total + size - 1) / size;
        // Pages count from 0. With 45 rows of 20 there are 3 pages, so a request for page 7 shows
        // page 2, rows 40 to 44.
        result.shownPage = pages == 0 ? 0 : std::clamp<qint64>(page, 0, pages - 1);
        const qint64 first = result.shownPage * size;
        const qint64 last = std::min(result.total, first + size);
        QStringList ids;
        for (qint64 i = first; i < last; ++i) {
            // The id is taken before the row is moved from.
            ids << passing[std::size_t(i)].product.id;
            result.rows.push_back(std::move(passing[std::size_t(i)]));
        }
        const QHash<QString, qint64> counts = componentCounts(ex, ids);
        // A product without an entry gets 0.
        for (OverviewRow& row : result.rows) row.components = counts.value(row.product.id);
        return result;
    });
}

db::QueryWatch watchOverviewPage(db::AppDatabase& database, const QString& businessId, const QString& search,
                                 const QString& statusFilter, qint64 page, qint64 pageSize,
                                 std::function<void(OverviewPage)> onData,
                                 std::function<void(std::exception_ptr)> onError) {
    return database.watch<OverviewPage>(
        [=](db::Executor& ex) { return overviewPage(ex, businessId, search, statusFilter, page, pageSize); },
        std::move(onData), std::move(onError));
}

}  // namespace vx::mfg
