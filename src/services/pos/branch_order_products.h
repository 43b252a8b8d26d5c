#pragma once

// The product rows that the branch order dialogs offer: one row per product,
// the main branch's row for a request and the user's own branch row for a
// return, so that the stock shown and checked is the one the order moves.

#include "core/providers/app_session.h"
#include "data/local/app_database.h"
#include "data/local/tables/products_table.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// Which dialog a product list is for.
enum class BranchOrderProducts {
    Request,  // raw materials left out, the main row preferred
    Return,   // every product, the user's own branch row preferred
};

// The key that makes rows one product: "sku:" and the trimmed, lower-cased SKU
// when the row has a non-blank SKU, otherwise "name:" and the trimmed,
// lower-cased name.
QString orderProductKey(const db::Product& row);

// Keeps one row per product. Each row is ranked (preferring the own branch:
// the session's branch row 0, a main row 1, others 2; otherwise: a main row 0,
// the session's branch row 1, others 2; without a branch no row is the own
// branch's); the first row of a key stays until a later row of a lower rank
// replaces it. The kept rows are sorted by lower-cased name, UTF-16 code unit
// by code unit.
std::vector<db::Product> dedupeOrderProducts(std::vector<db::Product> rows, const std::optional<QString>& branchId,
                                             bool preferOwnBranch);

// The rows that match what was typed, by index, at most `limit`, in list
// order: every row for a blank text, otherwise the rows whose name, SKU or
// description holds the trimmed text, ignoring case.
std::vector<int> matchOrderProducts(const std::vector<db::Product>& rows, const QString& text, int limit);

// Reads the business's products that are not deleted, by name (for a request
// without the raw materials' category), and reduces them for the dialog.
std::vector<db::Product> readBranchOrderProducts(db::Executor& ex, const AppSession& session,
                                                 BranchOrderProducts forDialog);
QCoro::Task<std::vector<db::Product>> loadBranchOrderProducts(db::AppDatabase& database, AppSession session,
                                                              BranchOrderProducts forDialog);

}  // namespace vx
