#include "presentation/finance/transactions_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "data/local/app_database.h"
#include "services/auth/permission_keys.h"
#include "services/auth/permissions.h"
#include "services/finance/ledger_export.h"
#include "services/finance/ledger_print.h"

namespace vx {

const Provider<ValueNotifier<LedgerListFilter>> ledgerListFilterProvider{
    "ledgerListFilterProvider",
    [](ProviderContainer&) { return std::make_shared<ValueNotifier<LedgerListFilter>>(); }};

std::vector<LedgerMenuItem> ledgerMenuFor(const finance::LedgerEntry& entry, bool canEdit, bool canDelete) {
    std::vector<LedgerMenuItem> items{{LedgerMenuEntry::Print}};
    if (entry.isInvoice()) {
        if (canDelete) items.push_back({LedgerMenuEntry::DeleteInvoice, true});
    } else if (entry.isTransactionLine()) {
        if (canEdit) items.push_back({LedgerMenuEntry::Edit});
        if (canDelete) items.push_back({LedgerMenuEntry::Delete, true});
    } else if (entry.isPos()) {
        if (canEdit) items.push_back({LedgerMenuEntry::EditPos, true});
        if (canDelete) items.push_back({LedgerMenuEntry::DeletePos, !canEdit});
    }
    return items;
}

TransactionsController::TransactionsController(ProviderContainer& container, QObject* parent)
    : QObject(parent),
      container_(container),
      listFilter_(container.read(ledgerListFilterProvider)),
      fmt_(Fmt::of(container)),
      rows_(new RowWindow<finance::LedgerEntry>(container.read(db::dbProvider),
                                                RowWindow<finance::LedgerEntry>::kDefaultBlockSize,
                                                RowWindow<finance::LedgerEntry>::kDefaultKeptBlocks, this)) {
    filter_.search = listFilter_.value().search;
    connect(rows_, &RowWindowSignals::reset, this, [this] {
        takeTotals();
        emit changed();
    });
    connect(rows_, &RowWindowSignals::rowsArrived, this, [this] {
        // A refresh after a write that left the count as it was still brings new totals.
        if (takeTotalsIfNew()) emit changed();
    });
    connect(rows_, &RowWindowSignals::failed, this, &TransactionsController::changed);
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, [this] {
        fmt_ = Fmt::of(container_);
        readRows();
        emit changed();
    });
    connect(&container_.read(currentPermissionKeysProvider), &PermissionKeysNotifier::changed, this,
            &TransactionsController::changed);
    readRows();
}

TransactionsController::~TransactionsController() = default;

void TransactionsController::readRows() {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    slot_ = std::make_shared<TotalsSlot>();
    totalsVersion_ = 0;
    totals_ = {};
    if (!session) {
        rows_->clear();
        return;
    }
    const finance::LedgerScope scope = finance::ledgerScopeOf(*session);
    const finance::LedgerFilter filter = filter_;
    const std::shared_ptr<TotalsSlot> slot = slot_;
    rows_->setSource(RowSource<finance::LedgerEntry>{
        // The count comes with the totals, from one aggregate over the lines.
        [scope, filter, slot](db::Executor& ex) {
            finance::LedgerTotals totals = finance::ledgerTotals(ex, scope, filter);
            const std::lock_guard<std::mutex> guard(slot->lock);
            slot->totals = totals;
            ++slot->version;
            return totals.lines;
        },
        [scope, filter](db::Executor& ex, qint64 offset, qint64 limit) {
            return finance::ledgerWindow(ex, scope, filter, offset, limit);
        }});
}

void TransactionsController::takeTotals() { takeTotalsIfNew(); }

bool TransactionsController::takeTotalsIfNew() {
    const std::lock_guard<std::mutex> guard(slot_->lock);
    if (slot_->version == totalsVersion_) return false;
    totalsVersion_ = slot_->version;
    totals_ = slot_->totals;
    return true;
}

const QString& TransactionsController::search() const { return listFilter_.value().search; }

void TransactionsController::setSearch(const QString& text) {
    if (text == filter_.search) return;
    LedgerListFilter next = listFilter_.value();
    next.search = text;
    listFilter_.set(std::move(next));
    filter_.search = text;
    readRows();
    emit filterChanged();
    emit changed();
}

int TransactionsController::pageSize() const { return listFilter_.value().pageSize; }

void TransactionsController::setPageSize(int size) {
    if (size == listFilter_.value().pageSize) return;
    LedgerListFilter next = listFilter_.value();
    next.pageSize = size;
    listFilter_.set(std::move(next));
    emit filterChanged();
    emit changed();
}

QDate TransactionsController::today() const { return container_.read(clockProvider).now().date(); }

void TransactionsController::setFrom(QDate date) {
    filter_.from = date;
    readRows();
    emit filterChanged();
    emit changed();
}

void TransactionsController::setTo(QDate date) {
    filter_.to = date;
    readRows();
    emit filterChanged();
    emit changed();
}

void TransactionsController::clearDates() {
    filter_.from.reset();
    filter_.to.reset();
    readRows();
    emit filterChanged();
    emit changed();
}

bool TransactionsController::canEdit() const { return currentSessionCan(container_, permission_keys::kSalesEdit); }

bool TransactionsController::canDelete() const { return currentSessionCan(container_, kSalesDeleteKey); }

QCoro::Task<std::vector<finance::LedgerEntry>> TransactionsController::everyEntry() {
    std::vector<finance::LedgerEntry> entries;
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) co_return entries;
    auto job = [scope = finance::ledgerScopeOf(*session), filter = filter_](db::Executor& ex) {
        return finance::everyLedgerEntry(ex, scope, filter);
    };
    QCoro::Task<std::vector<finance::LedgerEntry>> reading = container_.read(db::dbProvider).run(std::move(job));
    entries = co_await std::move(reading);
    co_return entries;
}

QString TransactionsController::csv(const std::vector<finance::LedgerEntry>& entries) {
    return finance::ledgerCsv(entries);
}

print::Document TransactionsController::document(const std::vector<finance::LedgerEntry>& entries) const {
    return finance::ledgerDocument(entries, fmt_);
}

QCoro::Task<std::optional<print::Document>> TransactionsController::printout(finance::LedgerEntry entry) {
    QCoro::Task<std::optional<print::Document>> building =
        finance::ledgerEntryPrintout(container_, std::move(entry), fmt_);
    std::optional<print::Document> document = co_await std::move(building);
    co_return document;
}

QCoro::Task<finance::PosOrderDetail> TransactionsController::posDetail(QString orderId) {
    finance::PosOrderDetail detail;
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) co_return detail;
    auto job = [businessId = session->businessId, orderId](db::Executor& ex) {
        return finance::posOrderDetail(ex, businessId, orderId);
    };
    QCoro::Task<finance::PosOrderDetail> reading = container_.read(db::dbProvider).run(std::move(job));
    detail = co_await std::move(reading);
    co_return detail;
}

}  // namespace vx
