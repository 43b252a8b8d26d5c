#include "services/manufacturing/manufacturing_overview.h"

#include "services/kit/product_kinds.h"
#include "services/manufacturing/manufacturing_catalogue.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace vx::mfg {

namespace {

QString overviewMfgTr(const char* text) { return QCoreApplication::translate("ManufacturingOverview", text); }

// One line per group: its key, its latest order (newest created, the later
// stored of equals) with that order's product, its count and planned sum.
QString mfgGroupsSql() {
    return QStringLiteral(
               "WITH o AS ("
               " SELECT m.id AS order_id, m.quantity AS quantity, m.status AS status, m.created_at AS created_at,"
               " m.rowid AS order_row, p.id AS product_id, product_fold_key(p.sku, p.name) AS fold_key"
               " FROM manufacturing_orders m JOIN products p ON p.id = m.product_id"
               " WHERE m.business_id = ?1 AND m.operation_type = 'manufacture'"
               " AND p.business_id = ?1 AND p.is_deleted = 0 AND ") +
           kit::kindConditionSql(kit::ProductKind::Finished, QStringLiteral("p")) +
           QStringLiteral(
               "), ranked AS ("
               " SELECT o.*, ROW_NUMBER() OVER (PARTITION BY fold_key ORDER BY created_at DESC, order_row DESC) AS n,"
               " COUNT(*) OVER (PARTITION BY fold_key) AS orders, TOTAL(quantity) OVER (PARTITION BY fold_key) AS planned"
               " FROM o)"
               " SELECT ranked.order_id, ranked.status, ranked.orders, ranked.planned, pr.*"
               " FROM ranked JOIN products pr ON pr.id = ranked.product_id WHERE ranked.n = 1"
               " ORDER BY ranked.created_at DESC, ranked.order_row DESC");
}

}  // namespace

std::vector<std::pair<QString, QString>> overviewStatusFilters() {
    return {{overviewMfgTr("All statuses"), QStringLiteral("all")},
            {overviewMfgTr("Not started"), QStringLiteral("draft")},
            {overviewMfgTr("In progress"), QStringLiteral("in_progress")},
            {overviewMfgTr("Done"), QStringLiteral("done")}};
}

OverviewPage overviewPage(db::Executor& ex, const QString& businessId, const QString& search,
                          const QString& statusFilter, qint64 page, qint64 pageSize) {
    return ex.reading([&] {
        OverviewPage result;
        const QString needle = search.trimmed().toLower();
        const db::ProductsTable products;
        std::vector<OverviewRow> passing;
        ex.forEachRow(mfgGroupsSql(), {businessId}, [&](db::ResultRow&& r) {
            result.anyGroup = true;
            const QString status = db::readText(r.at(1));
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
        const qint64 size = std::max<qint64>(1, pageSize);
        const qint64 pages = (result.total + size - 1) / size;
        result.shownPage = pages == 0 ? 0 : std::clamp<qint64>(page, 0, pages - 1);
        const qint64 first = result.shownPage * size;
        const qint64 last = std::min(result.total, first + size);
        QStringList ids;
        for (qint64 i = first; i < last; ++i) {
            ids << passing[std::size_t(i)].product.id;
            result.rows.push_back(std::move(passing[std::size_t(i)]));
        }
        const QHash<QString, qint64> counts = componentCounts(ex, ids);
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
