/*
 * Supplies a ledger screen with its lines, read in windows, and with a count and totals read
 * separately in parts. A new session, search or date goes through readRows(), which stops the
 * running reads, installs a new row source and then starts the totals; a write to the database
 * restarts the totals alone. Late totals are recognised by their run number and dropped. The count
 * travels from the totals to the row reads through a locked slot shared with the database's
 * worker, and the window is refreshed when its own count proves too small or outdated.
 */
#include "presentation/finance/transactions_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "data/local/app_database.h"
#include "services/auth/permission_keys.h"
#include "services/auth/permissions.h"
#include "services/finance/ledger_export.h"
#include "services/finance/ledger_print.h"

#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>

namespace vx {

const Provider<ValueNotifier<LedgerListFilter>> ledgerListFilterProvider{
    "ledgerListFilterProvider",
    [](ProviderContainer&) { return std::make_shared<ValueNotifier<LedgerListFilter>>(); }};

const Provider<LedgerTotalsReader> ledgerTotalsReaderProvider{
    "ledgerTotalsReaderProvider",
    [](ProviderContainer& container) { return std::make_shared<LedgerTotalsReader>(container.read(db::dbProvider)); }};

namespace {

// The tables the ledger's lines are read from: a write to one of them may change the totals.
const QSet<QString> kLedgerTables{QStringLiteral("orders"),    QStringLiteral("order_items"),
                                  QStringLiteral("transactions"), QStringLiteral("invoices"),
                                  QStringLiteral("quotations"), QStringLiteral("customers"),
                                  QStringLiteral("branches"),  QStringLiteral("users")};

// One read of the totals: its request, the parts still to read and the sum so far.
struct LedgerTotalsRun {
    LedgerTotalsReader::Request request;
    // Empty until read() knows the first and last day; readNextPart() dereferences it and must not
    // be called before.
    std::optional<finance::LedgerTotalsParts> parts;
    finance::LedgerTotals sum;
    // The union over the day query and every part; the controller later uses it to decide which
    // writes call for new totals.
    QSet<QString> read;
};

// Reads the next part of the run, or gives the sum once every part is read.
void readNextPart(db::AppDatabase& database, QObject* owner, std::shared_ptr<LedgerTotalsRun> run) {
    const std::optional<finance::LedgerFilter> part = run->parts->next();
    if (!part) {
        run->request.done(run->sum, run->read);
        return;
    }
    struct PartRead {
        finance::LedgerTotals totals;
        qint64 tookMs = 0;
    };
    // Each part is queued from the callback of the one before instead of in a loop, which leaves
    // room for other jobs in between. The callbacks share the run, so it lives until the last one
    // is gone.
    database.readOnce<PartRead>(
        owner,
        [scope = run->request.scope, filter = *part, stop = run->request.stop](db::Executor& ex) {
            QElapsedTimer clock;
            clock.start();
            PartRead read;
            read.totals = finance::ledgerTotals(ex, scope, filter, stop);
            read.tookMs = clock.elapsed();
            return read;
        },
        [&database, owner, run](PartRead read, QSet<QString> tables) {
            run->sum += read.totals;
            run->read.unite(tables);
            // The parts are told how long this one took before next() is asked again.
            run->parts->read(read.tookMs);
            // A stop set after the query had finished is caught here. The run then ends through
            // `failed`, so a partial sum is not handed out as a total.
            if (run->request.stop && run->request.stop->load()) {
                run->request.failed(std::make_exception_ptr(finance::LedgerReadStopped()));
                return;
            }
            readNextPart(database, owner, run);
        },
        run->request.failed);
}

}  // namespace

void LedgerTotalsReader::read(QObject* owner, Request request) {
    auto run = std::make_shared<LedgerTotalsRun>();
    run->request = std::move(request);
    // The callbacks capture the database itself through this reference, not the reader, so they do
    // not depend on `this`.
    db::AppDatabase& database = database_;
    database.readOnce<std::optional<std::pair<QDate, QDate>>>(
        owner,
        [scope = run->request.scope, filter = run->request.filter, stop = run->request.stop](db::Executor& ex) {
            // ledgerDays() takes no stop flag, so a request dropped while it waited in the queue
            // is ended before the query starts.
            if (stop && stop->load()) throw finance::LedgerReadStopped();
            return finance::ledgerDays(ex, scope, filter);
        },
        [&database, owner, run](std::optional<std::pair<QDate, QDate>> days, QSet<QString> tables) {
            run->read.unite(tables);
            if (!days) {
                // No row in the range: no line.
                run->request.done(run->sum, run->read);
                return;
            }
            // Limits the parts to the days that really hold lines, even when the filter has no
            // dates of its own.
            run->parts.emplace(run->request.filter, days->first, days->second);
            readNextPart(database, owner, run);
        },
        run->request.failed);
}

// The kinds are tested in turn and the first match decides; an entry of none of them gets "Print"
// alone. The edit right has no effect on an invoice.
std::vector<LedgerMenuItem> ledgerMenuFor(const finance::LedgerEntry& entry, bool canEdit, bool canDelete) {
    std::vector<LedgerMenuItem> items{{LedgerMenuEntry::Print}};
    if (entry.isInvoice()) {
        if (canDelete) items.push_back({LedgerMenuEntry::DeleteInvoice, true});
    } else if (entry.isTransactionLine()) {
        if (canEdit) items.push_back({LedgerMenuEntry::Edit});
        if (canDelete) items.push_back({LedgerMenuEntry::Delete, true});
    } else if (entry.isPos()) {
        if (canEdit) items.push_back({LedgerMenuEntry::EditPos, true});
        // The divider belongs to the first item after "Print". With both rights "Edit" carries it
        // and "Delete" has none; with the delete right alone "Delete" carries it.
        if (canDelete) items.push_back({LedgerMenuEntry::DeletePos, !canEdit});
    }
    return items;
}

TransactionsController::TransactionsController(ProviderContainer& container, QObject* parent)
    : QObject(parent),
      container_(container),
      listFilter_(container.read(ledgerListFilterProvider)),
      totalsReader_(container.read(ledgerTotalsReaderProvider)),
      fmt_(Fmt::of(container)),
      rows_(new RowWindow<finance::LedgerEntry>(container.read(db::dbProvider),
                                                RowWindow<finance::LedgerEntry>::kDefaultBlockSize,
                                                RowWindow<finance::LedgerEntry>::kDefaultKeptBlocks, this)) {
    // The search outlives the screen in the shared filter, so a new controller starts with it.
    filter_.search = listFilter_.value().search;
    // rowsReset() runs before the signal, so listeners see the totals' state already settled for
    // the new page.
    connect(rows_, &RowWindowSignals::reset, this, [this] {
        rowsReset();
        emit changed();
    });
    connect(rows_, &RowWindowSignals::failed, this, &TransactionsController::changed);
    // The window reads its lines again after a write on its own; the totals follow it here (until
    // the first totals tell the tables they read, after a write to any table of the ledger's).
    connect(&container_.read(db::dbProvider), &db::AppDatabase::tablesChanged, this, [this](const QSet<QString>& tables) {
        // Without a session there is no scope, and writes are ignored.
        if (scope_ && tables.intersects(totalsRead_.isEmpty() ? kLedgerTables : totalsRead_)) readTotals();
    });
    // Another session means another scope and perhaps other formats, so everything is read again,
    // not just the totals.
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, [this] {
        fmt_ = Fmt::of(container_);
        readRows();
        emit changed();
    });
    // The rights decide what is offered, not which lines are read, so a signal is enough.
    connect(&container_.read(currentPermissionKeysProvider), &PermissionKeysNotifier::changed, this,
            &TransactionsController::changed);
    // Starts only after the connections are made, so the first reset and the first write are not
    // missed.
    readRows();
}

