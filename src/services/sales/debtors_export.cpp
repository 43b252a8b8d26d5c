/*
 * Flattens the debtors' entries into one row per invoice and writes those rows either as
 * comma-separated text or as a table to print. debtorExportRows() takes the figures and
 * attributions from each entry once, and both writers work from its rows alone. The column order
 * is repeated in the headings, the column weights, the first amount column's index and the cells
 * of both writers, so these must change together.
 */
#include "services/sales/debtors_export.h"

#include "services/kit/csv_writer.h"
#include "services/kit/table_export.h"

namespace vx::sales {

namespace {

// Wider for the names, amounts to the right.
const std::vector<double> kDebtorColumnWeights{2.2, 1.5, 1.5, 1.5, 1.5, 1.2, 1.2, 1.3, 1.2, 1.3};
// Counted from 0: columns 7, 8 and 9 hold the invoice total, the paid and the outstanding amount,
// so a column added before them must raise this number.
constexpr qsizetype kFirstDebtorAmountColumn = 7;

}  // namespace

QStringList debtorExportHeadings() {
    return {QStringLiteral("Customer"),     QStringLiteral("Phone"),         QStringLiteral("Invoice"),
            QStringLiteral("Branch"),       QStringLiteral("Cashier"),       QStringLiteral("Invoice Date"),
            QStringLiteral("Due Date"),     QStringLiteral("Invoice Total"), QStringLiteral("Paid"),
            QStringLiteral("Outstanding")};
}

std::vector<DebtorExportRow> debtorExportRows(const std::vector<DebtorEntry>& entries) {
    std::vector<DebtorExportRow> rows;
    for (const DebtorEntry& entry : entries) {
        const db::Customer& customer = entry.customer();
        // An entry without invoices adds no row; two entries with 2 and 3 invoices give 5 rows,
        // the customer's name and phone repeated on each.
        for (const db::Invoice& invoice : entry.invoices()) {
            rows.push_back(DebtorExportRow{.customer = customer.name,
                                           .phone = customer.phone.value_or(QString()),
                                           .invoice = invoice.invoiceNumber,
                                           .branch = entry.branchFor(invoice),
                                           .cashier = entry.cashierFor(invoice),
                                           .invoiceDate = invoice.issueDate,
                                           .dueDate = invoice.dueDate.value_or(QString()),
                                           .invoiceTotal = entry.grandTotalFor(invoice),
                                           .paid = entry.paidFor(invoice),
                                           .outstanding = entry.balanceFor(invoice)});
        }
    }
    return rows;
}

QStringList debtorExportCells(const DebtorExportRow& row) {
    return {row.customer,
            row.phone,
            row.invoice,
            row.branch,
            row.cashier,
            row.invoiceDate,
            row.dueDate,
            kit::figureText(row.invoiceTotal, &CsvWriter::amountText),
            kit::figureText(row.paid, &CsvWriter::amountText),
            kit::figureText(row.outstanding, &CsvWriter::amountText)};
}

// The cells must follow the order of debtorExportHeadings(), since nothing here pairs a value with
// its heading by name.
QString debtorsCsv(const std::vector<DebtorExportRow>& rows) {
    CsvWriter writer(debtorExportHeadings());
    for (const DebtorExportRow& row : rows) {
        writer.addRow({CsvCell::text(row.customer), CsvCell::text(row.phone), CsvCell::text(row.invoice),
                       CsvCell::text(row.branch), CsvCell::text(row.cashier), CsvCell::text(row.invoiceDate),
                       CsvCell::text(row.dueDate), CsvCell::amount(row.invoiceTotal), CsvCell::amount(row.paid),
                       CsvCell::amount(row.outstanding)});
    }
    return writer.text();
}

print::Document debtorsDocument(const std::vector<DebtorExportRow>& rows) {
    std::vector<std::vector<QString>> cells;
    cells.reserve(rows.size());
    for (const DebtorExportRow& row : rows) {
        const QStringList rowCells = debtorExportCells(row);
        // The table takes vectors where debtorExportCells() gives a QStringList, so the texts are
        // copied across in column order.
        cells.emplace_back(rowCells.begin(), rowCells.end());
    }
    return kit::titledTableDocument(
        QStringLiteral("Debtors"),
        kit::weightedColumns(debtorExportHeadings(), kDebtorColumnWeights, kFirstDebtorAmountColumn),
        std::move(cells), kit::PageOrientation::Landscape);
}

}  // namespace vx::sales
