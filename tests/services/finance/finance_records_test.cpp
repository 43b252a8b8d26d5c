// The records of the finance registers over a real database file: the new
// record with its queued creation in one transaction, the access and the
// right checked as it is written, each register in its own table, the
// listing within the session's branch, and the figures summed in SQL.
#include "services/finance/finance_records.h"

#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/business_roles_table.h"
#include "data/local/tables/finance_budgets_forecasts_table.h"
#include "data/local/tables/finance_compliance_audit_table.h"
#include "data/local/tables/finance_general_ledger_table.h"
#include "data/local/tables/finance_payment_requisitions_table.h"
#include "data/local/tables/finance_petty_cash_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/sync/sync_payload.h"
#include "session_builder.h"
#include "signed_in_device_test.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace vx {
namespace {

using finance::FinanceRecordInput;
using finance::FinanceRecordsService;
using test::refusalOf;
using test::runTask;
using json = nlohmann::ordered_json;

// Writes finance records through FinanceRecordsService and reads them back as listings and
// figures, on a real database with a signed-in session. A successful create leaves a row in the
// register's table and a queued change; a refused one leaves neither. Tests change the session or
// the grants between calls on the same database to see what each call then allows or shows. Rows
// put in directly give the listing tests control over branch, business, deletion and creation
// time, and both dates are fixed, so results do not depend on the clock.
const QDateTime kRecordedAt(QDate(2026, 5, 14), QTime(10, 30, 15), Qt::LocalTime);
// Passed to load as the current day, so the month that the figures sum is May 2026.
const QDate kToday(2026, 5, 20);

class FinanceRecordsTest : public test::SignedInDeviceTest {
protected:
    // Builds a new service for each call, so nothing a service might hold passes from one call to
    // the next; what lasts is in the container and the database.
    FinanceRecordsService service() { return FinanceRecordsService(container); }

