#pragma once

// The transactions ledger's exports: every line the screen's filter keeps,
// in the ledger's order, whatever page is shown, as comma-separated text for
// the clipboard or as a printed table titled "Transactions" on A4 landscape
// pages. An empty list exports its headings alone.

#include "core/utils/formatters.h"
#include "services/finance/ledger_entry.h"
#include "services/print/print_document.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vx::finance {

inline constexpr const char* kLedgerCsvCopied = "Excel CSV copied to clipboard";

// "Type", "Document No.", "Customer", "Branch", "Cashier", "Payment",
// "Status", "Date", "Discount", "Amount".
QStringList ledgerExportHeadings();

// The ten cells of a line as the printed table shows them: an empty name
// or payment method is "-", the date "dd/MM/yyyy", amounts in money form.
QStringList ledgerExportCells(const LedgerEntry& entry, const Fmt& fmt);

// The headings' line (quoted), then one line per entry; amounts are plain
// numbers ("1250.00"), every text cell neutralised against formulas.
QString ledgerCsv(const std::vector<LedgerEntry>& entries);

print::Document ledgerDocument(const std::vector<LedgerEntry>& entries, const Fmt& fmt);

}  // namespace vx::finance
