/*
 * Checks how the header of a printed document is put together from the session and the business
 * and branch rows. Most of it is a table of scenarios: each one stores its rows in a fresh
 * database, builds a session and compares the loaded header as a whole. A separate test makes the
 * database fail and expects the error to reach the caller.
 */
#include "services/print/print_header.h"

#include "data/local/tables/branches_table.h"
#include "data/local/tables/businesses_table.h"

#include "database_test.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vx {

// Lets gtest show a readable header when a comparison fails. It stands outside the unnamed
// namespace, beside PrintableHeader, because gtest finds it through the type's own namespace. The
// address is quoted so that stray spaces can be seen.
void PrintTo(const PrintableHeader& h, std::ostream* os) {
    *os << "{" << h.businessName.toStdString() << " / " << (h.branchName ? h.branchName->toStdString() : "no branch")
        << " / " << h.email.toStdString() << " / '" << h.address.toStdString() << "'}";
}

namespace {

using test::runTask;

constexpr const char* kBusiness = "biz-1";
constexpr const char* kSessionEmail = "cashier@acme.test";
// Stored with each business but expected in no header: the email comes from the session.
constexpr const char* kBusinessEmail = "office@acme.test";

// Keeps an absent value apart from a blank one: nullptr gives nullopt, "   " stays a string of
// spaces. The address scenarios need both.
std::optional<QString> text(const char* s) {
    if (!s) return std::nullopt;
    return QString::fromUtf8(s);
}

struct BusinessRow {
    const char* id;
    const char* name;
    const char* address = nullptr;
};

// The business comes last with a default, so only the scenario about another business's branch has
// to name one.
struct BranchRow {
    const char* id;
    const char* name;
    const char* address = nullptr;
    const char* businessId = kBusiness;
};

// The rows to store, the session's name and branch, and the header expected from them. The name is
// also the test's name, so it has to be unique and free of spaces.
struct Scenario {
    const char* name;
    std::vector<BusinessRow> businesses;
    std::vector<BranchRow> branches;
    const char* sessionBusinessName;
    const char* sessionBranchId;  // nullptr: no branch
    PrintableHeader expected;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// Fills in the session's email, which each scenario expects.
PrintableHeader header(const char* business, std::optional<QString> branch, const char* address) {
    return {QString::fromUtf8(business), std::move(branch), QString::fromUtf8(kSessionEmail), QString::fromUtf8(address)};
}

// This and kMain must stay above kScenarios: objects in one source file are initialised in the
// order they are written, and the table copies both.
const std::optional<QString> kNoBranch;
const QString kMain = QStringLiteral("Main Street");

// The name is the trimmed row name, then the trimmed session name, then "Your Business";
// placeholders such as "Company" count as no name. So " Acme " in the session gives "Acme" when
// the row holds "business name". The address is the branch's, or the business's when that is blank
// or absent. A blank branch name gives no branch but keeps its address.
const std::vector<Scenario> kScenarios = {
    // The business name.
    {"RowNameWinsOverSession", {{kBusiness, "Acme Traders"}}, {}, "Session Co", nullptr,
     header("Acme Traders", kNoBranch, "")},
    {"RowNameIsTrimmed", {{kBusiness, "  Acme Traders "}}, {}, "", nullptr, header("Acme Traders", kNoBranch, "")},
    {"PlaceholderRowFallsBackToSession", {{kBusiness, "business name"}}, {}, " Acme ", nullptr,
     header("Acme", kNoBranch, "")},
    {"PlaceholdersEverywhereGiveYourBusiness", {{kBusiness, "Company"}}, {}, "Business X", nullptr,
     header("Your Business", kNoBranch, "")},
    {"MissingRowUsesSessionName", {}, {}, "Acme", nullptr, header("Acme", kNoBranch, "")},
    {"OtherBusinessRowIsNotRead", {{"biz-2", "Other Traders", "Elsewhere"}}, {}, "Acme", nullptr,
     header("Acme", kNoBranch, "")},
    {"NoNameAnywhere", {}, {}, "  ", nullptr, header("Your Business", kNoBranch, "")},

    // The branch and the address.
    {"NoBranchTakesBusinessAddress", {{kBusiness, "Acme", " Kampala Road "}}, {}, "", nullptr,
     header("Acme", kNoBranch, "Kampala Road")},
    {"NoBranchNoAddress", {{kBusiness, "Acme"}}, {}, "", nullptr, header("Acme", kNoBranch, "")},
    {"BranchAddressWinsOverBusiness", {{kBusiness, "Acme", "Kampala Road"}}, {{"br-1", " Main Street ", "Plot 4"}}, "",
     "br-1", header("Acme", kMain, "Plot 4")},
    {"BlankBranchAddressFallsBack", {{kBusiness, "Acme", "Kampala Road"}}, {{"br-1", "Main Street", "   "}}, "", "br-1",
     header("Acme", kMain, "Kampala Road")},
    {"MissingBranchAddressFallsBack", {{kBusiness, "Acme", "Kampala Road"}}, {{"br-1", "Main Street"}}, "", "br-1",
     header("Acme", kMain, "Kampala Road")},
    {"BlankBranchNameIsNone", {{kBusiness, "Acme"}}, {{"br-1", "  ", "Plot 4"}}, "", "br-1",
     header("Acme", kNoBranch, "Plot 4")},
    {"MissingBranchRow", {{kBusiness, "Acme", "Kampala Road"}}, {{"br-2", "Other Street", "Plot 9"}}, "", "br-1",
     header("Acme", kNoBranch, "Kampala Road")},
    {"BranchOfAnotherBusinessIsStillRead", {{kBusiness, "Acme"}}, {{"br-1", "Main Street", "Plot 4", "biz-2"}}, "",
     "br-1", header("Acme", kMain, "Plot 4")},
    {"BranchWithoutAnyBusinessRow", {}, {{"br-1", "Main Street"}}, "Acme", "br-1", header("Acme", kMain, "")},
};

class PrintHeaderScenario : public test::DatabaseTest, public ::testing::WithParamInterface<Scenario> {
protected:
    void SetUp() override {
        // The base class prepares the test first; only then can the database be opened.
        DatabaseTest::SetUp();
        open();
    }