// Only raises the flags and does not wait; answers that still arrive find the guarded pointer in
// readTotals() null.
TransactionsController::~TransactionsController() { stopReads(); }

// A first page below the block size proves there are no more lines: with blocks of 50, 49 lines
// are all of them, while 50 may be only the start. The count can therefore be known while the
// totals are loading or have failed.
bool TransactionsController::countKnown() const {
    if (totalsState_ == TotalsState::Ready) return true;
    return !rows_->loading() && rows_->error().isEmpty() && rows_->count() < rows_->blockSize();
}

// The flags are raised and not lowered again. Each new read gets a flag of its own, so an old job
// cannot be revived by a later read.
void TransactionsController::stopReads() {
    if (rowsStop_) rowsStop_->store(true);
    if (totalsStop_) totalsStop_->store(true);
}

void TransactionsController::readRows() {
    stopReads();
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    // A new slot for each source: a job of the former filter still holds the old one and cannot
    // pick up the count of the new filter.
    slot_ = std::make_shared<CountSlot>();
    // Needed here as well as in readTotals(), which is not reached without a session; a late
    // answer would otherwise fill the cleared totals.
    ++totalsRun_;
    totals_ = {};
    totalsError_.clear();
    totalsRead_.clear();
    recountAfterPage_ = false;
    if (!session) {
        scope_.reset();
        // Ready with zero figures, since without a session no read will come to end a loading
        // state.
        totalsState_ = TotalsState::Ready;
        rows_->clear();
        return;
    }
    scope_ = finance::ledgerScopeOf(*session);
    totalsState_ = TotalsState::Loading;
    rowsStop_ = finance::newLedgerStop();
    // Copies for the worker's lambdas, which must not touch the controller's members from another
    // thread.
    const finance::LedgerScope scope = *scope_;
    const finance::LedgerFilter filter = filter_;
    const std::shared_ptr<CountSlot> slot = slot_;
    const finance::LedgerStop stop = rowsStop_;
    // The first page alone, at once: a page that is not full holds every line,
    // else the count is the totals' (once they are read) or, until then, the page's.
    rows_->setSource(RowSource<finance::LedgerEntry>{
        [scope, filter, stop, slot](db::Executor& ex) {
            // (Asked for only when the first page is not read with it, that is after the count was known.)
            {
                // The slot is written on the controller's side and read by the worker. The braces
                // release the lock before the long count below, so takeTotals() is not held up by
                // it.
                const std::lock_guard<std::mutex> guard(slot->lock);
                if (slot->count) return *slot->count;
            }
            return finance::ledgerTotals(ex, scope, filter, stop).lines;
        },
        [scope, filter, stop](db::Executor& ex, qint64 offset, qint64 limit) {
            return finance::ledgerWindow(ex, scope, filter, offset, limit, stop);
        },
        [scope, filter, stop, slot](db::Executor& ex, qint64 limit) {
            std::vector<finance::LedgerEntry> first = finance::ledgerWindow(ex, scope, filter, 0, limit, stop);
            qint64 count = qint64(first.size());
            if (count >= limit) {
                const std::lock_guard<std::mutex> guard(slot->lock);
                // With a limit of 50, a full page and a slot of 320 give 320, and an empty slot
                // gives 50. The maximum covers a slot outdated by a write: 48 beside 50 lines read
                // still gives 50. A page of 12 lines skips the slot and gives 12.
                count = std::max(count, slot->count.value_or(0));
            }
            return std::make_pair(count, std::move(first));
        }});
    // Called after setSource(), so the first page is asked for ahead of the totals.
    readTotals();
}

