// Expense types and business expenses over a real database file: each write
// with its queue row in one transaction, behind its "finance" key; the typed
// values as stored and as sent; the reads within the session's business and,
// for a user tied to a branch, within that branch.
#include "services/purchasing/expenses.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/sync/sync_payload.h"
#include "signed_in_device_test.h"
#include "session_builder.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using purchasing::ExpenseLists;
using purchasing::ExpenseRequest;
using purchasing::ExpenseService;
using purchasing::ExpenseTypeInput;
using test::refusalOf;
using test::runTask;
using json = nlohmann::ordered_json;

// The half second is deliberate: the expected stored time below lacks it, so a comparison with
// kSpentStored shows that the database keeps whole seconds, 12:15:30.500 becoming 12:15:30.
const QDateTime kSpentAt(QDate(2026, 4, 7), QTime(12, 15, 30, 500), Qt::UTC);
const QDateTime kSpentStored(QDate(2026, 4, 7), QTime(12, 15, 30), Qt::UTC);
// A day after kSpentAt, so an edit time in a payload cannot be mistaken for a creation time.
const QDateTime kEditedAt(QDate(2026, 4, 8), QTime(9, 0), Qt::UTC);

// The base fixture supplies the database, the container, the session and the view of the queue.
// Tests that call neither signIn nor grant run under its starting session, which belongs to
// business b1 and is allowed these writes. The store helpers insert straight into the tables, past
// the service, so they need no key and leave no queue row; a test can then read the queue as the
// work of the service calls alone.
class ExpensesTest : public test::SignedInDeviceTest {
protected:
    ExpenseService service() { return ExpenseService(container); }

    // The row id is built from the key, so granting one key twice updates the same row instead of
    // failing on a duplicate; the key test below relies on this. The grant is for user u1 in b1,
    // so it helps only a session of that user.
    void grant(const QString& key) {
        runTask(db->insertOnConflictUpdate(db->permissionGrants(),
                           db::PermissionGrantsCompanion::insert(QStringLiteral("g-") + key, QStringLiteral("b1"),
                                                                 QStringLiteral("user"), QStringLiteral("u1"), key)));
    }
    void storeType(const QString& id, const QString& name, const QString& business = QStringLiteral("b1")) {
        runTask(db->insert(db->expenseTypes(), db::ExpenseTypesCompanion::insert(id, business, name)));
    }
    // The expense always points at type t1, whether or not a test has stored that type. createdDay
    // is a day of March 2026 and sets the creation time, which is independent of expenseDate; the
    // list test sets the two against each other.
    void storeExpense(const QString& id, std::optional<QString> branch, int createdDay, double amount,
                      const QString& business = QStringLiteral("b1"), const QString& expenseDate = "2026-01-01") {
        db::ExpensesCompanion o;
        o.branchId = std::move(branch);
        o.amount = Money::fromReal(amount);
        o.createdAt = QDateTime(QDate(2026, 3, createdDay), QTime(8, 0), Qt::UTC);
        runTask(db->insert(db->expenses(),
                           db::ExpensesCompanion::insert(id, business, QStringLiteral("t1"), expenseDate, o)));
    }
    // Reads the whole table, across businesses, so a row of b2 counts in the sizes the tests
    // check.
    std::vector<db::ExpenseType> types() { return runTask(db->select(db->expenseTypes())); }
    std::vector<db::Expense> expenses() { return runTask(db->select(db->expenses())); }
    // The amount is parsed from text here, so an expression that builds a request inside a
    // refusalOf lambda also catches a refusal raised while parsing.
    ExpenseRequest request(const char16_t* amount, std::optional<QString> type = QStringLiteral("t1"),
                           const QString& description = QStringLiteral("Fuel for the van")) {
        return ExpenseRequest{.expenseTypeId = std::move(type), .amount = Money::fromText(amount),
                              .description = description, .now = kSpentAt};
    }
};

// --- Expense types -------------------------------------------------------------