    void store(const BusinessRow& b) {
        db::BusinessesCompanion optional;
        optional.address = text(b.address);
        optional.email = text(kBusinessEmail);
        runTask(db->insert(db->businesses(),
                           db::BusinessesCompanion::insert(QString::fromUtf8(b.id), QString::fromUtf8(b.name), optional)));
    }

    void store(const BranchRow& b) {
        db::BranchesCompanion optional;
        optional.address = text(b.address);
        runTask(db->insert(db->branches(), db::BranchesCompanion::insert(QString::fromUtf8(b.id),
                                                                         QString::fromUtf8(b.businessId),
                                                                         QString::fromUtf8(b.name), optional)));
    }
};

TEST_P(PrintHeaderScenario, BuildsTheHeader) {
    const Scenario& s = GetParam();
    // Either list may be empty. One scenario stores a branch whose business has no row, so the
    // insert must not depend on one.
    for (const auto& b : s.businesses) store(b);
    for (const auto& b : s.branches) store(b);

    AppSession session;
    session.userId = QStringLiteral("user-1");
    session.businessId = QString::fromUtf8(kBusiness);
    session.businessName = QString::fromUtf8(s.sessionBusinessName);
    // A nullptr in the table becomes a session without a branch.
    session.branchId = text(s.sessionBranchId);
    session.email = QString::fromUtf8(kSessionEmail);

    EXPECT_EQ(runTask(loadPrintableHeader(*db, session)), s.expected);
}

// Names each test after its scenario instead of its index, so a failure points to its row of the
// table.
INSTANTIATE_TEST_SUITE_P(Header, PrintHeaderScenario, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

class PrintHeaderTest : public test::DatabaseTest {};

TEST_F(PrintHeaderTest, DatabaseFailureReachesTheCaller) {
    open();
    // Without the table, reading the branch is a database error, unlike a branch row that is
    // merely missing, which the scenarios accept.
    runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("DROP TABLE branches")); }));

    AppSession session;
    session.businessId = QString::fromUtf8(kBusiness);
    // The session needs a branch, as that is what leads to the dropped table. The absent business
    // row is no error in itself.
    session.branchId = QStringLiteral("br-1");

    EXPECT_ANY_THROW(runTask(loadPrintableHeader(*db, session)));
}

}  // namespace
}  // namespace vx