// Leaves totalsState_ as it is; only readRows() sets it back to loading. The scope and filter are
// copied into the request, so later changes do not reach a running read.
void TransactionsController::readTotals() {
    if (!scope_) return;
    if (totalsStop_) totalsStop_->store(true);
    totalsStop_ = finance::newLedgerStop();
    // Stopping the former read makes it answer with a failure. Its older number lets
    // totalsFailed() drop that instead of showing it as an error.
    const quint64 run = ++totalsRun_;
    // (After a write the figures shown stay until the new ones arrive.)
    QPointer<TransactionsController> self(this);
    LedgerTotalsReader::Request request{
        .scope = *scope_,
        .filter = filter_,
        .stop = totalsStop_,
        .done = [self, run](finance::LedgerTotals totals, QSet<QString> read) {
            if (self) self->takeTotals(run, totals, std::move(read));
        },
        .failed = [self, run](std::exception_ptr error) {
            if (self) self->totalsFailed(run, error);
        }};
    totalsReader_.read(this, std::move(request));
}

void TransactionsController::takeTotals(quint64 run, const finance::LedgerTotals& totals, QSet<QString> read) {
    if (run != totalsRun_) return;  // a later filter or write took its place
    totals_ = totals;
    totalsError_.clear();
    totalsState_ = TotalsState::Ready;
    totalsRead_ = std::move(read);
    {
        // The slot must hold the new count before the refresh below, because the page read that
        // follows takes its count from there.
        const std::lock_guard<std::mutex> guard(slot_->lock);
        slot_->count = totals.lines;
    }
    // A full first page counted only its own lines: the window takes the count.
    if (rows_->loading()) {
        // A refresh now would interfere with the page still on its way; rowsReset() makes the
        // comparison once it has arrived.
        recountAfterPage_ = true;
    } else if (rows_->count() >= rows_->blockSize() && rows_->count() != totals.lines) {
        // With blocks of 50, a window counting 50 and totals of 320 lines, the refreshed page
        // takes 320 from the slot. The two counts then agree, so no further refresh follows.
        rows_->refresh();
    }
    emit changed();
}

