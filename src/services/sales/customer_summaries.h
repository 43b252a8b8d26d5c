#pragma once

// The customers list's figures: for each customer of the signed-in business
// what the customer was invoiced, paid and still owes, the totals over every
// customer, and the list's search and paging rules.

#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/tables/customers_table.h"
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

// Whether the summary passes the search: an empty search keeps everything;
// otherwise the lower-cased name contains the lower-cased search, or the phone
// contains it exactly as typed, or the lower-cased address contains the
// lower-cased search. The search is not trimmed.
bool matchesCustomerSearch(const CustomerSummary& summary, const QString& search);

// The summaries that pass the search, in their order.
std::vector<CustomerSummary> filterCustomerSummaries(const std::vector<CustomerSummary>& summaries,
                                                     const QString& search);

CustomerTotals customerTotals(const std::vector<CustomerSummary>& summaries);

// The balance owed: invoiced less paid, never below 0; beyond range when
// either is or the difference is.
kit::MoneyFigure owedFigure(kit::MoneyFigure invoiced, kit::MoneyFigure paid);

class CustomerSummaries {
public:
    explicit CustomerSummaries(ProviderContainer& container) : container_(container) {}

    // The summaries of the session's customers that are not deleted, newest
    // first; an empty list without a session. Each customer's invoices and
    // income are read by two queries of their own, one customer after the
    // other; these read the customer's rows whatever their business. The
    // stored balance column is not read. A failing query fails the whole load.
    QCoro::Task<std::vector<CustomerSummary>> load();

private:
    ProviderContainer& container_;
};

}  // namespace vx::sales
