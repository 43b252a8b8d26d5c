/*
 * Resolves product names and rows to the id of one live product row, each answer coming from SQL
 * run through the caller's Executor. Two name lookups, one for main rows and one for a branch's
 * rows, are the building blocks, and the request and return functions chain them as fallbacks
 * where the first hit ends the search. A separate lookup reads the row back from recorded stock
 * moves instead of deriving it from names. Nothing here writes or keeps state, so an answer
 * reflects the tables at the time of the call.
 */
#include "data/local/branch_order_rows.h"

namespace vx::db {

namespace {

// Only the first column of the first row counts, so each statement's ORDER BY decides which
// candidate wins. No row and a NULL id both give nullopt, which callers take as leave to try their
// next rule.
std::optional<QString> firstId(Executor& ex, const QString& sql, const std::vector<SqlValue>& args) {
    const std::vector<ResultRow> rows = ex.query(sql, args);
    if (rows.empty() || isNull(rows.front().at(0))) return std::nullopt;
    return readText(rows.front().at(0));
}

}  // namespace

std::optional<QString> mainRowOfName(Executor& ex, const QString& businessId, const QString& name) {
    // This compares the name itself, while the fallback below compares product_fold_key values, so
    // a former name can match in a spelling that would fail here.
    if (auto named = firstId(ex,
                             QStringLiteral("SELECT id FROM products WHERE business_id = ?1 AND name = ?2 AND "
                                            "branch_id IS NULL AND is_deleted = 0 ORDER BY id LIMIT 1"),
                             {businessId, name})) {
        return named;
    }
    // Renamed since: the main row that carried the name last (the products'
    // rename trigger keeps every row's former names; a branch's row that
    // carried it since is no main row).
    return firstId(ex,
                   QStringLiteral("SELECT f.product_id FROM product_former_names f JOIN products p ON p.id = "
                                  "f.product_id AND p.business_id = ?1 AND p.branch_id IS NULL AND p.is_deleted = 0 "
                                  "WHERE f.business_id = ?1 AND f.name_key = product_fold_key(NULL, ?2) ORDER BY "
                                  "f.until DESC, f.id DESC LIMIT 1"),
                   {businessId, name});
}

// Unlike the main row lookup, this one does not consult former names: a branch row renamed since
// is not found by its old name.
std::optional<QString> branchRowOfName(Executor& ex, const QString& businessId, const QString& branchId,
                                       const QString& name) {
    return firstId(ex,
                   QStringLiteral("SELECT id FROM products WHERE business_id = ?1 AND branch_id = ?2 AND name = ?3 "
                                  "AND is_deleted = 0 ORDER BY id LIMIT 1"),
                   {businessId, branchId, name});
}

std::optional<QString> requestReceivingRow(Executor& ex, const QString& businessId, const QString& branchId,
                                           const QString& lineName, const QString& presentName) {
    // With equal names the first lookup would only repeat the one below.
    if (lineName != presentName) {
        if (auto asked = branchRowOfName(ex, businessId, branchId, lineName)) return asked;
    }
    return branchRowOfName(ex, businessId, branchId, presentName);
}

std::optional<QString> returnReceivingRow(Executor& ex, const QString& businessId, const QString& branchRowId,
                                          const QString& lineName, const QString& presentName) {
    // This already covers former names, so a main row that once carried the line's name wins over
    // one that now carries the present name.
    if (auto carried = mainRowOfName(ex, businessId, lineName)) return carried;
    if (lineName != presentName) {
        if (auto named = mainRowOfName(ex, businessId, presentName)) return named;
    }
    // Renamed at the branch: the main row of a name the branch row carried
    // before, the latest first (live under that name, else the main row
    // that carried it last).
    const std::vector<ResultRow> carried =
        ex.query(QStringLiteral("SELECT name_key FROM product_former_names WHERE business_id = ?1 AND product_id = "
                                "?2 ORDER BY until DESC, id DESC"),
                 {businessId, branchRowId});
    // Both lookups run for one key before the next older key is tried. With former names B, then
    // the older A, the order is B live, B former, A live, A former.
    for (const ResultRow& r : carried) {
        // The key is stored folded, so it is bound as it is; mainRowOfName would compare it with
        // the plain name column.
        const QString key = readText(r.at(0));
        if (auto named = firstId(ex,
                                 QStringLiteral("SELECT id FROM products WHERE business_id = ?1 AND branch_id IS NULL "
                                                "AND is_deleted = 0 AND product_fold_key(NULL, name) = ?2 ORDER BY id "
                                                "LIMIT 1"),
                                 {businessId, key})) {
            return named;
        }
        if (auto left = firstId(ex,
                                QStringLiteral("SELECT f.product_id FROM product_former_names f JOIN products p ON "
                                               "p.id = f.product_id AND p.business_id = ?1 AND p.branch_id IS NULL AND "
                                               "p.is_deleted = 0 WHERE f.business_id = ?1 AND f.name_key = ?2 ORDER BY "
                                               "f.until DESC, f.id DESC LIMIT 1"),
                                {businessId, key})) {
            return left;
        }
    }
    // Else the main row of its SKU (a branch's row shares its main row's).
    return firstId(ex,
                   QStringLiteral("SELECT p.id FROM products b JOIN products p ON p.business_id = ?1 AND p.branch_id "
                                  "IS NULL AND p.is_deleted = 0 AND product_fold_key(p.sku, p.name) = "
                                  "product_fold_key(b.sku, '') WHERE b.id = ?2 AND b.business_id = ?1 AND "
                                  "substr(product_fold_key(b.sku, ''), 1, 1) = 's' ORDER BY p.id LIMIT 1"),
                   {businessId, branchRowId});
}

std::optional<QString> bookedSideOf(Executor& ex, const QString& orderId, const QString& lineRowId) {
    // For these moves the stock_date column is matched against the line's row id, and the document
    // key is the order id behind 'o:', so order 42 is looked up as 'o:42'.
    return firstId(ex,
                   QStringLiteral("SELECT m.product_id FROM \"stock_document_moves\" m JOIN products p ON p.id = "
                                  "m.product_id AND p.is_deleted = 0 WHERE m.\"document\" = 'o:' || ?1 AND m.kind = "
                                  "'side' AND m.stock_date = ?2 LIMIT 1"),
                   {orderId, lineRowId});
}

}  // namespace vx::db