    // Gives the right to user u1 of business b1. The row's id is made from the key, so granting
    // the same key again updates the row and does not add a second.
    void grant(const QString& key) {
        runTask(db->insertOnConflictUpdate(
            db::PermissionGrantsTable(), db::PermissionGrantsCompanion::insert(QStringLiteral("g-") + key, "b1", "user",
                                                                                "u1", key)));
    }
    // The texts stand in the order of the form's fields: for a payment requisition the first
    // becomes primaryName, the second both department and secondaryRef, the third the description.
    // The fourth is the amount as typed, while the Money argument is the amount that is stored.
    QString create(const char* registerId, std::array<QString, 4> values, Money amount = Money::fromUnits(0),
                   const QString& status = QStringLiteral("Draft")) {
        return runTask(service().create(FinanceRecordInput{
            .registerId = registerId, .values = std::move(values), .amount = amount, .status = status,
            .now = kRecordedAt}));
    }
    template <class Table>
    void store(const Table& table, const QString& id, std::optional<QString> branch, int createdMinute,
               Money amount = Money::fromUnits(0), const QString& status = "Draft",
               const QString& recordDate = "2026-05-02", const QString& business = "b1", bool deleted = false) {
        // Works for each table whose Companion has the fields set below and takes the id,
        // business, name and record date in its insert.
        typename Table::Companion o;
        o.branchId = std::move(branch);
        o.amount = amount;
        o.status = status;
        o.isDeleted = deleted;
        // The minute sets the order of creation, which decides the order of the listing: a row
        // with minute 3 is listed before one with minute 2.
        o.createdAt = QDateTime(QDate(2026, 5, 1), QTime(8, createdMinute), Qt::UTC);
        // Goes straight to the table, so neither the access check nor the queue is involved. That
        // is how rows of another business, deleted rows and very large amounts can be set up.
        runTask(db->insert(table, Table::Companion::insert(id, business, "Name " + id, recordDate, o)));
    }
    finance::FinanceRegisterListing load(const char* registerId) {
        return runTask(service().load(registerId, kToday));
    }
    static QStringList idsOf(const finance::FinanceRegisterListing& listing) {
        // Keeps the listing's order, so comparing ids checks the sorting as well as the selection.
        QStringList ids;
        for (const auto& record : listing.records) ids << record.id;
        return ids;
    }
};

TEST_F(FinanceRecordsTest, ARecordIsStoredTrimmedAndQueuedWithEveryColumnButTheSyncFlag) {
    signIn(test::anAdmin().branch(QStringLiteral("br-1")));
    // The blanks around the texts are there to be trimmed, and the typed amount has separators
    // while the Money value is given on its own.
    const QString id = create("payment-requisitions", {" Ann Okello ", " Operations ", " Acme Ltd ", "1,250,000"},
                              Money::fromText(u"1250000"), "Pending Approval");
    const auto rows = runTask(db->select(db::FinancePaymentRequisitionsTable()));
    ASSERT_EQ(rows.size(), 1u);
    const auto& row = rows[0];
    EXPECT_EQ(row.id, id);
    EXPECT_EQ(row.businessId, "b1");
    EXPECT_EQ(row.branchId, QStringLiteral("br-1"));
    EXPECT_EQ(row.primaryName, "Ann Okello");
    EXPECT_EQ(row.department, QStringLiteral("Operations"));
    // The second field is stored twice, as the department and as the secondary reference.
    EXPECT_EQ(row.secondaryRef, QStringLiteral("Operations"));
    EXPECT_EQ(row.description, QStringLiteral("Acme Ltd"));
    EXPECT_EQ(row.amount, Money::fromText(u"1250000"));
    EXPECT_EQ(row.status, "Pending Approval");
    // The date of kRecordedAt, which is a local time, so the day is the same in whatever time zone
    // the test runs.
    EXPECT_EQ(row.recordDate, "2026-05-14");
    EXPECT_FALSE(row.isDeleted);
    EXPECT_FALSE(row.isSynced);

    // The list names each column the payload must have. The row's isSynced is not among them,
    // because it only tells the device's own state.
    const json payload = onlyChange("create", "finance_payment_requisitions", id,
                                    {"id", "business_id", "branch_id", "department", "primary_name", "secondary_ref",
                                     "description", "amount", "status", "record_date", "is_deleted", "created_at",
                                     "updated_at"});
    EXPECT_EQ(payload["branch_id"], "br-1");
    EXPECT_EQ(payload["department"], "Operations");
    EXPECT_EQ(payload["amount"], 1250000);
    EXPECT_EQ(payload["record_date"], "2026-05-14");
    EXPECT_EQ(payload["is_deleted"], false);
    // The expected text is made by the payload's own time function from the same moment, so the
    // check holds in each time zone.
    EXPECT_EQ(payload["created_at"], db::payloadTimeText(kRecordedAt).toStdString());
    // Both times come from the one moment given as now, so a new record does not look as if it had
    // been changed later.
    EXPECT_EQ(payload["updated_at"], payload["created_at"]);
}

TEST_F(FinanceRecordsTest, WithoutADepartmentTheRecordKeepsNone) {
    const QString id = create("budgeting-forecasting", {"Q3 budget", "  ", "2026 Q3", "500"}, Money::fromText(u"500"));
    const auto rows = runTask(db->select(db::FinanceBudgetsForecastsTable()));
    ASSERT_EQ(rows.size(), 1u);
    // Blanks alone are stored as no value and not as an empty text, in both columns that the
    // second field fills.
    EXPECT_EQ(rows[0].department, std::nullopt);
    EXPECT_EQ(rows[0].secondaryRef, std::nullopt);
    // The payload is const on purpose: on a non-const object operator[] would insert a missing key
    // as null, and the null checks below would pass without it.
    const json payload = json::parse(queueRows().at(0).payload.toStdString());
    EXPECT_TRUE(payload["department"].is_null());
    EXPECT_TRUE(payload["branch_id"].is_null());
    EXPECT_EQ(queueRows().at(0).recordId, id);
}

TEST_F(FinanceRecordsTest, RefusesAMissingFieldAnUnknownStatusOrAnAmountBeyondTheLimitAndWritesNothing) {
    const Money amount = Money::fromText(u"10");
    // The department is the only field that may be left empty; elsewhere every field is required.
    EXPECT_EQ(refusalOf([&] { create("general-ledger", {"JV-1", "Cash", "  ", "10"}, amount); }),
              "Please complete all fields");
    EXPECT_EQ(refusalOf([&] { create("payment-requisitions", {"", "Operations", "Acme", "10"}, amount); }),
              "Please complete all fields");
    EXPECT_EQ(refusalOf([&] { create("general-ledger", {"JV-1", "Cash", "Opening", "10"}, amount, "Closed"); }),
              FinanceRecordsService::unknownStatusMessage().toStdString());
    // The amount is one unit above the limit, the smallest step past it. The typed text "x" is not
    // a number, yet the refusal is about the size, so the service judges the Money value and not
    // the text.
    EXPECT_EQ(refusalOf([&] {
                  create("general-ledger", {"JV-1", "Cash", "Opening", "x"}, kMaxEnteredAmount + Money::fromUnits(1));
              }),
              amountTooLargeMessage().toStdString());
    // A negative amount is told so, in the amount field's own words.
    EXPECT_EQ(refusalOf([&] { create("general-ledger", {"JV-1", "Cash", "Opening", "-5"}, Money::fromWhole(-5)); }),
              readAmountField(QStringLiteral("-5")).message.toStdString());
    EXPECT_EQ(readAmountField(QStringLiteral("-5")).message, QStringLiteral("The amount cannot be negative"));
    EXPECT_TRUE(runTask(db->select(db::FinanceGeneralLedgerTable())).empty());
    EXPECT_TRUE(runTask(db->select(db::FinancePaymentRequisitionsTable())).empty());
    // The queue is checked as well as the tables, because a change queued for a refused record
    // would be sent although no row exists.
    EXPECT_TRUE(queueRows().empty());
}

TEST_F(FinanceRecordsTest, PettyCashIsRefusedInsideTheWriteToRolesWithoutAccess) {
    // The general finance right is given first, so the refusal that follows shows that petty cash
    // asks for more than this right.
    grant("finance.view");
    signIn(test::anEmployee());
    EXPECT_EQ(refusalOf([&] { create("petty-cash", {"Ann", "Fuel", "V-1", "20"}, Money::fromText(u"20")); }),
              "You do not have access to this finance section");
    // Reading does not throw as writing does: the listing comes back marked as not allowed.
    EXPECT_FALSE(load("petty-cash").allowed);
    // A business role named after a finance role opens it.
    runTask(db->insert(db::BusinessRolesTable(), db::BusinessRolesCompanion::insert("r-acc", "b1", "Accountant")));
    signIn(test::anAdmin().role("r-acc"));
    create("petty-cash", {"Ann", "Fuel", "V-1", "20"}, Money::fromText(u"20"));
    EXPECT_EQ(runTask(db->select(db::FinancePettyCashTable())).size(), 1u);
    EXPECT_TRUE(load("petty-cash").allowed);
}

TEST_F(FinanceRecordsTest, TheFinanceRightIsCheckedWhenTheRecordIsWritten) {
    signIn(test::anEmployee());
    EXPECT_EQ(refusalOf([&] { create("general-ledger", {"JV-1", "Cash", "Opening", "10"}, Money::fromText(u"10")); }),
              "You do not have access to this finance section");
    EXPECT_TRUE(queueRows().empty());
    // Only the grant changes here, while the session stays the same. The second attempt succeeds,
    // so the right is read from the database at each write and not kept from the sign-in.
    grant("finance.view");
    create("general-ledger", {"JV-1", "Cash", "Opening", "10"}, Money::fromText(u"10"));
    EXPECT_EQ(queueRows().size(), 1u);
}

TEST_F(FinanceRecordsTest, EachRegisterListsOnlyItsOwnTable) {
    const QString id = create("budgeting-forecasting", {"Q3", "Sales", "Q3", "1"}, Money::fromText(u"1"));
    // The queued change has to name the same table the row went into, or it would be applied to
    // another register.
    EXPECT_EQ(queueRows().at(0).tableRef, "finance_budgets_forecasts");
    EXPECT_EQ(idsOf(load("budgeting-forecasting")), QStringList{id});
    EXPECT_TRUE(load("compliance-audit").records.empty());
    EXPECT_TRUE(runTask(db->select(db::FinanceComplianceAuditTable())).empty());
}

TEST_F(FinanceRecordsTest, TheListingFollowsTheBranchScopeNewestFirst) {
    const db::FinanceGeneralLedgerTable table;
    store(table, "a", QStringLiteral("br-A"), 1);
    store(table, "b", QStringLiteral("br-B"), 2);
    store(table, "none", std::nullopt, 3);
    store(table, "gone", QStringLiteral("br-B"), 4, Money(), "Draft", "2026-05-02", "b1", true);
    store(table, "other", QStringLiteral("br-B"), 5, Money(), "Draft", "2026-05-02", "b2");
    // Without a branch in the session the whole business is listed. The rows gone and other are
    // the newest, with minutes 4 and 5, but one is deleted and the other belongs to b2, so the
    // list starts with none from minute 3.
    EXPECT_EQ(idsOf(load("general-ledger")), (QStringList{"none", "b", "a"}));
    grant("finance.view");
    signIn(test::anEmployee().branch(QStringLiteral("br-B")));
    // An employee tied to br-B sees that branch alone; the row without a branch is hidden as well
    // as that of br-A.
    EXPECT_EQ(idsOf(load("general-ledger")), QStringList{"b"});
    // The figures follow the same scope as the list, or the count would give away records the user
    // cannot see.
    EXPECT_EQ(load("general-ledger").figures.records, 1);
    signIn(test::anAdmin().branch(QStringLiteral("br-B")));
    // An admin's branch does not narrow the listing: the same br-B that left an employee one row
    // leaves all three here.
    EXPECT_EQ(idsOf(load("general-ledger")), (QStringList{"none", "b", "a"}));
    signIn(test::anEmployee().role("manager"));
    EXPECT_EQ(idsOf(load("general-ledger")), (QStringList{"none", "b", "a"}));
    // An empty branch is no branch: the user works as the main branch and sees every one.
    signIn(test::anEmployee().branch(QString("")));
    EXPECT_EQ(idsOf(load("general-ledger")), (QStringList{"none", "b", "a"}));
    EXPECT_EQ(load("general-ledger").figures.records, 3);
}

TEST_F(FinanceRecordsTest, ARowWhoseAmountMoneyCannotHoldListsAsADashWithTheRest) {
    const db::FinanceGeneralLedgerTable table;
    store(table, "a", std::nullopt, 1, Money::fromWhole(40), "Draft", "2026-05-02");
    store(table, "c", std::nullopt, 3, Money::fromWhole(2), "Draft", "2026-05-02");
    // As the server may send it: an amount of 1e20, far past Money's range.
    runTask(db->run([](db::Executor& ex) {
        // Written as plain SQL because the insert helper takes a Money, which cannot hold 1e20.
        // The columns not named keep their defaults, and ?1 fills both times with the same number
        // of seconds.
        ex.execute(QStringLiteral("INSERT INTO finance_general_ledger (id, business_id, primary_name, record_date, "
                                  "amount, created_at, updated_at) VALUES ('b', 'b1', 'Name b', '2026-05-03', 1e20, "
                                  "?1, ?1)"),
                   {QDateTime(QDate(2026, 5, 1), QTime(8, 2), Qt::UTC).toSecsSinceEpoch()});
    }));
    const auto listing = load("general-ledger");
    // Row b was created at 08:02, between a at 08:01 and c at 08:03, so it stands in the middle,
    // which is why the checks below look at index 1.
    EXPECT_EQ(idsOf(listing), (QStringList{"c", "b", "a"}));
    EXPECT_FALSE(listing.records[1].amount.inRange());
    EXPECT_EQ(listing.records[1].valueText([](Money m) { return m.toText(); }), kit::beyondRangeText());
    EXPECT_EQ(listing.records[1].primaryName, "Name b");
    // The rows on either side still give their own amounts, so one value out of range does not
    // spoil the reading of the others.
    EXPECT_EQ(listing.records[0].amount, Money::fromWhole(2));
    EXPECT_EQ(listing.records[2].valueText([](Money m) { return m.toText(); }), "40");
    EXPECT_EQ(listing.figures.records, 3);
    // The row dated 3 May belongs to the month summed, so its amount takes the total out of range
    // too, while the count still includes it.
    EXPECT_FALSE(listing.figures.thisMonth.inRange());
}

TEST_F(FinanceRecordsTest, FiguresCountPendingRecordsAndSumThisMonthsAmountsExactly) {
    const db::FinanceGeneralLedgerTable table;
    // The first two rows lie on the first and last day of May, and the next two one day outside
    // it, on 30 April and 1 June, so both ends of the month are tested.
    store(table, "r1", std::nullopt, 1, Money::fromText(u"0.1"), "Pending Approval", "2026-05-01");
    store(table, "r2", std::nullopt, 2, Money::fromText(u"0.2"), "Pending Approval", "2026-05-31");
    store(table, "r3", std::nullopt, 3, Money::fromText(u"1000"), "Approved", "2026-04-30");
    store(table, "r4", std::nullopt, 4, Money::fromText(u"7"), "pending approval", "2026-06-01");
    store(table, "r5", std::nullopt, 5, Money::fromText(u"5"), "Pending Approval", "2026-05-10", "b1", true);
    const auto listing = load("general-ledger");
    EXPECT_EQ(listing.figures.records, 4);
    // Only r1 and r2 count as pending: the status of r4 is in lower case and does not match, and
    // r5 is deleted.
    EXPECT_EQ(listing.figures.pending, 2);
    // The sum is 0.1 + 0.2 and must be exactly 0.3. Added as binary floating-point numbers it
    // would come out as 0.30000000000000004.
    EXPECT_EQ(listing.figures.thisMonth, kit::MoneyFigure(Money::fromText(u"0.3")));

    // Downloaded amounts whose sum Money cannot hold: the figure alone is beyond range.
    const Money huge = Money::fromUnits(std::numeric_limits<qint64>::max() / 2 + 1);
    store(table, "h1", std::nullopt, 6, huge, "Draft", "2026-05-03");
    store(table, "h2", std::nullopt, 7, huge, "Draft", "2026-05-04");
    const auto beyond = load("general-ledger");
    EXPECT_FALSE(beyond.figures.thisMonth.inRange());
    EXPECT_EQ(beyond.figures.records, 6);
    // The four earlier rows and the two large ones are all listed, so a total that cannot be shown
    // does not empty the register.
    EXPECT_EQ(beyond.records.size(), 6u);
}

TEST_F(FinanceRecordsTest, ARecordShowsItsDescriptionOwnerAndValueByWhatItHas) {
    // Starts with a name and a reference only, so each text has to use its second choice: the
    // reference for the description and for the value, the name for the owner.
    finance::FinanceRecord record{.id = "r", .primaryName = "Ann", .secondaryRef = QStringLiteral("INV-7")};
    // The caller supplies the way money is written, so the record itself knows nothing of the
    // currency.
    const auto money = [](Money m) { return QStringLiteral("KES ") + m.toText(); };
    EXPECT_EQ(record.descriptionText(), "INV-7");
    EXPECT_EQ(record.owner(), "Ann");
    EXPECT_EQ(record.valueText(money), "INV-7");
    record.description = QStringLiteral("Fuel");
    record.department = QStringLiteral("Operations");
    record.amount = Money::fromText(u"2.5");
    EXPECT_EQ(record.descriptionText(), "Fuel");
    EXPECT_EQ(record.owner(), "Operations");
    // The reference INV-7 is still set here, so this shows that an amount goes before it as the
    // value.
    EXPECT_EQ(record.valueText(money), "KES " + Money::fromText(u"2.5").toText());
    record.secondaryRef.reset();
    record.amount = Money();
    // With neither a reference nor an amount the value is an empty text, and the money function's
    // "KES " does not appear on its own or with a zero.
    EXPECT_EQ(record.valueText(money), "");
}

}  // namespace
}  // namespace vx
