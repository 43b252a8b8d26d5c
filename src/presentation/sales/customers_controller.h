#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/value_notifier.h"
#include "core/utils/formatters.h"
#include "data/local/app_database.h"
#include "presentation/kit/app/row_window.h"
#include "presentation/kit/app/sliced_sum.h"
#include "data/local/tables/invoices_table.h"
#include "services/print/print_document.h"
#include "services/sales/customer_summaries.h"
#include "services/sales/listed_invoices.h"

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

// The state and the actions of the customers screen, without widgets: the
// customers that pass the run's search, read with their figures a window at
// a time by the key of the list's order as the view asks for them (see
// RowWindow), the totals over every customer summed a slice of customers at
// a time beside them (see SlicedSum), both again after every committed write
// to a table they read, and the deletion and export of customers.
class CustomersController : public QObject {
    Q_OBJECT
public:
    explicit CustomersController(ProviderContainer& container, QObject* parent = nullptr);
    ~CustomersController() override;

    // The customers have not been read yet (and no read failed).
    bool loading() const { return !shown_ && error().isEmpty(); }
    // The failed read's text; empty when it did not fail.
    QString error() const;

    RowWindow<sales::CustomerSummary>& rows() const { return *rows_; }
    // The number of customers that pass the search.
    int shownCount() const { return rows_->count(); }
    // The summary at the position, once its window has been read (asking for
    // it reads the window); none before.
    const sales::CustomerSummary* shownAt(int position) const { return rows_->at(position); }
    // Over every customer, whatever the search; read after the first
    // customers, zero until then.
    sales::CustomerTotals totals() const { return totals_->value(); }
    bool totalsReady() const { return totals_->ready(); }
    // The customers found are still being counted: more may follow.
    bool counting() const { return rows_->counting(); }
    // The customers one slice of the totals' sum reads.
    static constexpr qint64 kTotalsSlice = 2000;

    const QString& search() const;
    void setSearch(const QString& text);
    int pageSize() const;
    void setPageSize(int size);

    // Deleting is for role "admin" only.
    bool canDelete() const;
    const Fmt& fmt() const { return fmt_; }

    // Deletes the customer (now from the clock); the list follows.
    QCoro::Task<void> remove(QString customerId);
    // The customer's invoices for its detail.
    QCoro::Task<sales::ListedInvoices> invoicesOf(QString customerId);

    // Every customer's summary, whatever the search, read in one job: what
    // the exports take.
    QCoro::Task<std::vector<sales::CustomerSummary>> everyCustomer();
    static QString csv(const std::vector<sales::CustomerSummary>& summaries);
    print::Document document(const std::vector<sales::CustomerSummary>& summaries) const;

signals:
    // The customers shown, the search or the page size changed.
    void changed();
    // More customers were counted at the end, or loading() or counting() changed.
    void countChanged();
    // The totals were summed again, or their sum failed.
    void totalsChanged();
    // The search or the page size changed: the list returns to its first page.
    void filterChanged();

private:
    void readRows();
    void readTotals();

    ProviderContainer& container_;
    ValueNotifier<CustomerListFilter>& filter_;
    Fmt fmt_;
    RowWindow<sales::CustomerSummary>* rows_ = nullptr;
    bool shown_ = false;  // customers have been read at least once
    SlicedSum<sales::CustomerTotals>* totals_ = nullptr;
};

}  // namespace vx
