#pragma once

// Invoices as a list reads them. The server may send an invoice whose amount
// Money cannot hold: such a row fails neither its list nor itself. It lists
// with its grand total beyond range (shown "—", and any sum over it beyond
// range too, never a figure that leaves it out); its other amounts, which no
// list shows, read as 0. Any other value that cannot be read fails the read
// as always.

#include "data/local/executor.h"
#include "data/local/tables/invoices_table.h"
#include "services/kit/money_figure.h"

#include <QSet>
#include <QString>

#include <vector>

namespace vx::sales {

// What a list knows of its invoices' grand totals: those that Money cannot
// hold, by invoice id.
class ListedInvoiceTotals {
public:
    // The invoice's grand total; beyond range when its stored one is.
    kit::MoneyFigure of(const db::Invoice& invoice) const;
    // The invoice of a row of "invoices" (all its columns), its total noted
    // when beyond range.
    db::Invoice read(const db::ResultRow& row);
    // The invoices of the query, each read as read() reads it.
    std::vector<db::Invoice> select(db::Executor& ex, const db::Query& q);
    // Takes in the notes of another read (a later page of the same list).
    void merge(const ListedInvoiceTotals& other) { beyondRange_.unite(other.beyondRange_); }

    bool operator==(const ListedInvoiceTotals&) const = default;

private:
    QSet<QString> beyondRange_;
};

// Invoices of a list with what it knows of their totals.
struct ListedInvoices {
    std::vector<db::Invoice> invoices;
    ListedInvoiceTotals totals;
};

}  // namespace vx::sales
