// The printers the system lists, against the tests' own CUPS queue
// (tests/support/presentation/with_cups.sh); without it the case skips itself.
#include "presentation/kit/print/installed_printers.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>

namespace vx {
namespace {

TEST(RealPrinter, TheQueueIsListedWithItsQueueNameAsTheAddress) {
    const QString queue = qEnvironmentVariable("VX_CUPS_PRINTER");
    if (queue.isEmpty()) GTEST_SKIP() << "no print server of the tests (with_cups.sh)";
    const std::vector<InstalledPrinter> printers = installedPrinters();
    const auto found = std::find_if(printers.begin(), printers.end(),
                                    [&](const InstalledPrinter& p) { return p.address == queue; });
    ASSERT_NE(found, printers.end()) << "the queue " << queue.toStdString() << " is not listed";
    EXPECT_FALSE(found->name.isEmpty());
}

}  // namespace
}  // namespace vx
