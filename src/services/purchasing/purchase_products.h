#pragma once

// The products a purchase line offers while its name is typed: the
// business's live head-office products whose name contains the text.

#include "data/local/app_database.h"
#include "data/local/tables/products_table.h"

#include <QCoroTask>
#include <QString>

#include <vector>

namespace vx::purchasing {

// The purchase line offers at most this many products.
inline constexpr int kPurchaseProductSuggestions = 30;

// The live head-office products (no branch) of the business whose name
// contains `text` as typed (untrimmed; letter case ignored for the Latin
// letters), ordered by name in the database's text order, one per name
// (trimmed, case ignored: the first in that order), at most `limit`. A blank
// text gives none without reading.
QCoro::Task<std::vector<db::Product>> purchaseProductsMatching(db::AppDatabase& database, QString businessId,
                                                               QString text, int limit = kPurchaseProductSuggestions);

}  // namespace vx::purchasing
