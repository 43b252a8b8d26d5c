#pragma once

// How statements find the payments, items and lines of an invoice, an order
// or a customer. The tables that hold them (transactions, invoice_items,
// order_items, ...) have an index by that invoice, order or customer, and
// several also an index of the business's rows (by time, by number). A
// statement that names both, "t.invoice_id = i.id AND t.business_id = ?1",
// leaves SQLite the choice, and through the business's index it reads every
// payment of the business for each invoice: minutes at tens of thousands of
// each. So a statement compares the business on the rows its link found
// ("+t.business_id = ?1" keeps that index out of the choice).
//
// Every test of a database (DatabaseTest) keeps the statements prepared
// while it runs and has each one's plan checked at its end: the services'
// statements are checked as the tests drive them, whatever service or
// screen prepared them.

#include <QString>
#include <QStringList>

#include <memory>

namespace vx::test {

// From now on, every distinct statement that a connection of the process
// prepares is kept; those kept earlier are forgotten.
void recordPreparedStatements();
// The statements kept since then, in no particular order; the record is emptied.
QStringList takePreparedStatements();

// The plans of statements on an empty database of the current schema (its
// tables and indexes, the application's SQL functions), as SQLite chooses
// them without statistics, as on every device.
class LinkedRowPlans {
public:
    LinkedRowPlans();
    ~LinkedRowPlans();
    LinkedRowPlans(const LinkedRowPlans&) = delete;
    LinkedRowPlans& operator=(const LinkedRowPlans&) = delete;

    // The steps of the statement's plan that read the payments, items or
    // lines of an invoice, an order or a customer past that link, each with
    // what it reads:
    // - a step run again for each row of another (an inner loop of a join or
    //   a correlated subquery) that searches them by an index of the
    //   business's rows, or reads the whole table;
    // - a step run once that does either although the statement names the
    //   invoice, order or customer it wants (a parameter, a value, a list).
    // The link is a column of an index that leads with invoice_id, order_id
    // or customer_id; a step that finds its rows through such an index,
    // another row's id or SQLite's own automatic index is fine. None for a
    // statement that does not prepare on the current schema (one of an older
    // file, a temporary table).
    QStringList faultsOf(const QString& sql);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Fails the running test once for each statement kept since
// recordPreparedStatements() whose plan has such a step, unless an earlier
// test of the process checked it already.
void expectRowsFoundThroughTheirLink();

}  // namespace vx::test
