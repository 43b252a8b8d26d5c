/*
 * Holds one payment channel's ledger for a range of days: it reads a page of lines with the
 * range's summary, turns amounts into text and exports the whole range. setRange() and setPage()
 * change only what is asked for and emit changed(), so a caller must follow them with load() to
 * get matching lines. The texts and the page count come from the last summary read, while the
 * exports read their own lines and ignore the page.
 */
#include "presentation/reports/payment_ledger_controller.h"

#include "core/platform/clock.h"
#include "services/print/print_service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace vx {

// The clock's time is made local before its date is taken, so the month is the user's own even
// when UTC is already in the next one.
PaymentLedgerController::PaymentLedgerController(ProviderContainer& container, reports::PaymentChannel channel,
                                                 QObject* parent)
    : ReportController(container, parent), channel_(channel), fmt_(Fmt::of(container)),
      range_(reports::LedgerRange::monthOf(container.read(clockProvider).now().toLocalTime().date())) {}

QCoro::Task<void> PaymentLedgerController::load() {
    QPointer<PaymentLedgerController> self(this);
    ProviderContainer& container = container_;
    QCoro::Task<void> loading = runLoad([self, &container]() -> QCoro::Task<void> {
        if (!self) co_return;
        // Not loaded unless this read succeeds; the lines shown before stay until then.
        self->loaded_ = false;
        QCoro::Task<reports::LedgerPage> reading =
            reports::loadLedgerPage(container, self->channel_, self->range_, self->page_ * kPageSize, kPageSize);
        reports::LedgerPage page = co_await std::move(reading);
        // The controller may be destroyed while the read is suspended; the result is then dropped
        // instead of written to a dead object.
        if (!self) co_return;
        self->summary_ = page.summary;
        self->lines_ = std::move(page.lines);
        self->loaded_ = true;
    });
    co_await std::move(loading);
}

void PaymentLedgerController::setRange(reports::LedgerRange range) {
    // Days picked in the wrong order are swapped, so from is never after to.
    if (range.to < range.from) std::swap(range.from, range.to);
    range_ = range;
    page_ = 0;
    emit changed();
}

void PaymentLedgerController::setPage(qint64 page) {
    // The limit comes from the last summary read: with 305 lines the pages are 0 to 3, so 4
    // becomes 3 and -1 becomes 0.
    page_ = std::clamp<qint64>(page, 0, pageCount() - 1);
    emit changed();
}

qint64 PaymentLedgerController::pageCount() const {
    // Rounds up: 305 lines give (305 + 99) / 100 = 4 pages and 100 give 1. An empty ledger still
    // counts as one page, which keeps setPage()'s upper limit from falling below 0.
    return std::max<qint64>(1, (summary_.lines + kPageSize - 1) / kPageSize);
}

QString PaymentLedgerController::title() const { return reports::paymentLedgerTitle(channel_); }

QString PaymentLedgerController::totalText() const { return kit::figureMoney(fmt_, summary_.total); }

QString PaymentLedgerController::entriesText() const { return tr("%1 entries").arg(summary_.lines); }

QString PaymentLedgerController::pageText() const {
    if (summary_.lines == 0) return QString();
    const qint64 first = page_ * kPageSize + 1;
    // On page 1 of 305 lines, first is 101 and 100 lines read give 101 + 100 - 1 = 200.
    const qint64 last = std::min(summary_.lines, first + qint64(lines_.size()) - 1);
    return tr("Lines %1-%2 of %3").arg(first).arg(last).arg(summary_.lines);
}

QString PaymentLedgerController::emptyText() const {
    return tr("No %1 entries found").arg(reports::paymentChannelName(channel_));
}

QString PaymentLedgerController::debitText(const reports::LedgerLine& line) const {
    if (!line.order && line.debit == kit::MoneyFigure()) return QStringLiteral("-");
    return kit::figureMoney(fmt_, line.debit);
}

QString PaymentLedgerController::creditText(const reports::LedgerLine& line) const {
    if (line.credit == kit::MoneyFigure()) return QStringLiteral("-");
    return kit::figureMoney(fmt_, line.credit);
}

QString PaymentLedgerController::balanceText(const reports::LedgerLine& line) const {
    return kit::figureMoney(fmt_, line.runningBalance);
}

bool PaymentLedgerController::anyBeyondRange() const {
    if (kit::anyBeyondRange(summary_.total, summary_.closingBalance)) return true;
    // Only the lines of the page read are looked at, so the answer can differ from page to page.
    return std::any_of(lines_.begin(), lines_.end(), [](const reports::LedgerLine& l) {
        return kit::anyBeyondRange(l.debit, l.credit, l.runningBalance);
    });
}

QCoro::Task<PaymentLedgerController::ExportOutcome> PaymentLedgerController::copyCsv() {
    QCoro::Task<std::vector<reports::LedgerLine>> reading = reports::loadLedgerLines(container_, channel_, range_);
    const std::vector<reports::LedgerLine> all = co_await std::move(reading);
    // Returns before the clipboard is touched, so an empty range leaves its content as it was.
    if (all.empty()) co_return ExportOutcome{tr("No data to export"), true};
    QGuiApplication::clipboard()->setText(reports::ledgerCsv(all));
    co_return ExportOutcome{tr("Excel CSV copied to clipboard"), false};
}

QCoro::Task<PaymentLedgerController::ExportOutcome> PaymentLedgerController::print(PrintTarget& target) {
    QCoro::Task<std::vector<reports::LedgerLine>> reading = reports::loadLedgerLines(container_, channel_, range_);
    const std::vector<reports::LedgerLine> all = co_await std::move(reading);
    if (all.empty()) co_return ExportOutcome{tr("No data to export"), true};
    const Fmt fmt = fmt_;
    const print::Document document = reports::ledgerDocument(
        title(), all, [&fmt](const kit::MoneyFigure& figure) { return kit::figureMoney(fmt, figure); });
    target.printWithDialog(DialogPrintJob{.document = document, .jobName = title()});
    // The empty message tells the screen that there is nothing to announce.
    co_return ExportOutcome{};
}

}  // namespace vx