TEST_F(ExpensesTest, CreatingATypeStoresItTrimmedAndQueuesItsCreation) {
    const auto created = runTask(service().createType({.name = "  Rent ", .description = "   "}, kSpentAt));
    ASSERT_TRUE(created.has_value());
    const auto stored = types();
    ASSERT_EQ(stored.size(), 1u);
    // The returned value must equal the row read back, so it already carries the trimmed name and
    // the whole-second time, not the raw input.
    EXPECT_EQ(stored[0], *created);
    EXPECT_EQ(stored[0].name, "Rent");
    EXPECT_EQ(stored[0].businessId, "b1");
    // A description of spaces alone is trimmed to nothing and stored as null, not as an empty
    // text.
    EXPECT_EQ(stored[0].description, std::nullopt);
    EXPECT_EQ(stored[0].createdAt, kSpentStored);

    const json payload = onlyChange("create", "expense_types", created->id, {"id", "business_id", "name", "description"});
    EXPECT_EQ(payload["id"], created->id.toStdString());
    EXPECT_EQ(payload["name"], "Rent");
    EXPECT_TRUE(payload["description"].is_null());

    // Names are not unique; a description is kept trimmed.
    const auto second = runTask(service().createType({.name = "Rent", .description = " monthly "}, kSpentAt));
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second->id, created->id);
    EXPECT_EQ(second->description, QStringLiteral("monthly"));
    EXPECT_EQ(types().size(), 2u);
}

TEST_F(ExpensesTest, ABlankNameWritesNothing) {
    storeType("t1", "Rent");
    // Tabs and line breaks count as blank too. A blank name is not a refusal by exception:
    // creation answers with an empty optional and editing with false, and neither writes a row or
    // queues a change.
    for (const char* name : {"", "   ", "\t\n"}) {
        EXPECT_FALSE(runTask(service().createType({.name = name, .description = "x"}, kSpentAt)).has_value()) << name;
        EXPECT_FALSE(runTask(service().editType("t1", {.name = name, .description = "x"}, kEditedAt))) << name;
    }
    const auto stored = types();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "Rent");
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(ExpensesTest, EditingATypeChangesNameAndDescriptionAndQueuesTheChange) {
    storeType("t1", "Rent");
    // storeType sets no creation time, so the value the table gave is read first and compared
    // after the edit, which must leave it alone.
    const QDateTime created = types()[0].createdAt;
    EXPECT_TRUE(runTask(service().editType("t1", {.name = " Office rent ", .description = " Monthly "}, kEditedAt)));
    auto stored = types();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "Office rent");
    EXPECT_EQ(stored[0].description, QStringLiteral("Monthly"));
    EXPECT_EQ(stored[0].createdAt, created);
    const json payload =
        onlyChange("update", "expense_types", "t1", {"id", "business_id", "name", "description", "updated_at"});
    EXPECT_EQ(payload["name"], "Office rent");
    EXPECT_EQ(payload["description"], "Monthly");
    EXPECT_EQ(payload["updated_at"], db::payloadTimeText(kEditedAt).toStdString());

    // A blank description clears it, locally and in the change.
    EXPECT_TRUE(runTask(service().editType("t1", {.name = "Office rent", .description = "  "}, kEditedAt)));
    // Null replaces the earlier "Monthly": an edit writes the description it is given, so leaving
    // it blank does not mean keeping the old one.
    EXPECT_EQ(types()[0].description, std::nullopt);
    const auto queued = queueRows();
    // Two edits of one type stay two queue rows; the later one is not merged into the first. Index
    // 1 is therefore the edit that cleared the description.
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_TRUE(json::parse(queued[1].payload.toStdString())["description"].is_null());
}

TEST_F(ExpensesTest, AnotherBusinesssTypeIsNeitherEditedNorDeleted) {
    storeType("t9", "Theirs", "b2");
    // The two writes treat a foreign id differently: editing refuses with the not-found message,
    // while deleting returns quietly, as it does for an id that is already gone. Both leave the
    // row of b2 and the queue untouched.
    EXPECT_EQ(refusalOf([&] { runTask(service().editType("t9", {.name = "Mine"}, kEditedAt)); }),
              ExpenseService::typeNotFound().toStdString());
    runTask(service().deleteType("t9"));
    const auto stored = types();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "Theirs");
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(ExpensesTest, DeletingATypeRemovesItQueuesTheDeletionAndLeavesItsExpenses) {
    storeType("t1", "Rent");
    storeExpense("e1", std::nullopt, 1, 500);
    runTask(service().deleteType("t1"));
    EXPECT_TRUE(types().empty());
    const json payload = onlyChange("delete", "expense_types", "t1", {"id", "business_id"});
    // The whole payload is compared. As json is the ordered variant, the order of the keys counts
    // as well, id before business_id.
    EXPECT_EQ(payload, json({{"id", "t1"}, {"business_id", "b1"}}));
    // Deleting a type neither cascades to its expenses nor is blocked by them; the expense keeps
    // an id that no longer resolves.
    ASSERT_EQ(expenses().size(), 1u);
    EXPECT_EQ(expenses()[0].expenseTypeId, "t1");

    // A second press finds nothing and queues nothing more.
    runTask(service().deleteType("t1"));
    EXPECT_EQ(queueRows().size(), 1u);
    // The expense now shows the type's id for its name.
    const ExpenseLists lists = runTask(service().list());
    EXPECT_EQ(lists.typeName("t1"), "t1");
}

