#pragma once

// The transactions ledger, read in SQL: the lines of a business merged from
// its point-of-sale orders, transactions, invoices and quotations, newest
// first, a window at a time, with the filter (a date range and a search)
// applied in SQL, and the totals over every line the filter keeps in one
// aggregate. Nothing is capped: every line of the business is listed.
//
// A line stands for each of:
// - an order of the business, not deleted, within the scope, that is no
//   branch stock request (a number starting "BORD"), that no transaction of
//   the scope names (the transaction's line stands for it), and whose net
//   (its items' unit price x quantity, less its discount, never below 0) is
//   above 0: "RETURN" when its number starts "RET" or it is a return, else
//   "POS", at its net;
// - a transaction of the business within the scope whose amount is not 0,
//   unless the order it names (not deleted, within the scope) is a branch
//   stock request or the invoice it names is a live invoice of the business
//   (the invoice's line stands for it): "POS"/"RETURN" as its order when it
//   names one, else "RECEIPT" (income), "EXPENSE" (expense) or its type in
//   upper case, at its amount as stored;
// - a live invoice of the business whose grand total is above 0, every
//   branch, with the branch and cashier of its latest payment (else its own,
//   else its customer's branch, its user's branch or the session's branch;
//   without a user, the one user of that branch), "Main Branch" and the
//   session user's name when none is known, and the payment methods of its
//   payments, each once in its written form (kit/payment_methods.h: "Bank,
//   Cash"), else its own method, else "Credit";
// - a live quotation of the business whose total is above 0.
// The scope is every branch for a session of role "admin" or without a
// branch, else the session's branch (orders and transactions only). Every
// name is read from the business's own rows.

#include "core/providers/app_session.h"
#include "core/utils/exceptions.h"
#include "data/local/executor.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "services/finance/ledger_entry.h"
#include "services/kit/money_figure.h"

#include <QDate>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vx::finance {

// Whose ledger is read.
struct LedgerScope {
    QString businessId;
    // The one branch whose orders and transactions are listed; none: every branch.
    std::optional<QString> branchId;
    // The session's branch, the last resort of an invoice's branch.
    std::optional<QString> sessionBranchId;
    // The session user's name, the cashier of a line whose user is not known.
    QString userName;

    bool operator==(const LedgerScope&) const = default;
};

LedgerScope ledgerScopeOf(const AppSession& session);

// Which lines are listed: those whose text fields (document number,
// customer, label, branch, cashier, payment method, status) contain the
// search in any letter case (the search as typed, not trimmed; empty: every
// line), created from the start of `from` to the end of `to` in local time.
struct LedgerFilter {
    QString search;
    std::optional<QDate> from;
    std::optional<QDate> to;

    bool operator==(const LedgerFilter&) const = default;
};

// The figures of the lines a filter keeps. Sales are the money received
// from customers by the application's one definition of sales
// (kit/sales_definition.h): a paid point-of-sale order at its net, counted
// once on the line that stands for it (the order's own line, or the first
// of its payments' lines), and a live invoice that is not cancelled at its
// grand total; returns, branch stock requests, receipts on account,
// expenses and quotations are no sales. Expenses are the expense lines'
// amounts. The discount and the three payment methods ("Cash", "Mobile
// Money", "Bank", each in any letter case by kit/payment_methods.h: a line
// paid "cash" is cash; "Bank, Cash" is neither) sum every line but
// quotations.
struct LedgerTotals {
    qint64 lines = 0;
    kit::MoneyFigure sales;
    kit::MoneyFigure expenses;
    kit::MoneyFigure discount;
    kit::MoneyFigure cash;
    kit::MoneyFigure mobile;
    kit::MoneyFigure bank;

    bool anyBeyondRange() const { return kit::anyBeyondRange(sales, expenses, discount, cash, mobile, bank); }
    bool operator==(const LedgerTotals&) const = default;
};

// The totals of a part of the lines added to those of another part (the
// parts share no line): the counts and the figures added, a figure beyond
// range when either part's is.
LedgerTotals& operator+=(LedgerTotals& totals, const LedgerTotals& part);

// A read that is no longer wanted (a newer search took its place) is stopped
// by setting its flag, from any thread: a statement that runs stops within a
// moment, and the read fails with LedgerReadStopped. No flag: the read runs to
// its end.
using LedgerStop = std::shared_ptr<std::atomic<bool>>;
inline LedgerStop newLedgerStop() { return std::make_shared<std::atomic<bool>>(false); }

class LedgerReadStopped : public Exception {
public:
    LedgerReadStopped();
};

LedgerTotals ledgerTotals(db::Executor& ex, const LedgerScope& scope, const LedgerFilter& filter,
                          const LedgerStop& stop = {});

// The lines [offset, offset + limit) of those the filter keeps, newest first
// (of equal times, the later stored first).
std::vector<LedgerEntry> ledgerWindow(db::Executor& ex, const LedgerScope& scope, const LedgerFilter& filter,
                                      qint64 offset, qint64 limit, const LedgerStop& stop = {});

// The first and the last local day within the filter's dates on which the
// business has an order, a transaction, an invoice or a quotation (whether
// it gives a line or not); none when there is none. Read through the sources'
// indexes of times: a moment, whatever their size.
std::optional<std::pair<QDate, QDate>> ledgerDays(db::Executor& ex, const LedgerScope& scope, const LedgerFilter& filter);

// The totals of a long range read a few days at a time, each part a short
// read of its own, so that other reads (a page, a search, another screen's)
// run between them rather than wait for the whole range: the days from
// `first` to `last`, newest first, each part the filter with its own dates.
// The first part is a week; each next one is sized by the time the last one
// took, to take about kPartMs (from a day to a year). The parts' totals
// added up are the totals of the whole.
class LedgerTotalsParts {
public:
    static constexpr qint64 kPartMs = 100;
    static constexpr int kFirstDays = 7;
    static constexpr int kMostDays = 366;

    LedgerTotalsParts(LedgerFilter filter, QDate first, QDate last);

    // The filter of the next part to read; none once every day is read.
    std::optional<LedgerFilter> next() const;
    // The part next() gave was read in `tookMs`.
    void read(qint64 tookMs);

private:
    LedgerFilter filter_;
    QDate first_;
    QDate end_;  // the last day of the next part
    int days_ = kFirstDays;
};

// Every line the filter keeps, in the same order: what the exports write.
std::vector<LedgerEntry> everyLedgerEntry(db::Executor& ex, const LedgerScope& scope, const LedgerFilter& filter);

// An order of the business and its items (in the order stored), for its
// detail and its receipt; no order and no items for an id of another business.
struct PosOrderDetail {
    std::optional<db::Order> order;
    std::vector<db::OrderItem> items;
};
PosOrderDetail posOrderDetail(db::Executor& ex, const QString& businessId, const QString& orderId);

}  // namespace vx::finance
