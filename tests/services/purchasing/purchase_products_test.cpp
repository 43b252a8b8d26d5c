// The products a purchase line offers as its name is typed, over a real
// database file: the business's live head-office products, by name, once per
// name, at most the limit.
#include "services/purchasing/purchase_products.h"

#include "data/local/tables/products_table.h"

#include "signed_in_device_test.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vx {
namespace {

using test::runTask;

class PurchaseProductsTest : public test::SignedInDeviceTest {
protected:
    void storeOffered(const QString& id, const QString& name, std::optional<QString> branch = {}, bool deleted = false,
                      const QString& business = QStringLiteral("b1")) {
        db::ProductsCompanion o;
        o.branchId = std::move(branch);
        o.isDeleted = deleted;
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, business, name, o)));
    }
    std::vector<QString> offeredIds(const QString& text, int limit = purchasing::kPurchaseProductSuggestions) {
        std::vector<QString> ids;
        for (const db::Product& p :
             runTask(purchasing::purchaseProductsMatching(*db, QStringLiteral("b1"), text, limit)))
            ids.push_back(p.id);
        return ids;
    }
};

TEST_F(PurchaseProductsTest, OffersTheLiveHeadOfficeProductsWhoseNameContainsTheText) {
    storeOffered(QStringLiteral("p-sugar"), QStringLiteral("sugar"));
    storeOffered(QStringLiteral("p-Rice"), QStringLiteral("Rice"));
    storeOffered(QStringLiteral("p-rice"), QStringLiteral("rice "));
    storeOffered(QStringLiteral("p-salt"), QStringLiteral("Salt"));
    storeOffered(QStringLiteral("p-branch"), QStringLiteral("Basmati"), QStringLiteral("br1"));
    storeOffered(QStringLiteral("p-gone"), QStringLiteral("Jasmine"), std::nullopt, true);
    storeOffered(QStringLiteral("p-other"), QStringLiteral("Maize"), std::nullopt, false, QStringLiteral("b2"));
    storeOffered(QStringLiteral("p-pct"), QStringLiteral("50% Juice"));

    struct Case {
        const char* text;
        std::vector<QString> ids;
    };
    const std::vector<Case> cases = {
        // Upper case sorts first; "Rice" and "rice " are one name.
        {"A", {"p-salt", "p-sugar"}},
        {"i", {"p-pct", "p-Rice"}},
        {"RICE", {"p-Rice"}},
        {"rice ", {"p-rice"}},  // a trailing blank is part of the text
        {"   ", {}},
        {"%", {"p-pct"}},  // no wildcard
        {"_", {}},
        {"basmati", {}},
        {"jasmine", {}},
        {"maize", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(offeredIds(QString::fromUtf8(c.text)), c.ids);
    }
    EXPECT_EQ(offeredIds(QStringLiteral("a"), 1), (std::vector<QString>{"p-salt"}));
}

}  // namespace
}  // namespace vx
