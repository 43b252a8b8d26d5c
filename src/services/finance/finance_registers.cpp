/*
 * Holds the register definitions as one table built on first use, and answers lookups and access
 * questions from it. Access is decided in two steps: businessRoleNameIn reads the name of a
 * business-defined role from the database, and the caller hands that name to canUseRegister, which
 * reads nothing itself. The table, the statuses and the flow labels live in function-local
 * statics, so references to them stay valid while the program runs. Titles and labels are
 * translated when their list is first asked for, so a translator installed later does not change
 * them.
 */
#include "services/finance/finance_registers.h"

#include "data/local/tables/business_roles_table.h"

#include <QCoreApplication>

namespace vx::finance {

namespace {

// Gives the free functions here a tr() with the translation context "FinanceRegisters"; it holds
// no data.
struct RegisterText {
    Q_DECLARE_TR_FUNCTIONS(FinanceRegisters)
};

// Each entry is filled by position, in the order the members stand in FinanceRegister, so a member
// added or moved there must be followed in every entry. The order of the entries matters too: the
// first one is what registerFor falls back to. Colours are written as alpha, red, green, blue,
// with 0xFF in front for full opacity.
std::vector<FinanceRegister> makeRegisters() {
    const auto s = [](const char* text) { return RegisterText::tr(text); };
    return {
        {"payment-requisitions", "clipboard_check", 0xFFEC4899, s("Payment Requisitions"),
         s("Payment requests and approval workflows"),
         {s("Department head submits a requisition for vendor services."),
          s("Workflow routes it to the Finance Manager for approval."),
          s("Approved requisitions are converted into payable entries.")},
         {s("Requester"), s("Department"), s("Vendor / Payee"), s("Amount")},
         "finance_payment_requisitions"},
        {"accounts-payable", "receipt", 0xFF0EA5E9, s("Accounts Payable"), s("Vendor invoices and supplier payments"),
         {s("Approved requisition becomes a payable entry."), s("Accountant processes the vendor invoice."),
          s("Payment is scheduled, posted, and tracked to settlement.")},
         {s("Supplier"), s("Invoice Number"), s("Due Date"), s("Amount")},
         "finance_accounts_payable"},
        {"petty-cash", "money", 0xFFF97316, s("Petty Cash"), s("Small expenses, vouchers, reconciliation"),
         {s("Employee requests petty cash for a small expense."), s("Custodian issues funds and records a voucher."),
          s("Vouchers are reconciled weekly against the cash fund.")},
         {s("Requester"), s("Expense Purpose"), s("Voucher Number"), s("Amount")},
         "finance_petty_cash"},
        {"accounts-receivable", "people", 0xFF10B981, s("Accounts Receivable"), s("Customer invoices and collections"),
         {s("Sales department issues invoices to customers."), s("Receivables are tracked by due date and customer."),
          s("Overdue balances trigger reminders and collection follow-up.")},
         {s("Customer"), s("Invoice Number"), s("Due Date"), s("Amount")},
         "finance_accounts_receivable"},
        {"cash-management", "bank", 0xFF0891B2, s("Cash Management"), s("Bank accounts, reconciliations, liquidity"),
         {s("All inflows and outflows update bank and cash balances."), s("Finance Manager monitors liquidity positions."),
          s("Bank, cash, and mobile money accounts are reconciled.")},
         {s("Account"), s("Transaction Type"), s("Reference"), s("Amount")},
         "finance_cash_management"},
        {"fixed-assets", "robot_arm", 0xFF64748B, s("Fixed Assets"), s("Asset lifecycle and depreciation"),
         {s("Company purchases equipment or long-term assets."),
          s("Asset is recorded with cost, custodian, and useful life."),
          s("Depreciation is scheduled and linked to the ledger.")},
         {s("Asset Name"), s("Custodian"), s("Useful Life"), s("Cost")},
         "finance_fixed_assets"},
        {"budgeting-forecasting", "growth", 0xFFF59E0B, s("Budgeting and Forecasting"),
         s("Planning and performance tracking"),
         {s("Finance Manager compares actual spend against budget."),
          s("Variance is reviewed by department and cost center."),
          s("Forecasts are adjusted using cash flow and receivable trends.")},
         {s("Budget Name"), s("Department"), s("Period"), s("Amount")},
         "finance_budgets_forecasts"},
        {"general-ledger", "list", 0xFF4F46E5, s("General Ledger"), s("Central repository of all transactions"),
         {s("Every transaction posts automatically to the ledger."),
          s("Double-entry integrity is checked before posting."),
          s("Ledger balances feed consolidated financial reports.")},
         {s("Journal Reference"), s("Account"), s("Description"), s("Amount")},
         "finance_general_ledger"},
        {"tax-management", "calculator", 0xFFEF4444, s("Tax Management"), s("VAT, income tax, regulatory filings"),
         {s("System calculates VAT on sales transactions."),
          s("Withholding tax is calculated on qualifying vendor payments."),
          s("Tax filing schedules are prepared for submission.")},
         {s("Tax Type"), s("Tax Period"), s("Reference"), s("Amount")},
         "finance_tax_management"},
        {"financial-reporting", "bar_chart", 0xFF8B5CF6, s("Financial Reporting"),
         s("Profit and loss, balance sheet, compliance"),
         {s("Monthly reports are generated from ledger balances."),
          s("Profit and loss, balance sheet, and cash flow are reviewed."),
          s("Reports are shared with management for decisions.")},
         {s("Report Name"), s("Period"), s("Prepared By"), s("Reference")},
         "finance_financial_reporting"},
        {"compliance-audit", "shield_person", 0xFF14B8A6, s("Compliance and Audit"),
         s("Audit trails and standards adherence"),
         {s("Auditor reviews transactions, requisitions, vouchers, and reports."),
          s("System provides approval and posting audit trails."), s("Exceptions are tracked through resolution.")},
         {s("Audit Area"), s("Reviewer"), s("Finding / Reference"), s("Risk Score")},
         "finance_compliance_audit"},
    };
}

}  // namespace

// The label text itself marks the field, so renaming a "Department" label takes the department
// away from its register. It stands at index 1 in "payment-requisitions" and in
// "budgeting-forecasting"; a label that merely contains the word would not match.
std::optional<int> FinanceRegister::departmentField() const {
    for (int i = 0; i < int(fields.size()); ++i)
        if (fields[std::size_t(i)] == QLatin1String("Department")) return i;
    return std::nullopt;
}

// The choice goes by the stored id, not by the translated title. Both results come from
// recordStatuses, so a new record starts with a status of that list.
QString FinanceRegister::initialStatus() const {
    return id == QLatin1String("payment-requisitions") ? pendingApprovalStatus() : draftStatus();
}

const std::vector<FinanceRegister>& financeRegisters() {
    // The language guarantees that this is built once, even when several threads make the first
    // call together.
    static const std::vector<FinanceRegister> registers = makeRegisters();
    return registers;
}

const FinanceRegister& registerFor(const QString& id) {
    const std::vector<FinanceRegister>& all = financeRegisters();
    for (const FinanceRegister& reg : all)
        if (reg.id == id) return reg;
    // An unknown id is not reported: "foo" gives "payment-requisitions". A caller that must refuse
    // unknown ids has to compare the id of the result with the one it asked for. This line also
    // needs the table never to be empty.
    return all.front();
}

// The statuses are left untranslated, unlike the labels, because they are the values records
// carry. draftStatus and pendingApprovalStatus pick theirs by position, 0 and 1, so a new status
// belongs after those two.
const QStringList& recordStatuses() {
    static const QStringList statuses{QStringLiteral("Draft"), QStringLiteral("Pending Approval"),
                                      QStringLiteral("Approved"), QStringLiteral("Posted"),
                                      QStringLiteral("Reconciled")};
    return statuses;
}

QString draftStatus() { return recordStatuses().at(0); }

QString pendingApprovalStatus() { return recordStatuses().at(1); }

// These labels are kept apart from the register titles and differ in places ("Payment Requisition"
// here, "Payment Requisitions" there), so a register added to the table needs its step added here
// as well.
const QStringList& financeFlowSteps() {
    static const QStringList steps{
        RegisterText::tr("Payment Requisition"),
        RegisterText::tr("Accounts Payable"),
        RegisterText::tr("Petty Cash"),
        RegisterText::tr("Accounts Receivable"),
        RegisterText::tr("Cash Management"),
        RegisterText::tr("Fixed Assets"),
        RegisterText::tr("Budgeting and Forecasting"),
        RegisterText::tr("General Ledger"),
        RegisterText::tr("Tax Management"),
        RegisterText::tr("Financial Reporting"),
        RegisterText::tr("Compliance and Audit"),
    };
    return steps;
}

bool isFinanceRoleName(const QString& name) {
    // " Finance_Manager " becomes "finance_manager" and matches; "finance-manager" does not, since
    // only the blank and the underscore form are listed.
    const QString folded = name.trimmed().toLower();
    return folded == QLatin1String("manager") || folded == QLatin1String("accountant") ||
           folded == QLatin1String("finance_manager") || folded == QLatin1String("finance manager");
}

bool canUseRegister(const FinanceRegister& reg, const std::optional<AppSession>& session,
                    const std::optional<QString>& businessRoleName) {
    // The missing session is refused first, even for the registers open to everyone; the later
    // lines rely on it when they read the session.
    if (!session) return false;
    if (reg.id != QLatin1String("petty-cash")) return true;
    if (session->isAdmin()) return true;
    // The built-in roles are compared without their blanks trimmed, as stored.
    const QString role = session->role.toLower();
    // A session role "Accountant" passes here without a business role name.
    if (role == QLatin1String("manager") || role == QLatin1String("accountant") ||
        role == QLatin1String("finance_manager") || role == QLatin1String("finance manager"))
        return true;
    // Reached when the session's role is not itself a finance role, for instance the id of a
    // business role. If that role is named "Finance Manager" the session may use petty cash; if
    // the caller passed no name, it may not.
    return businessRoleName && isFinanceRoleName(*businessRoleName);
}

std::optional<QString> businessRoleNameIn(db::Executor& ex, const AppSession& session) {
    // An empty role can name nothing, so the query is spared.
    if (session.role.isEmpty()) return std::nullopt;
    const db::BusinessRolesTable roles;
    db::Query q;
    // The session's role is taken as a role id. A role that has been deactivated, or that belongs
    // to another business, gives no name and so opens nothing in canUseRegister.
    q.where = roles.id().equals(session.role) && roles.businessId().equals(session.businessId) &&
              roles.isActive().equals(true);
    const std::vector<db::BusinessRole> found = ex.select(roles, q);
    if (found.empty()) return std::nullopt;
    // The name is returned as stored; isFinanceRoleName does the trimming and case folding.
    return found.front().name;
}

}  // namespace vx::finance
