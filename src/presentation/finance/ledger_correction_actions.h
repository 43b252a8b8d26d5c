#pragma once

// The corrections of the transactions ledger's lines, as the ledger's
// screen and sheets offer them: a point-of-sale line opens the correction of
// its order or deletes the order; an invoice line deletes the invoice; any
// other line that carries a transaction edits or deletes that transaction.
// Each correction checks the session's right again inside its own write.

#include "core/providers/provider_container.h"
#include "presentation/finance/ledger_sheet_actions.h"

class QObject;

namespace vx {

class LedgerCorrectionActions final : public LedgerEntryActions {
public:
    explicit LedgerCorrectionActions(ProviderContainer& container) : container_(container) {}

    void edit(QWidget* parent, const finance::LedgerEntry& entry) override;
    void remove(QWidget* parent, const finance::LedgerEntry& entry) override;

private:
    ProviderContainer& container_;
};

}  // namespace vx
