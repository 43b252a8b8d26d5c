#pragma once

// One line of the transactions ledger printed as a one-page A5 document:
// - a point-of-sale line ("POS") as the sale's receipt: the printed header,
//   the document number, cashier, date and customer, the items with their
//   batch and expiry, the order's discount, tax 0, the payment mode and the
//   total (the items less the discount, never below 0);
// - an expense line as an expense voucher, any other line that carries a
//   transaction as a payment receipt, with the transaction's own number,
//   date (as stored), payer or payee, method, narration and invoice;
// - every other line (invoices, quotations, return orders) as an entry
//   titled with its label.
// The documents are pure functions of the line and what was read for it.

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "services/finance/ledger_entry.h"
#include "services/print/print_header.h"
#include "services/print/print_document.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace vx::finance {

// What a printout reads besides the line.
struct LedgerPrintData {
    // The business name and e-mail of the payment, voucher and entry layouts.
    QString businessName;
    QString email;
    // The header of the point-of-sale receipt.
    PrintableHeader header;
    // The order of a point-of-sale line (none when it is no longer found)
    // and its items, in the order stored.
    std::optional<db::Order> order;
    std::vector<db::OrderItem> items;
};

// The business name of the payment, voucher and entry layouts: the session's
// business name (trimmed) when it is not empty and is not the user's own
// name; else the business row's name (trimmed) when not empty; else the
// session's business name when not empty; else "Your Business".
QString ledgerBusinessName(const AppSession& session, const std::optional<QString>& businessRowName);

// The layout the line prints in.
enum class LedgerPrintLayout { PosReceipt, PaymentReceipt, ExpenseVoucher, Entry };
LedgerPrintLayout ledgerPrintLayout(const LedgerEntry& entry);

print::Document ledgerEntryDocument(const LedgerEntry& entry, const LedgerPrintData& data, const Fmt& fmt);

// Reads what the line's printout needs for the signed-in session (the
// business row, the printed header, the order and its items of a
// point-of-sale line, within the session's business) and builds it; none
// without a session. A failing read reaches the caller.
QCoro::Task<std::optional<print::Document>> ledgerEntryPrintout(ProviderContainer& container, LedgerEntry entry,
                                                                Fmt fmt);

}  // namespace vx::finance
