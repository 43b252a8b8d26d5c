#pragma once

// The customers export: every customer's figures as one row, written either
// as comma-separated text (for the clipboard) or as a printed table on A4
// landscape pages. It exports the whole list it is given, before any search
// or paging of the customers screen.

#include "core/utils/formatters.h"
#include "services/print/print_document.h"
#include "services/sales/customer_summaries.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vx::sales {

// The messages of the export.
inline constexpr const char* kNoCustomersToExport = "No customers to export";
inline constexpr const char* kCustomerCsvCopied = "Customer CSV copied to clipboard";

// "Name", "Phone", "Location", "Invoiced", "Paid", "Balance", "Invoices".
QStringList customerExportHeadings();

// The seven cells of a summary as the printed table shows them: the name, the
// phone or "-", the address or "-", the three amounts in money form (currency
// symbol and grouping) and the invoice count as a whole number.
QStringList customerPrintedCells(const CustomerSummary& summary, const Fmt& fmt);

// The comma-separated text: the headings' line, then one quoted line per
// summary (the phone and address empty when missing, amounts with two
// decimals and no symbol, the invoice count as a whole number).
QString customersCsv(const std::vector<CustomerSummary>& summaries);

// The printed table: the title "Customers" above a table of the summaries on
// A4 landscape pages with 2 cm margins, flowing onto as many pages as needed.
print::Document customersDocument(const std::vector<CustomerSummary>& summaries, const Fmt& fmt);

}  // namespace vx::sales
