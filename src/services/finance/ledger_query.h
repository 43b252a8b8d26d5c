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
//   payments ("Bank, Cash"), else its own method, else "Credit";
// - a live quotation of the business whose total is above 0.
// The scope is every branch for a session of role "admin" or without a
// branch, else the session's branch (orders and transactions only). Every
// name is read from the business's own rows.

#include "core/providers/app_session.h"
#include "data/local/executor.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "services/finance/ledger_entry.h"
#include "services/kit/money_figure.h"

#include <QDate>
#include <QString>

#include <optional>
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
// Money", "Bank", compared exactly) sum every line but quotations.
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

LedgerTotals ledgerTotals(db::Executor& ex, const LedgerScope& scope, const LedgerFilter& filter);

// The lines [offset, offset + limit) of those the filter keeps, newest first
// (of equal times, the later stored first).
std::vector<LedgerEntry> ledgerWindow(db::Executor& ex, const LedgerScope& scope, const LedgerFilter& filter,
                                      qint64 offset, qint64 limit);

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
