/*
 * Lays out one quotation as an A4 print document, using the shared sales layout helpers for the
 * page, the top row, the item table, the totals and the notes. Elements go into the body in the
 * order they are printed. The amounts are taken as given, except the subtotal, which is worked
 * back from the total and the discount.
 */
#include "services/sales/quotation_document.h"

#include "services/sales/sales_document_layout.h"

namespace vx::sales {

namespace {

const QColor kQuotationBadgeText(0xEF, 0x6C, 0x00);
const QColor kQuotationBadgeFill(0xFF, 0xE0, 0xB2);

}  // namespace

print::Document buildQuotationDocument(const PrintableHeader& header, const QuotationDocumentData& quotation) {
    using layout::text;
    using print::Align;
    using print::Gap;
    print::Document document = layout::a4Document(quotationJobName(quotation.quotationNumber));
    std::vector<print::Element>& body = document.body;

    // Built first because topRow takes the finished right-hand block together with the business
    // header.
    print::Block right;
    right.children.emplace_back(text(QStringLiteral("QUOTATION"), 24, true, layout::kOrange, Align::End));
    right.children.emplace_back(text(quotation.quotationNumber, 13, false, layout::kDarkGrey, Align::End));
    right.children.emplace_back(text(QStringLiteral("Date: ") + quotation.issueDate, 11, false, Qt::black, Align::End));
    if (!quotation.validUntil.isEmpty())
        right.children.emplace_back(
            text(QStringLiteral("Valid until: ") + quotation.validUntil, 11, false, layout::kRed, Align::End));
    body.emplace_back(layout::topRow(header, std::move(right)));
    body.emplace_back(Gap{16});
    body.emplace_back(print::Divider{.thickness = 1, .band = 1});

    // The gaps are inside the condition too, so a quotation without a customer leaves no empty
    // band.
    if (quotation.customer) {
        body.emplace_back(Gap{10});
        body.emplace_back(text(QStringLiteral("To:"), 11, true, layout::kMidGrey));
        body.emplace_back(text(quotation.customer->name, 14, true));
        if (!quotation.customer->phone.isEmpty())
            body.emplace_back(text(quotation.customer->phone, 11, false, layout::kDarkGrey));
        body.emplace_back(Gap{16});
    }

    // The quotation is const and the item table is shared, so the batch number and expiry date are
    // blanked on a copy.
    std::vector<SalesDocumentLine> lines = quotation.lines;
    for (SalesDocumentLine& line : lines) {
        line.batchNumber.clear();
        line.expiryDate.clear();
    }
    body.emplace_back(layout::itemTable(lines, layout::kOrange, 50));
    body.emplace_back(print::Divider{.thickness = 1, .band = 1});

    print::Block total;
    // A total of 900 with a discount of 100 prints Subtotal 1000, Discount "- 100" and Total 900,
    // in the plain number format. With no discount the subtotal would only repeat the total, so
    // both lines and their divider are left out.
    if (quotation.discount > Money()) {
        total.children.emplace_back(
            layout::totalsLine(QStringLiteral("Subtotal"), layout::plainAmount(quotation.total + quotation.discount)));
        total.children.emplace_back(layout::totalsLine(QStringLiteral("Discount"),
                                                       QStringLiteral("- ") + layout::plainAmount(quotation.discount)));
        total.children.emplace_back(print::Divider{.thickness = 0.5, .band = 4});
    }
    total.children.emplace_back(layout::totalsLine(QStringLiteral("Total"), layout::plainAmount(quotation.total), true,
                                                   Qt::black, 12));
    body.emplace_back(layout::atRightEdge(std::move(total), 200));

    body.emplace_back(Gap{16});
    body.emplace_back(layout::statusBadge(quotation.status, kQuotationBadgeText, kQuotationBadgeFill));
    layout::appendNotes(body, quotation.notes);
    return document;
}

QString quotationJobName(const QString& quotationNumber) { return QStringLiteral("Quotation ") + quotationNumber; }

}  // namespace vx::sales
