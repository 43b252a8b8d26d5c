// The shared service kit: the session check, the right checked inside the
// writing transaction, a row with its queue row committed together, and the
// stock ceiling refused instead of cut.
#include "services/kit/service_kit.h"

#include "data/local/tables/expense_types_table.h"
#include "services/auth/permission_keys.h"

#include "signed_in_device_test.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::anEmployee;
using test::refusalOf;
using test::runTask;

class ServiceKitTest : public test::SignedInDeviceTest {};

TEST_F(ServiceKitTest, SessionIsRequiredWithOneMessage) {
    EXPECT_EQ(kit::requireSession(container).businessId, QStringLiteral("b1"));
    signOut();
    EXPECT_EQ(refusalOf([&] { kit::requireSession(container); }), "Not logged in. Please log in again.");
}

TEST_F(ServiceKitTest, RowAndQueueRowCommitTogetherOrNotAtAll) {
    const AppSession session = kit::requireSession(container);
    const db::ExpenseTypesTable types;
    auto writeType = [&](const QString& id, bool failAfter) {
        return db->transaction([=](db::Executor& ex) {
            kit::insertQueued(ex, session, types, db::ExpenseTypesCompanion::insert(id, session.businessId, u"Rent"_qs),
                              {types.id(), types.businessId(), types.name()}, id);
            if (failAfter) throw Exception(QStringLiteral("disk full"));
        });
    };
    EXPECT_THROW(runTask(writeType(QStringLiteral("t-failed"), true)), Exception);
    EXPECT_TRUE(runTask(db->select(types)).empty());
    EXPECT_TRUE(queueRows().empty());

    runTask(writeType(QStringLiteral("t1"), false));
    EXPECT_EQ(runTask(db->select(types)).size(), 1u);
    const auto payload = onlyChange("create", "expense_types", QStringLiteral("t1"), {"id", "business_id", "name"});
    EXPECT_EQ(payload["name"], "Rent");
}

TEST_F(ServiceKitTest, RightIsCheckedInsideTheTransaction) {
    const QString refusal = QStringLiteral("You do not have permission.");
    auto check = [&](const AppSession& session) {
        return refusalOf([&] {
            runTask(db->transaction([&](db::Executor& ex) {
                kit::requirePermission(ex, session, permission_keys::kFinanceCreate, refusal);
            }));
        });
    };
    EXPECT_EQ(check(kit::requireSession(container)), "(no refusal)");  // an administrator
    EXPECT_EQ(check(anEmployee()), refusal.toStdString());
    EXPECT_EQ(refusalOf([&] { kit::requireAdmin(anEmployee(), refusal); }), refusal.toStdString());
}

TEST(ServiceKit, StockPastTheCeilingIsRefusedNotCut) {
    EXPECT_EQ(kit::checkedStock(QStringLiteral("Sugar"), 999'999), 999'999);
    EXPECT_EQ(refusalOf([] { kit::checkedStock(QStringLiteral("Sugar"), 1'000'000); }),
              "Sugar would have 1,000,000 in stock, more than the 999,999 a product can hold.");
}

TEST(ServiceKit, AnAmountAPersonCouldNotHaveTypedIsRefusedInTheFieldsWords) {
    const struct {
        Money amount;
        AmountRules rules;
        QString refusal;  // empty: accepted
    } cases[] = {
        {Money::fromWhole(1500), {}, {}},
        {Money(), {}, {}},
        {kMaxEnteredAmount, {}, {}},
        {Money::fromWhole(-5), {}, QStringLiteral("The amount cannot be negative")},
        {Money::fromWhole(-5), {.allowNegative = true}, {}},
        {kMaxEnteredAmount + Money::fromUnits(1), {}, amountTooLargeMessage()},
        {Money(), {.allowZero = false}, QStringLiteral("Enter an amount above 0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount.toText().toStdString());
        if (c.refusal.isEmpty()) {
            EXPECT_NO_THROW(kit::checkEnteredAmount(c.amount, c.rules));
        } else {
            EXPECT_EQ(refusalOf([&] { kit::checkEnteredAmount(c.amount, c.rules); }), c.refusal.toStdString());
        }
    }
}

TEST(ServiceKit, TextIsTrimmedOrNone) {
    EXPECT_EQ(kit::trimmedOrNone(QStringLiteral("  Acme  ")), QStringLiteral("Acme"));
    EXPECT_EQ(kit::trimmedOrNone(QStringLiteral(" \t ")), std::nullopt);
    EXPECT_NE(kit::newId(), kit::newId());
    EXPECT_EQ(kit::newId().size(), 36);
}

}  // namespace
}  // namespace vx
