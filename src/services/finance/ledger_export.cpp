/*
 * Turns ledger lines into comma-separated text or a printed table. Both outputs take their
 * headings from one list and put a line's values in that same order, so the ten columns agree.
 * They part on the two money columns: the CSV hands the figures themselves to the writer, while
 * the table uses cells already formatted with Fmt. Nothing is read from the database and no state
 * is kept.
 */
#include "services/finance/ledger_export.h"

#include "services/kit/csv_writer.h"
#include "services/kit/table_export.h"

namespace vx::finance {

namespace {

QString dashIfEmpty(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? *text : QStringLiteral("-");
}

QString exportDate(const LedgerEntry& entry) { return entry.date.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")); }

}  // namespace

// The order here is fixed by position in three other places: ledgerExportCells(), the row built in
// ledgerCsv() and the column index tested in ledgerDocument(). A column moved here alone would put
// values under the wrong heading.
QStringList ledgerExportHeadings() {
    return {QStringLiteral("Type"),   QStringLiteral("Document No."), QStringLiteral("Customer"),
            QStringLiteral("Branch"), QStringLiteral("Cashier"),      QStringLiteral("Payment"),
            QStringLiteral("Status"), QStringLiteral("Date"),         QStringLiteral("Discount"),
            QStringLiteral("Amount")};
}

QStringList ledgerExportCells(const LedgerEntry& entry, const Fmt& fmt) {
    return {entry.label,
            entry.docNo,
            dashIfEmpty(entry.customerName),
            dashIfEmpty(entry.branchName),
            dashIfEmpty(entry.cashierName),
            dashIfEmpty(entry.paymentMethod),
            entry.status,
            exportDate(entry),
            kit::figureMoney(fmt, entry.discount),
            kit::figureMoney(fmt, entry.amount)};
}

QString ledgerCsv(const std::vector<LedgerEntry>& entries) {
    CsvWriter writer(kit::quotedCsvHeader(ledgerExportHeadings()));
    for (const LedgerEntry& e : entries) {
        writer.addRow({CsvCell::text(e.label), CsvCell::text(e.docNo), CsvCell::text(dashIfEmpty(e.customerName)),
                       CsvCell::text(dashIfEmpty(e.branchName)), CsvCell::text(dashIfEmpty(e.cashierName)),
                       CsvCell::text(dashIfEmpty(e.paymentMethod)), CsvCell::text(e.status),
                       CsvCell::text(exportDate(e)), CsvCell::amount(e.discount), CsvCell::amount(e.amount)});
    }
    return writer.text();
}

print::Document ledgerDocument(const std::vector<LedgerEntry>& entries, const Fmt& fmt) {
    std::vector<kit::ExportColumn> columns;
    const QStringList headings = ledgerExportHeadings();
    // Index 8 is Discount and 9 is Amount, the two money columns; the eight text columns before
    // them leave the flag false.
    for (qsizetype i = 0; i < headings.size(); ++i) columns.push_back({headings[i], i >= 8});
    std::vector<std::vector<QString>> rows;
    rows.reserve(entries.size());
    for (const LedgerEntry& e : entries) {
        const QStringList cells = ledgerExportCells(e, fmt);
        rows.emplace_back(cells.begin(), cells.end());
    }
    return kit::titledTableDocument(QStringLiteral("Transactions"), columns, std::move(rows),
                                    kit::PageOrientation::Landscape);
}

}  // namespace vx::finance
