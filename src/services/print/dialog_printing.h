#pragma once

#include "services/print/print_document.h"
#include "services/print/print_service.h"

#include <QString>

namespace vx {

// Prints a document through the system print dialog: hands it to the target
// as the job jobName, printed at the document's own page size (A4 for an
// invoice, A5 for a payment receipt). Returns false when the person cancels
// the dialog. A failure of the printing or of the dialog reaches the caller.
// Used by every screen that prints a sales document.
bool printWithDialog(PrintTarget& target, const print::Document& document, const QString& jobName);

}  // namespace vx
