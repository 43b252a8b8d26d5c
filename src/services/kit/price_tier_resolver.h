#pragma once

#include "core/utils/money.h"
#include "core/utils/names.h"
#include "data/local/app_database.h"
#include "data/local/tables/price_tiers_table.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// The unit price of one product for one quantity, and where it came from.
//
//  - a tier matched:                    its price, id and name; fallback false
//  - no tier, base-price fallback:      the product's base price; no tier; fallback true
//  - no tier, fallback not allowed:     0; no tier; fallback false
//
// The price is the Money of the stored row, so line totals and sums computed
// from it are exact. A caller tells that a tier gave
// the price by priceTierId being set.
struct ResolvedPrice {
    Money price;
    std::optional<QString> priceTierId;
    std::optional<QString> priceTierName;
    bool isBasePriceFallback = false;

    bool operator==(const ResolvedPrice&) const = default;
};

// Finds the unit price of a product for a quantity sold in a branch:
//
//  1. The candidates are the active tiers of the product in the business. A
//     branch copy of a product without any active tier of its own borrows the
//     tiers of its main row (same business, no branch, not deleted, the same
//     name once trimmed and lower-cased); of several such main rows the first
//     one that has active tiers lends them, whether or not they match.
//  2. When a branch is given, its own tiers are tried first; then the tiers
//     for all branches. Tiers of any other branch never apply.
//  3. Within one pass, match() picks the tier.
//  4. Without a tier: the product's own base price when the caller allows the
//     fallback, otherwise 0.
//
// "First" always means the order in which the rows were stored (rowid).
// Holds nothing but the database and caches nothing: every call reads afresh,
// each read being a statement of its own (no transaction around them). The
// resolver may be destroyed while a call it started is still running; the
// database must outlive the call.
class PriceTierResolver {
public:
    explicit PriceTierResolver(db::AppDatabase& db) : db_(&db) {}

    // branchId: the selling branch, or none for a seller working as the main
    // branch. A database failure in any read ends the call with that failure.
    QCoro::Task<ResolvedPrice> resolve(std::optional<QString> branchId, QString businessId, QString productId,
                                       qint64 quantity, bool allowBasePriceFallback = true);

    // Of the tiers whose range [minQty, maxQty] contains the quantity (both
    // bounds inclusive, no maxQty meaning no upper bound), the one with the
    // highest minQty; on equal minQty the one earlier in the list.
    static std::optional<db::PriceTier> match(const std::vector<db::PriceTier>& tiers, qint64 quantity);
    // What match() picks among the tiers of `branch` alone (none: the tiers for
    // every branch); null when none contains the quantity.
    static const db::PriceTier* matchOf(const std::vector<db::PriceTier>& tiers, const std::optional<QString>& branch,
                                        qint64 quantity);

    // A branch copy is tied to its main row by name alone, compared loosely:
    // trimmed and lower-cased.
    static QString nameKey(const QString& name) { return looseNameKey(name); }

private:
    db::AppDatabase* db_;
};

}  // namespace vx
