#include "presentation/sales/customers_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "services/sales/customer_records.h"
#include "services/sales/customers_export.h"

#include <QPointer>

namespace vx {

const Provider<ValueNotifier<CustomerListFilter>> customerListFilterProvider{
    "customerListFilterProvider",
    [](ProviderContainer&) { return std::make_shared<ValueNotifier<CustomerListFilter>>(); }};

const Provider<CustomerSummariesStore> customerSummariesProvider{
    "customerSummariesProvider",
    [](ProviderContainer& container) { return std::make_shared<CustomerSummariesStore>(container); }};

// --- Store -------------------------------------------------------------------------

CustomerSummariesStore::CustomerSummariesStore(ProviderContainer& container) : container_(container) {
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, [this] {
        if (started_) invalidate();
    });
}

void CustomerSummariesStore::ensureLoaded() {
    if (started_) return;
    load();
}

void CustomerSummariesStore::invalidate() { load(); }

void CustomerSummariesStore::load() {
    started_ = true;
    const quint64 generation = ++generation_;
    state_ = AsyncValue<Summaries>::loading();
    emit changed();
    // Only the latest computation publishes: one started before a new session
    // or a deletion ends unseen.
    QPointer<CustomerSummariesStore> self(this);
    auto compute = [](QPointer<CustomerSummariesStore> store, ProviderContainer& container,
                      quint64 ticket) -> QCoro::Task<void> {
        AsyncValue<Summaries> result = AsyncValue<Summaries>::loading();
        try {
            Summaries summaries = co_await sales::CustomerSummaries(container).load();
            result = AsyncValue<Summaries>::data(std::move(summaries));
        } catch (...) {
            result = AsyncValue<Summaries>::error(std::current_exception());
        }
        if (!store || store->generation_ != ticket) co_return;
        store->state_ = std::move(result);
        emit store->changed();
    };
    compute(self, container_, generation);
}

// --- Controller ----------------------------------------------------------------------

CustomersController::CustomersController(ProviderContainer& container, QObject* parent)
    : QObject(parent),
      container_(container),
      store_(container.read(customerSummariesProvider)),
      filter_(container.read(customerListFilterProvider)),
      fmt_(Fmt::of(container)) {
    connect(&store_, &CustomerSummariesStore::changed, this, &CustomersController::filter);
    filter();
    store_.ensureLoaded();
}

CustomersController::~CustomersController() = default;

QString CustomersController::error() const {
    return store_.state().hasError() ? userMessageOf(store_.state().error()) : QString();
}

const std::vector<sales::CustomerSummary>& CustomersController::all() const {
    static const std::vector<sales::CustomerSummary> kNone;
    return store_.state().hasValue() ? store_.state().value() : kNone;
}

const QString& CustomersController::search() const { return filter_.value().search; }

void CustomersController::setSearch(const QString& text) {
    if (text == filter_.value().search) return;
    CustomerListFilter next = filter_.value();
    next.search = text;
    filter_.set(std::move(next));
    filter();
    emit filterChanged();
}

int CustomersController::pageSize() const { return filter_.value().pageSize; }

void CustomersController::setPageSize(int size) {
    if (size == filter_.value().pageSize) return;
    CustomerListFilter next = filter_.value();
    next.pageSize = size;
    filter_.set(std::move(next));
    emit filterChanged();
    emit changed();
}

void CustomersController::filter() {
    const std::vector<sales::CustomerSummary>& summaries = all();
    shown_.clear();
    for (std::size_t i = 0; i < summaries.size(); ++i)
        if (sales::matchesCustomerSearch(summaries[i], filter_.value().search)) shown_.push_back(int(i));
    totals_ = sales::customerTotals(summaries);
    emit changed();
}

bool CustomersController::canDelete() const {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    return session && session->isAdmin();
}

QCoro::Task<void> CustomersController::remove(QString customerId) {
    ProviderContainer& container = container_;
    QPointer<CustomerSummariesStore> store(&store_);
    const QDateTime now = container.read(clockProvider).now();
    co_await sales::CustomerRecords(container).remove(std::move(customerId), now);
    if (store) store->invalidate();
}

QCoro::Task<std::vector<db::Invoice>> CustomersController::invoicesOf(QString customerId) {
    std::vector<db::Invoice> invoices = co_await sales::CustomerRecords(container_).invoicesOf(std::move(customerId));
    co_return invoices;
}

void CustomersController::customerAdded() { store_.invalidate(); }

QString CustomersController::csv() const { return sales::customersCsv(all()); }

print::Document CustomersController::document() const { return sales::customersDocument(all(), fmt_); }

}  // namespace vx
