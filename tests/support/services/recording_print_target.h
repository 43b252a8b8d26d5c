#pragma once

// A print target for tests: answers as it is told and records every job it
// was given, with the document as the printer would get it: its PDF (see
// print::renderPdf, the painter routine every printer gets) and its page size.

#include "services/print/print_document.h"
#include "services/print/print_service.h"

#include <QByteArray>
#include <QSizeF>

#include <vector>

namespace vx::test {

struct RecordedDirectJob : DirectPrintJob {
    QByteArray pdf;
    QSizeF pageSizeMm;  // the page the printer is given: the document's
};

struct RecordedDialogJob : DialogPrintJob {
    QByteArray pdf;
    QSizeF proposedPageSizeMm;  // the page the dialog proposes and the printer is given: the document's
};

class RecordingPrintTarget : public PrintTarget {
public:
    enum class Direct { Prints, ReportsNothingPrinted, Throws };

    Direct direct = Direct::Prints;
    bool acceptDialogOffer = true;
    bool dialogPrints = true;

    std::vector<RecordedDirectJob> directJobs;
    std::vector<QString> offers;
    std::vector<RecordedDialogJob> dialogJobs;

    bool printDirect(const DirectPrintJob& job) override {
        directJobs.push_back({job, print::renderPdf(job.document), job.document.pageSizeMm});
        if (direct == Direct::Throws) throw PrintError(QStringLiteral("The printer is out of paper."));
        return direct == Direct::Prints;
    }
    bool offerPrintDialog(const QString& message) override {
        offers.push_back(message);
        return acceptDialogOffer;
    }
    bool printWithDialog(const DialogPrintJob& job) override {
        dialogJobs.push_back({job, print::renderPdf(job.document), job.document.pageSizeMm});
        return dialogPrints;
    }
};

}  // namespace vx::test
