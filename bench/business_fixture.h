#pragma once

// The shared benchmark fixture: one realistic business, built once through the
// generated tables and kept in a file that later runs reuse.
//
// Business "b1" with 5 branches ("br-0" the main one), 100,000 products (every
// fifth a main row, the others spread over the branches), 20,000 active price
// tiers (one for each of the first 20,000 products), 10,000 customers, and
// 1,000,000 completed sales ("POS-" orders, over two years) with 3,000,000
// order items; 50,000 invoices (five for each customer, over two years) with
// 200,000 invoice items, and 30,000 income transactions: 27,000 against an
// invoice (some in part), the rest on account. About one invoice in 97 is
// "cancelled" and one in 499 deleted. 500 users ("u0" .. "u499", "u1" an
// administrator named Ann; one in fifty inactive) over the branches, 25
// business roles, 20 departments and 2,460 permission grants: twelve keys
// for each role, eight for each department and four direct ones for each
// user (one in twenty of those withdrawn). Every subsystem's benchmarks read it.
//
// At a smaller size (VX_BENCH_SCALE, bench_support.h) the counts of products,
// tiers, customers, sales, invoices and receipts are divided by it and the
// rows spread over the same two years; the branches and the people stay.

#include "bench_support.h"

#include <QString>

namespace vx::bench {

struct BusinessFixture {
    static constexpr int kBranches = 5;
    static inline const int kProducts = scaled(100'000);
    static inline const int kTiers = scaled(20'000);
    static inline const int kCustomers = scaled(10'000);
    static inline const int kOrders = scaled(1'000'000);
    static constexpr int kItemsPerOrder = 3;
    static inline const int kInvoices = scaled(50'000);
    static constexpr int kItemsPerInvoice = 4;
    static constexpr int kUsers = 500;
    static constexpr int kRoles = 25;
    static constexpr int kDepartments = 20;
    static inline const int kReceipts = scaled(30'000);
    static inline const int kInvoiceReceipts = kInvoices / 50 * 27;  // the others are on account

    // Product ids are "p0" .. "p99999", customers "c0" ..; product "p<i>" has
    // a stock of 900,000 and a tier ("t<i>", from 1 unit) when i < kTiers.
    static QString productId(int i) { return QStringLiteral("p%1").arg(i); }
    // Invoices are "inv0" .. "inv49999", their items "inv<i>-<k>", receipts "r0" ...
    static QString invoiceId(int i) { return QStringLiteral("inv%1").arg(i); }

    // A copy of the fixture's file, made for the caller in a fresh folder
    // (the first call of a build builds the fixture itself, once: about half
    // a minute at full size). The copy is the caller's to change.
    static QString freshCopy();
};

}  // namespace vx::bench
