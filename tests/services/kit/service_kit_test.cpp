// The shared service kit: the session check, the right checked inside the
// writing transaction, a row with its queue row committed together (an
// update's payload from the one description of its change, a deletion), the
// announcement of a committed write, and the stock ceiling refused instead
// of cut.
#include "services/kit/service_kit.h"

#include "data/local/tables/expense_types_table.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/products_table.h"
#include "services/auth/permission_keys.h"

#include "signed_in_device_test.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::anEmployee;
using test::refusalOf;
using test::runTask;

// Runs the kit's write helpers inside real transactions and then looks at what they leave behind:
// the stored row, the queue row with its payload, and the state of the sync notifier. A helper is
// given the transaction's executor, so its row and its queue row share one commit or one rollback.
// The session supplies the business that a write may touch. QueuedUpdateTest adds stored products
// for the update and deletion helpers, while the plain checks at the end need neither a database
// nor a session.
class ServiceKitTest : public test::SignedInDeviceTest {};

// The fixture starts signed in to "b1", so the same call first returns that session and, after
// signOut(), refuses with the exact text.
TEST_F(ServiceKitTest, SessionIsRequiredWithOneMessage) {
    EXPECT_EQ(kit::requireSession(container).businessId, QStringLiteral("b1"));
    signOut();
    EXPECT_EQ(refusalOf([&] { kit::requireSession(container); }), "Not logged in. Please log in again.");
}

TEST_F(ServiceKitTest, RowAndQueueRowCommitTogetherOrNotAtAll) {
    const AppSession session = kit::requireSession(container);
    const db::ExpenseTypesTable types;
    // Returns a task that runs after this lambda has returned, so the inner lambda copies id and
    // failAfter; references to them would dangle by then.
    auto writeType = [&](const QString& id, bool failAfter) {
        return db->transaction([=](db::Executor& ex) {
            kit::insertQueued(ex, session, types, db::ExpenseTypesCompanion::insert(id, session.businessId, u"Rent"_qs),
                              {types.id(), types.businessId(), types.name()}, id);
            // Thrown after insertQueued has written both rows, so the empty tables checked below
            // can only come from the rollback.
            if (failAfter) throw Exception(QStringLiteral("disk full"));
        });
    };
    EXPECT_THROW(runTask(writeType(QStringLiteral("t-failed"), true)), Exception);
    EXPECT_TRUE(runTask(db->select(types)).empty());
    EXPECT_TRUE(queueRows().empty());

    runTask(writeType(QStringLiteral("t1"), false));
    EXPECT_EQ(runTask(db->select(types)).size(), 1u);
    // The payload carries just the columns listed in the insertQueued call, under their database
    // names.
    const auto payload = onlyChange("create", "expense_types", QStringLiteral("t1"), {"id", "business_id", "name"});
    EXPECT_EQ(payload["name"], "Rent");
}

// A product "p1" of "b1" with a stock of 10, and one of another business.
class QueuedUpdateTest : public ServiceKitTest {
protected:
    void SetUp() override {
        ServiceKitTest::SetUp();
        session = kit::requireSession(container);
        for (const char* business : {"b1", "b2"}) {
            // "b1" gets "p1" and "b2" gets "p2", so a test can aim at a row outside the session's
            // business by its id alone.
            const QString id = QString::fromLatin1(business) == u"b1"_qs ? u"p1"_qs : u"p2"_qs;
            db::ProductsCompanion row = db::ProductsCompanion::insert(id, QString::fromLatin1(business), u"Sugar"_qs);
            row.quantity = 10;
            // Starts as synced so that a change setting the flag to false can be seen in the row.
            row.isSynced = true;
            row.updatedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
            // A plain insert adds no queue row, so whatever a test finds in the queue comes from
            // the helper it called.
            runTask(db->insert(products, row));
        }
    }
    // Looks up by id alone, without the business, so tests can also read "p2" and see that it was
    // left untouched.
    db::Product product(const QString& id) {
        const db::Query byId{.where = products.id().equals(id)};
        return runTask(db->getSingle(products, byId));
    }
    const db::ProductsTable products;
    AppSession session;
    // A fixed time, later than the stored updatedAt, lets the row and the payload be compared with
    // it exactly.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
};

