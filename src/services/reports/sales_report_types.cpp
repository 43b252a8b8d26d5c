/*
 * Turns sales figures that were already read into the rows of thirteen reports, the bars of their
 * charts, CSV text and a printable document. Grouping by customer, branch, salesperson or payment
 * method goes through rollDocuments, and product lists through productsByAmount, so a table and
 * its chart rank by the same rule. buildSalesReport and salesReportChart pick the builder by type
 * and keep no state between calls. buildSalesReportView runs both on the database's worker, then
 * looks through the finished cells for the beyond-range text. The CSV and print functions take the
 * finished table and never go back to the figures.
 */
#include "services/reports/sales_report_types.h"

#include "data/local/app_database.h"
#include "services/kit/csv_writer.h"
#include "services/kit/table_export.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

namespace vx::reports {

namespace {

// Stands in the place of a user key for the quotations' row in conversionReport, which compares
// against it to choose the label. A user key with this same text would be counted in that row.
constexpr const char* kQuotationKey = "__quotation__";

// A figure's units for comparisons; beyond range above every amount.
bool figureGreater(const kit::MoneyFigure& a, const kit::MoneyFigure& b) {
    // Both figures must be in range before amount() is dereferenced below. Two figures beyond
    // range compare as equal, which keeps this a strict ordering as std::stable_sort requires.
    if (!a.inRange() || !b.inRange()) return !a.inRange() && b.inRange();
    return *a.amount() > *b.amount();
}

// part / whole x 100 with one decimal, rounded half away from zero, exactly.
QString tenthsPercent(__int128 part, __int128 whole) {
    // `whole` must not be zero; callers deal with that case first. The 128-bit type leaves room
    // for the factors 1000 and 2 on 64-bit inputs.
    __int128 scaled = part * 1000;
    // The sign has to be worked out before the next line makes `scaled` positive.
    const bool negative = (scaled < 0) != (whole < 0) && scaled != 0;
    if (scaled < 0) scaled = -scaled;
    const __int128 w = whole < 0 ? -whole : whole;
    // Adding half the divisor before the integer division rounds to nearest. For 1 of 16, `scaled`
    // is 1000 and (2000 + 16) / 32 = 63, written "6.3%"; the exact value is 6.25%.
    const __int128 tenths = (scaled * 2 + w) / (2 * w);
    const qint64 t = qint64(tenths);
    QString text = QStringLiteral("%1.%2%").arg(t / 10).arg(t % 10);
    // A loss too small to show in tenths is written "0.0%", without a minus.
    if (negative && t != 0) text.prepend(QLatin1Char('-'));
    return text;
}

QString money(const Fmt& fmt, const kit::MoneyFigure& f) { return kit::figureMoney(fmt, f); }
QString count(qint64 n) { return QString::number(n); }
// An invalid date becomes "-", the placeholder that isNumericCell does not take for a figure.
QString day(QDate d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("-"); }

// The documents' or lines' totals of one group.
struct Rollup {
    // Whatever `keyOf` returned for these documents; the reports look up a display name only when
    // they write the row.
    QString key;
    kit::MoneyFigure amount;
    // Filled in after all groups are read; stays a default figure when the key has nothing in the
    // previous period.
    kit::MoneyFigure previous;
    qint64 quantity = 0;
    // Number of documents, summed from the groups' own counts, not the number of groups merged.
    qint64 count = 0;
    QDate last;
};

// The chosen period's document groups rolled up by `keyOf`, with the
// previous period's amounts of the same keys; largest amount first, equal
// amounts in the order their groups were met. A key of the previous period
// alone makes no group.
std::vector<Rollup> rollDocuments(const SalesReportData& data,
                                  const std::function<QString(const SalesDocGroup&)>& keyOf) {
    std::vector<Rollup> groups;
    // Holds positions and not pointers, because `groups` may move its elements as it grows.
    QHash<QString, std::size_t> index;
    QHash<QString, kit::MoneyFigure> previous;
    for (const SalesDocGroup& g : data.documents) {
        const QString key = keyOf(g);
        // Handled before any group is looked up or created, which is what keeps a key of the
        // previous period alone out of the result.
        if (g.previous) {
            previous[key] += g.amount;
            continue;
        }
        auto found = index.constFind(key);
        if (found == index.constEnd()) {
            // The size is read before the push, so it is the position the new group is about to
            // take.
            found = index.insert(key, groups.size());
            groups.push_back(Rollup{.key = key});
        }
        Rollup& r = groups[*found];
        r.amount += g.amount;
        r.quantity += g.quantity;
        r.count += g.documents;
        // The first date is taken as it comes; after that only a later one replaces it.
        if (!r.last.isValid() || g.lastDate > r.last) r.last = g.lastDate;
    }
    // Joined after the loop because a key's previous groups may stand before or after its current
    // ones in `data.documents`. With A at 100 now and 80 before, and B at 300 now, the result is B
    // (300, previous empty), then A (100, previous 80).
    for (Rollup& r : groups) r.previous = previous.value(r.key);
    // Sorting moves the groups, so the positions in `index` no longer hold from here on.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Rollup& a, const Rollup& b) { return figureGreater(a.amount, b.amount); });
    return groups;
}

// Returns pointers into `data.products`, valid only while `data` lives and that list is unchanged.
// Products not marked `current` are left out, and equal amounts keep the order of the data.
std::vector<const SalesProductGroup*> productsByAmount(const SalesReportData& data) {
    std::vector<const SalesProductGroup*> out;
    for (const SalesProductGroup& p : data.products) {
        if (p.current) out.push_back(&p);
    }
    std::stable_sort(out.begin(), out.end(), [](const SalesProductGroup* a, const SalesProductGroup* b) {
        return figureGreater(a->amount, b->amount);
    });
    return out;
}

// The receivables' age column of an invoice aged from `reference`: up to 30
// days, 31 to 60, 61 to 90, over 90.
int agingBucket(QDate reference, QDate today) {
    // An invoice without a valid date counts as age 0 and one dated after `today` has a negative
    // age; both fall in the first column. An age of 30 gives 0, 31 gives 1, 90 gives 2 and 91
    // gives 3.
    const qint64 age = reference.isValid() ? reference.daysTo(today) : 0;
    return age <= 30 ? 0 : age <= 60 ? 1 : age <= 90 ? 2 : 3;
}

// Adds up the open invoices per customer whatever their date. A customer without any has no entry,
// and the lookup then yields a default figure.
QHash<QString, kit::MoneyFigure> outstandingByCustomer(const SalesReportData& data) {
    QHash<QString, kit::MoneyFigure> out;
    for (const UnpaidInvoice& u : data.unpaid) out[u.customerKey] += u.outstanding;
    return out;
}

// Rows come from the chosen period's documents, so a customer who only has unpaid invoices gets no
// row here, though the invoice appears in agingReport.
ReportTable customersReport(const SalesReportData& data, const Fmt& fmt) {
    ReportTable t{.headers = {SalesReportText::tr("Customer Name"), SalesReportText::tr("Total Sales"),
                              SalesReportText::tr("Orders"), SalesReportText::tr("Last Purchase"),
                              SalesReportText::tr("Outstanding")},
                  .flex = {3, 2, 1, 2, 2},
                  .minWidth = 1100};
    const QHash<QString, kit::MoneyFigure> owed = outstandingByCustomer(data);
    for (const Rollup& r : rollDocuments(data, [](const SalesDocGroup& g) { return g.customerKey; })) {
        t.rows.push_back({data.customerName(r.key), money(fmt, r.amount), count(r.count), day(r.last),
                          money(fmt, owed.value(r.key))});
    }
    return t;
}

// The Target column is the same branch's amount in the previous period, and Achieved % is the
// current amount as a share of it: 120 against 100 gives "120.0%". With nothing before,
// percentText answers "100%" as soon as something was sold.
ReportTable branchesReport(const SalesReportData& data, const Fmt& fmt) {
    ReportTable t{.headers = {SalesReportText::tr("Branch Name"), SalesReportText::tr("Total Sales"),
                              SalesReportText::tr("Transactions"), SalesReportText::tr("Top Product Volume"),
                              SalesReportText::tr("Target"), SalesReportText::tr("Achieved %"),
                              SalesReportText::tr("Salespersons")},
                  .flex = {3, 2, 1, 3, 2, 1, 1},
                  .minWidth = 1250};
    // A set per branch, so a salesperson with several document groups there counts once. Groups of
    // the previous period are skipped to match the rows below.
    QHash<QString, QSet<QString>> salespeople;
    for (const SalesDocGroup& g : data.documents) {
        if (!g.previous) salespeople[g.branchKey].insert(g.userKey);
    }
    for (const Rollup& r : rollDocuments(data, [](const SalesDocGroup& g) { return g.branchKey; })) {
        t.rows.push_back({data.branchName(r.key), money(fmt, r.amount), count(r.count),
                          data.topProductByBranch.value(r.key, QStringLiteral("-")), money(fmt, r.previous),
                          percentText(r.amount, r.previous), count(salespeople.value(r.key).size())});
    }
    return t;
}

// Shows each salesperson with the one branch where they have the most documents in the chosen
// period. Amounts play no part in that choice.
ReportTable teamReport(const SalesReportData& data, const Fmt& fmt) {
    ReportTable t{.headers = {SalesReportText::tr("Salesperson"), SalesReportText::tr("Branch"),
                              SalesReportText::tr("Total Sales"), SalesReportText::tr("Customers")},
                  .flex = {3, 3, 2, 1},
                  .minWidth = 1100};
    // Per salesperson: documents per branch name in the order met, and the customers.
    QHash<QString, std::vector<std::pair<QString, qint64>>> branches;
    QHash<QString, QSet<QString>> customers;
    for (const SalesDocGroup& g : data.documents) {
        if (g.previous) continue;
        customers[g.userKey].insert(g.customerKey);
        auto& counts = branches[g.userKey];
        const QString name = data.branchName(g.branchKey);
        // Compared by displayed name and not by branch key, so branches that share a name are
        // counted together.
        auto found = std::find_if(counts.begin(), counts.end(), [&name](const auto& c) { return c.first == name; });
        if (found == counts.end()) {
            counts.emplace_back(name, g.documents);
        } else {
            found->second += g.documents;
        }
    }
    for (const Rollup& r : rollDocuments(data, [](const SalesDocGroup& g) { return g.userKey; })) {
        // Stays "-" if no branch has a document count above zero.
        QString branch = QStringLiteral("-");
        qint64 most = 0;
        for (const auto& [name, n] : branches.value(r.key)) {
            // The strict comparison lets the branch met first win a tie: with North 4, South 4 the
            // row shows North.
            if (n > most) {
                most = n;
                branch = name;
            }
        }
        t.rows.push_back({data.userName(r.key), branch, money(fmt, r.amount), count(customers.value(r.key).size())});
    }
    return t;
}

ReportTable productsReport(const SalesReportData& data, const Fmt& fmt) {
    ReportTable t{.headers = {SalesReportText::tr("Product Name"), SalesReportText::tr("Category"),
                              SalesReportText::tr("Qty Sold"), SalesReportText::tr("Total Sales")},
                  .flex = {4, 2, 1, 2},
                  .minWidth = 1100};
    for (const SalesProductGroup* p : productsByAmount(data)) {
        t.rows.push_back({p->name, p->categoryId, count(p->quantity), money(fmt, p->amount)});
    }
    return t;
}

// A single row: `true` asks for the figure of the previous period, and growth compares the two
// revenues, not the discounts.
ReportTable revenueReport(const SalesReportData& data, const Fmt& fmt) {
    const kit::MoneyFigure revenue = data.revenue();
    const kit::MoneyFigure before = data.revenue(true);
    return ReportTable{.headers = {SalesReportText::tr("Period"), SalesReportText::tr("Revenue"),
                                   SalesReportText::tr("Discounts"), SalesReportText::tr("Previous Revenue"),
                                   SalesReportText::tr("Previous Discounts"), SalesReportText::tr("Revenue Growth")},
                       .rows = {{data.range.periodName(), money(fmt, revenue), money(fmt, data.discount()),
                                 money(fmt, before), money(fmt, data.discount(true)), growthText(revenue, before)}},
                       .flex = {2, 2, 2, 2, 2, 2},
                       .minWidth = 1200};
}

ReportTable revenueProductsReport(const SalesReportData& data, const Fmt& fmt) {
    ReportTable t{.headers = {SalesReportText::tr("Product Name"), SalesReportText::tr("Revenue"),
                              SalesReportText::tr("Previous Revenue"), SalesReportText::tr("% of Total")},
                  .flex = {4, 2, 2, 1},
                  .minWidth = 1100};
    // Shares are taken of the product lines' total, not of revenue(), which revenueReport uses. It
    // is read once, so all rows are measured against the same whole.
    const kit::MoneyFigure whole = data.lineRevenue();
    for (const SalesProductGroup* p : productsByAmount(data)) {
        t.rows.push_back({p->name, money(fmt, p->amount), money(fmt, p->previousAmount), percentText(p->amount, whole)});
    }
    return t;
}

ReportTable paymentMethodsReport(const SalesReportData& data, const Fmt& fmt) {
    ReportTable t{.headers = {SalesReportText::tr("Payment Method"), SalesReportText::tr("Total Sales"),
                              SalesReportText::tr("Transactions")},
                  .flex = {3, 2, 1},
                  .minWidth = 1100};
    // The payment text serves as both key and label, so two spellings of a method would make two
    // rows.
    for (const Rollup& r : rollDocuments(data, [](const SalesDocGroup& g) { return g.payment; })) {
        t.rows.push_back({r.key, money(fmt, r.amount), count(r.count)});
    }
    return t;
}

// The previous period's amount fills both Previous Sales and Target. Someone with 80 now and 100
// before gets a variance of minus 20 and an achievement of "80.0%".
ReportTable targetsReport(const SalesReportData& data, const Fmt& fmt) {
    ReportTable t{.headers = {SalesReportText::tr("Salesperson"), SalesReportText::tr("Current Sales"),
                              SalesReportText::tr("Previous Sales"), SalesReportText::tr("Variance"),
                              SalesReportText::tr("Target"), SalesReportText::tr("Achievement %")},
                  .flex = {3, 2, 2, 2, 2, 1},
                  .minWidth = 1200};
    for (const Rollup& r : rollDocuments(data, [](const SalesDocGroup& g) { return g.userKey; })) {
        t.rows.push_back({data.userName(r.key), money(fmt, r.amount), money(fmt, r.previous),
                          money(fmt, r.amount - r.previous), money(fmt, r.previous), percentText(r.amount, r.previous)});
    }
    return t;
}

// Two lists in one table, told apart by the List column: up to five products from the top of the
// ranking, then up to five from its end.
ReportTable topProductsReport(const SalesReportData& data, const Fmt& fmt) {
    ReportTable t{
        .headers = {SalesReportText::tr("Rank"), SalesReportText::tr("List"), SalesReportText::tr("Product Name"),
                    SalesReportText::tr("Revenue"), SalesReportText::tr("Qty"), SalesReportText::tr("Growth")},
        .flex = {1, 2, 4, 2, 1, 1},
        .minWidth = 1100};
    const std::vector<const SalesProductGroup*> ranked = productsByAmount(data);
    // With fewer than ten products the lists overlap: of seven, the third to fifth appear in both.
    // With none, `shown` is 0 and the subtraction from `ranked.size()` below is never reached.
    const std::size_t shown = std::min<std::size_t>(5, ranked.size());
    auto row = [&](std::size_t rank, const QString& list, const SalesProductGroup& p) {
        t.rows.push_back({count(qint64(rank)), list, p.name, money(fmt, p.amount), count(p.quantity),
                          growthText(p.amount, p.previousAmount)});
    };
    for (std::size_t i = 0; i < shown; ++i) row(i + 1, SalesReportText::tr("Top Revenue"), *ranked[i]);
    // Ranks restart at 1 with the smallest amount, so a higher rank here means a larger amount.
    for (std::size_t i = 0; i < shown; ++i)
        row(i + 1, SalesReportText::tr("Bottom Revenue"), *ranked[ranked.size() - 1 - i]);
    return t;
}

ReportTable topCustomersReport(const SalesReportData& data, const Fmt& fmt) {
    ReportTable t{.headers = {SalesReportText::tr("Rank"), SalesReportText::tr("Customer Name"),
                              SalesReportText::tr("Current Revenue"), SalesReportText::tr("Previous Revenue"),
                              SalesReportText::tr("Revenue Growth"), SalesReportText::tr("Orders"),
                              SalesReportText::tr("Last Purchase")},
                  .flex = {1, 3, 2, 2, 1, 1, 2},
                  .minWidth = 1250};
    // The rank is simply the position after sorting, so customers with equal amounts still get
    // different ranks. The list is not cut short.
    qint64 rank = 0;
    for (const Rollup& r : rollDocuments(data, [](const SalesDocGroup& g) { return g.customerKey; })) {
        t.rows.push_back({count(++rank), data.customerName(r.key), money(fmt, r.amount), money(fmt, r.previous),
                          growthText(r.amount, r.previous), count(r.count), day(r.last)});
    }
    return t;
}

// One row per unpaid invoice, not per customer, largest outstanding first; a customer with three
// open invoices appears three times.
ReportTable agingReport(const SalesReportData& data, const Fmt& fmt, QDate today) {
    ReportTable t{.headers = {SalesReportText::tr("Customer Name"), SalesReportText::tr("Current"),
                              SalesReportText::tr("31-60 Days"), SalesReportText::tr("61-90 Days"),
                              SalesReportText::tr("90+ Days"), SalesReportText::tr("Total Outstanding")},
                  .flex = {3, 2, 2, 2, 2, 2},
                  .minWidth = 1200};
    std::vector<const UnpaidInvoice*> invoices;
    for (const UnpaidInvoice& u : data.unpaid) invoices.push_back(&u);
    std::stable_sort(invoices.begin(), invoices.end(), [](const UnpaidInvoice* a, const UnpaidInvoice* b) {
        return figureGreater(a->outstanding, b->outstanding);
    });
    for (const UnpaidInvoice* u : invoices) {
        const int bucket = agingBucket(u->referenceDate, today);
        QStringList row{data.customerName(u->customerKey)};
        // The whole outstanding amount goes into the one column of its age and the other three get
        // a default figure. An invoice aged 45 days has bucket 1 and fills "31-60 Days".
        for (int b = 0; b < 4; ++b) row.append(money(fmt, b == bucket ? u->outstanding : kit::MoneyFigure()));
        row.append(money(fmt, u->outstanding));
        t.rows.push_back(std::move(row));
    }
    return t;
}

ReportTable discountsReport(const SalesReportData& data, const Fmt& fmt) {
    ReportTable t{
        .headers = {SalesReportText::tr("Document"), SalesReportText::tr("Type"), SalesReportText::tr("Customer"),
                    SalesReportText::tr("Eligible Sales"), SalesReportText::tr("Discount Given"),
                    SalesReportText::tr("Payment"), SalesReportText::tr("Date")},
        .flex = {2, 1, 3, 2, 2, 2, 2},
        .minWidth = 1250};
    // Rows keep the order of the data. Eligible Sales adds the discount back to the amount: 90
    // charged with 10 off shows 100.
    for (const DiscountedDocument& d : data.discounted) {
        t.rows.push_back({d.number, d.invoice ? QStringLiteral("Invoice") : QStringLiteral("POS"),
                          data.customerName(d.customerKey), money(fmt, d.amount + d.discount), money(fmt, d.discount),
                          d.payment, day(d.date)});
    }
    return t;
}

ReportTable conversionReport(const SalesReportData& data) {
    ReportTable t{
        .headers = {SalesReportText::tr("Salesperson"), SalesReportText::tr("Quotes"), SalesReportText::tr("Orders"),
                    SalesReportText::tr("Invoiced"), SalesReportText::tr("Conversion")},
        .flex = {3, 1, 1, 1, 1},
        .minWidth = 1100};
    struct Counts {
        qint64 quotes = 0;
        qint64 orders = 0;
        qint64 invoices = 0;
    };
    // A vector searched linearly, not a hash, so that the rows keep the order in which the
    // salespeople were met.
    std::vector<std::pair<QString, Counts>> keys;
    // Quotations come as one total without a salesperson, so they get a row of their own, placed
    // first and omitted when there are none.
    if (data.quotations > 0) keys.emplace_back(QString::fromLatin1(kQuotationKey), Counts{.quotes = data.quotations});
    for (const SalesDocGroup& g : data.documents) {
        if (g.previous) continue;
        auto found = std::find_if(keys.begin(), keys.end(), [&g](const auto& k) { return k.first == g.userKey; });
        if (found == keys.end()) {
            keys.emplace_back(g.userKey, Counts{});
            // The push may have moved the elements, so the iterator is taken again before it is
            // used.
            found = keys.end() - 1;
        }
        (g.invoice ? found->second.invoices : found->second.orders) += g.documents;
    }
    for (const auto& [key, c] : keys) {
        const qint64 sold = c.orders + c.invoices;
        // A row without quotes is measured against its own sales: 3 orders and 2 invoices are 5 of
        // 5, "100.0%". The base is 0 only when all three counts are, and that case must not reach
        // tenthsPercent, which divides by it.
        const qint64 base = c.quotes != 0 ? c.quotes : sold;
        // Looks in `userNames` directly, so that a key without a name gets this report's own
        // label.
        const QString label = key == QLatin1String(kQuotationKey)
                                  ? SalesReportText::tr("Quotation Sales")
                                  : data.userNames.value(key, SalesReportText::tr("Invoice Sales"));
        t.rows.push_back({label, count(c.quotes), count(c.orders), count(c.invoices),
                          base == 0 ? QStringLiteral("0%") : tenthsPercent(sold, base)});
    }
    return t;
}

}  // namespace

QString salesReportLabel(SalesReportType type) {
    // There is no default case, so a compiler's switch warning can point out an enumerator added
    // without a label. The return after the switch serves only values outside the enumeration.
    switch (type) {
    case SalesReportType::Customers: return SalesReportText::tr("Customer Report");
    case SalesReportType::Branches: return SalesReportText::tr("Branch / Route Report");
    case SalesReportType::Team: return SalesReportText::tr("Sales Team Report");
    case SalesReportType::Products: return SalesReportText::tr("Product Report");
    case SalesReportType::Revenue: return SalesReportText::tr("Revenue Summary");
    case SalesReportType::RevenueProducts: return SalesReportText::tr("Revenue by Product");
    case SalesReportType::PaymentMethods: return SalesReportText::tr("Sales by Payment Method");
    case SalesReportType::Targets: return SalesReportText::tr("Sales vs Target");
    case SalesReportType::TopProducts: return SalesReportText::tr("Top / Bottom Products");
    case SalesReportType::TopCustomers: return SalesReportText::tr("Top / Bottom Customers");
    case SalesReportType::Aging: return SalesReportText::tr("Aging of Accounts Receivable");
    case SalesReportType::Discounts: return SalesReportText::tr("Discounts & Promotions");
    case SalesReportType::Conversion: return SalesReportText::tr("Sales Conversion");
    }
    return {};
}

// Only the receivables depend on `today`, and the conversion table needs no `fmt` because it holds
// counts and percentages but no money.
ReportTable buildSalesReport(SalesReportType type, const SalesReportData& data, const Fmt& fmt, QDate today) {
    switch (type) {
    case SalesReportType::Customers: return customersReport(data, fmt);
    case SalesReportType::Branches: return branchesReport(data, fmt);
    case SalesReportType::Team: return teamReport(data, fmt);
    case SalesReportType::Products: return productsReport(data, fmt);
    case SalesReportType::Revenue: return revenueReport(data, fmt);
    case SalesReportType::RevenueProducts: return revenueProductsReport(data, fmt);
    case SalesReportType::PaymentMethods: return paymentMethodsReport(data, fmt);
    case SalesReportType::Targets: return targetsReport(data, fmt);
    case SalesReportType::TopProducts: return topProductsReport(data, fmt);
    case SalesReportType::TopCustomers: return topCustomersReport(data, fmt);
    case SalesReportType::Aging: return agingReport(data, fmt, today);
    case SalesReportType::Discounts: return discountsReport(data, fmt);
    case SalesReportType::Conversion: return conversionReport(data);
    }
    return {};
}

// Uses the same grouping and ranking helpers as the tables, so the bars follow the order of the
// table's rows where both are ranked by amount. The amounts stay figures here and are not turned
// into text.
std::vector<ChartBar> salesReportChart(SalesReportType type, const SalesReportData& data, QDate today) {
    constexpr std::size_t kBars = 10;
    std::vector<ChartBar> bars;
    // Appends to `bars` by reference. Groups arrive sorted, so stopping at the limit keeps the
    // largest ones.
    auto fromGroups = [&](const std::function<QString(const SalesDocGroup&)>& keyOf,
                          const std::function<QString(const QString&)>& nameOf) {
        for (const Rollup& r : rollDocuments(data, keyOf)) {
            if (bars.size() == kBars) break;
            bars.push_back({nameOf(r.key), r.amount});
        }
    };
    switch (type) {
    case SalesReportType::Customers:
    case SalesReportType::TopCustomers:
        fromGroups([](const SalesDocGroup& g) { return g.customerKey; },
                   [&data](const QString& key) { return data.customerName(key); });
        break;
    case SalesReportType::Branches:
        fromGroups([](const SalesDocGroup& g) { return g.branchKey; },
                   [&data](const QString& key) { return data.branchName(key); });
        break;
    case SalesReportType::Team:
    case SalesReportType::Targets:
    // The conversion chart shows sales amounts per salesperson, not the table's counts or ratio,
    // and has no bar for quotations.
    case SalesReportType::Conversion:
        fromGroups([](const SalesDocGroup& g) { return g.userKey; },
                   [&data](const QString& key) { return data.userName(key); });
        break;
    case SalesReportType::PaymentMethods:
        fromGroups([](const SalesDocGroup& g) { return g.payment; }, [](const QString& key) { return key; });
        break;
    case SalesReportType::Products:
    case SalesReportType::RevenueProducts:
    case SalesReportType::TopProducts:
        for (const SalesProductGroup* p : productsByAmount(data)) {
            if (bars.size() == kBars) break;
            bars.push_back({p->name, p->amount});
        }
        break;
    case SalesReportType::Revenue:
        bars.push_back({data.range.periodName(), data.revenue()});
        bars.push_back({SalesReportText::tr("Previous period"), data.revenue(true)});
        break;
    case SalesReportType::Aging: {
        // Sorted into ages by the same agingBucket as the table. All four bars are drawn, also
        // those without an invoice.
        kit::MoneyFigure buckets[4];
        for (const UnpaidInvoice& u : data.unpaid) {
            buckets[agingBucket(u.referenceDate, today)] += u.outstanding;
        }
        // The same texts as the headings in agingReport. tr() gets them through a variable here,
        // which lupdate cannot extract, so a text changed only in this place would lose its
        // translation.
        const char* names[] = {"Current", "31-60 Days", "61-90 Days", "90+ Days"};
        for (int b = 0; b < 4; ++b) bars.push_back({SalesReportText::tr(names[b]), buckets[b]});
        break;
    }
    case SalesReportType::Discounts: break;
    }
    return bars;
}

QString growthText(const kit::MoneyFigure& current, const kit::MoneyFigure& previous) {
    // Has to come first, since amount() may be dereferenced only for a figure in range.
    if (!current.inRange() || !previous.inRange()) return kit::beyondRangeText();
    const qint64 now = current.amount()->units();
    const qint64 before = previous.amount()->units();
    // Growth from zero or from a negative amount has no meaningful ratio, so it is answered with
    // fixed texts; this also keeps zero out of the division.
    if (before <= 0) return now > 0 ? QStringLiteral("+100%") : QStringLiteral("0%");
    // The subtraction is done in 128 bits so that it cannot overflow. From 96 to 110 units is 14
    // of 96, written "+14.6%".
    const QString text = tenthsPercent(__int128(now) - before, before);
    // Tests the rounded text and not the amounts: a fall from 10000 to 9999 rounds to "0.0%",
    // carries no minus and becomes "+0.0%".
    return text.startsWith(QLatin1Char('-')) ? text : QLatin1Char('+') + text;
}

QString percentText(const kit::MoneyFigure& part, const kit::MoneyFigure& whole) {
    if (!part.inRange() || !whole.inRange()) return kit::beyondRangeText();
    const qint64 p = part.amount()->units();
    const qint64 w = whole.amount()->units();
    // Guards the division below. A negative part of a positive whole passes on and gets a minus
    // sign.
    if (w <= 0) return p > 0 ? QStringLiteral("100%") : QStringLiteral("0%");
    return tenthsPercent(p, w);
}

bool isNumericHeader(const QString& header) {
    const QString h = header.toLower();
    // Matched anywhere in the lowercased heading, so "Total Sales" is found through "sales". A new
    // column of figures is aligned to the end only if its heading contains one of these words.
    static const char* const kWords[] = {"sales", "revenue", "qty", "orders", "transactions",
                                         "%", "discount", "target", "outstanding", "days"};
    for (const char* word : kWords) {
        if (h.contains(QLatin1String(word))) return true;
    }
    // Compared as a whole, so that a longer word merely containing these letters does not count.
    return h == QLatin1String("rank");
}

bool isNumericCell(const QString& cell) {
    // Must come before the sign test at the end, which would otherwise take the placeholder for a
    // figure.
    if (cell == QLatin1String("-")) return false;
    // Accepts "1250", "USD 1,250.00" and "+25.0%". A date such as "2024-03-01" fails because no
    // hyphen is allowed after the digits. Being static, the pattern is built once.
    static const QRegularExpression figure(QStringLiteral("^[-+]?([A-Z]{3}\\s*)?[\\d,.]+%?$"));
    if (figure.match(cell).hasMatch()) return true;
    return cell.startsWith(QLatin1Char('+')) || cell.startsWith(QLatin1Char('-'));
}

QString salesReportTitle(SalesReportType type, const SalesReportRange& range) {
    return salesReportLabel(type) + QStringLiteral(" - ") + range.label();
}

QString salesReportCsv(const ReportTable& table) {
    // Only a table with neither headings nor rows gives empty text; a report without rows still
    // writes its heading line.
    if (table.headers.isEmpty() && table.rows.empty()) return {};
    CsvWriter writer(kit::quotedCsvHeader(table.headers));
    for (const QStringList& row : table.rows) {
        std::vector<CsvCell> cells;
        cells.reserve(std::size_t(row.size()));
        // The cells are already formatted, so figures too are written as text, exactly as in the
        // table.
        for (const QString& cell : row) cells.push_back(CsvCell::text(cell));
        writer.addRow(std::move(cells));
    }
    return writer.text();
}

print::Document salesReportDocument(const QString& title, const ReportTable& table) {
    std::vector<print::TableColumn> columns;
    for (qsizetype i = 0; i < table.headers.size(); ++i) {
        // `flex` may be shorter than the headings; a column without an entry gets weight 1.
        const double weight = std::size_t(i) < table.flex.size() ? table.flex[std::size_t(i)] : 1.0;
        // One alignment for the whole printed column, decided by its heading and not by its cells.
        columns.push_back(print::TableColumn{.title = table.headers[i],
                                             .weight = weight,
                                             .align = isNumericHeader(table.headers[i]) ? print::Align::End
                                                                                        : print::Align::Start});
    }
    std::vector<std::vector<QString>> rows;
    rows.reserve(table.rows.size());
    for (const QStringList& row : table.rows) rows.emplace_back(row.begin(), row.end());
    return kit::titledTableDocument(title, std::move(columns), std::move(rows), kit::PageOrientation::Landscape);
}

QCoro::Task<SalesReportView> buildSalesReportView(ProviderContainer& container,
                                                  std::shared_ptr<const SalesReportData> data, SalesReportType type,
                                                  Fmt fmt, QDate today) {
    db::AppDatabase& database = container.read(db::dbProvider);
    // The lambda takes over the shared pointer, which keeps the figures alive on the worker even
    // if the caller drops its own. It ignores the executor: nothing is queried, the call only
    // borrows the thread.
    QCoro::Task<SalesReportView> building =
        database.run([data = std::move(data), type, fmt = std::move(fmt), today](db::Executor&) {
            SalesReportView view;
            // Table and chart are built from the same figures and the same `today`, so their ages
            // agree even around midnight.
            view.table = buildSalesReport(type, *data, fmt, today);
            view.chart = salesReportChart(type, *data, today);
            // Looks for a cell that equals the beyond-range text in full and stops at the first.
            // This runs on the finished table, so it must follow buildSalesReport; the chart's
            // bars are not examined.
            for (const QStringList& row : view.table.rows) {
                if (row.contains(kit::beyondRangeText())) {
                    view.anyBeyondRange = true;
                    break;
                }
            }
            return view;
        });
    SalesReportView view = co_await std::move(building);
    co_return view;
}

}  // namespace vx::reports
