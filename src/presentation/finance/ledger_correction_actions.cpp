/*
 * Picks the correction dialog for a ledger line by testing its kind in a fixed order, point of
 * sale first, and does nothing when no branch fits. The dialogs it opens carry out the write
 * later, so a return from here does not mean that anything has changed.
 */
#include "presentation/finance/ledger_correction_actions.h"

#include "presentation/finance/ledger_corrections_controller.h"
#include "presentation/finance/ledger_corrections_dialogs.h"
#include "presentation/finance/pos_order_correction_dialog.h"

#include <QObject>

namespace vx {

// An invoice line matches neither branch, so editing it does nothing.
void LedgerCorrectionActions::edit(QWidget* parent, const finance::LedgerEntry& entry) {
    if (entry.isPos() && entry.orderId) {
        openPosOrderCorrection(parent, container_, *entry.orderId);
    } else if (entry.isTransactionLine() && entry.transactionId) {
        // A line that has a transactionId must carry its tx as well, because it is read here
        // without a test.
        const db::Transaction& tx = *entry.tx;
        openPaymentEditDialog(parent, container_,
                              PaymentToEdit{.transactionId = *entry.transactionId,
                                            .transactionNumber = tx.transactionNumber,
                                            .amount = tx.amount,
                                            .paymentMethod = tx.paymentMethod,
                                            .description = tx.description});
    }
}

void LedgerCorrectionActions::remove(QWidget* parent, const finance::LedgerEntry& entry) {
    if (entry.isPos() && entry.orderId) {
        confirmOrderDeletion(parent, container_, *entry.orderId, entry.docNo);
    } else if (entry.isInvoice()) {
        // A line without an invoiceId of its own is taken to be the invoice, and its id is used.
        confirmInvoiceDeletion(parent, container_, entry.invoiceId.value_or(entry.id), entry.docNo);
    } else if (entry.isTransactionLine() && entry.transactionId) {
        confirmPaymentDeletion(parent, container_, *entry.transactionId, entry.tx->transactionNumber);
    }
}

}  // namespace vx
