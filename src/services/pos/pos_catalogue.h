#pragma once

// What the point of sale offers: the product rows a session sells from and
// the default price of each. The screen reads them a window at a time by the
// key of the list's order, searched in SQL, each window with the prices of
// its own rows, so that the catalogue is never read whole.

#include "core/providers/app_session.h"
#include "data/local/app_database.h"
#include "data/local/tables/products_table.h"
#include "services/kit/keyset_list.h"
#include "services/kit/price_tier_resolver.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <vector>

namespace vx {

// The tier price of one unit of each offered product, by product id.
using DefaultPrices = QHash<QString, ResolvedPrice>;

// The rows the session sells from: its branch's rows for a non-administrator
// with a branch, the main rows otherwise; sellable and not deleted, by name.
std::vector<db::Product> offeredProducts(db::Executor& ex, const db::ProductsTable& products,
                                         const AppSession& session);

// The default price of each of the offered rows: what PriceTierResolver::resolve
// would give for it at quantity 1 without the base-price fallback. Reads the
// business's active tiers once (and, for a branch's rows, the names of the
// main rows whose tiers they may borrow), never once per product.
DefaultPrices defaultPricesOf(db::Executor& ex, const AppSession& session, const std::vector<db::Product>& offered);

// One offered row with its default price (no tier: none named).
struct PosOffer {
    db::Product product;
    ResolvedPrice price;
};

// The point of sale's list, read by the key of its order (see
// kit::KeysetList) over the index products_business_branch_name, a window's
// rows in time independent of the list's length: the offered rows whose
// name contains the search text in any letter case (every offered row for an
// empty text), by name (equal names as stored). A row's key is its name and
// rowid.
kit::KeysetList offeredRows(const AppSession& session, const QString& search);
// The offered rows of those keys, in their order, each with its default
// price, reading the tiers of those rows alone.
std::vector<PosOffer> offersOf(db::Executor& ex, const db::ProductsTable& products, const AppSession& session,
                               const std::vector<kit::RowKey>& keys);

// What the point of sale shows: the offered rows and the default price of each,
// read together.
struct PosCatalogue {
    std::vector<db::Product> products;
    DefaultPrices prices;
};
PosCatalogue loadPosCatalogue(db::Executor& ex, const db::ProductsTable& products, const AppSession& session);

// The default prices of every product the session sells, on the database's worker.
QCoro::Task<DefaultPrices> loadDefaultPrices(db::AppDatabase& database, AppSession session);

}  // namespace vx
