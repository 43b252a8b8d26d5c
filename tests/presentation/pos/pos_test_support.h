#pragma once

// What the point-of-sale tests share: a print target that records its jobs
// and the text of a printed PDF.

#include "services/print/print_service.h"

#include "../../services/print/pdf_pages.h"

#include <vector>

namespace vx::test {

class RecordingPrintTarget : public PrintTarget {
public:
    enum class Direct { Prints, Throws };

    Direct direct = Direct::Prints;
    bool acceptDialogOffer = true;

    std::vector<DirectPrintJob> directJobs;
    std::vector<QString> offers;
    std::vector<DialogPrintJob> dialogJobs;

    bool printDirect(const DirectPrintJob& job) override {
        directJobs.push_back(job);
        if (direct == Direct::Throws) throw PrintError(QStringLiteral("The printer is out of paper."));
        return true;
    }
    bool offerPrintDialog(const QString& message) override {
        offers.push_back(message);
        return acceptDialogOffer;
    }
    bool printWithDialog(const DialogPrintJob& job) override {
        dialogJobs.push_back(job);
        return true;
    }
};

// The PDF's text without white space.
inline QString pdfText(const QByteArray& pdf) {
    PdfPages pages(pdf);
    return PdfPages::squeezed(pages.allText());
}

}  // namespace vx::test
