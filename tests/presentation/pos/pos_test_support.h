#pragma once

// What the point-of-sale tests share: the text of a printed PDF.

#include "pdf_pages.h"
#include "recording_print_target.h"

#include <vector>

namespace vx::test {

// The PDF's text without white space.
inline QString pdfText(const QByteArray& pdf) {
    PdfPages pages(pdf);
    return PdfPages::squeezed(pages.allText());
}

}  // namespace vx::test