TEST_F(QueuedUpdateTest, AnUpdateSendsItsIdBusinessChangedColumnsAndTime) {
    db::ProductsCompanion changes;
    changes.quantity = 7;
    changes.costPrice = Money::fromWhole(300);
    changes.isSynced = false;
    runTask(db->transaction([&](db::Executor& ex) { kit::updateQueued(ex, session, products, u"p1"_qs, changes, now); }));

    const db::Product row = product(u"p1"_qs);
    EXPECT_EQ(row.quantity, 7);
    EXPECT_EQ(row.costPrice, Money::fromWhole(300));
    EXPECT_FALSE(row.isSynced);
    // The changes hold no updatedAt: updateQueued stamps the row with the time it is given, and
    // sends that same time.
    EXPECT_EQ(row.updatedAt, now);
    // The device's own flag stays on the device; the changes in column order, the time last.
    const auto payload = onlyChange("update", "products", u"p1"_qs,
                                    {"id", "business_id", "cost_price", "quantity", "updated_at"});
    EXPECT_EQ(payload["business_id"], "b1");
    EXPECT_EQ(payload["quantity"], 7);
    // A whole amount is sent as a plain number, 300, and not as text or a count of units.
    EXPECT_EQ(payload["cost_price"], 300);
    EXPECT_EQ(payload["updated_at"], db::payloadTimeText(now).toStdString());
}

TEST_F(QueuedUpdateTest, AnUpdateReachesOnlyTheSessionsBusiness) {
    db::ProductsCompanion changes;
    changes.quantity = 0;
    const qint64 written = runTask(
        db->transaction([&](db::Executor& ex) { return kit::updateQueued(ex, session, products, u"p2"_qs, changes, now); }));
    // A row of another business is not an error: the call reports 0 rows written, and an update
    // that wrote nothing must queue nothing.
    EXPECT_EQ(written, 0);
    EXPECT_EQ(product(u"p2"_qs).quantity, 10);
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(QueuedUpdateTest, APayloadInItsOwnOrderMustNameEveryChangedColumnAndNothingElse) {
    // Each case builds its payload from the same changes: name, quantity and the device's own
    // flag. Only the column list, and whether the time is sent, differ.
    const struct {
        const char* label;
        std::function<db::SyncPayload<db::ProductsTable>(const db::ProductsCompanion&)> payload;
        std::vector<std::string> keys;  // empty: refused
    } cases[] = {
        {"every change, in another order",
         [&](const db::ProductsCompanion& c) {
             // The list sets the order of the keys, here quantity before name. The time is not
             // listed and is added at the end.
             return kit::updatePayload(products, session, u"p1"_qs, c, now,
                                       {products.id(), products.businessId(), products.quantity(), products.name()});
         },
         {"id", "business_id", "quantity", "name", "updated_at"}},
        {"without the business id and the time",
         [&](const db::ProductsCompanion& c) {
             // The business id may be left out, unlike a changed column, and NotSent drops the
             // updated_at key.
             return kit::updatePayload(products, session, u"p1"_qs, c, now,
                                       {products.id(), products.name(), products.quantity()}, kit::UpdateTime::NotSent);
         },
         {"id", "name", "quantity"}},
        {"a changed column left out",
         [&](const db::ProductsCompanion& c) {
             // Quantity changes but is not listed. Accepting this would store a new quantity on
             // the device that the server is never sent.
             return kit::updatePayload(products, session, u"p1"_qs, c, now,
                                       {products.id(), products.businessId(), products.name()});
         },
         {}},
        {"a column that did not change",
         [&](const db::ProductsCompanion& c) {
             return kit::updatePayload(products, session, u"p1"_qs, c, now,
                                       {products.id(), products.businessId(), products.name(), products.quantity(),
                                        products.costPrice()});
         },
         {}},
    };
    db::ProductsCompanion changes;
    changes.name = u"Brown sugar"_qs;
    changes.quantity = 4;
    // Changed but named in none of the lists, and still accepted in the first two cases: the rule
    // about naming every change does not cover this flag.
    changes.isSynced = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.keys.empty()) {
            // A wrong column list is a programming mistake and throws std::logic_error, where the
            // refusals elsewhere in these tests carry a message for the user.
            EXPECT_THROW(c.payload(changes), std::logic_error);
        } else {
            // Compares the keys as a sequence, so a right set in the wrong order fails as well.
            EXPECT_EQ(test::payloadKeysOf(c.payload(changes).json()), c.keys);
        }
    }

    // A refused payload writes nothing: neither the row nor its queue row.
    auto leavingOutTheName = [&](db::Executor& ex) {
        kit::updateQueued(ex, session, products, u"p1"_qs, changes, now,
                          {products.id(), products.businessId(), products.quantity()});
    };
    EXPECT_THROW(runTask(db->transaction(leavingOutTheName)), std::logic_error);
    EXPECT_EQ(product(u"p1"_qs).name, u"Sugar"_qs);
    EXPECT_TRUE(queueRows().empty());
}

