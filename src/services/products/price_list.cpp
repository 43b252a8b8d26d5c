/*
 * Reads a business's price matrix and turns its cells into text. read first collects the tier
 * names as sorted columns, then runs one query that gives a row for each pair of product and tier,
 * and folds these into one row for each product. The folding needs a product's rows to stand next
 * to each other, which the query's ordering by name and rowid ensures. watch repeats the same read
 * for a live list.
 */
#include "services/products/price_list.h"

#include "core/utils/search_folding.h"
#include "data/local/sql_value.h"
#include "services/kit/product_kinds.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <array>
#include <utility>

namespace vx {

namespace {

constexpr std::array<QLatin1StringView, 5> kLeadingTierNames{
    QLatin1StringView("retail"), QLatin1StringView("wholesale"), QLatin1StringView("premium"),
    QLatin1StringView("gold"), QLatin1StringView("vip")};

// Expects text already in lower case. "retail" gives 0 and "vip" gives 4, while any other name
// gives 5 and so sorts behind them all.
int leadingRank(const QString& lowered) {
    for (size_t i = 0; i < kLeadingTierNames.size(); ++i) {
        if (lowered == kLeadingTierNames[i]) return int(i);
    }
    return int(kLeadingTierNames.size());
}

}  // namespace

void PriceList::sortColumns(std::vector<QString>& names) {
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const QString la = a.toLower();
        const QString lb = b.toLower();
        const int ra = leadingRank(la);
        const int rb = leadingRank(lb);
        if (ra != rb) return ra < rb;
        // Equal leading ranks mean the same lower-cased name, as with "Gold" and "gold". Neither
        // goes first, and the stable sort keeps them in the order they came in.
        if (ra < int(kLeadingTierNames.size())) return false;
        return la < lb;
    });
}

QString PriceList::amountText(Money amount) {
    if (amount.units() % Money::kUnitsPerWhole == 0) {
        // The fixed locale keeps the comma grouping the same whatever the system's language is.
        return QLocale(QLocale::English, QLocale::UnitedStates)
            .toString(amount.units() / Money::kUnitsPerWhole);
    }
    return QString::number(amount.toReal(), 'f', 2);
}

QString PriceList::cellText(const PriceListCell& cell) {
    QString text = amountText(cell.price);
    if (!cell.minQty) return text;
    text += QStringLiteral(" (") + QString::number(*cell.minQty);
    text += cell.maxQty ? QStringLiteral(" - ") + QString::number(*cell.maxQty) : QStringLiteral("+");
    return text + QLatin1Char(')');
}

PriceListData PriceList::read(db::Executor& ex, const QString& businessId, const std::optional<QString>& branchId,
                              const QString& search) {
    PriceListData data;
    for (const db::ResultRow& r :
         ex.query(QStringLiteral("SELECT DISTINCT name FROM price_tiers WHERE business_id = ?1 AND is_active = 1 "
                                 "ORDER BY name"),
                  {db::toSql(businessId)})) {
        data.columns.push_back(db::readText(r.at(0)));
    }
    // The names come from the whole business, whatever the branch or the search, so a column can
    // end up without a single cell.
    sortColumns(data.columns);
    // The flag must be taken before the placeholder column is added, since afterwards the columns
    // are no longer empty.
    data.basePrices = data.columns.empty();
    if (data.basePrices) data.columns.push_back(QStringLiteral("Base Price"));
    QHash<QString, int> columnOf;
    for (size_t i = 0; i < data.columns.size(); ++i) columnOf.insert(data.columns[i], int(i));

    // One pass over the products with their applicable tiers, the tiers of a
    // product in the order they were stored.
    const auto rows = ex.query(
        QStringLiteral("SELECT p.id, p.name, p.base_price, p.cost_price, t.name, t.price, t.min_qty, t.max_qty "
                       "FROM products p "
                       "LEFT JOIN price_tiers t ON t.product_id = p.id AND t.business_id = ?1 AND t.is_active = 1 "
                       "AND (?2 IS NULL OR t.branch_id IS NULL OR t.branch_id = ?2) "
                       "WHERE p.business_id = ?1 AND p.is_deleted = 0 AND p.branch_id IS NULL AND ") +
            kit::notKindConditionSql(kit::ProductKind::RawMaterial, QStringLiteral("p")) +
            QStringLiteral(" ORDER BY p.name, p.rowid, t.rowid"),
        {db::toSql(businessId), db::toSql(branchId)});

    const QString needle = searchFolded(search);
    QString current;
    bool skipping = false;
    for (const db::ResultRow& r : rows) {
        const QString productId = db::readText(r.at(0));
        // The query repeats a product once for each of its tiers, and a changed id marks the next
        // product. While no row has been kept yet, a skipped product's further rows come through
        // here again and are skipped with the same result.
        if (data.rows.empty() || productId != current) {
            current = productId;
            const QString name = db::readText(r.at(1));
            skipping = !needle.isEmpty() && !searchFoldedContains(name, needle);
            if (skipping) continue;
            PriceListRow row{.productId = productId, .name = name.toUpper(), .cells = {}};
            // Every cell starts out empty, so a product without a matching tier still gets a full
            // row.
            row.cells.resize(data.columns.size());
            if (data.basePrices) {
                const Money base = db::readMoney(r.at(2));
                row.cells[0] = PriceListCell{base > Money() ? base : db::readMoney(r.at(3)), std::nullopt, std::nullopt};
            }
            data.rows.push_back(std::move(row));
        } else if (skipping) {
            continue;
        }
        // The tier name is null when the left join found no applicable tier for the product. With
        // base prices the only cell has been filled already.
        if (data.basePrices || db::isNull(r.at(4))) continue;
        const auto column = columnOf.constFind(db::readText(r.at(4)));
        if (column == columnOf.constEnd()) continue;
        std::optional<PriceListCell>& cell = data.rows.back().cells[size_t(*column)];
        // If a product has "retail" for 1 to 9 and again from 10, the cell shows whichever has the
        // lower rowid.
        if (cell) continue;  // the first stored tier of the name gives the cell
        const db::SqlValue& max = r.at(7);
        cell = PriceListCell{db::readMoney(r.at(5)), db::readInteger(r.at(6)),
                             db::isNull(max) ? std::nullopt : std::optional<qint64>(db::readInteger(max))};
    }
    return data;
}

db::QueryWatch PriceList::watch(db::AppDatabase& database, const AppSession& session, std::optional<QString> branchId,
                                QString search, std::function<void(PriceListData)> onData,
                                std::function<void(std::exception_ptr)> onError) {
    const QString businessId = session.businessId;
    // The reading function runs again later, so it holds its own copies of the ids and the search
    // text.
    return database.watch<PriceListData>(
        [businessId, branchId, search](db::Executor& ex) { return read(ex, businessId, branchId, search); },
        std::move(onData), std::move(onError));
}

}  // namespace vx
