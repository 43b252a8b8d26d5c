/*
 * Packs the document and job name for the target and returns its answer.
 */
#include "services/print/dialog_printing.h"

namespace vx {

bool printWithDialog(PrintTarget& target, const print::Document& document, const QString& jobName) {
    return target.printWithDialog(DialogPrintJob{.document = document, .jobName = jobName});
}

}  // namespace vx