// The extra values reach the payload but not the row: branch_id is sent as "br-9" while the stored
// branch stays empty. Quantity is given as 4 in the changes and as 99 beside them, and 4 is both
// stored and sent.
TEST_F(QueuedUpdateTest, AValueSentWithAChangeGoesToTheServerAndLeavesTheRowAlone) {
    db::ProductsCompanion changes;
    changes.quantity = 4;
    db::ProductsCompanion sentWith;
    sentWith.branchId = u"br-9"_qs;
    sentWith.quantity = 99;  // a change wins over a value sent with it
    runTask(db->transaction(
        [&](db::Executor& ex) { kit::updateQueued(ex, session, products, u"p1"_qs, changes, sentWith, now); }));

    const db::Product row = product(u"p1"_qs);
    EXPECT_EQ(row.quantity, 4);
    EXPECT_EQ(row.branchId, std::nullopt);
    const auto payload =
        onlyChange("update", "products", u"p1"_qs, {"id", "business_id", "branch_id", "quantity", "updated_at"});
    EXPECT_EQ(payload["branch_id"], "br-9");
    EXPECT_EQ(payload["quantity"], 4);
}

TEST_F(QueuedUpdateTest, ARowMarkedGoneIsQueuedAsDeletedOnce) {
    db::ProductsCompanion gone;
    gone.isDeleted = true;
    auto markGone = [&](db::Executor& ex) {
        // The last argument is a condition the row must still meet. The second run finds isDeleted
        // already true, matches no row and returns 0, so no second deletion is queued.
        return kit::markGoneQueued(ex, session, products, u"p1"_qs, gone, products.isDeleted().equals(false));
    };
    EXPECT_EQ(runTask(db->transaction(markGone)), 1);
    EXPECT_EQ(runTask(db->transaction(markGone)), 0);
    // The row stays in the table with its flag set, unlike with deleteQueued, yet the server is
    // told of a deletion.
    EXPECT_TRUE(product(u"p1"_qs).isDeleted);
    const auto payload = onlyChange("delete", "products", u"p1"_qs, {"id"});
    EXPECT_EQ(payload["id"], "p1");
}

TEST_F(QueuedUpdateTest, ADeletionNamesTheRowAndItsBusiness) {
    runTask(db->transaction([&](db::Executor& ex) { kit::deleteQueued(ex, session, products, u"p1"_qs); }));
    const db::Query all;
    // The query has no filter and two products were stored, so one left means that "p1" was really
    // removed.
    EXPECT_EQ(runTask(db->select(products, all)).size(), 1u);
    const auto payload = onlyChange("delete", "products", u"p1"_qs, {"id", "business_id"});
    EXPECT_EQ(payload["business_id"], "b1");

    // Another business's row stays and nothing is queued for it; a table
    // without a business id sends the id alone.
    const db::OrderItemsTable items;
    runTask(db->insert(items, db::OrderItemsCompanion::insert(u"i1"_qs, u"o1"_qs, u"p1"_qs, u"Sugar"_qs)));
    runTask(db->transaction([&](db::Executor& ex) {
        EXPECT_EQ(kit::deleteQueued(ex, session, products, u"p2"_qs), 0);
        EXPECT_EQ(kit::deleteQueued(ex, session, items, u"i1"_qs), 1);
    }));
    EXPECT_EQ(product(u"p2"_qs).name, u"Sugar"_qs);
    const auto queued = queueRows();
    // The deletion of "p1" from above and the one of "i1"; "p2" added none. ASSERT stops the test
    // here if the count is off, before queued[1] is read.
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[1].payload, u"{\"id\":\"i1\"}"_qs);
}

