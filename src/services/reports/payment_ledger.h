#pragma once

// The ledger of one payment channel (bank, cash or mobile money) over a range
// of days: every money movement of the range whose payment method names the
// channel (money_movements.h: the sales at the till, the refunds of paid
// returns, the transactions, the expenses and, in cash, what was paid to
// suppliers), each a line of money in (debit) or out (credit), with the
// running balance from the range's oldest line to each line. A paid order and
// the payment recorded for it are one line (the order's), so the cash flow of
// the range is what the three ledgers show together. The channel is matched
// in SQL, the lines are counted and read a page at a time newest first, and
// the running balance and the totals cover every line of the range, whichever
// page is shown. Reading only reads.
//
// Branch scope: an "admin", or a session without branch, sees every branch;
// any other session the lines of its branch.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "data/local/executor.h"
#include "services/kit/money_figure.h"
#include "services/print/print_document.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vx::reports {

enum class PaymentChannel { Bank, Cash, Mobile };

// "bank", "cash" or "mobile"; none for any other text.
std::optional<PaymentChannel> paymentChannelOf(const QString& key);
// "Bank Ledger", "Cash Ledger", "Mobile Money Ledger".
QString paymentLedgerTitle(PaymentChannel channel);
// "Bank", "Cash", "Mobile Money".
QString paymentChannelName(PaymentChannel channel);
// Whether a payment method's text names the channel, in any letter case:
// cash "cash"; bank "bank"; mobile "mobile", "momo", "mtn" or "airtel".
bool matchesPaymentChannel(PaymentChannel channel, const QString& paymentMethod);

// The days of the ledger, both included.
struct LedgerRange {
    QDate from;
    QDate to;

    static LedgerRange monthOf(QDate day);
    // "01/06/2026 - 30/06/2026".
    QString label() const;
    bool operator==(const LedgerRange&) const = default;
};

struct LedgerLine {
    // The customer ("Walk-in" for a sale or refund without one), for a
    // transaction without one its user, an expense's type ("Other" when not
    // found), a supplier payment's supplier; "-" when unknown.
    QString party;
    QString branch;           // "Main Branch" without branch, "-" for an id of no branch
    QString documentNumber;   // the order, transaction or supplier invoice number; "-" for an expense
    QString accountProvider;  // the account named in a transaction's text, else the payment method
    QString description;      // possibly empty
    // "dd MMM yyyy": a transaction's or expense's date as stored when it
    // reads as a date (else the stored text), otherwise the line's day.
    QString date;
    QDateTime sortDate;
    kit::MoneyFigure debit;
    kit::MoneyFigure credit;
    kit::MoneyFigure runningBalance;  // every debit less every credit up to this line
    bool order = false;               // a sale's line (its debit always shows, 0 included)

    bool operator==(const LedgerLine&) const = default;
};

// What the whole range holds.
struct LedgerSummary {
    qint64 lines = 0;
    // The channel's turnover: every line's debit and credit added.
    kit::MoneyFigure total;
    // Every debit less every credit: the newest line's running balance.
    kit::MoneyFigure closingBalance;

    bool operator==(const LedgerSummary&) const = default;
};

// The account of a text's first line that starts "bank:", "account:" or
// "provider:" (in any letter case, blanks around ignored): what follows its
// first colon, trimmed; `fallback` when there is no such line or it names
// nothing.
QString accountFromText(const std::optional<QString>& text, const QString& fallback);
// The text without its account lines, trimmed; none when nothing remains.
std::optional<QString> notesWithoutAccount(const std::optional<QString>& text);

LedgerSummary readLedgerSummary(db::Executor& ex, const AppSession& session, PaymentChannel channel,
                                const LedgerRange& range);
// The lines [offset, offset + limit) of the range, newest first (equal times
// in a fixed order), each with its running balance.
std::vector<LedgerLine> readLedgerLines(db::Executor& ex, const AppSession& session, PaymentChannel channel,
                                        const LedgerRange& range, qint64 offset, qint64 limit);

// A page and the range's summary, read together on the database's worker.
struct LedgerPage {
    LedgerSummary summary;
    qint64 offset = 0;
    std::vector<LedgerLine> lines;
};
QCoro::Task<LedgerPage> loadLedgerPage(ProviderContainer& container, PaymentChannel channel, LedgerRange range,
                                       qint64 offset, qint64 limit);
// Every line of the range, for the exports.
QCoro::Task<std::vector<LedgerLine>> loadLedgerLines(ProviderContainer& container, PaymentChannel channel,
                                                     LedgerRange range);

// The exports' headings: "Party", "Branch", "Document Number",
// "Account / Provider", "Description", "Date", "Debit", "Credit",
// "Running Balance".
QStringList ledgerExportHeadings();
// The CSV text: the headings' line as it stands, then one quoted line per
// line, amounts with two decimals.
QString ledgerCsv(const std::vector<LedgerLine>& lines);
// The printed table under the title, A4 landscape, amounts as `money` writes them.
print::Document ledgerDocument(const QString& title, const std::vector<LedgerLine>& lines,
                               const std::function<QString(const kit::MoneyFigure&)>& money);

}  // namespace vx::reports
