#pragma once

// The business's expense types and business expenses: the list of types with
// their creation, edit and deletion, and the recorded expenses with their
// recording and deletion. Every write and its queue row commit in one
// transaction; every read stays within the session's business.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/tables/expense_types_table.h"
#include "data/local/tables/expenses_table.h"
#include "services/kit/money_figure.h"
#include "services/kit/payment_methods.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace vx::purchasing {

// What the expense type dialog holds when it is saved, as typed.
struct ExpenseTypeInput {
    QString name;
    QString description;
};

// What the expense form holds when it is saved, as typed.
struct ExpenseRequest {
    std::optional<QString> expenseTypeId;  // none (or empty) until a type is chosen
    Money amount;  // read from its field by the form: above 0, at most kMaxEnteredAmount
    QString description;
    QDateTime now;  // the rows' times; its local day is the expense date
    // Starts a synchronisation after the write. A screen that waits for the
    // synchronisation's outcome runs its own and turns this off.
    bool startSync = true;
};

// The business expenses page's lists.
struct ExpenseLists {
    std::vector<db::Expense> expenses;   // newest first by creation
    std::vector<db::ExpenseType> types;  // by name, in character-code order

    // The name of the type with that id; the id itself for a type not listed
    // (one deleted since).
    QString typeName(const QString& expenseTypeId) const;
    // The sum of the listed expenses; beyond range past Money's range.
    kit::MoneyFigure total() const;
};

class ExpenseService {
public:
    static constexpr const char* kPaymentMethod = kit::kCashMethod;
    // The server's name of the table `expenses`.
    static constexpr const char* kServerTable = "business_expenses";

    explicit ExpenseService(ProviderContainer& container) : container_(container) {}

    static QString notLoggedIn();
    static QString typeNotFound();
    static QString permissionMessage();
    // The refusal of an expense without a type or a positive amount.
    static QString amountMessage();

    // --- Expense types ---------------------------------------------------------
    // The business's types by name (upper case before lower case); empty
    // without a session.
    QCoro::Task<std::vector<db::ExpenseType>> listTypes();
    // Stores a new type behind "finance.create", queued as a creation. A name
    // that is blank once trimmed stores nothing and gives none; a blank
    // description is stored and queued as null.
    QCoro::Task<std::optional<db::ExpenseType>> createType(ExpenseTypeInput input, QDateTime now);
    // Renames and redescribes one of the business's types behind
    // "finance.edit", queued as an update with the changed columns and the
    // time of the change. A blank name changes nothing and gives false.
    QCoro::Task<bool> editType(QString expenseTypeId, ExpenseTypeInput input, QDateTime now);
    // Deletes one of the business's types behind "finance.delete", queued as
    // a deletion. The expenses recorded under it keep its id. A type that is
    // gone already (a second press) deletes and queues nothing.
    QCoro::Task<void> deleteType(QString expenseTypeId);

    // --- Business expenses -----------------------------------------------------
    // The business's expenses and types. A session held to one branch by
    // the branch scope (kit/branch_scope.h) sees only that branch's expenses.
    QCoro::Task<ExpenseLists> list();
    // Records one expense behind "finance.create": the amount, which must be
    // more than 0 and at most kMaxEnteredAmount, under a chosen type, paid in
    // cash on the local day of `now`, in the session's branch. A blank
    // description is stored as NULL and queued as null.
    QCoro::Task<db::Expense> record(ExpenseRequest request);
    // Deletes one of the business's expenses behind "finance.delete", queued
    // as a deletion. An expense that is gone already deletes and queues nothing.
    QCoro::Task<void> deleteExpense(QString expenseId);
    // Whether the list offers the deletion of an expense to the session.
    static bool offersDeletion(const AppSession& session) { return session.isAdmin(); }

private:
    ProviderContainer& container_;
};

}  // namespace vx::purchasing
