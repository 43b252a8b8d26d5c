#pragma once

#include "services/print/print_document.h"
#include "services/print/print_service.h"

#include <QString>

namespace vx {

// Prints a document through the system print dialog: renders it to PDF once
// and hands the bytes to the target as the job jobName, proposing the
// document's own page size (A4 for an invoice, A5 for a payment receipt).
// Returns false when the person cancels the dialog. A failure of the
// rendering or of the dialog reaches the caller. Used by every screen that
// prints a sales document.
bool printWithDialog(PrintTarget& target, const print::Document& document, const QString& jobName);

}  // namespace vx
