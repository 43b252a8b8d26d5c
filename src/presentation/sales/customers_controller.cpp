/*
 * Runs two separate reads for the customers list, a window of the rows that pass the search and a
 * sum over every customer, and passes their signals on as its own. The session governs both: they
 * start in the constructor and again at each session change, and without a session the rows are
 * cleared and the sum is stopped. The search and the page size live in a notifier taken from the
 * provider container, not in the controller.
 */
#include "presentation/sales/customers_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/app_database.h"
#include "services/sales/customer_records.h"
#include "services/sales/customers_export.h"

#include <QPointer>

namespace vx {

const Provider<ValueNotifier<CustomerListFilter>> customerListFilterProvider{
    "customerListFilterProvider",
    [](ProviderContainer&) { return std::make_shared<ValueNotifier<CustomerListFilter>>(); }};

// --- Controller ----------------------------------------------------------------------

CustomersController::CustomersController(ProviderContainer& container, QObject* parent)
    : QObject(parent),
      container_(container),
      filter_(container.read(customerListFilterProvider)),
      fmt_(Fmt::of(container)),
      rows_(new RowWindow<sales::CustomerSummary>(container.read(db::dbProvider),
                                                  RowWindow<sales::CustomerSummary>::kDefaultBlockSize,
                                                  RowWindow<sales::CustomerSummary>::kDefaultKeptBlocks, this)),
      totals_(new SlicedSum<sales::CustomerTotals>(container.read(db::dbProvider), this)) {
    // shown_ is never set back to false, so loading() is true only before the first result and a
    // later search does not bring it back.
    connect(rows_, &RowWindowSignals::reset, this, [this] {
        if (!rows_->loading()) shown_ = true;
        emit changed();
    });
    connect(rows_, &RowWindowSignals::failed, this, &CustomersController::changed);
    connect(rows_, &RowWindowSignals::grown, this, &CustomersController::countChanged);
    connect(rows_, &RowWindowSignals::progressed, this, &CustomersController::countChanged);
    connect(totals_, &SlicedSumSignals::summed, this, &CustomersController::totalsChanged);
    connect(totals_, &SlicedSumSignals::failed, this, &CustomersController::totalsChanged);
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, [this] {
        readRows();
        readTotals();
    });
    // The reads start after the signals are connected, so a result that arrives at once is not
    // missed.
    readRows();
    readTotals();
}

CustomersController::~CustomersController() = default;

// The rows' error comes first, but a failed sum alone also makes error() non-empty.
QString CustomersController::error() const { return rows_->error().isEmpty() ? totals_->error() : rows_->error(); }

// The customers that pass the search, a window at a time; only the newest
// search's reads apply.
void CustomersController::readRows() {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) {
        rows_->clear();
        // No read will follow without a session, so the flag is set by hand; otherwise loading()
        // could stay true for good.
        shown_ = true;
        return;
    }
    rows_->setSource(keysetSource<sales::CustomerSummary>(
        sales::customerRows(session->businessId, filter_.value().search),
        [](db::Executor& ex, const std::vector<kit::RowKey>& keys) { return sales::customersOf(ex, keys); }));
}

// The totals over every customer, a slice of customers at a time after the
// first window, so that neither the list nor its search waits for them.
void CustomersController::readTotals() {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) {
        totals_->stop();
        return;
    }
    // The business id is captured by value because slices run after this method has returned. Each
    // slice starts after the key where the last one stopped: at 2000 customers a slice, 4500
    // customers are covered by three.
    totals_->start([businessId = session->businessId](db::Executor& ex, const kit::RowKey& after) {
        const sales::CustomerTotalsSlice slice = sales::customerTotalsSlice(ex, businessId, after, kTotalsSlice);
        return SumSlice<sales::CustomerTotals>{slice.totals, slice.resume, slice.end};
    });
}

const QString& CustomersController::search() const { return filter_.value().search; }

void CustomersController::setSearch(const QString& text) {
    if (text == filter_.value().search) return;
    // Changing a copy of the filter keeps the page size as it was.
    CustomerListFilter next = filter_.value();
    next.search = text;
    filter_.set(std::move(next));
    // Only the rows are read again, as the totals do not depend on the search.
    readRows();
    emit filterChanged();
}

int CustomersController::pageSize() const { return filter_.value().pageSize; }

void CustomersController::setPageSize(int size) {
    if (size == filter_.value().pageSize) return;
    CustomerListFilter next = filter_.value();
    next.pageSize = size;
    filter_.set(std::move(next));
    emit filterChanged();
    // A new page size reads nothing, so no reset of the rows will announce it and changed() is
    // emitted here.
    emit changed();
}

bool CustomersController::canDelete() const {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    return session && session->isAdmin();
}

QCoro::Task<void> CustomersController::remove(QString customerId) {
    const QDateTime now = container_.read(clockProvider).now();
    // The temporary records object lives until the awaited call has finished, as it belongs to the
    // same full expression. The id is taken by value so that it outlasts the suspension.
    co_await sales::CustomerRecords(container_).remove(std::move(customerId), now);
}

QCoro::Task<sales::ListedInvoices> CustomersController::invoicesOf(QString customerId) {
    sales::ListedInvoices invoices = co_await sales::CustomerRecords(container_).invoicesOf(std::move(customerId));
    co_return invoices;
}

QCoro::Task<std::vector<sales::CustomerSummary>> CustomersController::everyCustomer() {
    std::vector<sales::CustomerSummary> summaries = co_await sales::CustomerSummaries(container_).load();
    co_return summaries;
}

QString CustomersController::csv(const std::vector<sales::CustomerSummary>& summaries) {
    return sales::customersCsv(summaries);
}

print::Document CustomersController::document(const std::vector<sales::CustomerSummary>& summaries) const {
    return sales::customersDocument(summaries, fmt_);
}

}  // namespace vx
