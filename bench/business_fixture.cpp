#include "business_fixture.h"

#include "data/local/executor.h"
#include "data/local/migrations.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/businesses_table.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/price_tiers_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/schema_tables.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace vx::bench {

namespace {

// Bumped whenever what the fixture holds changes, so that an old file is not reused.
constexpr int kFixtureVersion = 3;

QString fixturePath() {
    const QString folder = QDir::tempPath() + QStringLiteral("/vorlitrex-bench");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/business-v%1-schema.sqlite").arg(kFixtureVersion);
}

void build(const QString& path) {
    std::fprintf(stderr, "Building the benchmark business (once): %s\n", qPrintable(path));
    const QString partial = path + QStringLiteral(".partial");
    QFile::remove(partial);
    sqlite3* handle = nullptr;
    sqlite3_open(QFile::encodeName(partial).constData(), &handle);
    {
        db::Executor ex(handle);
        db::SchemaTables t;
        db::openSchema(ex, t);
        const QDateTime start(QDate(2024, 1, 1), QTime(8, 0, 0), Qt::UTC);
        ex.transaction([&] {
            ex.insert(t.businesses(), db::BusinessesCompanion::insert(QStringLiteral("b1"), QStringLiteral("Acme Traders"),
                                                                      {.currency = QStringLiteral("UGX")}));
            for (int b = 0; b < BusinessFixture::kBranches; ++b) {
                ex.insert(t.branches(), db::BranchesCompanion::insert(QStringLiteral("br-%1").arg(b), QStringLiteral("b1"),
                                                                      QStringLiteral("Branch %1").arg(b),
                                                                      {.isMain = b == 0, .isActive = true}));
            }
            for (int i = 0; i < BusinessFixture::kProducts; ++i) {
                db::ProductsCompanion p;
                p.quantity = qint64(1'000'000);
                p.basePrice = Money::fromWhole(1000 + i % 5000);
                p.costPrice = Money::fromWhole(600 + i % 3000);
                p.sku = std::optional<QString>(QStringLiteral("SKU-%1").arg(i));
                p.branchId = i % 5 == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("br-%1").arg(i % 5));
                ex.insert(t.products(), db::ProductsCompanion::insert(BusinessFixture::productId(i), QStringLiteral("b1"),
                                                                      QStringLiteral("Product %1").arg(i), p));
            }
            for (int i = 0; i < BusinessFixture::kTiers; ++i) {
                db::PriceTiersCompanion tier;
                tier.minQty = qint64(1);
                tier.price = Money::fromWhole(1200 + i % 5000);
                tier.isActive = true;
                ex.insert(t.priceTiers(), db::PriceTiersCompanion::insert(QStringLiteral("t%1").arg(i), QStringLiteral("b1"),
                                                                          BusinessFixture::productId(i),
                                                                          QStringLiteral("Retail"), tier));
            }
            for (int i = 0; i < BusinessFixture::kCustomers; ++i) {
                ex.insert(t.customers(), db::CustomersCompanion::insert(QStringLiteral("c%1").arg(i), QStringLiteral("b1"),
                                                                        QStringLiteral("Customer %1").arg(i)));
            }
        });
        // The sales in transactions of 50,000, so that the journal stays small.
        for (int from = 0; from < BusinessFixture::kOrders; from += 50'000) {
            ex.transaction([&] {
                for (int o = from; o < from + 50'000; ++o) {
                    const QDateTime at = start.addSecs(qint64(o) * 63);
                    db::OrdersCompanion order;
                    order.branchId = o % 5 == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("br-%1").arg(o % 5));
                    order.customerId = std::optional<QString>(QStringLiteral("c%1").arg(o % BusinessFixture::kCustomers));
                    order.userId = std::optional<QString>(QStringLiteral("u1"));
                    order.status = QStringLiteral("completed");
                    order.paymentMethod = std::optional<QString>(QStringLiteral("Cash"));
                    order.paymentStatus = QStringLiteral("paid");
                    order.isSynced = true;
                    order.createdAt = at;
                    order.updatedAt = at;
                    const QString orderId = QStringLiteral("o%1").arg(o);
                    ex.insert(t.orders(), db::OrdersCompanion::insert(
                                              orderId, QStringLiteral("b1"),
                                              QStringLiteral("POS-%1").arg(at.toMSecsSinceEpoch()), order));
                    for (int k = 0; k < BusinessFixture::kItemsPerOrder; ++k) {
                        const int product = (o * 7 + k * 131) % BusinessFixture::kProducts;
                        db::OrderItemsCompanion item;
                        item.quantity = qint64(1 + k);
                        item.unitPrice = Money::fromWhole(1200 + product % 5000);
                        item.costPrice = Money::fromWhole(600 + product % 3000);
                        ex.insert(t.orderItems(), db::OrderItemsCompanion::insert(
                                                      QStringLiteral("i%1-%2").arg(o).arg(k), orderId,
                                                      BusinessFixture::productId(product),
                                                      QStringLiteral("Product %1").arg(product), item));
                    }
                }
            });
        }
    }
    sqlite3_close(handle);
    QFile::remove(path);
    QFile::rename(partial, path);
}

}  // namespace

QString BusinessFixture::freshCopy() {
    const QString path = fixturePath();
    if (!QFile::exists(path)) build(path);
    static std::unique_ptr<QTemporaryDir> copies;
    copies = std::make_unique<QTemporaryDir>();
    const QString copy = copies->path() + QStringLiteral("/vorlitrex_db.sqlite");
    QFile::copy(path, copy);
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

}  // namespace vx::bench
