#pragma once

// The eleven finance registers: fixed definitions built into the system, each
// with its title, accent colour, icon, three workflow steps, four form field
// labels and the local table that keeps its records; the five record
// statuses; the lookup of a register by its id; and who may use a register.

#include "core/providers/app_session.h"
#include "data/local/executor.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace vx::finance {

struct FinanceRegister {
    QString id;           // "petty-cash"; the register's page is "/finance/" + id
    QString icon;         // the name of its icon in the application's icon set
    QRgb color = 0;       // the register's accent
    QString title;        // "Petty Cash"
    QString description;  // one line under the title
    std::array<QString, 3> steps;   // the workflow, shown numbered 1 to 3
    std::array<QString, 4> fields;  // labels: primary name, secondary reference, description, amount
    QString tableName;    // the local table of its records, also the table of its queued changes

    // The index of the field labelled "Department"; none when the register has none.
    std::optional<int> departmentField() const;
    // The status a new record starts with on the register's page.
    QString initialStatus() const;
};

// The index of the field that is read as the record's amount.
inline constexpr int kAmountField = 3;

// The eleven registers in display order, made once.
const std::vector<FinanceRegister>& financeRegisters();

// The register whose id equals `id` exactly; the first register (payment
// requisitions) for any other text.
const FinanceRegister& registerFor(const QString& id);

// "Draft", "Pending Approval", "Approved", "Posted", "Reconciled", in that order.
const QStringList& recordStatuses();
QString draftStatus();
QString pendingApprovalStatus();

// The labels of the finance flow's eleven steps, in order.
const QStringList& financeFlowSteps();

// Whether a role's name names a finance role: "manager", "accountant",
// "finance_manager" or "finance manager", in any letter case, blanks around
// ignored.
bool isFinanceRoleName(const QString& name);

// Whether the session may use the register. Every register but petty cash is
// open to every session; petty cash to the role "admin" (exactly), to a role
// that is a finance role name, and to a business-defined role whose name
// (`businessRoleName`, when the session's role names one) is one. Without a
// session no register may be used.
bool canUseRegister(const FinanceRegister& reg, const std::optional<AppSession>& session,
                    const std::optional<QString>& businessRoleName = std::nullopt);

// The name of the active business role that the session's role names, within
// the session's business; none for the built-in roles and unknown ids.
std::optional<QString> businessRoleNameIn(db::Executor& ex, const AppSession& session);

}  // namespace vx::finance
