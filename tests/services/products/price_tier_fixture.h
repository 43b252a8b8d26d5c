/*
 * Prepares a signed-in device for the product tests, lets them put rows straight into the database
 * and reads back what the services left there. SetUp has to finish before a helper is used, since
 * they all work on the database that the base class provides. Rows stored here go around the
 * services: they add nothing to the queue and may hold states that a form would not produce, such
 * as a deleted product or another business's tier. Each database helper waits for its task, so its
 * rows are in place when it returns.
 */
#pragma once

// A signed-in administrator of business "b1" over a real database file and a
// real synchronisation engine, with helpers to store products, branches and
// tiers and to read the tiers and the queue back.

#include "core/providers/session_provider.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/price_tiers_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/sync_queue_table.h"

#include "device_test.h"
#include "session_builder.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vx::test {

// An aggregate, so a test names just the fields it cares about. Designated initialisers must
// follow the order of declaration, so moving a field breaks the tests that name it.
struct TierProduct {
    const char* id;
    const char* name;
    const char* branch = nullptr;  // nullptr: the business's main row
    double basePrice = 0.0;
    double costPrice = 0.0;
    bool deleted = false;
    const char* category = nullptr;
    const char* business = "b1";
    const char* description = nullptr;
};

// The defaults describe an active tier of "b1" for every branch, from a quantity of 1 with no
// upper bound. Its type also selects the matching store overload.
struct StoredTier {
    const char* id;
    const char* productId;
    const char* name;
    qint64 minQty = 1;
    std::optional<qint64> maxQty;
    double price = 0.0;
    const char* branch = nullptr;  // nullptr: every branch
    bool active = true;
    const char* business = "b1";
};

inline std::optional<QString> optionalText(const char* s) {
    if (!s) return std::nullopt;
    return QString::fromUtf8(s);
}

class PriceTierFixture : public DeviceTest {
protected:
    // The base set-up comes first because the later steps use its container. The administrator is
    // saved after the stored session has finished loading, which makes that save the last step to
    // touch the session.
    void SetUp() override {
        DeviceTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
    }

    void store(const TierProduct& p) {
        // Carries the columns that insert does not ask for; the id, business and name are passed
        // separately.
        db::ProductsCompanion optional;
        optional.branchId = optionalText(p.branch);
        optional.basePrice = Money::fromReal(p.basePrice);
        optional.costPrice = Money::fromReal(p.costPrice);
        optional.isDeleted = p.deleted;
        optional.categoryId = optionalText(p.category);
        optional.description = optionalText(p.description);
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(QString::fromUtf8(p.id),
                                                                         QString::fromUtf8(p.business),
                                                                         QString::fromUtf8(p.name), optional)));
    }
    void store(const StoredTier& t) {
        db::PriceTiersCompanion optional;
        optional.branchId = optionalText(t.branch);
        optional.minQty = t.minQty;
        optional.maxQty = t.maxQty;
        optional.price = Money::fromReal(t.price);
        optional.isActive = t.active;
        // Marked as synced and dated well before the save time used in the service tests, so a
        // changed flag or time can be told from the stored one.
        optional.isSynced = true;
        optional.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        optional.updatedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        runTask(db->insert(db->priceTiers(),
                           db::PriceTiersCompanion::insert(QString::fromUtf8(t.id), QString::fromUtf8(t.business),
                                                           QString::fromUtf8(t.productId), QString::fromUtf8(t.name),
                                                           optional)));
    }
    void storeBranch(const QString& id, const QString& name, bool active = true) {
        db::BranchesCompanion optional;
        optional.isActive = active;
        runTask(db->insert(db->branches(), db::BranchesCompanion::insert(id, QStringLiteral("b1"), name, optional)));
    }

    // Looks the tier up by id alone, so inactive tiers and those of another business are found
    // too. The tests of removal rely on that.
    std::optional<db::PriceTier> tier(const QString& id) {
        db::Query byId;
        byId.where = db->priceTiers().id().equals(id);
        return runTask(db->getSingleOrNull(db->priceTiers(), byId));
    }
    std::vector<db::PriceTier> allTiers() { return runTask(db->select(db->priceTiers())); }
    std::vector<db::SyncQueueData> queueRows() { return runTask(db->select(db->syncQueue())); }
    void execute(const QString& sql) {
        runTask(db->run([sql](db::Executor& ex) { ex.execute(sql); }));
    }
};

// An ordered_json keeps its keys as they were written, so comparing this list checks their order
// too.
inline std::vector<std::string> payloadKeys(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

inline nlohmann::ordered_json queuedPayload(const db::SyncQueueData& row) {
    return nlohmann::ordered_json::parse(row.payload.toStdString());
}

}  // namespace vx::test
