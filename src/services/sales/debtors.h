#pragma once

// The debtors: one entry per customer of the session's business who has at
// least one invoice that its linked income does not cover, with what each
// invoice still lacks and the branch and cashier each invoice is attributed to.
// Computed on the device from five reads; nothing is stored or sent.

#include "core/providers/app_session.h"
#include "core/utils/money.h"
#include "data/local/app_database.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/invoices_table.h"
#include "services/kit/money_figure.h"
#include "services/sales/listed_invoices.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vx {

// What one computation learnt of the invoices it read, by invoice id; shared
// by all the entries of that computation.
struct DebtorLedger {
    QHash<QString, kit::MoneyFigure> paidByInvoice;  // the sum of each invoice's linked income, outstanding or not
    QHash<QString, QString> branchByInvoice;   // the branch name attributed to each listed invoice
    QHash<QString, QString> cashierByInvoice;  // the cashier name attributed to each listed invoice
    sales::ListedInvoiceTotals totals;         // the grand totals that Money cannot hold
};

// One debtor: the customer and its outstanding invoices, in the order the
// invoice read returned them (never re-sorted).
class DebtorEntry {
public:
    DebtorEntry(db::Customer customer, std::vector<db::Invoice> invoices, std::shared_ptr<const DebtorLedger> ledger);

    const db::Customer& customer() const { return customer_; }
    const std::vector<db::Invoice>& invoices() const { return invoices_; }
    const DebtorLedger& ledger() const { return *ledger_; }

    // The invoice's grand total; beyond range when the stored one is past
    // what Money holds (as the server may send).
    kit::MoneyFigure grandTotalFor(const db::Invoice& invoice) const;
    // The invoice's linked income; 0 when it has none. Amounts past Money's
    // range, here and below, are beyond range.
    kit::MoneyFigure paidFor(const db::Invoice& invoice) const;
    // The grand total less paidFor(), never below 0.
    kit::MoneyFigure balanceFor(const db::Invoice& invoice) const;
    // The sum of balanceFor() over the entry's invoices.
    kit::MoneyFigure totalDue() const;
    // The first invoice of the list as read (not the newest by any date); none
    // when the list is empty.
    const db::Invoice* latestInvoice() const;
    // The attributed branch name, or "-" when none is known.
    QString branchFor(const db::Invoice& invoice) const;
    QString latestBranch() const;
    // The attributed cashier name, or "-" when none is known.
    QString cashierFor(const db::Invoice& invoice) const;
    QString latestCashier() const;

    // The customer's name, the latest branch and the latest cashier folded as
    // a search compares them (searchFolded): made once with the entry (on the
    // database's worker), not at every keystroke.
    const QString& lowerName() const { return lowerName_; }
    const QString& lowerLatestBranch() const { return lowerBranch_; }
    const QString& lowerLatestCashier() const { return lowerCashier_; }

private:
    db::Customer customer_;
    std::vector<db::Invoice> invoices_;
    std::shared_ptr<const DebtorLedger> ledger_;
    QString lowerName_;
    QString lowerBranch_;
    QString lowerCashier_;
};

// The debtors of the session's business, largest total due first (a total
// beyond range before all others; equal totals in no defined order); empty
// without a session. An invoice whose balance is beyond range is listed. Reads the customers
// (not deleted), the invoices (neither deleted nor "cancelled"), the branches,
// the users and the income transactions, one query each whatever the number
// of rows, and joins them in memory. Each invoice is attributed:
// - the branch of its latest linked income (latest by created_at; of equal
//   times the one read first), else its own, else its customer's, else its
//   cashier's; "Main Branch" when none is given or the id names no branch of
//   the business;
// - the cashier of its latest linked income, else its own user; without
//   either, the one user of its branch when the branch has exactly one; "-"
//   when no user of the business is found (never the signed-in user's name).
// An invoice or a payment whose stored amount Money cannot hold (as the server
// may send) is listed with that amount beyond range, and so is every figure
// built on it; any other failing read fails the whole computation.
QCoro::Task<std::vector<DebtorEntry>> loadDebtors(db::AppDatabase& database, std::optional<AppSession> session);

// The debtors read a window at a time, in SQL. The order, the figures and
// the attributions are those of loadDebtors (its invoices read oldest first,
// as stored on equal times); a search keeps the debtors whose name, latest
// branch or latest cashier contains it in any letter case, or whose phone
// contains it as typed (every debtor for an empty search). What each debtor
// owes is summed exactly in whole units of Money: every stored amount is
// rounded to its units first, as Money reads it back; a sum past Money's
// range is beyond range.
//
// One line of such a read: the debtor, and what every debtor the search
// keeps owes together, as of that read.
struct DebtorLine {
    DebtorEntry entry;
    kit::MoneyFigure shownTotal;
};

// How many debtors the search keeps, and what they owe together: one aggregate.
struct DebtorCount {
    qint64 debtors = 0;
    kit::MoneyFigure total;

    bool operator==(const DebtorCount&) const = default;
};
DebtorCount countDebtors(db::Executor& ex, const QString& businessId, const QString& search);
// The debtors [offset, offset + limit) of those the search keeps, each with
// its outstanding invoices, their payments and attributions read for those
// debtors alone.
std::vector<DebtorLine> debtorsWindow(db::Executor& ex, const QString& businessId, const QString& search,
                                      qint64 offset, qint64 limit);
// The number of debtors the search keeps and the first `limit` of them, in
// one aggregate.
std::pair<qint64, std::vector<DebtorLine>> firstDebtors(db::Executor& ex, const QString& businessId,
                                                        const QString& search, qint64 limit);

}  // namespace vx
