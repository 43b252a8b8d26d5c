#include "services/sales/debtors_export.h"

#include "services/kit/csv_writer.h"

namespace vx::sales {

namespace {

constexpr double kA4LongSideMm = 297;
constexpr double kA4ShortSideMm = 210;
constexpr double kDebtorsMarginMm = 20;
constexpr double kDebtorsTitleSize = 18;
constexpr double kDebtorsTitleGap = 12;

// The table's columns: wider for the names, amounts to the right.
std::vector<print::TableColumn> debtorColumns() {
    const QStringList headings = debtorExportHeadings();
    const double weights[] = {2.2, 1.5, 1.5, 1.5, 1.5, 1.2, 1.2, 1.3, 1.2, 1.3};
    std::vector<print::TableColumn> columns;
    columns.reserve(headings.size());
    for (qsizetype i = 0; i < headings.size(); ++i) {
        columns.push_back(print::TableColumn{
            .title = headings[i], .weight = weights[i], .align = i >= 7 ? print::Align::End : print::Align::Start});
    }
    return columns;
}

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
        for (const db::Invoice& invoice : entry.invoices()) {
            rows.push_back(DebtorExportRow{.customer = customer.name,
                                           .phone = customer.phone.value_or(QString()),
                                           .invoice = invoice.invoiceNumber,
                                           .branch = entry.branchFor(invoice),
                                           .cashier = entry.cashierFor(invoice),
                                           .invoiceDate = invoice.issueDate,
                                           .dueDate = invoice.dueDate.value_or(QString()),
                                           .invoiceTotal = invoice.grandTotal,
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
            CsvWriter::amountText(row.invoiceTotal),
            CsvWriter::amountText(row.paid),
            CsvWriter::amountText(row.outstanding)};
}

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
    print::Document document;
    document.pageSizeMm = QSizeF(kA4LongSideMm, kA4ShortSideMm);
    document.marginsMm = QMarginsF(kDebtorsMarginMm, kDebtorsMarginMm, kDebtorsMarginMm, kDebtorsMarginMm);
    document.title = QStringLiteral("Debtors");

    print::Table table{.columns = debtorColumns()};
    table.rows.reserve(rows.size());
    for (const DebtorExportRow& row : rows) {
        const QStringList cells = debtorExportCells(row);
        table.rows.emplace_back(cells.begin(), cells.end());
    }

    document.body.emplace_back(print::Text{
        .text = QStringLiteral("Debtors"), .style = print::TextStyle{.size = kDebtorsTitleSize, .bold = true}});
    document.body.emplace_back(print::Gap{kDebtorsTitleGap});
    document.body.emplace_back(std::move(table));
    return document;
}

}  // namespace vx::sales