TEST_F(ExpensesTest, TypesListTheBusinesssOwnByCharacterCode) {
    storeType("t1", "apple");
    storeType("t2", "Zinc");
    storeType("t3", "Bank fees");
    storeType("t4", "Another's", "b2");
    std::vector<QString> names;
    for (const auto& type : runTask(service().listTypes())) names.push_back(type.name);
    // Upper-case letters have lower codes than lower-case ones: B is 66, Z is 90 and a is 97, so
    // "apple" comes after "Zinc". A locale-aware sort would put it first.
    EXPECT_EQ(names, (std::vector<QString>{"Bank fees", "Zinc", "apple"}));

    signOut();
    // Without a session this read gives an empty list, unlike list(), which refuses.
    EXPECT_TRUE(runTask(service().listTypes()).empty());
}

// --- Business expenses -----------------------------------------------------------

TEST_F(ExpensesTest, RecordingStoresTheExpenseAndQueuesItUnderTheServersName) {
    storeType("t1", "Fuel");
    const db::Expense recorded = runTask(service().record(request(u"250.75")));
    const auto stored = expenses();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], recorded);
    EXPECT_EQ(recorded.businessId, "b1");
    EXPECT_EQ(recorded.branchId, std::nullopt);
    EXPECT_EQ(recorded.expenseTypeId, "t1");
    EXPECT_EQ(recorded.amount, Money::fromText(u"250.75"));
    EXPECT_EQ(recorded.description, QStringLiteral("Fuel for the van"));
    // The request names no payment method, so this is the value the service fills in.
    EXPECT_EQ(recorded.paymentMethod, QStringLiteral("Cash"));
    // The expense date is the local calendar day of the given instant, not its UTC day. At twelve
    // hours ahead of UTC, 12:15 on 7 April is already 00:15 on 8 April, so the expected text is
    // computed the same way instead of being written out.
    EXPECT_EQ(recorded.expenseDate, kSpentAt.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_FALSE(recorded.isSynced);
    EXPECT_EQ(recorded.createdAt, kSpentStored);
    EXPECT_EQ(recorded.updatedAt, kSpentStored);

    const json payload =
        onlyChange("create", "business_expenses", recorded.id,
                   {"id", "business_id", "branch_id", "expense_type_id", "amount", "description", "expense_date",
                    "payment_method"});
    EXPECT_EQ(payload["id"], recorded.id.toStdString());
    EXPECT_TRUE(payload["branch_id"].is_null());
    EXPECT_EQ(payload["expense_type_id"], "t1");
    // The amount travels as a JSON number. 250.75 has an exact binary form, so plain equality is
    // enough.
    EXPECT_EQ(payload["amount"], 250.75);
    EXPECT_EQ(payload["description"], "Fuel for the van");
    EXPECT_EQ(payload["expense_date"], recorded.expenseDate.toStdString());
    EXPECT_EQ(payload["payment_method"], "Cash");
}

TEST_F(ExpensesTest, ABlankDescriptionIsStoredAndSentAsNull) {
    // No type row is stored in this test: recording asks for a type id but does not need the type
    // to exist locally.
    const db::Expense recorded = runTask(service().record(request(u"12.5", QStringLiteral("t1"), "    ")));
    EXPECT_EQ(recorded.description, std::nullopt);
    EXPECT_EQ(recorded.amount, Money::fromText(u"12.5"));
    const auto queued = queueRows();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_TRUE(json::parse(queued[0].payload.toStdString())["description"].is_null());
}

