// The manufacturing records and settings: their lists, the record dialog's
// offers, the saves with their queue rows and the refusals.
#include "services/manufacturing/manufacturing_records.h"
#include "services/manufacturing/manufacturing_settings.h"

#include "manufacturing_catalogue_fixture.h"
#include "row_builders.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::kMfgCreated;
using test::runTask;

// Passed as the time of the writes in these tests, so no result depends on the wall clock.
const QDateTime kRecordsNow(QDate(2026, 5, 4), QTime(14, 30, 5, 123));

// The two services write through the container inherited from the base class, which exists before
// these members are initialised. The helpers below read through the database functions instead of
// the services, so an assertion sees what was really stored.
class MfgRecordsAndSettingsTest : public test::MfgCatalogueTest {
protected:
    mfg::ManufacturingRecords records{container};
    mfg::ManufacturingSettingsService settings{container};

    // The page index counts from zero, and the business is fixed to b1. The lambda copies its
    // arguments, so it holds no reference to the caller's strings.
    mfg::RecordsPage page(const QString& type, const QString& search, qint64 index = 0, qint64 size = 10) {
        return onDb([=](db::Executor& ex) { return mfg::recordsPage(ex, "b1", type, search, index, size); });
    }
    // Reads the settings anew on each call, so two calls around a save show the state before and
    // after it.
    mfg::ManufacturingSettings stored() {
        return onDb([](db::Executor& ex) { return mfg::settingsOf(ex, QStringLiteral("b1")); });
    }
};

TEST_F(MfgRecordsAndSettingsTest, KindsHaveTheirTextsAndReferences) {
    EXPECT_EQ(mfg::recordKindOf("lots").dialogTitle, "Add Lot / Serial Number");
    EXPECT_TRUE(mfg::recordKindOf("lots").hasExpiry);
    EXPECT_EQ(mfg::recordKindOf("requisitions").productKind, kit::ProductKind::RawMaterial);
    EXPECT_EQ(mfg::recordKindOf("daily_records").initialStatus, "done");
    // An unknown type borrows the title of the daily records but not their starting status: it
    // starts as draft, where daily_records starts as done.
    EXPECT_EQ(mfg::recordKindOf("other").title, "Daily Production Records");
    EXPECT_EQ(mfg::recordKindOf("other").initialStatus, "draft");
    // The number in a proposed reference is the last six digits of the time in milliseconds:
    // 1767225600123 gives 600123. Both kinds get the same number for the same moment and differ
    // only by their prefix.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1767225600123LL);
    EXPECT_EQ(mfg::proposedReference("lots", at), "LOT-600123");
    EXPECT_EQ(mfg::proposedReference("requisitions", at), "REQ-600123");
}

TEST_F(MfgRecordsAndSettingsTest, ABatchIsStoredWithItsExpiryAndQueued) {
    finished("f1", "Bread");
    // The input has edges on purpose: spaces around the reference, notes of spaces only and a
    // quantity of zero. The reference is stored trimmed, blank notes become null, and zero is
    // accepted because only negative quantities are refused.
    const QString id = runTask(records.add({.type = "lots", .reference = " LOT-1 ", .productId = QStringLiteral("f1"),
                                            .quantity = Money::fromWhole(0), .unit = "Kg", .status = "draft",
                                            .expiry = QDate(2027, 1, 31), .notes = "  "},
                                           kRecordsNow));
    const db::ManufacturingRecord row = test::storedRow(*db, db->manufacturingRecords(), id);
    EXPECT_EQ(row.reference, "LOT-1");
    // The expiry is given as a date and stored as midnight at the start of that day.
    EXPECT_EQ(row.expiryDate, QDateTime(QDate(2027, 1, 31), QTime(0, 0)));
    EXPECT_EQ(row.notes, std::nullopt);
    EXPECT_EQ(row.quantity, 0.0);
    // The queued creation names every one of these keys, even assigned_user_id, which this record
    // leaves unset. Empty notes travel as an explicit null instead of being left out.
    const auto payload = onlyChange("create", "manufacturing_records", id,
                                    {"id", "business_id", "branch_id", "record_type", "reference", "product_id",
                                     "quantity", "unit", "status", "assigned_user_id", "record_date", "expiry_date",
                                     "notes", "created_at", "updated_at"});
    EXPECT_TRUE(payload["notes"].is_null());
}

