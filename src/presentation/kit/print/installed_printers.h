#pragma once

#include <QString>

#include <vector>

namespace vx {

// A printer the system's printing service lists: the address that
// identifies it (its queue name, which SystemPrintTarget prints to) and the
// name a person reads.
struct InstalledPrinter {
    QString address;
    QString name;

    bool operator==(const InstalledPrinter&) const = default;
};

// The installed printers, in the order the printing service gives them;
// empty when there are none or the service cannot list them.
std::vector<InstalledPrinter> installedPrinters();

}  // namespace vx
