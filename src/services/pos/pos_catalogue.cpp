#include "services/pos/pos_catalogue.h"

#include "services/products/price_tier_resolver.h"

namespace vx {

namespace {

bool sellsFromMainRows(const AppSession& session) { return session.isAdmin() || !session.branchId; }

}  // namespace

std::vector<db::Product> offeredProducts(db::Executor& ex, const db::ProductsTable& products,
                                         const AppSession& session) {
    const bool main = sellsFromMainRows(session);
    const QString sql = QStringLiteral("SELECT * FROM products WHERE business_id = ?1 AND is_deleted = 0 "
                                       "AND is_sellable = 1 AND ") +
                        (main ? QStringLiteral("branch_id IS NULL") : QStringLiteral("branch_id = ?2")) +
                        QStringLiteral(" ORDER BY name ASC");
    std::vector<db::SqlValue> args{session.businessId};
    if (!main) args.emplace_back(*session.branchId);
    const std::vector<db::ResultRow> rows = ex.query(sql, args);
    std::vector<db::Product> out;
    out.reserve(rows.size());
    for (const db::ResultRow& row : rows) out.push_back(products.map(row));
    return out;
}

DefaultPrices defaultPricesOf(db::Executor& ex, const AppSession& session, const std::vector<db::Product>& offered) {
    // The business's active tiers by product, each product's in the order
    // stored; only what picking one needs.
    QHash<QString, std::vector<db::PriceTier>> tiersOf;
    for (const db::ResultRow& r : ex.query(QStringLiteral("SELECT id, product_id, branch_id, name, min_qty, max_qty, "
                                                          "price FROM price_tiers WHERE business_id = ?1 AND "
                                                          "is_active = 1 ORDER BY rowid"),
                                           {session.businessId})) {
        db::PriceTier tier{};
        tier.id = db::readValue<QString>(r.at(0));
        tier.productId = db::readValue<QString>(r.at(1));
        if (!db::isNull(r.at(2))) tier.branchId = db::readValue<QString>(r.at(2));
        tier.name = db::readValue<QString>(r.at(3));
        tier.minQty = db::readValue<qint64>(r.at(4));
        if (!db::isNull(r.at(5))) tier.maxQty = db::readValue<qint64>(r.at(5));
        tier.price = db::readValue<Money>(r.at(6));
        tiersOf[tier.productId].push_back(std::move(tier));
    }

    // A branch's row without tiers of its own borrows those of the first
    // live main row of its name that has some.
    QHash<QString, QString> lenders;  // name key to the main row's id
    if (!sellsFromMainRows(session)) {
        for (const db::ResultRow& r : ex.query(
                 QStringLiteral("SELECT p.id, p.name FROM products p WHERE p.business_id = ?1 AND p.is_deleted = 0 "
                                "AND p.branch_id IS NULL AND EXISTS (SELECT 1 FROM price_tiers t WHERE "
                                "t.product_id = p.id AND t.business_id = ?1 AND t.is_active = 1) ORDER BY p.rowid"),
                 {session.businessId})) {
            const QString key = PriceTierResolver::nameKey(db::readValue<QString>(r.at(1)));
            if (!lenders.contains(key)) lenders.insert(key, db::readValue<QString>(r.at(0)));
        }
    }

    const std::vector<db::PriceTier> none;
    DefaultPrices prices;
    prices.reserve(qsizetype(offered.size()));
    for (const db::Product& row : offered) {
        const std::vector<db::PriceTier>* candidates = &none;
        if (auto own = tiersOf.constFind(row.id); own != tiersOf.constEnd()) {
            candidates = &*own;
        } else if (row.branchId) {
            const QString lender = lenders.value(PriceTierResolver::nameKey(row.name));
            if (auto lent = tiersOf.constFind(lender); !lender.isEmpty() && lent != tiersOf.constEnd()) {
                candidates = &*lent;
            }
        }
        const db::PriceTier* tier = nullptr;
        if (session.branchId) tier = PriceTierResolver::matchOf(*candidates, session.branchId, 1);
        if (!tier) tier = PriceTierResolver::matchOf(*candidates, std::nullopt, 1);
        ResolvedPrice price;
        if (tier) price = ResolvedPrice{tier->price, tier->id, tier->name, false};
        prices.insert(row.id, price);
    }
    return prices;
}

PosCatalogue loadPosCatalogue(db::Executor& ex, const db::ProductsTable& products, const AppSession& session) {
    PosCatalogue catalogue;
    catalogue.products = offeredProducts(ex, products, session);
    catalogue.prices = defaultPricesOf(ex, session, catalogue.products);
    return catalogue;
}

QCoro::Task<DefaultPrices> loadDefaultPrices(db::AppDatabase& database, AppSession session) {
    const db::ProductsTable products = database.products();
    auto job = [products, session](db::Executor& ex) { return loadPosCatalogue(ex, products, session).prices; };
    DefaultPrices prices = co_await database.run(std::move(job));
    co_return prices;
}

}  // namespace vx