TEST_F(MfgRecordsAndSettingsTest, RefusedRecordsAreNotStored) {
    // Without this setting the last case below would be accepted, since a daily record needs an
    // assignee only when assignment is required.
    runTask(settings.save("require_assignment", "true", kRecordsNow));
    // Saving the setting queues a change of its own. It is cleared here so that the check for an
    // empty queue below speaks of the refused records alone.
    runTask(db->deleteAllRows(db->syncQueue()));
    // Each case pairs the expected message with a record spoiled in one way: a blank reference, a
    // quantity just below zero, one just above 999,999, and a missing assignee. The lots name no
    // assignee either, yet each must be refused for its own fault.
    const std::pair<std::string, mfg::NewRecord> cases[] = {
        {"Required", {.type = "lots", .reference = "  ", .status = "draft"}},
        {"The quantity cannot be negative",
         {.type = "lots", .reference = "A", .quantity = Money::fromWhole(-1), .status = "draft"}},
        {"The quantity cannot be more than 999,999",
         {.type = "lots", .reference = "A", .quantity = Money::fromWhole(1000000), .status = "draft"}},
        {"Assign this record to a team member before saving.", {.type = "daily_records", .reference = "A", .status = "done"}},
    };
    for (const auto& [refusal, record] : cases) {
        EXPECT_EQ(test::refusalOf([&] { runTask(records.add(record, kRecordsNow)); }), refusal);
    }
    EXPECT_TRUE(queueRows().empty());
    // The same daily record with an assignee is accepted and queues exactly one change, which
    // shows that the missing assignee alone caused the refusal above.
    runTask(records.add({.type = "daily_records", .reference = "A", .status = "done",
                         .assignedUserId = QStringLiteral("u1")},
                        kRecordsNow));
    EXPECT_EQ(queueRows().size(), 1u);
}

TEST_F(MfgRecordsAndSettingsTest, TheListSearchesReferenceAndProductAndPages) {
    test::aUser().insertInto(*db);
    test::aUser().id("u2").email("bo@acme.test").named("Bo").insertInto(*db);
    // The user is switched off only after being stored, so q2 below can still point to a user
    // whose name the list no longer gives.
    runTask(db->update(db->users(), db->users().id().equals("u2"), db::UsersCompanion{.isActive = false}));
    rawMaterial("r1", "Wheat Flour");
    finished("f1", "Flour cake");
    storeRecord("q1", "requisitions", "REQ-1", kMfgCreated, 1, QStringLiteral("r1"), QStringLiteral("u1"));
    storeRecord("q2", "requisitions", "REQ-2", kMfgCreated.addSecs(60), 1, QStringLiteral("f1"), QStringLiteral("u2"));
    // With ten lines a page, 23 records fill pages 0 and 1 and leave three on page 2.
    for (int i = 0; i < 23; ++i) {
        storeRecord(QStringLiteral("d%1").arg(i), "daily_records", QStringLiteral("DPR-%1").arg(i),
                    kMfgCreated.addSecs(i));
    }

    const mfg::RecordsPage requisitions = page("requisitions", QString());
    ASSERT_EQ(requisitions.lines.size(), 2u);
    EXPECT_EQ(requisitions.lines[0].record.id, "q2");                 // newest first
    EXPECT_EQ(requisitions.lines[0].productName, std::nullopt);       // a finished product on a requisition
    EXPECT_EQ(requisitions.lines[0].assignedName, std::nullopt);      // no longer active
    EXPECT_EQ(requisitions.lines[1].productName, QStringLiteral("Wheat Flour"));
    EXPECT_EQ(requisitions.lines[1].assignedName, QStringLiteral("Ann Okello"));
    // The search is trimmed and ignores case, and it looks at the product's name as well as the
    // reference.
    EXPECT_EQ(page("requisitions", " wheat ").total, 1);
    EXPECT_EQ(page("requisitions", "req-2").lines.at(0).record.id, "q2");
    // Record q2 does point to "Flour cake", but a requisition shows no name for a finished
    // product, so that name cannot be found by searching either.
    EXPECT_EQ(page("requisitions", "cake").total, 0);

    // Page 7 lies past the end, so the last page, index 2, is shown instead with its 23 - 20 = 3
    // lines. When nothing matches, the shown page falls back to 0.
    const mfg::RecordsPage last = page("daily_records", QString(), 7, 10);
    EXPECT_EQ(last.total, 23);
    EXPECT_EQ(last.shownPage, 2);
    EXPECT_EQ(last.lines.size(), 3u);
    EXPECT_EQ(page("daily_records", "zzz", 3).shownPage, 0);
}

