/*
 * Keeps the list of debtors that match the search, read in windows, together with the sum they
 * owe, and turns the full list into CSV text or a print job. reload() gives the row window three
 * queries bound to the session's business and the search; the window's signals come back to the
 * constructor's handlers, which refresh the total before they emit changed(). The search text
 * lives in the container, not in the controller. The exports read the database anew and pass by
 * both the window and the search.
 */
#include "presentation/sales/debtors_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/formatters.h"
#include "core/utils/search_folding.h"
#include "data/local/app_database.h"
#include "services/print/print_service.h"
#include "services/sales/customer_records.h"
#include "services/sales/debtors_export.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <cmath>
#include <utility>

namespace vx {

const Provider<ValueNotifier<QString>> debtorSearchProvider{
    "debtorSearchProvider", [](ProviderContainer&) { return std::make_shared<ValueNotifier<QString>>(QString()); }};

QString relativeDueDate(const QString& date, const QDateTime& now) {
    QDateTime at = QDateTime::fromString(date, Qt::ISODateWithMs);
    if (!at.isValid()) {
        const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
        if (day.isValid()) at = QDateTime(day, QTime(0, 0), Qt::LocalTime);
    }
    if (!at.isValid()) return date;
    // Whole days, cut toward zero.
    const qint64 days = at.msecsTo(now) / (24LL * 60 * 60 * 1000);
    // The difference is now minus due, so a future date is negative. Due in 60 hours gives -2,
    // shown as "in 2 days"; due in 20 hours gives 0 and reads "today".
    if (days < 0) return QStringLiteral("in %1 days").arg(-days);
    if (days == 0) return QStringLiteral("today");
    if (days < 30) return QStringLiteral("%1 days ago").arg(days);
    // Rounded to the nearest, halves up: 45 days is 1.5 and gives 2 months, 364 days gives 12.
    if (days < 365) return QStringLiteral("%1 month(s) ago").arg(qint64(std::lround(double(days) / 30.0)));
    return QStringLiteral("%1 year(s) ago").arg(qint64(std::lround(double(days) / 365.0)));
}

bool debtorMatches(const DebtorEntry& entry, const QString& search) {
    if (search.isEmpty()) return true;
    const QString lower = searchFolded(search);
    if (entry.lowerName().contains(lower)) return true;
    if (entry.lowerLatestBranch().contains(lower)) return true;
    if (entry.lowerLatestCashier().contains(lower)) return true;
    // The phone is compared with the text as typed, not the folded one; a customer without a phone
    // does not match here.
    return entry.customer().phone && entry.customer().phone->contains(search, Qt::CaseSensitive);
}

DebtorsController::DebtorsController(ProviderContainer& container, QObject* parent)
    : QObject(parent),
      container_(container),
      search_(container.read(debtorSearchProvider)),
      lines_(new RowWindow<DebtorLine>(container.read(db::dbProvider), RowWindow<DebtorLine>::kDefaultBlockSize,
                                       RowWindow<DebtorLine>::kDefaultKeptBlocks, this)) {
    // loaded_ goes from false to true once and stays so, which lets views keep the list during
    // later reads. The total is taken first because listeners of changed() read it.
    connect(lines_, &RowWindowSignals::reset, this, [this] {
        if (!lines_->loading()) loaded_ = true;
        takeTotal();
        emit changed();
    });
    // changed() makes the table model reset itself, so a window that just brings more rows stays
    // silent unless the total moved; the model repaints arrivals by itself.
    connect(lines_, &RowWindowSignals::rowsArrived, this, [this] {
        const kit::MoneyFigure before = total_;
        takeTotal();
        if (total_ != before) emit changed();
    });
    connect(lines_, &RowWindowSignals::failed, this, &DebtorsController::changed);
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, &DebtorsController::reload);
    reload();
}

const QString& DebtorsController::search() const { return search_.value(); }

void DebtorsController::setSearch(const QString& text) {
    search_.set(text);
    reload();
}

const DebtorEntry* DebtorsController::shownAt(int position) const {
    const DebtorLine* line = lines_->at(position);
    return line ? &line->entry : nullptr;
}

// Every read carries what the debtors it matched owe together.
void DebtorsController::takeTotal() {
    // The first kept line supplies the total. If debtors are counted but no line is kept yet, the
    // former total stands; a count of 0 gives the default figure.
    std::optional<kit::MoneyFigure> total;
    lines_->forEachKept([&](int, const DebtorLine& line) {
        if (!total) total = line.shownTotal;
    });
    total_ = lines_->count() > 0 ? total.value_or(total_) : kit::MoneyFigure();
}

// The debtors that match the search, a window at a time; only the newest
// search's reads apply.
void DebtorsController::reload() {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) {
        lines_->clear();
        loaded_ = true;
        return;
    }
    // Copied into the queries, so a running read keeps the business and text it was started with
    // while the search goes on changing.
    const QString businessId = session->businessId;
    const QString search = search_.value();
    lines_->setSource(RowSource<DebtorLine>{
        [businessId, search](db::Executor& ex) { return countDebtors(ex, businessId, search).debtors; },
        [businessId, search](db::Executor& ex, qint64 offset, qint64 limit) {
            return debtorsWindow(ex, businessId, search, offset, limit);
        },
        [businessId, search](db::Executor& ex, qint64 limit) { return firstDebtors(ex, businessId, search, limit); }});
    emit changed();
}

QString DebtorsController::money(const kit::MoneyFigure& amount) const {
    return kit::figureMoney(Fmt::of(container_), amount);
}

QString DebtorsController::dueText(const db::Invoice& invoice) const {
    if (!invoice.dueDate || invoice.dueDate->isEmpty()) return QStringLiteral("-");
    return relativeDueDate(*invoice.dueDate, container_.read(clockProvider).now());
}

QCoro::Task<std::vector<db::Transaction>> DebtorsController::transactionsOf(QString customerId) const {
    sales::CustomerRecords records(container_);
    std::vector<db::Transaction> rows = co_await records.transactionsOf(std::move(customerId));
    co_return rows;
}

QCoro::Task<std::vector<sales::DebtorExportRow>> DebtorsController::exportRows() const {
    // The session is looked up at the time of the call. lines_ is filled by windows as a view asks
    // for them, so it cannot supply every row.
    const std::vector<DebtorEntry> all =
        co_await loadDebtors(container_.read(db::dbProvider), container_.read(sessionProvider).value());
    std::vector<sales::DebtorExportRow> rows = sales::debtorExportRows(all);
    co_return rows;
}

DebtorsController::ExportOutcome DebtorsController::exportCsv(const std::vector<sales::DebtorExportRow>& rows) {
    if (rows.empty()) return {QString::fromLatin1(sales::kNoDebtorsToExport), true};
    QGuiApplication::clipboard()->setText(sales::debtorsCsv(rows));
    return {QString::fromLatin1(sales::kDebtorsCsvCopied), false};
}

DebtorsController::ExportOutcome DebtorsController::exportPdf(const std::vector<sales::DebtorExportRow>& rows,
                                                              PrintTarget& target) {
    if (rows.empty()) return {QString::fromLatin1(sales::kNoDebtorsToExport), true};
    const print::Document document = sales::debtorsDocument(rows);
    target.printWithDialog(DialogPrintJob{.document = document, .jobName = QStringLiteral("Debtors")});
    // The empty message tells the caller that the job was handed to the target and nothing needs
    // saying.
    return {};
}

}  // namespace vx
