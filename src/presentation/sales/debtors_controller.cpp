#include "presentation/sales/debtors_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/detached_task.h"
#include "core/utils/exceptions.h"
#include "core/utils/formatters.h"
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
    if (days < 0) return QStringLiteral("in %1 days").arg(-days);
    if (days == 0) return QStringLiteral("today");
    if (days < 30) return QStringLiteral("%1 days ago").arg(days);
    if (days < 365) return QStringLiteral("%1 month(s) ago").arg(qint64(std::lround(double(days) / 30.0)));
    return QStringLiteral("%1 year(s) ago").arg(qint64(std::lround(double(days) / 365.0)));
}

bool debtorMatches(const DebtorEntry& entry, const QString& search) {
    if (search.isEmpty()) return true;
    const QString lower = search.toLower();
    if (entry.lowerName().contains(lower)) return true;
    if (entry.lowerLatestBranch().contains(lower)) return true;
    if (entry.lowerLatestCashier().contains(lower)) return true;
    return entry.customer().phone && entry.customer().phone->contains(search, Qt::CaseSensitive);
}

DebtorsController::DebtorsController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container), search_(container.read(debtorSearchProvider)) {
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, &DebtorsController::reload);
    reload();
}

const QString& DebtorsController::search() const { return search_.value(); }

void DebtorsController::setSearch(const QString& text) {
    search_.set(text);
    applySearch();
}

void DebtorsController::applySearch() {
    shown_.clear();
    total_ = kit::MoneyFigure();
    for (const DebtorEntry& entry : all_) {
        if (!debtorMatches(entry, search_.value())) continue;
        shown_.push_back(&entry);
        total_ += entry.totalDue();
    }
    emit changed();
}

void DebtorsController::reload() {
    const int run = ++run_;
    loading_ = true;
    error_.clear();
    emit changed();
    auto load = [](QPointer<DebtorsController> self, db::AppDatabase* database, std::optional<AppSession> session,
                   int run) -> QCoro::Task<void> {
        std::vector<DebtorEntry> entries;
        QString failure;
        try {
            entries = co_await loadDebtors(*database, std::move(session));
        } catch (...) {
            failure = userMessageOf(std::current_exception());
        }
        if (!self || self->run_ != run) co_return;
        self->loading_ = false;
        self->error_ = failure;
        // A failed computation keeps the list it had.
        if (failure.isEmpty()) {
            self->all_ = std::move(entries);
            self->loaded_ = true;
        }
        self->applySearch();
    };
    runDetached(load(QPointer<DebtorsController>(this), &container_.read(db::dbProvider),
                     container_.read(sessionProvider).value(), run),
                QStringLiteral("The debtors"));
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

DebtorsController::ExportOutcome DebtorsController::exportCsv() const {
    const std::vector<sales::DebtorExportRow> rows = sales::debtorExportRows(all_);
    if (rows.empty()) return {QString::fromLatin1(sales::kNoDebtorsToExport), true};
    QGuiApplication::clipboard()->setText(sales::debtorsCsv(rows));
    return {QString::fromLatin1(sales::kDebtorsCsvCopied), false};
}

DebtorsController::ExportOutcome DebtorsController::exportPdf(PrintTarget& target) const {
    const std::vector<sales::DebtorExportRow> rows = sales::debtorExportRows(all_);
    if (rows.empty()) return {QString::fromLatin1(sales::kNoDebtorsToExport), true};
    const print::Document document = sales::debtorsDocument(rows);
    target.printWithDialog(DialogPrintJob{.document = document, .jobName = QStringLiteral("Debtors")});
    return {};
}

}  // namespace vx