TEST_F(ExpensesTest, AnExpenseWithoutATypeOrAPositiveAmountIsRefused) {
    struct Case {
        const char16_t* amount;
        std::optional<QString> type;
        QString message;
    };
    // One message covers a missing type and an amount that is not above zero, so the first four
    // cases share it. A null QString counts as missing just like an absent optional.
    const QString missing = QStringLiteral("Select expense type and enter amount");
    const Case cases[] = {
        {u"0", "t1", missing},
        {u"-5", "t1", missing},
        {u"100", std::nullopt, missing},
        {u"100", QString(), missing},
        {u"1000000000000", "t1", amountTooLargeMessage()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusalOf([&] { runTask(service().record(request(c.amount, c.type))); }), c.message.toStdString())
            << QString::fromUtf16(c.amount).toStdString();
    }
    EXPECT_TRUE(expenses().empty());
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(ExpensesTest, AnExpenseTakesTheBranchOfItsRecorder) {
    signIn(test::anEmployee().branch(QStringLiteral("br2")));
    // An employee needs the key to record at all; the branch comes from the session, since the
    // request has no field set for it.
    grant(QStringLiteral("finance.create"));
    const db::Expense recorded = runTask(service().record(request(u"40")));
    EXPECT_EQ(recorded.branchId, QStringLiteral("br2"));
    const auto queued = queueRows();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(json::parse(queued[0].payload.toStdString())["branch_id"], "br2");
}

TEST_F(ExpensesTest, TheListFollowsTheRoleAndBranchNewestFirst) {
    storeType("t1", "Fuel");
    // The expense with the latest expense date, 2026-05-01, has the earliest creation day, 3
    // March. It must come last, which shows that "newest first" goes by creation time.
    storeExpense("e-head", std::nullopt, 3, 100, "b1", "2026-05-01");
    storeExpense("e-br1", QStringLiteral("br1"), 5, 20, "b1", "2026-01-01");
    storeExpense("e-br2", QStringLiteral("br2"), 4, 3);
    storeExpense("e-other", std::nullopt, 6, 9999, "b2");
    struct Case {
        const char* what;
        AppSession session;
        std::vector<QString> ids;
        const char* total;
    };
    // No grant is made for these sessions, so reading the list needs no key. Where no branch
    // applies, the total is 100 + 20 + 3 = 123, without the 9999 of b2. Where one applies, the
    // expense without a branch is hidden too, not just those of other branches. "Admin" does not
    // match the admin role, so that session is held to its branch.
    const Case cases[] = {
        {"an admin with a branch sees every expense", test::anAdmin().branch(QStringLiteral("br1")),
         {"e-br1", "e-br2", "e-head"}, "123"},
        {"a manager with a branch sees that branch's", test::anAdmin().role("manager").branch(QStringLiteral("br1")),
         {"e-br1"}, "20"},
        {"an employee without a branch sees every expense", test::anEmployee(), {"e-br1", "e-br2", "e-head"}, "123"},
        {"an employee with an empty branch has none and sees every expense", test::anEmployee().branch(QString("")),
         {"e-br1", "e-br2", "e-head"}, "123"},
        {"an employee of a branch sees that branch's", test::anEmployee().branch(QStringLiteral("br2")), {"e-br2"}, "3"},
        {"a role compared exactly", test::anAdmin().role("Admin").branch(QStringLiteral("br2")), {"e-br2"}, "3"},
    };
    for (const Case& c : cases) {
        signIn(c.session);
        const ExpenseLists lists = runTask(service().list());
        std::vector<QString> ids;
        for (const auto& e : lists.expenses) ids.push_back(e.id);
        EXPECT_EQ(ids, c.ids) << c.what;
        EXPECT_EQ(lists.total(), Money::fromText(QString::fromUtf8(c.total))) << c.what;
        // Types are not narrowed by branch: every case gets the one type of the business.
        ASSERT_EQ(lists.types.size(), 1u) << c.what;
        EXPECT_EQ(lists.typeName("t1"), "Fuel") << c.what;
    }
    EXPECT_TRUE(ExpenseService::offersDeletion(test::anAdmin()));
    EXPECT_FALSE(ExpenseService::offersDeletion(test::anAdmin().role("manager")));
}

TEST_F(ExpensesTest, AListWhoseTotalPassesMoneysRangeIsListedWithItsTotalBeyondRange) {
    storeType("t1", "Fuel");
    // Each amount of 900e12 can be held by itself, but the sum, 1.8e15, cannot. The list must
    // still arrive with both rows, and total() answers with a marker value instead of failing or
    // wrapping round.
    storeExpense("e1", std::nullopt, 3, 900e12);
    storeExpense("e2", std::nullopt, 4, 900e12);
    const ExpenseLists lists = runTask(service().list());
    EXPECT_EQ(lists.expenses.size(), 2u);
    EXPECT_EQ(lists.total(), kit::MoneyFigure::beyondRange());
}

TEST_F(ExpensesTest, DeletingAnExpenseRemovesItAndQueuesTheDeletionOnce) {
    storeExpense("e1", std::nullopt, 1, 500);
    storeExpense("e9", std::nullopt, 1, 700, "b2");
    runTask(service().deleteExpense("e1"));
    // The repeat finds no row and the next call names an expense of b2; both return without a
    // refusal and add nothing to the queue, so the change checked below is the only one.
    runTask(service().deleteExpense("e1"));
    runTask(service().deleteExpense("e9"));
    const auto left = expenses();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, "e9");
    const json payload = onlyChange("delete", "business_expenses", "e1", {"id", "business_id"});
    EXPECT_EQ(payload, json({{"id", "e1"}, {"business_id", "b1"}}));
}

