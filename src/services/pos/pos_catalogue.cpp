#include "services/pos/pos_catalogue.h"

#include "data/local/tables/price_tiers_table.h"
#include "services/products/price_tier_resolver.h"

namespace vx {

namespace {

bool sellsFromMainRows(const AppSession& session) { return session.isAdmin() || !session.branchId; }

// The rows of one product's active tiers, as one join delivers them.
struct PosPriceRow {
    QString productId;
    QString name;
    std::optional<QString> branchId;
    bool offered = false;
    std::vector<db::PriceTier> tiers;
};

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
    std::vector<db::Product> out;
    for (const db::ResultRow& row : ex.query(sql, args)) out.push_back(products.map(row));
    return out;
}

QCoro::Task<DefaultPrices> loadDefaultPrices(db::AppDatabase& database, AppSession session) {
    const db::PriceTiersTable tiers = database.priceTiers();
    auto job = [tiers, session](db::Executor& ex) {
        const bool main = sellsFromMainRows(session);
        QString tierColumns;
        for (const db::ColumnInfo& c : tiers.columns()) {
            tierColumns += QStringLiteral(", t.\"%1\" AS \"t.%1\"").arg(QString::fromUtf8(c.sqlName));
        }
        // The offered rows and, for a branch's rows, the main rows whose tiers
        // they may borrow (those with active tiers); each with its active
        // tiers in the order stored.
        const QString sql =
            QStringLiteral("SELECT p.id AS \"p.id\", p.name AS \"p.name\", p.branch_id AS \"p.branch_id\", "
                           "p.is_sellable AS \"p.is_sellable\"") +
            tierColumns +
            QStringLiteral(" FROM products p LEFT JOIN price_tiers t ON t.product_id = p.id "
                           "AND t.business_id = ?1 AND t.is_active = 1 "
                           "WHERE p.business_id = ?1 AND p.is_deleted = 0 AND ") +
            (main ? QStringLiteral("p.branch_id IS NULL")
                  : QStringLiteral("(p.branch_id = ?2 OR (p.branch_id IS NULL AND t.id IS NOT NULL))")) +
            QStringLiteral(" ORDER BY p.rowid, t.rowid");
        std::vector<db::SqlValue> args{session.businessId};
        if (!main) args.emplace_back(*session.branchId);

        std::vector<PosPriceRow> rows;
        for (const db::ResultRow& r : ex.query(sql, args)) {
            const QString id = db::readColumn<QString>(r, QString(), "p.id");
            if (rows.empty() || rows.back().productId != id) {
                PosPriceRow row;
                row.productId = id;
                row.name = db::readColumn<QString>(r, QString(), "p.name");
                row.branchId = db::readNullableColumn<QString>(r, QString(), "p.branch_id");
                const bool sellable = db::readColumn<qint64>(r, QString(), "p.is_sellable") != 0;
                row.offered = sellable && (main ? !row.branchId : row.branchId == session.branchId);
                rows.push_back(std::move(row));
            }
            if (!db::isNull(r.at(QStringLiteral("t.id")))) rows.back().tiers.push_back(tiers.map(r, QStringLiteral("t")));
        }

        // The first main row of each name that has active tiers lends them.
        QHash<QString, const PosPriceRow*> lenders;
        for (const PosPriceRow& row : rows) {
            if (row.branchId || row.tiers.empty()) continue;
            const QString key = PriceTierResolver::nameKey(row.name);
            if (!lenders.contains(key)) lenders.insert(key, &row);
        }

        DefaultPrices prices;
        for (const PosPriceRow& row : rows) {
            if (!row.offered) continue;
            const std::vector<db::PriceTier>* candidates = &row.tiers;
            if (candidates->empty() && row.branchId) {
                const PosPriceRow* lender = lenders.value(PriceTierResolver::nameKey(row.name));
                if (lender) candidates = &lender->tiers;
            }
            auto of = [candidates](const std::optional<QString>& branch) {
                std::vector<db::PriceTier> out;
                for (const db::PriceTier& t : *candidates) {
                    if (t.branchId == branch) out.push_back(t);
                }
                return out;
            };
            std::optional<db::PriceTier> tier;
            if (session.branchId) tier = PriceTierResolver::match(of(session.branchId), 1);
            if (!tier) tier = PriceTierResolver::match(of(std::nullopt), 1);
            ResolvedPrice price;
            if (tier) price = ResolvedPrice{tier->price, tier->id, tier->name, false};
            prices.insert(row.productId, price);
        }
        return prices;
    };
    DefaultPrices prices = co_await database.run(std::move(job));
    co_return prices;
}

}  // namespace vx