TEST_F(QueuedUpdateTest, ACommittedWriteIsAnnouncedAndAFailedOneIsNot) {
    // A reference to the live notifier, so each state() call below sees the state of that moment.
    SyncNotifier& sync = container.read(syncProvider);
    db::ProductsCompanion changes;
    changes.quantity = 3;
    // Copies the changes into the job and reaches session, products and now through this, so the
    // fixture must outlive the task.
    auto write = [=, this](db::Executor& ex) { return kit::updateQueued(ex, session, products, u"p1"_qs, changes, now); };
    EXPECT_EQ(runTask(kit::writeAndAnnounce(container, write, kit::Announcement::pendingCount())), 1);
    EXPECT_EQ(sync.state().pending, 1);
    EXPECT_EQ(sync.state().status, SyncStatus::idle);

    // Writes first and throws afterwards, so a row and a queue row have to be undone and the
    // announcement must not happen.
    auto failing = [=, this](db::Executor& ex) {
        kit::updateQueued(ex, session, products, u"p1"_qs, changes, now);
        throw Exception(u"disk full"_qs);
    };
    EXPECT_EQ(refusalOf([&] { runTask(kit::writeAndAnnounce(container, failing, kit::Announcement::sync(u"a test"_qs))); }),
              "disk full");
    // Still 1 from the first write: the failed one neither raised the count nor moved the status
    // away from idle.
    EXPECT_EQ(sync.state().pending, 1);
    EXPECT_EQ(sync.state().status, SyncStatus::idle);
    EXPECT_EQ(queueRows().size(), 1u);
}

TEST_F(ServiceKitTest, RightIsCheckedInsideTheTransaction) {
    const QString refusal = QStringLiteral("You do not have permission.");
    // Gives back the text of the refusal, or "(no refusal)" when the check passes.
    // requirePermission is handed the transaction's executor, so the right is checked in the same
    // transaction as the write it guards.
    auto check = [&](const AppSession& session) {
        return refusalOf([&] {
            runTask(db->transaction([&](db::Executor& ex) {
                kit::requirePermission(ex, session, permission_keys::kFinanceCreate, refusal);
            }));
        });
    };
    EXPECT_EQ(check(kit::requireSession(container)), "(no refusal)");  // an administrator
    EXPECT_EQ(check(anEmployee()), refusal.toStdString());
    // requireAdmin takes no executor and decides from the session alone, so it can be asked before
    // a transaction is opened.
    EXPECT_EQ(refusalOf([&] { kit::requireAdmin(anEmployee(), refusal); }), refusal.toStdString());
}

// The ceiling itself is allowed and comes back unchanged; one more throws, with the product, the
// would-be stock and the limit in the message. Cutting 1,000,000 down to 999,999 would lose a unit
// without anyone noticing.
TEST(ServiceKit, StockPastTheCeilingIsRefusedNotCut) {
    EXPECT_EQ(kit::checkedStock(QStringLiteral("Sugar"), 999'999), 999'999);
    EXPECT_EQ(refusalOf([] { kit::checkedStock(QStringLiteral("Sugar"), 1'000'000); }),
              "Sugar would have 1,000,000 in stock, more than the 999,999 a product can hold.");
}

// By default zero and the largest enterable amount are accepted and a negative is not; the rules
// can allow negatives or forbid zero. The upper limit is tested at its edge: the maximum passes,
// and a single unit more is refused.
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
    // Text of nothing but spaces and tabs becomes no value at all, not an empty string.
    EXPECT_EQ(kit::trimmedOrNone(QStringLiteral(" \t ")), std::nullopt);
    EXPECT_NE(kit::newId(), kit::newId());
    EXPECT_EQ(kit::newId().size(), 36);
}

}  // namespace
}  // namespace vx