// The lines stay usable and the earlier figures are kept beside the error. A later write to one of
// the watched tables tries the totals again.
void TransactionsController::totalsFailed(quint64 run, std::exception_ptr error) {
    if (run != totalsRun_) return;
    totalsState_ = TotalsState::Failed;
    totalsError_ = userMessageOf(error);
    emit changed();
}

void TransactionsController::rowsReset() {
    // A count of zero means an empty ledger only once the page has arrived without error; before
    // that it says nothing.
    if (totalsState_ == TotalsState::Loading && !rows_->loading() && rows_->error().isEmpty() && rows_->count() == 0) {
        // No line at all: the totals are nothing, and need no read.
        if (totalsStop_) totalsStop_->store(true);
        // Makes any answer of the stopped read outdated, so its failure cannot replace the state
        // set here.
        ++totalsRun_;
        totals_ = {};
        totalsState_ = TotalsState::Ready;
        // The stopped read did not report its tables, so all of the ledger's are watched: the
        // first line written must bring new totals.
        totalsRead_ = kLedgerTables;
        return;
    }
    if (!recountAfterPage_) return;
    // Cleared before the refresh, whose own reset comes back to this method and must not start
    // another.
    recountAfterPage_ = false;
    std::optional<qint64> counted;
    {
        const std::lock_guard<std::mutex> guard(slot_->lock);
        counted = slot_->count;
    }
    // The page may have been read before or after the count reached the slot. If after, the counts
    // already agree and nothing is read again.
    if (counted && rows_->count() >= rows_->blockSize() && rows_->count() != *counted) rows_->refresh();
}

const QString& TransactionsController::search() const { return listFilter_.value().search; }

// The text goes both to the shared filter, which outlives the screen, and to the controller's own,
// which the reads use. readRows() comes before the signals, so listeners find the new state.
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

// Nothing is read again: the page size only divides the list in the view, while the window loads
// by its own block size.
void TransactionsController::setPageSize(int size) {
    if (size == listFilter_.value().pageSize) return;
    LedgerListFilter next = listFilter_.value();
    next.pageSize = size;
    listFilter_.set(std::move(next));
    emit filterChanged();
    emit changed();
}

QDate TransactionsController::today() const { return container_.read(clockProvider).now().date(); }

// Sets one bound and restarts the reads each time, even for the same date; clearDates() is what
// removes a bound.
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

// Both bounds go before a single readRows(), which spares the reads that clearing them one by one
// would start and stop.
void TransactionsController::clearDates() {
    filter_.from.reset();
    filter_.to.reset();
    readRows();
    emit filterChanged();
    emit changed();
}

// Asked anew at each call and not stored, so the signal on a change of rights is all the screen
// needs.
bool TransactionsController::canEdit() const { return currentSessionCan(container_, permission_keys::kSalesEdit); }

bool TransactionsController::canDelete() const { return currentSessionCan(container_, kSalesDeleteKey); }

// The scope and filter are copied at the call, so a search typed during an export does not change
// what it holds. The job carries no stop flag, so a new filter does not cut it short either.
// Without a session the list is empty.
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

// The entry is taken by value because the coroutine may outlast the caller's own copy, for
// instance when the window drops that row.
QCoro::Task<std::optional<print::Document>> TransactionsController::printout(finance::LedgerEntry entry) {
    QCoro::Task<std::optional<print::Document>> building =
        finance::ledgerEntryPrintout(container_, std::move(entry), fmt_);
    std::optional<print::Document> document = co_await std::move(building);
    co_return document;
}

// Without a session the result is a default detail, not an error, so callers have to expect an
// empty one.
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
