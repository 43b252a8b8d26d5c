/*
 * Writes a list of customer summaries as CSV text or as a printed landscape table, one row each.
 * Both forms take their headings from customerExportHeadings, and the column order there has to
 * match customerPrintedCells, the cells built in customersCsv and the column weights.
 */
#include "services/sales/customers_export.h"

#include "services/kit/csv_writer.h"
#include "services/kit/table_export.h"

namespace vx::sales {

namespace {

// Wider for the name and the location, amounts and the count to the right.
const std::vector<double> kCustomerColumnWeights{2.4, 1.6, 2.2, 1.5, 1.5, 1.5, 1.0};
// Counted from 0 in the headings: Name, Phone and Location come first, so Invoiced is at 3. A
// column put ahead of the amounts moves this number too.
constexpr qsizetype kFirstCustomerAmountColumn = 3;

}  // namespace

QStringList customerExportHeadings() {
    return {QStringLiteral("Name"), QStringLiteral("Phone"),   QStringLiteral("Location"), QStringLiteral("Invoiced"),
            QStringLiteral("Paid"), QStringLiteral("Balance"), QStringLiteral("Invoices")};
}

QStringList customerPrintedCells(const CustomerSummary& summary, const Fmt& fmt) {
    const db::Customer& customer = summary.customer;
    // Stands in for a missing phone or address only: one stored as empty text prints empty. The
    // CSV leaves missing ones empty instead.
    const QString none = QStringLiteral("-");
    return {customer.name,
            customer.phone.value_or(none),
            customer.address.value_or(none),
            kit::figureMoney(fmt, summary.invoiced),
            kit::figureMoney(fmt, summary.paid),
            kit::figureMoney(fmt, summary.balance),
            QString::number(summary.invoiceCount)};
}

QString customersCsv(const std::vector<CustomerSummary>& summaries) {
    CsvWriter writer(customerExportHeadings());
    for (const CustomerSummary& summary : summaries) {
        const db::Customer& customer = summary.customer;
        writer.addRow({CsvCell::text(customer.name), CsvCell::text(customer.phone.value_or(QString())),
                       CsvCell::text(customer.address.value_or(QString())), CsvCell::amount(summary.invoiced),
                       CsvCell::amount(summary.paid), CsvCell::amount(summary.balance),
                       CsvCell::number(summary.invoiceCount)});
    }
    return writer.text();
}

print::Document customersDocument(const std::vector<CustomerSummary>& summaries, const Fmt& fmt) {
    std::vector<std::vector<QString>> rows;
    rows.reserve(summaries.size());
    for (const CustomerSummary& summary : summaries) {
        const QStringList cells = customerPrintedCells(summary, fmt);
        // Copied into a vector, the form in which the table takes its rows; the cells are already
        // in the order of the headings.
        rows.emplace_back(cells.begin(), cells.end());
    }
    return kit::titledTableDocument(
        QStringLiteral("Customers"),
        kit::weightedColumns(customerExportHeadings(), kCustomerColumnWeights, kFirstCustomerAmountColumn),
        std::move(rows), kit::PageOrientation::Landscape);
}

}  // namespace vx::sales
