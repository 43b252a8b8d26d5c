// The catalogue of the finance registers: the lookup by id, the table of each
// register, and who may use petty cash, business-defined roles included.
#include "services/finance/finance_registers.h"

#include "data/local/tables/business_roles_table.h"
#include "session_builder.h"
#include "signed_in_device_test.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QSet>

namespace vx {
namespace {

using finance::canUseRegister;
using finance::financeRegisters;
using finance::registerFor;

TEST(FinanceRegisters, ElevenRegistersEachWithItsOwnTableAndIcon) {
    const auto& all = financeRegisters();
    ASSERT_EQ(all.size(), 11u);
    // A set drops duplicates, so a size of 11 further down proves that no two registers share a
    // table, an icon or an id.
    QSet<QString> tables, icons, ids;
    for (const auto& reg : all) {
        tables.insert(reg.tableName);
        icons.insert(reg.icon);
        ids.insert(reg.id);
        EXPECT_TRUE(reg.tableName.startsWith(QStringLiteral("finance_"))) << reg.tableName.toStdString();
    }
    EXPECT_EQ(tables.size(), 11);
    EXPECT_EQ(icons.size(), 11);
    EXPECT_EQ(ids.size(), 11);
    // A table name can't be derived from the id: compliance-audit only swaps its hyphen for an
    // underscore, but budgeting-forecasting becomes finance_budgets_forecasts.
    EXPECT_EQ(registerFor("budgeting-forecasting").tableName, "finance_budgets_forecasts");
    EXPECT_EQ(registerFor("compliance-audit").tableName, "finance_compliance_audit");
    EXPECT_EQ(registerFor("tax-management").tableName, "finance_tax_management");
}

TEST(FinanceRegisters, LookupIsExactAndFallsBackToPaymentRequisitions) {
    EXPECT_EQ(registerFor("petty-cash").title, "Petty Cash");
    // Different case, an empty id, an unknown one and a trailing space each miss, and a miss gives
    // a usable register, not an error. A caller that must notice a wrong id has to compare the id
    // it gets back.
    for (const char* id : {"Petty-Cash", "", "nothing", "petty-cash "})
        EXPECT_EQ(registerFor(id).id, "payment-requisitions") << id;
}

TEST(FinanceRegisters, OnlyTwoRegistersHaveADepartmentAndTheirStatusesStartAsThePageSays) {
    for (const auto& reg : financeRegisters()) {
        const bool hasDepartment = reg.id == "payment-requisitions" || reg.id == "budgeting-forecasting";
        // The optional holds 1 for two registers and is empty for the rest, so it must be checked
        // before use.
        EXPECT_EQ(reg.departmentField(), hasDepartment ? std::optional<int>(1) : std::nullopt) << reg.id.toStdString();
        EXPECT_EQ(reg.initialStatus(), reg.id == "payment-requisitions" ? "Pending Approval" : "Draft") << reg.id.toStdString();
    }
}

TEST(FinanceRegisters, PettyCashIsForAdministratorsAndFinanceRoles) {
    const auto& pettyCash = registerFor("petty-cash");
    const auto& ledger = registerFor("general-ledger");
    // Case counts for admin, so Admin is refused, yet ACCOUNTANT passes in capitals. Finance
    // manager may be written with a space or an underscore but not a hyphen. The id role-7f3a
    // opens nothing by itself.
    const struct {
        const char* role;
        bool pettyCash;
    } cases[] = {{"admin", true},           {"Admin", false},         {"Manager", true},
                 {"ACCOUNTANT", true},      {"Finance Manager", true}, {"finance_manager", true},
                 {"finance-manager", false}, {"employee", false},      {"role-7f3a", false}};
    for (const auto& c : cases) {
        const AppSession session = test::anAdmin().role(c.role);
        EXPECT_EQ(canUseRegister(pettyCash, session), c.pettyCash) << c.role;
        // The ledger stays open to each of these roles, so a refusal above comes from petty cash's
        // own rule and not from the session.
        EXPECT_TRUE(canUseRegister(ledger, session)) << c.role;
    }
    // Without a session nothing is open.
    for (const auto& reg : financeRegisters()) EXPECT_FALSE(canUseRegister(reg, std::nullopt)) << reg.id.toStdString();
}

TEST(FinanceRegisters, ABusinessRoleNamedAfterAFinanceRoleOpensPettyCash) {
    const auto& pettyCash = registerFor("petty-cash");
    // This role id is refused on its own, so the name passed as third argument decides here.
    const AppSession session = test::anAdmin().role("role-7f3a");
    for (const char* name : {"Accountant", " finance manager ", "MANAGER", "Finance_Manager"})
        EXPECT_TRUE(canUseRegister(pettyCash, session, QString::fromUtf8(name))) << name;
    // The whole name must match: Chief accountant contains a finance role and is still refused.
    for (const char* name : {"Cashier", "Chief accountant", "finance-manager", ""})
        EXPECT_FALSE(canUseRegister(pettyCash, session, QString::fromUtf8(name))) << name;
}

class FinanceRoleNameTest : public test::SignedInDeviceTest {
protected:
    void storeRole(const QString& id, const QString& business, const QString& name, bool active = true) {
        db::BusinessRolesCompanion o;
        o.isActive = active;
        test::runTask(db->insert(db::BusinessRolesTable(), db::BusinessRolesCompanion::insert(id, business, name, o)));
    }
    // The lambda copies the session, so the task holds its own while it runs.
    std::optional<QString> nameFor(const AppSession& session) {
        return test::runTask(db->run([session](db::Executor& ex) { return finance::businessRoleNameIn(ex, session); }));
    }
};

TEST_F(FinanceRoleNameTest, ReadsTheActiveRoleOfTheSessionsBusinessOnly) {
    storeRole("r-acc", "b1", "Accountant");
    // This row and the next carry the same name as the first, so only the inactive flag or the
    // other business can make their lookups come back empty.
    storeRole("r-old", "b1", "Accountant", false);
    storeRole("r-other", "b2", "Accountant");
    EXPECT_EQ(nameFor(test::anAdmin().role("r-acc")), QStringLiteral("Accountant"));
    EXPECT_EQ(nameFor(test::anAdmin().role("r-old")), std::nullopt);
    EXPECT_EQ(nameFor(test::anAdmin().role("r-other")), std::nullopt);
    EXPECT_EQ(nameFor(test::anAdmin().role("employee")), std::nullopt);
}

}  // namespace
}  // namespace vx
