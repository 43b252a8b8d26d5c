/*
 * Finds the products a session may sell and picks the price of one unit of each from the price
 * tiers. Both ways in, the whole list (loadPosCatalogue) and a window of row keys (offersOf),
 * gather active tiers into a hash by product id. For a till bound to a branch they add a hash of
 * the main rows that can lend tiers. defaultPriceOf then chooses from the two hashes in memory, so
 * both paths follow the same pricing rule.
 */
#include "services/pos/pos_catalogue.h"

#include "services/kit/branch_scope.h"
#include "services/kit/price_tier_resolver.h"

namespace vx {

// A till that sees every branch sells from the main rows; a branch's till
// from its own copies.

std::vector<db::Product> offeredProducts(db::Executor& ex, const db::ProductsTable& products,
                                         const AppSession& session) {
    const bool main = kit::seesEveryBranch(session);
    const QString sql = QStringLiteral("SELECT * FROM products WHERE business_id = ?1 AND is_deleted = 0 "
                                       "AND is_sellable = 1 AND ") +
                        (main ? QStringLiteral("branch_id IS NULL") : QStringLiteral("branch_id = ?2")) +
                        QStringLiteral(" ORDER BY name ASC");
    std::vector<db::SqlValue> args{session.businessId};
    // Bound only when the SQL mentions ?2. The dereference relies on scopedBranchId holding a
    // value whenever seesEveryBranch is false.
    if (!main) args.emplace_back(*kit::scopedBranchId(session));
    const std::vector<db::ResultRow> rows = ex.query(sql, args);
    std::vector<db::Product> out;
    out.reserve(rows.size());
    for (const db::ResultRow& row : rows) out.push_back(products.map(row));
    return out;
}

namespace {

// The business's active tiers by product, each product's in the order stored;
// only what picking one needs. With ids, the tiers of those products alone.
QHash<QString, std::vector<db::PriceTier>> activeTiersOf(db::Executor& ex, const QString& businessId,
                                                         const QStringList* productIds) {
    QString sql = QStringLiteral("SELECT id, product_id, branch_id, name, min_qty, max_qty, price FROM price_tiers "
                                 "WHERE business_id = ?1 AND is_active = 1");
    std::vector<db::SqlValue> args{businessId};
    if (productIds) {
        // A null pointer means every product, an empty list means none: returning here keeps an
        // empty list from producing "IN ()" or widening to the whole business.
        if (productIds->isEmpty()) return {};
        sql += QStringLiteral(" AND product_id IN (");
        for (qsizetype i = 0; i < productIds->size(); ++i) {
            // ?1 is the business, so ids are numbered from 2: three ids give "?2, ?3, ?4".
            sql += (i ? QStringLiteral(", ?") : QStringLiteral("?")) + QString::number(i + 2);
            args.emplace_back((*productIds)[i]);
        }
        sql += QLatin1Char(')');
    }
    sql += QStringLiteral(" ORDER BY rowid");
    QHash<QString, std::vector<db::PriceTier>> tiersOf;
    ex.forEachRow(sql, args, [&](const db::ResultRow& r) {
        db::PriceTier tier{};
        tier.id = db::readValue<QString>(r.at(0));
        tier.productId = db::readValue<QString>(r.at(1));
        // A null branch or upper quantity leaves the optional unset, which keeps "no branch" and
        // "no upper limit" distinct from an empty id and a limit of 0.
        if (!db::isNull(r.at(2))) tier.branchId = db::readValue<QString>(r.at(2));
        tier.name = db::readValue<QString>(r.at(3));
        tier.minQty = db::readValue<qint64>(r.at(4));
        if (!db::isNull(r.at(5))) tier.maxQty = db::readValue<qint64>(r.at(5));
        tier.price = db::readValue<Money>(r.at(6));
        tiersOf[tier.productId].push_back(std::move(tier));
    });
    return tiersOf;
}

// The first live main row of each name key that has active tiers: the row a
// branch's row of that name without tiers of its own borrows them from.
QHash<QString, QString> lendersOf(db::Executor& ex, const QString& businessId) {
    QHash<QString, QString> lenders;  // name key to the main row's id
    for (const db::ResultRow& r : ex.query(
             QStringLiteral("SELECT p.id, p.name FROM products p WHERE p.business_id = ?1 AND p.is_deleted = 0 "
                            "AND p.branch_id IS NULL AND EXISTS (SELECT 1 FROM price_tiers t WHERE "
                            "t.product_id = p.id AND t.business_id = ?1 AND t.is_active = 1) ORDER BY p.rowid"),
             {businessId})) {
        const QString key = PriceTierResolver::nameKey(db::readValue<QString>(r.at(1)));
        // Name keys are computed here and not in SQL, so duplicates are dropped here too: of two
        // main rows with the same key, the one with the lower rowid lends.
        if (!lenders.contains(key)) lenders.insert(key, db::readValue<QString>(r.at(0)));
    }
    return lenders;
}

// Chooses the candidate tiers first, then the tier. A row with any active tier of its own never
// borrows, even if none of them matches quantity 1.
ResolvedPrice defaultPriceOf(const AppSession& session, const db::Product& row,
                             const QHash<QString, std::vector<db::PriceTier>>& tiersOf,
                             const QHash<QString, QString>& lenders) {
    // Gives the pointer an empty list to rest on, so matchOf can be called without a null check.
    static const std::vector<db::PriceTier> none;
    const std::vector<db::PriceTier>* candidates = &none;
    if (auto own = tiersOf.constFind(row.id); own != tiersOf.constEnd()) {
        candidates = &*own;
    } else if (row.branchId) {
        const QString lender = lenders.value(PriceTierResolver::nameKey(row.name));
        // An unknown name yields an empty lender id, which is ruled out before the tiers found are
        // used.
        if (auto lent = tiersOf.constFind(lender); !lender.isEmpty() && lent != tiersOf.constEnd()) {
            candidates = &*lent;
        }
    }
    const db::PriceTier* tier = nullptr;
    // The session's branch is tried first and tiers without a branch second. This depends on
    // session.branchId alone, so it also applies to main rows when a session that sees every
    // branch has one set.
    if (session.branchId) tier = PriceTierResolver::matchOf(*candidates, session.branchId, 1);
    if (!tier) tier = PriceTierResolver::matchOf(*candidates, std::nullopt, 1);
    ResolvedPrice price;
    if (tier) price = ResolvedPrice{tier->price, tier->id, tier->name, false};
    return price;
}

}  // namespace

DefaultPrices defaultPricesOf(db::Executor& ex, const AppSession& session, const std::vector<db::Product>& offered) {
    const QHash<QString, std::vector<db::PriceTier>> tiersOf = activeTiersOf(ex, session.businessId, nullptr);
    QHash<QString, QString> lenders;
    // Only rows with a branch borrow, so a till selling main rows skips this query.
    if (!kit::seesEveryBranch(session)) lenders = lendersOf(ex, session.businessId);
    DefaultPrices prices;
    prices.reserve(qsizetype(offered.size()));
    for (const db::Product& row : offered) prices.insert(row.id, defaultPriceOf(session, row, tiersOf, lenders));
    return prices;
}

// Only describes the query; nothing is read here. Arguments are numbered by their position in
// list.args, so the business, the branch and the search text must be appended in that order.
kit::KeysetList offeredRows(const AppSession& session, const QString& search) {
    kit::KeysetList list;
    list.table = QStringLiteral("products");
    list.index = QStringLiteral("products_business_branch_name");
    list.args = {session.businessId};
    list.where = QStringLiteral("business_id = ?1 AND ");
    if (kit::seesEveryBranch(session)) {
        list.where += QStringLiteral("branch_id IS NULL");
    } else {
        list.args.emplace_back(*kit::scopedBranchId(session));
        list.where += QStringLiteral("branch_id = ?2");
    }
    list.where += QStringLiteral(" AND is_deleted = 0 AND is_sellable = 1");
    // The rowid separates products of equal name; with the name alone, a window ending between two
    // of them could not tell where to resume.
    list.keyColumns = {QStringLiteral("name"), QStringLiteral("rowid")};
    list.order = {QStringLiteral("name"), QStringLiteral("rowid")};
    list.orderOfKey = {QStringLiteral("%1"), QStringLiteral("%2")};
    if (!search.isEmpty()) {
        list.args.emplace_back(search.toLower());
        // The text has just been appended, so the list's size is its number: ?3 for a branch's
        // till, ?2 for one that sells main rows.
        list.filter = QStringLiteral("folded_contains(name, ?") + QString::number(list.args.size()) + QLatin1Char(')');
    }
    return list;
}

std::vector<PosOffer> offersOf(db::Executor& ex, const db::ProductsTable& products, const AppSession& session,
                               const std::vector<kit::RowKey>& keys) {
    if (keys.empty()) return {};
    std::vector<std::pair<qint64, PosOffer>> read;
    read.reserve(keys.size());
    // The rowid is selected ahead of the other columns so that at(0) can pair each offer with its
    // key.
    ex.forEachRow(QStringLiteral("SELECT rowid AS offer_rowid, * FROM products WHERE rowid IN "
                                 "(SELECT value FROM json_each(?1))"),
                  {kit::rowidsJson(keys)}, [&](const db::ResultRow& row) {
                      read.emplace_back(db::readInteger(row.at(0)), PosOffer{products.map(row), {}});
                  });
    // IN promises no order, so the rows are put back into the order of the keys.
    std::vector<PosOffer> window = kit::inKeyOrder(keys, std::move(read));

    // The tiers of these rows alone; a branch's row without its own borrows
    // those of the main row of its name.
    QStringList ids;
    for (const PosOffer& offer : window) ids.push_back(offer.product.id);
    QHash<QString, std::vector<db::PriceTier>> tiersOf = activeTiersOf(ex, session.businessId, &ids);
    QHash<QString, QString> lenders;
    if (!kit::seesEveryBranch(session)) {
        QStringList borrowers;
        for (const PosOffer& offer : window) {
            if (!tiersOf.contains(offer.product.id) && offer.product.branchId) borrowers.push_back(offer.product.id);
        }
        // When every row in the window has tiers of its own, the main rows are not searched at
        // all.
        if (!borrowers.isEmpty()) {
            lenders = lendersOf(ex, session.businessId);
            QStringList lent;
            for (const PosOffer& offer : window) {
                const QString lender = lenders.value(PriceTierResolver::nameKey(offer.product.name));
                // Lenders whose tiers are already loaded are left out, so the insert below only
                // adds products new to the hash.
                if (!lender.isEmpty() && !tiersOf.contains(lender)) lent.push_back(lender);
            }
            // Rows sharing a name key share a lender, whose id should be bound once.
            lent.removeDuplicates();
            tiersOf.insert(activeTiersOf(ex, session.businessId, &lent));
        }
    }
    // Prices come last, once the borrowed tiers have joined the rows' own.
    for (PosOffer& offer : window) offer.price = defaultPriceOf(session, offer.product, tiersOf, lenders);
    return window;
}

// Prices are worked out from the very rows just read, so each product listed has an entry in the
// hash, even if no tier matched.
PosCatalogue loadPosCatalogue(db::Executor& ex, const db::ProductsTable& products, const AppSession& session) {
    PosCatalogue catalogue;
    catalogue.products = offeredProducts(ex, products, session);
    catalogue.prices = defaultPricesOf(ex, session, catalogue.products);
    return catalogue;
}

QCoro::Task<DefaultPrices> loadDefaultPrices(db::AppDatabase& database, AppSession session) {
    const db::ProductsTable products = database.products();
    // The job holds its own copies of the table and session, as it runs on the database's worker.
    // It reads the full catalogue and keeps only the prices.
    auto job = [products, session](db::Executor& ex) { return loadPosCatalogue(ex, products, session).prices; };
    DefaultPrices prices = co_await database.run(std::move(job));
    co_return prices;
}

}  // namespace vx
