#pragma once

// The corrections a ledger line offers (edit, delete), done elsewhere: the
// transactions screen and its detail sheets show the "Edit" and "Delete"
// entries a line's kind allows to a session that holds "sales.edit" or
// "sales.delete" (role "admin" holds both) and hand the chosen line over
// here. The line carries every id a correction needs (the order, the
// transaction, the invoice, the quotation, the customer); its kind says
// which correction applies:
// - a "POS" line: the point-of-sale order (edit its lines, or delete it);
// - an invoice line: the invoice (delete only);
// - a line that carries a transaction and is no "POS" line: that
//   transaction (edit its amount and method, or delete it).
// The correction checks the right again inside its own write.

#include "services/finance/ledger_entry.h"

class QWidget;

namespace vx {

class LedgerEntryActions {
public:
    virtual ~LedgerEntryActions() = default;
    // Opens the correction of the line over `parent`.
    virtual void edit(QWidget* parent, const finance::LedgerEntry& entry) = 0;
    // Asks for and makes the deletion of the line.
    virtual void remove(QWidget* parent, const finance::LedgerEntry& entry) = 0;
};

// The actions of a screen that is given none: nothing happens.
class NoLedgerEntryActions final : public LedgerEntryActions {
public:
    void edit(QWidget*, const finance::LedgerEntry&) override {}
    void remove(QWidget*, const finance::LedgerEntry&) override {}
};

}  // namespace vx
