#pragma once

// What the point of sale offers: the product rows a session sells from and
// the default price of each, read in one pass however large the catalogue.

#include "core/providers/app_session.h"
#include "data/local/app_database.h"
#include "data/local/tables/products_table.h"
#include "services/products/price_tier_resolver.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <vector>

namespace vx {

// The tier price of one unit of each offered product, by product id.
using DefaultPrices = QHash<QString, ResolvedPrice>;

// Computes the default prices of every product the session sells, in one
// read: the offered rows and the main rows they may borrow tiers from, joined
// with their active tiers. Gives what PriceTierResolver::resolve would give
// for each product at quantity 1 without the base-price fallback.
QCoro::Task<DefaultPrices> loadDefaultPrices(db::AppDatabase& database, AppSession session);

// The rows the session sells from: its branch's rows for a non-administrator
// with a branch, the main rows otherwise; sellable and not deleted, by name.
std::vector<db::Product> offeredProducts(db::Executor& ex, const db::ProductsTable& products,
                                         const AppSession& session);

}  // namespace vx
