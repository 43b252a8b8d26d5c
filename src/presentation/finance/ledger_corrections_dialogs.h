#pragma once

// The dialogs of a ledger line's corrections, each opened over the screen
// that asked (window-modal, deleted when closed) and each closed once its
// write has landed. A failed write keeps the dialog open, its button usable
// again, and shows why in red: "You do not have permission to change this
// entry." or "Failed to save: " and the reason.

#include "core/providers/provider_container.h"
#include "presentation/finance/ledger_corrections_controller.h"

#include <QString>

class QDialog;
class QWidget;

namespace vx {

// "Edit <number>": "Amount" (the stored amount in full, with the currency
// code in front), "Payment Method" ("Cash", "Mobile Money", "Bank",
// "Cheque"), "Description / Narration"; "Cancel" and "Save".
QDialog* openPaymentEditDialog(QWidget* screen, ProviderContainer& container, PaymentToEdit payment);

// "Delete Transaction": "Delete "<number>"? This cannot be undone."
QDialog* confirmPaymentDeletion(QWidget* screen, ProviderContainer& container, QString transactionId,
                                QString transactionNumber);

// "Delete Invoice": "Delete "<number>"? Product stock and invoice payments will be reversed."
QDialog* confirmInvoiceDeletion(QWidget* screen, ProviderContainer& container, QString invoiceId,
                                QString invoiceNumber);

// "Delete POS Order": "Delete "<number>"? This cannot be undone."
QDialog* confirmOrderDeletion(QWidget* screen, ProviderContainer& container, QString orderId, QString orderNumber);

}  // namespace vx
