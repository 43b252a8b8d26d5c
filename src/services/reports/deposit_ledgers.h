#pragma once

// The four deposit ledgers (bank, cash, mobile money and banked amounts):
// each lists the deposits recorded for it, newest first, then the newest 200
// transactions paid by its method ("Bank", "Cash" or "Mobile Money", in any
// letter case as kit/payment_methods.h compares them; the banked ledger has
// none), every branch counted, with the two
// totals summed exactly in SQL over the lines listed. Nothing is written.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "core/utils/money.h"
#include "data/local/executor.h"
#include "services/kit/money_figure.h"
#include "services/print/print_document.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace vx::reports {

enum class LedgerType { Bank, Cash, Mobile, Banked };

struct LedgerTypeInfo {
    LedgerType type;
    QString depositType;  // deposits.deposit_type: "bank", "cash", "mobile_money", "banked"
    QString label;        // "Bank Ledger" ...
    QString subtitle;     // "View bank transactions" ...
    std::optional<QString> transactionMethod;  // "Bank", "Cash", "Mobile Money"; none for the banked ledger
    unsigned colour;      // 0xAARRGGBB
};

// The four ledgers, in the order the reports page shows them.
const std::vector<LedgerTypeInfo>& ledgerTypes();
const LedgerTypeInfo& ledgerTypeInfo(LedgerType type);

// The bank name a text carries on its first line starting "bank:" in any
// letter case (spaces around ignored); "-" when none or when the name is empty.
QString bankNameFromText(const std::optional<QString>& text);
// The text without its "bank:" lines, trimmed; none when nothing is left.
std::optional<QString> notesWithoutBank(const std::optional<QString>& text);

struct DepositLedgerLine {
    QString buyerName;  // deposits: "General Deposit" without customer; "-" for a customer not found
    QString branch;     // "Main Branch" without branch; "-" for a branch not found
    QString documentNumber;
    QString description;  // the notes without their bank line, "-" when none
    QString bankName;
    QString date;  // as stored
    Money amount;
    bool deposit = true;  // false for a transaction line

    bool operator==(const DepositLedgerLine&) const = default;
};

struct DepositLedger {
    std::vector<DepositLedgerLine> lines;  // the deposits, then the transactions
    kit::MoneyFigure totalDeposits;
    kit::MoneyFigure totalTransactions;

    bool anyBeyondRange() const { return kit::anyBeyondRange(totalDeposits, totalTransactions); }
};

// The most transactions a ledger lists.
inline constexpr int kLedgerTransactionLimit = 200;

class DepositLedgerService {
public:
    explicit DepositLedgerService(ProviderContainer& container) : container_(container) {}

    // "You do not have permission to view reports."
    static QString permissionMessage();

    // The ledger of the session's business, behind "reports.view".
    QCoro::Task<DepositLedger> load(LedgerType type);

    static DepositLedger read(db::Executor& ex, const AppSession& session, LedgerType type);

private:
    ProviderContainer& container_;
};

// The export's rows: buyer name, branch, document number, description, bank
// name, date, amount as `fmt` writes it.
std::vector<std::vector<QString>> depositLedgerRows(const DepositLedger& ledger, const Fmt& fmt);
// "Buyer Name,Branch,Document Number,Description,Bank Name,Date,Amount", then
// one quoted line per line, the amount with two decimals.
QString depositLedgerCsv(const DepositLedger& ledger);
// The ledger's label above the table of the rows on A4 landscape pages.
print::Document depositLedgerDocument(const QString& label, const std::vector<std::vector<QString>>& rows);

}  // namespace vx::reports
