#pragma once

// The debtors export: every outstanding invoice of every debtor as one row,
// written either as comma-separated text (for the clipboard) or as a printed
// table on A4 landscape pages. It exports the whole list it is given, before
// any search or paging of the debtors screen.

#include "core/utils/money.h"
#include "services/print/print_document.h"
#include "services/sales/debtors.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vx::sales {

// One outstanding invoice of one debtor, as the export writes it.
struct DebtorExportRow {
    QString customer;     // the customer's name
    QString phone;        // empty when the customer has none
    QString invoice;      // the invoice number
    QString branch;       // the branch attributed to the invoice, "-" when none is known
    QString cashier;      // the cashier attributed to the invoice, "-" when none is known
    QString invoiceDate;  // the issue date's text as stored
    QString dueDate;      // the due date's text as stored; empty when it has none
    kit::MoneyFigure invoiceTotal;  // beyond range for a stored total Money cannot hold
    kit::MoneyFigure paid;         // the invoice's linked income, 0 when it has none
    kit::MoneyFigure outstanding;  // the total less paid, never below 0

    bool operator==(const DebtorExportRow&) const = default;
};

// The messages of the export.
inline constexpr const char* kNoDebtorsToExport = "No debtors to export";
inline constexpr const char* kDebtorsCsvCopied = "Debtors CSV copied to clipboard";

// The column headings, in column order.
QStringList debtorExportHeadings();

// One row per invoice: the entries in list order and each entry's invoices in
// the entry's order.
std::vector<DebtorExportRow> debtorExportRows(const std::vector<DebtorEntry>& entries);

// The ten cells of a row as the printed table shows them (amounts with two
// decimals, no grouping and no currency symbol).
QStringList debtorExportCells(const DebtorExportRow& row);

// The comma-separated text: the headings' line, then one quoted line per row.
QString debtorsCsv(const std::vector<DebtorExportRow>& rows);

// The printed table: the title "Debtors" above a table of the rows on A4
// landscape pages with 2 cm margins, flowing onto as many pages as it needs
// with its heading row repeated on each.
print::Document debtorsDocument(const std::vector<DebtorExportRow>& rows);

}  // namespace vx::sales
