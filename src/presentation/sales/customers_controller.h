#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/value_notifier.h"
#include "core/utils/formatters.h"
#include "data/local/tables/invoices_table.h"
#include "services/print/print_document.h"
#include "services/sales/customer_summaries.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <vector>

namespace vx {

// The customers list's search and page size: one for the whole run, kept
// when the screen closes.
struct CustomerListFilter {
    QString search;
    int pageSize = sales::kDefaultCustomerPageSize;
};

extern const Provider<ValueNotifier<CustomerListFilter>> customerListFilterProvider;

// The customers' figures, computed once when first asked for and then kept
// for the run: computed again only when the session changes or when a screen
// invalidates them (after it added or deleted a customer). Invoices and
// payments recorded elsewhere show after the next computation.
class CustomerSummariesStore : public QObject {
    Q_OBJECT
public:
    using Summaries = std::vector<sales::CustomerSummary>;

    explicit CustomerSummariesStore(ProviderContainer& container);

    const AsyncValue<Summaries>& state() const { return state_; }
    // Starts the computation unless there is one already, done or running.
    void ensureLoaded();
    // Forgets the figures and computes them again.
    void invalidate();

signals:
    void changed();

private:
    void load();

    ProviderContainer& container_;
    AsyncValue<Summaries> state_;
    bool started_ = false;
    quint64 generation_ = 0;
};

extern const Provider<CustomerSummariesStore> customerSummariesProvider;

// The state and the actions of the customers screen, without widgets: the
// kept summaries filtered by the run's search, their totals, and the
// deletion and export of customers.
class CustomersController : public QObject {
    Q_OBJECT
public:
    explicit CustomersController(ProviderContainer& container, QObject* parent = nullptr);
    ~CustomersController() override;

    bool loading() const { return store_.state().isLoading(); }
    // The failed computation's text; empty when it did not fail.
    QString error() const;

    // Every summary, before the search.
    const std::vector<sales::CustomerSummary>& all() const;
    // The summaries that pass the search, in order.
    int shownCount() const { return int(shown_.size()); }
    const sales::CustomerSummary& shownAt(int position) const { return all()[std::size_t(shown_[std::size_t(position)])]; }
    // Over every customer, whatever the search.
    sales::CustomerTotals totals() const { return totals_; }

    const QString& search() const;
    void setSearch(const QString& text);
    int pageSize() const;
    void setPageSize(int size);

    // Deleting is for role "admin" only.
    bool canDelete() const;
    const Fmt& fmt() const { return fmt_; }

    // Deletes the customer (now from the clock) and computes the figures again.
    QCoro::Task<void> remove(QString customerId);
    // The customer's invoices for its detail.
    QCoro::Task<std::vector<db::Invoice>> invoicesOf(QString customerId);
    // The customers added from the screen: the figures are computed again.
    void customerAdded();

    // The export of every summary, whatever the search.
    QString csv() const;
    print::Document document() const;

signals:
    // The summaries, the search or the page size changed.
    void changed();
    // The search or the page size changed: the list returns to its first page.
    void filterChanged();

private:
    void filter();

    ProviderContainer& container_;
    CustomerSummariesStore& store_;
    ValueNotifier<CustomerListFilter>& filter_;
    Fmt fmt_;
    std::vector<int> shown_;
    sales::CustomerTotals totals_;
};

}  // namespace vx
