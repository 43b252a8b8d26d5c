#pragma once

// Recording a deposit into one of the deposit ledgers: the deposits row and
// its queue row ("create" of "deposits") in one transaction, behind
// "reports.view", for the session's branch. The amount is a positive amount
// read by the shared reader; the document number, bank name and notes are
// trimmed.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/executor.h"
#include "data/local/tables/deposits_table.h"
#include "services/reports/deposit_ledgers.h"

#include <QCoroTask>
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace vx::reports {

// The notes a deposit stores: "Bank: " and the bank name when there is one,
// then the notes when there are any, joined by a line feed; none when both
// are empty. Both are trimmed first.
std::optional<QString> encodedDepositNotes(const QString& bankName, const QString& notes);

// "Record " + the ledger's label + " Deposit".
QString recordDepositTitle(LedgerType type);
// The ledger's label + " deposit recorded".
QString depositRecordedMessage(LedgerType type);

// A customer a deposit may name.
struct DepositCustomer {
    QString id;
    QString name;

    bool operator==(const DepositCustomer&) const = default;
};

struct NewDeposit {
    LedgerType type = LedgerType::Bank;
    Money amount;  // above 0
    std::optional<QString> customerId;
    QString reference;
    QString bankName;
    QString notes;
    QDate date;
};

class DepositRecordingService {
public:
    explicit DepositRecordingService(ProviderContainer& container) : container_(container) {}

    // "You do not have permission to record deposits."
    static QString permissionMessage();
    // "Enter an amount above 0."
    static QString amountMessage();

    // The customers of the session's business that are not deleted, by name.
    QCoro::Task<std::vector<DepositCustomer>> customers();

    // Records the deposit, queues it and starts a synchronisation; the stored row.
    QCoro::Task<db::Deposit> record(NewDeposit deposit);

    // The write on an open connection, the time of saving given.
    static db::Deposit write(db::Executor& ex, const AppSession& session, const NewDeposit& deposit,
                             const QDateTime& now);

private:
    ProviderContainer& container_;
};

}  // namespace vx::reports
