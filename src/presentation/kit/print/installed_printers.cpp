/*
 * Copies the system's printer list into plain address and name pairs.
 */
#include "presentation/kit/print/installed_printers.h"

#include <QPrinterInfo>

namespace vx {

std::vector<InstalledPrinter> installedPrinters() {
    std::vector<InstalledPrinter> printers;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        const QString queue = info.printerName();
        // A printer without a queue name could not be addressed later, so it is left out.
        if (queue.isEmpty()) continue;
        const QString description = info.description().trimmed();
        // A blank description falls back to the queue name.
        printers.push_back({queue, description.isEmpty() ? queue : description});
    }
    return printers;
}

}  // namespace vx
