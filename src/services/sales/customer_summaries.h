#pragma once

// The customers list's figures: for each customer of the signed-in business
// what the customer was invoiced, paid and still owes, the totals over every
// customer, and the list's search and paging rules.

#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/app_database.h"
#include "data/local/tables/customers_table.h"
#include "services/kit/keyset_list.h"
#include "services/kit/money_figure.h"

#include <QCoroTask>
#include <QString>

#include <array>
#include <vector>

namespace vx::sales {

// One customer's figures; an amount past Money's range is beyond range.
struct CustomerSummary {
    db::Customer customer;
    kit::MoneyFigure invoiced;  // grand totals of the invoices not deleted, whatever their status ("cancelled" too)
    kit::MoneyFigure paid;      // every "income" of the customer, linked to an invoice or not
    kit::MoneyFigure balance;   // invoiced less paid, never below 0
    qint64 invoiceCount = 0;  // the invoices not deleted, whatever their status

    bool operator==(const CustomerSummary&) const = default;
};

// The totals row: over every customer, whatever the search. A customer's
// amount beyond range makes the total of that amount beyond range too.
struct CustomerTotals {
    qint64 customers = 0;
    kit::MoneyFigure invoiced;
    kit::MoneyFigure paid;
    kit::MoneyFigure balance;
    qint64 invoices = 0;

    bool anyBeyondRange() const { return kit::anyBeyondRange(invoiced, paid, balance); }
    // The totals of two sets of customers together.
    CustomerTotals& operator+=(const CustomerTotals& other);

    bool operator==(const CustomerTotals&) const = default;
};

// One page of a paged list.
struct ListPage {
    int pageCount = 1;  // the entries over the page size rounded up, within 1..9999
    int pageIndex = 0;  // the page shown: an index past the end moves to the last page
    int first = 0;      // the position of the page's first entry
    int count = 0;      // how many entries the page shows, at most the page size

    bool operator==(const ListPage&) const = default;
};

inline constexpr int kMaxPageCount = 9999;
inline constexpr int kDefaultCustomerPageSize = 10;
inline constexpr std::array<int, 4> kCustomerPageSizes{10, 25, 50, 100};

// The page of `entries` entries shown at `pageIndex` with `pageSize` lines a
// page (a page size below 1 counts as 1, a negative index as 0).
ListPage pageOf(qint64 entries, int pageSize, int pageIndex);

CustomerTotals customerTotals(const std::vector<CustomerSummary>& summaries);

// The balance owed: invoiced less paid, never below 0; beyond range when
// either is or the difference is.
kit::MoneyFigure owedFigure(kit::MoneyFigure invoiced, kit::MoneyFigure paid);

// The customers list, read by the key of its order (see kit::KeysetList)
// over the index customers_business_created, a window's customers in time
// independent of the list's length: the customers of the session's business
// that are not deleted, newest first (of equal times the later stored first),
// that pass the search: an empty search keeps every customer; otherwise the
// lower-cased name contains the lower-cased search, or the phone contains it
// exactly as typed, or the lower-cased address contains the lower-cased
// search (the search is not trimmed). A customer's key is its creation time
// and rowid.
kit::KeysetList customerRows(const QString& businessId, const QString& search);
// The customers of those keys, in their order, with their figures: one
// aggregate over the invoices and income of those customers alone (whatever
// their business), summed exactly in whole units of Money (a sum past
// Money's range is beyond range).
std::vector<CustomerSummary> customersOf(db::Executor& ex, const std::vector<kit::RowKey>& keys);

// The totals row over the customers of one slice of the list (whatever the
// search): those after `after` in its order, `budget` at most, in one
// aggregate, with where the next slice starts and whether this one reached
// the end. Summed slice by slice they give the totals of every customer.
struct CustomerTotalsSlice {
    CustomerTotals totals;
    kit::RowKey resume;
    bool end = false;
};
CustomerTotalsSlice customerTotalsSlice(db::Executor& ex, const QString& businessId, const kit::RowKey& after,
                                        qint64 budget);
// The totals row over every customer of the business, whatever the search,
// summed slice by slice in one job.
CustomerTotals customerTotalsOf(db::Executor& ex, const QString& businessId);
// Every customer's summary, newest first, in one job: what the exports take.
std::vector<CustomerSummary> everyCustomerSummary(db::Executor& ex, const QString& businessId);

class CustomerSummaries {
public:
    explicit CustomerSummaries(ProviderContainer& container) : container_(container) {}

    // The summaries of the session's customers that are not deleted, newest
    // first (everyCustomerSummary, on the database's worker); an empty list
    // without a session. A failing read fails the whole load.
    QCoro::Task<std::vector<CustomerSummary>> load();

private:
    ProviderContainer& container_;
};

}  // namespace vx::sales