TEST_F(ExpensesTest, EveryWriteNeedsItsKey) {
    storeType("t1", "Rent");
    storeExpense("e1", std::nullopt, 1, 500);
    signIn(test::anEmployee());
    struct Case {
        const char* key;
        std::function<void(ExpenseService)> write;
    };
    // The order matters for the second loop, where the writes succeed: t1 must be edited before it
    // is deleted, or the edit would be refused as not found. Recording against t1 afterwards still
    // works, because the type need not exist.
    const Case cases[] = {
        {"finance.create", [](ExpenseService s) { runTask(s.createType({.name = "Fuel"}, kSpentAt)); }},
        {"finance.edit", [](ExpenseService s) { runTask(s.editType("t1", {.name = "Office"}, kEditedAt)); }},
        {"finance.delete", [](ExpenseService s) { runTask(s.deleteType("t1")); }},
        {"finance.create", [this](ExpenseService s) { runTask(s.record(request(u"10"))); }},
        {"finance.delete", [](ExpenseService s) { runTask(s.deleteExpense("e1")); }},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty grant table, so a refusal cannot depend on what was
        // granted before it.
        runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("DELETE FROM permission_grants")); }));
        EXPECT_EQ(refusalOf([&] { c.write(service()); }), ExpenseService::permissionMessage().toStdString()) << c.key;
        EXPECT_TRUE(queueRows().empty()) << c.key;
    }
    EXPECT_EQ(types().size(), 1u);
    EXPECT_EQ(types()[0].name, "Rent");
    EXPECT_EQ(expenses().size(), 1u);

    // With its key each write goes through.
    for (const Case& c : cases) {
        // Grants pile up in this loop. finance.create and finance.delete each come round twice,
        // and the second grant merely updates the existing row.
        grant(QString::fromLatin1(c.key));
        EXPECT_EQ(refusalOf([&] { c.write(service()); }), "(no refusal)") << c.key;
    }
    // One queue row for each of the five writes, and none left by the refused attempts above.
    EXPECT_EQ(queueRows().size(), 5u);
}

TEST_F(ExpensesTest, WritesAndTheListNeedASession) {
    storeType("t1", "Rent");
    signOut();
    const std::string message = ExpenseService::notLoggedIn().toStdString();
    EXPECT_EQ(refusalOf([&] { runTask(service().createType({.name = "Fuel"}, kSpentAt)); }), message);
    EXPECT_EQ(refusalOf([&] { runTask(service().editType("t1", {.name = "x"}, kEditedAt)); }), message);
    EXPECT_EQ(refusalOf([&] { runTask(service().deleteType("t1")); }), message);
    EXPECT_EQ(refusalOf([&] { runTask(service().record(request(u"10"))); }), message);
    // No expense e1 is stored here, and a signed-in delete of an unknown id returns quietly, so
    // this message shows that the session is checked before the row is looked up.
    EXPECT_EQ(refusalOf([&] { runTask(service().deleteExpense("e1")); }), message);
    EXPECT_EQ(refusalOf([&] { runTask(service().list()); }), message);
    EXPECT_EQ(types().size(), 1u);
    EXPECT_TRUE(queueRows().empty());
}

}  // namespace
}  // namespace vx