TEST_F(MfgRecordsAndSettingsTest, ARecordIsDeletedAndItsDeletionQueued) {
    storeRecord("d1", "daily_records", "DPR-1", kMfgCreated);
    runTask(records.remove("d1"));
    // Removing a record that is already gone must neither fail nor queue a second deletion; the
    // check below expects a single one.
    runTask(records.remove("d1"));
    EXPECT_EQ(page("daily_records", QString()).total, 0);
    onlyChange("delete", "manufacturing_records", "d1", {"id", "business_id"});
}

TEST_F(MfgRecordsAndSettingsTest, TheDialogOffersTheKindsProductsActiveUsersAndSettings) {
    test::aUser().insertInto(*db);
    finished("f1", "Bread");
    rawMaterial("r1", "Flour");
    runTask(settings.save("default_unit", "Kg", kRecordsNow));
    // A requisition asks for raw materials, so Bread, a finished product, must be missing from the
    // offer.
    const auto data = onDb([](db::Executor& ex) { return mfg::recordDialogData(ex, "b1", "requisitions"); });
    ASSERT_EQ(data.products.size(), 1u);
    EXPECT_EQ(data.products[0].name, "Flour");
    EXPECT_EQ(data.users.size(), 1u);
    EXPECT_EQ(data.settings.defaultUnit(), "Kg");
}

TEST_F(MfgRecordsAndSettingsTest, SettingsStartWithTheirDefaultsAndKeepOneRowPerKey) {
    EXPECT_EQ(stored().defaultUnit(), "Pieces");
    EXPECT_FALSE(stored().requireAssignment());
    EXPECT_TRUE(stored().automaticStock());

    // The first save of a key creates its row and the second updates that same row, so both queue
    // entries carry one record id and the table holds one row.
    runTask(settings.save("automatic_stock", "false", kRecordsNow));
    runTask(settings.save("automatic_stock", "true", kRecordsNow.addSecs(5)));
    const auto queued = queueRows();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].actionType, "create");
    EXPECT_EQ(queued[1].actionType, "update");
    EXPECT_EQ(queued[0].recordId, queued[1].recordId);
    EXPECT_EQ(runTask(db->count(db->manufacturingSettings())), 1);
    EXPECT_EQ(test::payloadKeysOf(nlohmann::ordered_json::parse(queued[1].payload.toStdString())),
              std::vector<std::string>({"id", "business_id", "setting_key", "setting_value", "updated_at"}));

    // Each entry gives a key, its raw value, then the expected requireAssignment and
    // automaticStock. The rows stay between rounds, so the order matters: assignment is still on
    // in the last entry because the third one turned it on. "TRUE" does not switch assignment on,
    // and "yes" leaves automatic stock on.
    const std::tuple<const char*, const char*, bool, bool> values[] = {
        {"automatic_stock", "yes", false, true},
        {"require_assignment", "TRUE", false, true},
        {"require_assignment", "true", true, true},
        {"automatic_stock", "false", true, false},
    };
    for (const auto& [key, value, assignment, stock] : values) {
        // Written straight to the table, past the service, to see how values such as "yes" are
        // read. The id is built from the key, so a later entry for a key replaces the earlier one.
        runTask(db->insertOnConflictUpdate(
            db->manufacturingSettings(),
            db::ManufacturingSettingsCompanion::insert(QStringLiteral("row-") + key, "b1", key, value,
                                                       {.updatedAt = kRecordsNow.addSecs(60)})));
        EXPECT_EQ(stored().requireAssignment(), assignment) << key << "=" << value;
        EXPECT_EQ(stored().automaticStock(), stock) << key << "=" << value;
    }
    // The default unit takes only known units: "Kg" is accepted elsewhere in these tests, "Tonnes"
    // is refused.
    EXPECT_EQ(test::refusalOf([&] { runTask(settings.save("default_unit", "Tonnes", kRecordsNow)); }),
              "This setting does not take that value.");
}

}  // namespace
}  // namespace vx
