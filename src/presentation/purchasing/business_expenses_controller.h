#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "core/utils/money.h"
#include "core/utils/number_parsers.h"
#include "services/purchasing/expenses.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// What the expense form holds when "Add" is pressed, as typed.
struct ExpenseFormValues {
    std::optional<QString> expenseTypeId;
    QString description;
    QString amountText;
};

// How a press of "Add" ended.
enum class ExpenseSaveOutcome {
    Refused,     // no type, or an amount its field refuses: nothing written, the form keeps its values
    Synced,      // recorded, and the synchronisation that followed did not fail
    SyncFailed,  // recorded locally; the synchronisation failed
};

// The state and the actions of the business expenses page, without widgets:
// the business's expenses (within the branch for a user tied to one) and
// expense types, their total, the recording of an expense followed by a
// synchronisation that is waited for, and the deletion by an administrator.
class BusinessExpensesController : public QObject {
    Q_OBJECT
public:
    explicit BusinessExpensesController(ProviderContainer& container, QObject* parent = nullptr);
    ~BusinessExpensesController() override;

    // True until the first list has arrived; without a session it stays true.
    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    const std::vector<db::Expense>& expenses() const { return lists_.expenses; }
    const std::vector<db::ExpenseType>& types() const { return lists_.types; }
    QString typeName(const QString& expenseTypeId) const { return lists_.typeName(expenseTypeId); }
    kit::MoneyFigure total() const { return lists_.total(); }
    // The session's currency.
    Fmt fmt() const;
    // The deletion is offered to role "admin" only.
    bool canDelete() const;
    // The amount field read by the amount reader: above 0, at most kMaxEnteredAmount.
    static FieldReading<Money> readAmount(const QString& text);
    // The message under the amount field after a refused "Add"; empty otherwise.
    const QString& amountError() const { return amountError_; }

    // Reads both lists again; the old ones stay until the new ones arrive.
    QCoro::Task<void> load();
    // Records the expense, waits for the synchronisation's outcome and shows
    // the messages: "Expense recorded", then the synchronisation's own. An
    // amount the field refuses gives amountError() and writes nothing; no
    // type chosen shows refusalMessage(). A failure of the recording clears
    // the busy state and is thrown.
    QCoro::Task<ExpenseSaveOutcome> save(ExpenseFormValues values);
    // Deletes the expense and reads the lists again.
    QCoro::Task<void> deleteExpense(QString expenseId);

    static QString refusalMessage() { return purchasing::ExpenseService::amountMessage(); }
    static QString recordedMessage();
    static QString syncedMessage();
    // "Saved locally. Sync failed: " and the error, or "Unknown error".
    static QString syncFailedMessage(const std::optional<QString>& error);

signals:
    // The lists, the busy state or the session changed.
    void changed();
    // A save reached the database: the form is emptied.
    void recorded();

private:
    ProviderContainer& container_;
    purchasing::ExpenseLists lists_;
    QString amountError_;
    bool loading_ = true;
    bool saving_ = false;
};

}  // namespace vx
