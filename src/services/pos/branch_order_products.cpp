/*
 * Turns the product rows of a business, where one product can have a row per branch, into a list
 * with one row each, and searches such a list. The reader fetches the rows by name, then the
 * reduction groups them by key, keeps the best ranked row of each group and sorts what is left.
 * The request or return choice decides both the SQL condition and which branch's row wins.
 */
#include "services/pos/branch_order_products.h"

#include "services/kit/product_kinds.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace vx {

namespace {

// The lower rank wins. Only a row with no branch id at all counts as a main row.
int orderProductRank(const db::Product& row, const std::optional<QString>& branchId, bool preferOwnBranch) {
    const bool own = branchId && row.branchId && *row.branchId == *branchId;
    const bool main = !row.branchId;
    if (preferOwnBranch) return own ? 0 : main ? 1 : 2;
    return main ? 0 : own ? 1 : 2;
}

}  // namespace

QString orderProductKey(const db::Product& row) {
    const QString sku = row.sku ? row.sku->trimmed() : QString();
    // The prefixes keep a SKU "tea" apart from a product named "tea". A SKU of " AB-1 " gives
    // "sku:ab-1".
    if (!sku.isEmpty()) return QStringLiteral("sku:") + sku.toLower();
    return QStringLiteral("name:") + row.name.trimmed().toLower();
}

std::vector<db::Product> dedupeOrderProducts(std::vector<db::Product> rows, const std::optional<QString>& branchId,
                                             bool preferOwnBranch) {
    // Slot per key in the order of first appearance; a replacement keeps the slot.
    struct Kept {
        size_t row;
        int rank;
    };
    QHash<QString, size_t> slotOf;
    slotOf.reserve(qsizetype(rows.size()));
    std::vector<Kept> kept;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int rank = orderProductRank(rows[i], branchId, preferOwnBranch);
        const QString key = orderProductKey(rows[i]);
        const auto found = slotOf.constFind(key);
        if (found == slotOf.constEnd()) {
            // The slot number is the size before the push, so the insertion has to come first.
            slotOf.insert(key, kept.size());
            kept.push_back({i, rank});
        } else if (rank < kept[*found].rank) {
            // Only a strictly lower rank replaces, so of two equal rows the earlier stays. Ranks
            // 2, 0, 0 under one key keep the second row.
            kept[*found] = {i, rank};
        }
    }
    struct Sorted {
        QString lowerName;
        size_t row;
    };
    std::vector<Sorted> order;
    order.reserve(kept.size());
    for (const Kept& k : kept) order.push_back({rows[k.row].name.toLower(), k.row});
    // Rows with equal lower-cased names keep their slot order, as the sort is stable.
    std::stable_sort(order.begin(), order.end(), [](const Sorted& a, const Sorted& b) {
        return QStringView(a.lowerName).compare(QStringView(b.lowerName), Qt::CaseSensitive) < 0;
    });
    std::vector<db::Product> out;
    out.reserve(order.size());
    // Each row index belongs to one slot, so no row is moved from twice.
    for (const Sorted& s : order) out.push_back(std::move(rows[s.row]));
    return out;
}

// The indexes refer to the list as passed and lose their meaning once it is reordered or reloaded.
// A limit of 0 or less gives no matches.
std::vector<int> matchOrderProducts(const std::vector<db::Product>& rows, const QString& text, int limit) {
    const QString q = text.trimmed();
    std::vector<int> out;
    const auto holds = [&q](const std::optional<QString>& value) {
        return value && value->contains(q, Qt::CaseInsensitive);
    };
    for (size_t i = 0; i < rows.size() && int(out.size()) < limit; ++i) {
        const db::Product& row = rows[i];
        if (q.isEmpty() || row.name.contains(q, Qt::CaseInsensitive) || holds(row.sku) || holds(row.description)) {
            out.push_back(int(i));
        }
    }
    return out;
}

std::vector<db::Product> readBranchOrderProducts(db::Executor& ex, const AppSession& session,
                                                 BranchOrderProducts forDialog) {
    const bool request = forDialog == BranchOrderProducts::Request;
    // Raw materials are left out before the reduction, so such a row can never stand for a product
    // in a request.
    const QString sql = QStringLiteral("SELECT * FROM products WHERE business_id = ?1 AND is_deleted = 0") +
                        (request ? QStringLiteral(" AND ") + kit::notKindConditionSql(kit::ProductKind::RawMaterial)
                                 : QString()) +
                        QStringLiteral(" ORDER BY name ASC");
    std::vector<db::SqlValue> args{session.businessId};
    const db::ProductsTable products;
    std::vector<db::Product> rows;
    for (const db::ResultRow& row : ex.query(sql, args)) rows.push_back(products.map(row));
    return dedupeOrderProducts(std::move(rows), session.branchId, !request);
}

QCoro::Task<std::vector<db::Product>> loadBranchOrderProducts(db::AppDatabase& database, AppSession session,
                                                              BranchOrderProducts forDialog) {
    // The job takes the session over, so the parameter must not be used after this.
    auto job = [session = std::move(session), forDialog](db::Executor& ex) {
        return readBranchOrderProducts(ex, session, forDialog);
    };
    std::vector<db::Product> rows = co_await database.run(std::move(job));
    co_return rows;
}

}  // namespace vx
