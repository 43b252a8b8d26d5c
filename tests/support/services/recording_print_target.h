#pragma once

// A print target for tests: answers as it is told and records every job it
// was given.

#include "services/print/print_service.h"

#include <vector>

namespace vx::test {

class RecordingPrintTarget : public PrintTarget {
public:
    enum class Direct { Prints, ReportsNothingPrinted, Throws };

    Direct direct = Direct::Prints;
    bool acceptDialogOffer = true;
    bool dialogPrints = true;

    std::vector<DirectPrintJob> directJobs;
    std::vector<QString> offers;
    std::vector<DialogPrintJob> dialogJobs;

    bool printDirect(const DirectPrintJob& job) override {
        directJobs.push_back(job);
        if (direct == Direct::Throws) throw PrintError(QStringLiteral("The printer is out of paper."));
        return direct == Direct::Prints;
    }
    bool offerPrintDialog(const QString& message) override {
        offers.push_back(message);
        return acceptDialogOffer;
    }
    bool printWithDialog(const DialogPrintJob& job) override {
        dialogJobs.push_back(job);
        return dialogPrints;
    }
};

}  // namespace vx::test
