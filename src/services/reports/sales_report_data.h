#pragma once

// The sales report's figures: for a chosen period and the period of the same
// length just before it, the sales of the session's business summed in SQL
// (the one definition of sales of services/kit/sales_definition.h: paid
// point-of-sale orders at their net, the invoices that are neither deleted
// nor cancelled at their grand total). The documents and their lines are
// read once, the orders a slice at a time, and summed as they come into
// groups as fine as the thirteen reports need, which the reports
// (sales_report_types.h) roll up in memory: what a read holds is its groups
// and the products it shows, not the period's orders. Reading only reads;
// nothing is written or queued.
//
// Keys of what a document lacks: a document without customer is "__walkin__"
// ("Walk-in"), without branch "__main__" ("Main Branch"), an order without
// user "__unknown__" ("Unknown"), an invoice without a payment or whose
// latest payment has no user "__invoice__" ("Invoice Sales"). An invoice is
// attributed the branch, the user and the payment method of its latest
// payment (the newest income linked to it).
//
// Branch scope: an "admin", or a session without branch, sees every branch;
// any other session sees its branch's orders and the invoices whose latest
// payment was taken at its branch.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "data/local/executor.h"
#include "services/kit/money_figure.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <vector>

namespace vx::reports {

// The sales report's texts, translated in the context "SalesReport".
struct SalesReportText {
    Q_DECLARE_TR_FUNCTIONS(SalesReport)
};

// The days a person picked, both included: the period runs from `from` at
// 00:00 local time to the midnight after `to`.
struct SalesReportRange {
    QDate from;
    QDate to;

    // The first and the last day of the month of `day`.
    static SalesReportRange monthOf(QDate day);

    QDateTime start() const;
    QDateTime end() const;
    // The period of the same length (a duration, not calendar days) that
    // ends where this one starts.
    QDateTime previousStart() const;
    // "01 Jun 2026 - 30 Jun 2026".
    QString label() const;
    // The period's own name: "June 2026" for a whole calendar month,
    // "15 Jun 2026" for one day, otherwise label().
    QString periodName() const;

    bool operator==(const SalesReportRange&) const = default;
};

inline constexpr const char* kWalkInKey = "__walkin__";
inline constexpr const char* kMainBranchKey = "__main__";
inline constexpr const char* kUnknownUserKey = "__unknown__";
inline constexpr const char* kInvoiceUserKey = "__invoice__";

// The documents (orders and invoices) of one period, one kind and one
// combination of customer, branch, salesperson and payment method, summed.
struct SalesDocGroup {
    bool previous = false;  // of the period before the chosen one
    bool invoice = false;   // invoices; otherwise point-of-sale orders
    QString customerKey;
    QString branchKey;
    QString userKey;
    // The payment method in its written form (kit/payment_methods.h),
    // "Unspecified" without one.
    QString payment;
    kit::MoneyFigure amount;
    kit::MoneyFigure discount;
    qint64 quantity = 0;  // of the documents' item lines
    qint64 documents = 0;
    QDate lastDate;  // of the newest document

    bool operator==(const SalesDocGroup&) const = default;
};

// The item lines of one product (its id, or an invoice line's description
// when it has none) in both periods.
struct SalesProductGroup {
    QString key;
    QString name;
    QString categoryId;  // "-" without product or category
    kit::MoneyFigure amount;          // unit price x quantity of the orders' lines, the invoices' line totals
    kit::MoneyFigure previousAmount;  // the same in the period before
    qint64 quantity = 0;
    qint64 lines = 0;
    bool current = false;  // sold in the chosen period

    bool operator==(const SalesProductGroup&) const = default;
};

// A document of the chosen period that was given a discount.
struct DiscountedDocument {
    QString number;
    bool invoice = false;
    QString customerKey;
    kit::MoneyFigure amount;  // after the discount
    kit::MoneyFigure discount;
    QString payment;
    QDate date;

    bool operator==(const DiscountedDocument&) const = default;
};

// An invoice of any date and branch that is not paid and still lacks money.
struct UnpaidInvoice {
    QString customerKey;
    // The due date, else the issue date, else the day it was created.
    QDate referenceDate;
    kit::MoneyFigure outstanding;  // the grand total less its linked income, above 0

    bool operator==(const UnpaidInvoice&) const = default;
};

struct SalesReportData {
    SalesReportRange range;
    std::vector<SalesDocGroup> documents;
    // Every product sold in either period, the chosen period's best first.
    std::vector<SalesProductGroup> products;
    // The name of the product with the largest line amount in each branch in
    // the chosen period, by branch key.
    QHash<QString, QString> topProductByBranch;
    std::vector<DiscountedDocument> discounted;  // orders first, then invoices, each oldest first
    std::vector<UnpaidInvoice> unpaid;
    qint64 quotations = 0;  // not deleted, issued in the chosen period
    QHash<QString, QString> customerNames;
    QHash<QString, QString> branchNames;
    QHash<QString, QString> userNames;  // the signed-in user under the session's name

    // The totals of the chosen period (`previous` for the period before):
    // the sales at their net, the discounts given, the item quantity and the
    // number of documents.
    kit::MoneyFigure revenue(bool previous = false) const;
    kit::MoneyFigure discount(bool previous = false) const;
    qint64 quantity(bool previous = false) const;
    qint64 documentCount(bool previous = false) const;
    // The sum of the chosen period's line amounts (before discounts).
    kit::MoneyFigure lineRevenue() const;

    // "Walk-in", the name, or "Unknown" for an id of no customer.
    QString customerName(const QString& key) const;
    // "Main Branch", the name, or "Unknown".
    QString branchName(const QString& key) const;
    // "Unknown" for an order without user or an id of no user, "Invoice
    // Sales" for an invoice without one.
    QString userName(const QString& key) const;
};

// What a read held besides its figures: the most sale orders it held at
// once (waiting for their lines) and the products whose lines it summed.
// Neither grows with the orders of the period: the orders are read a slice
// at a time, and a product sold in the period before alone is not kept.
struct SalesReadFootprint {
    std::size_t ordersAtOnce = 0;
    std::size_t products = 0;
};

// Reads the figures of the range; empty figures without a session. What the
// read held goes to `footprint` when given.
SalesReportData readSalesReport(db::Executor& ex, const AppSession& session, const SalesReportRange& range,
                                SalesReadFootprint* footprint = nullptr);

// The same on the database's worker, for the signed-in session ("Not logged
// in. Please log in again." without one).
QCoro::Task<SalesReportData> loadSalesReport(ProviderContainer& container, SalesReportRange range);

}  // namespace vx::reports
