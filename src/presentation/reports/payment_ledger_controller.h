#pragma once

// The state of one payment channel's ledger without widgets: the picked
// days, the range's summary and the page of lines shown (newest first, with
// running balances over the whole range), and the exports of every line.

#include "presentation/reports/report_controller.h"
#include "services/reports/payment_ledger.h"

#include <QCoroTask>
#include <QString>

#include <vector>

namespace vx {

class PrintTarget;

class PaymentLedgerController : public ReportController {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 100;

    // Starts on the current month by the application's clock; nothing is
    // read until load().
    PaymentLedgerController(ProviderContainer& container, reports::PaymentChannel channel, QObject* parent = nullptr);

    reports::PaymentChannel channel() const { return channel_; }
    const reports::LedgerRange& range() const { return range_; }
    bool loaded() const { return loaded_; }
    const reports::LedgerSummary& summary() const { return summary_; }
    const std::vector<reports::LedgerLine>& lines() const { return lines_; }

    // Reads the summary and the page. A failure is kept as error() and reaches the caller.
    QCoro::Task<void> load();
    // New days (put in order), from the first page; the caller loads.
    void setRange(reports::LedgerRange range);
    // Another page (kept within the pages there are); the caller loads.
    void setPage(qint64 page);
    qint64 page() const { return page_; }
    qint64 pageCount() const;

    // "Bank Ledger" and so on.
    QString title() const;
    QString totalText() const;
    // "12 entries".
    QString entriesText() const;
    // "Lines 101-200 of 305".
    QString pageText() const;
    // "No Bank entries found".
    QString emptyText() const;
    // A line's amounts as shown: "-" for a debit or credit of 0 (an order's
    // debit always shows its amount).
    QString debitText(const reports::LedgerLine& line) const;
    QString creditText(const reports::LedgerLine& line) const;
    QString balanceText(const reports::LedgerLine& line) const;
    bool anyBeyondRange() const;

    // The exports read every line of the range. Each gives the message to
    // show and whether it is a warning ("No data to export").
    struct ExportOutcome {
        QString message;
        bool warning = false;
    };
    QCoro::Task<ExportOutcome> copyCsv();
    QCoro::Task<ExportOutcome> print(PrintTarget& target);

private:
    reports::PaymentChannel channel_;
    Fmt fmt_;
    reports::LedgerRange range_;
    qint64 page_ = 0;
    bool loaded_ = false;
    reports::LedgerSummary summary_;
    std::vector<reports::LedgerLine> lines_;
};

}  // namespace vx
