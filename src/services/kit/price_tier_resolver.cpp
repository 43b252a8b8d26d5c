#include "services/kit/price_tier_resolver.h"

#include "data/local/tables/price_tiers_table.h"
#include "data/local/tables/products_table.h"

#include <utility>

namespace vx {

namespace {

// A select's condition and ordering. (Assigned field by field: GCC 12 warns
// about the fields a designated initialiser leaves out.)
db::Query where(db::Expr condition, std::vector<db::OrderingTerm> orderBy = {}) {
    db::Query q;
    q.where = std::move(condition);
    q.orderBy = std::move(orderBy);
    return q;
}

// The rows in the order they were first stored. An insert-or-update keeps the
// rowid of the row it updates, so editing a tier does not move it.
db::OrderingTerm storedOrder(const db::TableInfo& table) {
    return {QStringLiteral("\"") + table.aliasedName() + QStringLiteral("\".\"rowid\" ASC")};
}

std::vector<db::PriceTier> activeTiers(db::Executor& ex, const db::PriceTiersTable& tiers, const QString& businessId,
                                       const QString& productId) {
    return ex.select(tiers, where(tiers.productId().equals(productId) && tiers.businessId().equals(businessId) &&
                                      tiers.isActive().equals(true),
                                  {storedOrder(tiers)}));
}

// The product's own active tiers; for a branch copy that has none, the active
// tiers of the first main row of the same name that has any. The first main
// row with tiers ends the search even if none of them will match later.
std::vector<db::PriceTier> candidateTiers(db::Executor& ex, const db::PriceTiersTable& tiers,
                                          const db::ProductsTable& products, const QString& businessId,
                                          const QString& productId) {
    auto own = activeTiers(ex, tiers, businessId, productId);
    if (!own.empty()) return own;

    const auto product = ex.getSingleOrNull(products, where(products.id().equals(productId)));
    if (!product || !product->branchId) return {};

    const QString key = PriceTierResolver::nameKey(product->name);
    const auto mainRows = ex.select(products, where(products.businessId().equals(businessId) &&
                                                        products.branchId().isNull() &&
                                                        products.isDeleted().equals(false),
                                                    {storedOrder(products)}));
    for (const auto& main : mainRows) {
        if (PriceTierResolver::nameKey(main.name) != key) continue;
        auto borrowed = activeTiers(ex, tiers, businessId, main.id);
        if (!borrowed.empty()) return borrowed;
    }
    return {};
}

// The tiers of exactly this branch (none: the tiers for all branches), in order.
std::vector<db::PriceTier> tiersOf(const std::vector<db::PriceTier>& tiers, const std::optional<QString>& branchId) {
    std::vector<db::PriceTier> out;
    for (const auto& t : tiers) {
        if (t.branchId == branchId) out.push_back(t);
    }
    return out;
}

// Takes the database by pointer so that the call does not depend on the
// resolver object staying alive.
QCoro::Task<ResolvedPrice> resolveIn(db::AppDatabase* db, std::optional<QString> branchId, QString businessId,
                                     QString productId, qint64 quantity, bool allowBasePriceFallback) {
    const db::PriceTiersTable tiers = db->priceTiers();
    const db::ProductsTable products = db->products();

    // A named job, not a lambda temporary inside the co_await: GCC 12 destroys
    // the captures of such a temporary twice.
    auto readCandidates = [tiers, products, businessId, productId](db::Executor& ex) {
        return candidateTiers(ex, tiers, products, businessId, productId);
    };
    const auto candidates = co_await db->run(std::move(readCandidates));

    // The selling branch's own tiers win over the tiers for all branches,
    // whatever their quantities.
    std::optional<db::PriceTier> tier;
    if (branchId) tier = PriceTierResolver::match(tiersOf(candidates, branchId), quantity);
    if (!tier) tier = PriceTierResolver::match(tiersOf(candidates, std::nullopt), quantity);
    if (tier) co_return ResolvedPrice{tier->price, tier->id, tier->name, false};

    if (!allowBasePriceFallback) co_return ResolvedPrice{};

    // The product's own base price, also for a branch copy that borrowed the
    // tiers of its main row.
    const auto product = co_await db->getSingleOrNull(products, where(products.id().equals(productId)));
    co_return ResolvedPrice{product ? product->basePrice : Money(), std::nullopt, std::nullopt,
                            true};
}

}  // namespace

QCoro::Task<ResolvedPrice> PriceTierResolver::resolve(std::optional<QString> branchId, QString businessId,
                                                      QString productId, qint64 quantity, bool allowBasePriceFallback) {
    return resolveIn(db_, std::move(branchId), std::move(businessId), std::move(productId), quantity,
                     allowBasePriceFallback);
}

namespace {

template <class Keep>
const db::PriceTier* bestTier(const std::vector<db::PriceTier>& tiers, qint64 quantity, Keep keep) {
    const db::PriceTier* best = nullptr;
    for (const auto& t : tiers) {
        if (!keep(t)) continue;
        const bool contains = t.minQty <= quantity && (!t.maxQty || quantity <= *t.maxQty);
        // Strictly higher only: on equal minQty the earlier tier stays.
        if (contains && (!best || t.minQty > best->minQty)) best = &t;
    }
    return best;
}

}  // namespace

std::optional<db::PriceTier> PriceTierResolver::match(const std::vector<db::PriceTier>& tiers, qint64 quantity) {
    const db::PriceTier* best = bestTier(tiers, quantity, [](const db::PriceTier&) { return true; });
    if (!best) return std::nullopt;
    return *best;
}

const db::PriceTier* PriceTierResolver::matchOf(const std::vector<db::PriceTier>& tiers,
                                                const std::optional<QString>& branch, qint64 quantity) {
    return bestTier(tiers, quantity, [&branch](const db::PriceTier& t) { return t.branchId == branch; });
}

}  // namespace vx
