/*
 * Lays out a sale's receipt for roll paper. buildReceiptDocument takes the starting page from
 * receiptPage, fills the body from top to bottom, and then measures that body to settle the page
 * length. The small helpers ahead of it fix the text sizes, label widths and spacing for each kind
 * of line, so the look of the receipt is changed there and its order in buildReceiptDocument.
 * Measuring comes last because bodyHeight is given the document as it stands, and anything added
 * afterwards would not be counted.
 */
#include "services/print/receipt_document.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

using print::Align;
using print::Block;
using print::Divider;
using print::Element;
using print::Gap;
using print::LabelValue;
using print::Text;
using print::TextStyle;

// A saved width outside this range is moved to the nearer end instead of being refused, so odd
// settings still give a page.
constexpr double kMinPaperWidthMm = 58;
constexpr double kMaxPaperWidthMm = 80;
// The margins the receipt printer settings offer.
constexpr double kMinMarginMm = 2;
constexpr double kMaxMarginMm = 5;
constexpr double kBaseLengthMm = 120;
constexpr double kLengthPerLineMm = 18;
constexpr double kLengthPerLineExtraMm = 3;

constexpr double kLineHeight = 1.0;

const QColor kHeaderGrey(97, 97, 97);
const QColor kClosingGrey(117, 117, 117);

// The colour defaults to black, so only the secondary texts of the header and the closing have to
// name a grey.
Text receiptText(const QString& text, double size, bool bold, Align align, QColor color = QColor(0, 0, 0)) {
    return Text{.text = text, .style = TextStyle{.size = size, .bold = bold, .color = color}, .align = align};
}

// The value starts right after a label of fixed width, so the values of successive lines begin in
// one column.
LabelValue informationLine(const QString& label, const QString& value) {
    return LabelValue{.label = label,
                      .labelStyle = TextStyle{.size = 9, .color = kHeaderGrey},
                      .labelWidth = 60,
                      .value = value,
                      .valueStyle = TextStyle{.size = 9, .bold = true},
                      .valueAlign = Align::Start,
                      .shrinkToFit = false,
                      .above = 2,
                      .below = 2};
}

// Values are set against the end of the line, so the amounts share a right edge. Bold also raises
// the size from 10 to 12, for the label as well as the value, which makes the total stand out.
LabelValue amountLine(const QString& label, const QString& value, bool bold = false) {
    const TextStyle style = bold ? TextStyle{.size = 12, .bold = true} : TextStyle{.size = 10};
    return LabelValue{.label = label,
                      .labelStyle = style,
                      .labelWidth = 72,
                      .value = value,
                      .valueStyle = style,
                      .valueAlign = Align::End,
                      .shrinkToFit = false,
                      .above = 2,
                      .below = 2};
}

// Here bold affects the value alone and the size stays 7.5, unlike in amountLine. With 1 above and
// nothing below, the details of one product stay close together.
LabelValue detailLine(const QString& label, const QString& value, bool bold = false) {
    return LabelValue{.label = label,
                      .labelStyle = TextStyle{.size = 7.5},
                      .labelWidth = 48,
                      .value = value,
                      .valueStyle = TextStyle{.size = 7.5, .bold = bold},
                      .valueAlign = Align::End,
                      .shrinkToFit = false,
                      .above = 1,
                      .below = 0};
}

// The batch and expiry lines appear under the same isEmpty tests that receiptPage uses for its
// extra length. Keep the two in step, or the standard length will allow for lines that are not
// printed.
Block lineBlock(const ReceiptLine& line, const Fmt& fmt) {
    Block block{.above = 3, .below = 3};
    block.children.emplace_back(receiptText(line.productName, 9, true, Align::Start));
    block.children.emplace_back(Gap{2});
    block.children.emplace_back(detailLine(QStringLiteral("Quantity"), QString::number(line.quantity)));
    block.children.emplace_back(detailLine(QStringLiteral("Unit price"), fmt.money(line.unitPrice)));
    block.children.emplace_back(detailLine(QStringLiteral("Amount"), fmt.money(line.lineTotal), true));
    if (!line.batchNumber.isEmpty()) block.children.emplace_back(detailLine(QStringLiteral("Batch"), line.batchNumber));
    if (!line.expiryDate.isEmpty()) block.children.emplace_back(detailLine(QStringLiteral("Expiry"), line.expiryDate));
    return block;
}

}  // namespace

ReceiptPage receiptPage(const PrinterSettings& settings, const std::vector<ReceiptLine>& lines) {
    // Two sold lines, one of them with both a batch and an expiry date, give 120 + (18 + 3 + 3) +
    // 18 = 162 mm.
    double length = kBaseLengthMm;
    for (const ReceiptLine& line : lines) {
        length += kLengthPerLineMm;
        if (!line.batchNumber.isEmpty()) length += kLengthPerLineExtraMm;
        if (!line.expiryDate.isEmpty()) length += kLengthPerLineExtraMm;
    }
    // std::clamp would pass a NaN through; a stored value that is no number takes the smallest size.
    const auto held = [](double value, double low, double high) {
        // Any comparison with NaN is false, so NaN takes the same way out as a value that is too
        // small. For the paper width, 40 gives 58, 72 stays 72 and 100 gives 80.
        return value >= low ? std::min(value, high) : low;
    };
    return ReceiptPage{.sizeMm = QSizeF(held(settings.paperWidthMm, kMinPaperWidthMm, kMaxPaperWidthMm), length),
                       .marginMm = held(settings.marginMm, kMinMarginMm, kMaxMarginMm)};
}

print::Document buildReceiptDocument(const PrintableHeader& header, const ReceiptContent& content,
                                     const PrinterSettings& settings, const Fmt& fmt) {
    const ReceiptPage page = receiptPage(settings, content.lines);
    print::Document document;
    // The width is final here, while the height is only a lower bound that the last step may
    // raise.
    document.pageSizeMm = page.sizeMm;
    document.marginsMm = QMarginsF(page.marginMm, page.marginMm, page.marginMm, page.marginMm);
    // Lines as tight as their size, to spare paper.
    document.lineHeight = kLineHeight;
    document.title = header.businessName + QStringLiteral(" receipt ") + content.orderNumber;
    std::vector<Element>& body = document.body;

    Block top;
    top.children.emplace_back(receiptText(header.businessName, 15, true, Align::Center));
    // The branch name is an optional and is tested for presence, while the address and the email
    // are plain strings whose empty text means no line.
    if (header.branchName)
        top.children.emplace_back(receiptText(*header.branchName, 8, false, Align::Center, kHeaderGrey));
    if (!header.address.isEmpty())
        top.children.emplace_back(receiptText(header.address, 8, false, Align::Center, kHeaderGrey));
    if (!header.email.isEmpty())
        top.children.emplace_back(receiptText(header.email, 8, false, Align::Center, kHeaderGrey));
    top.children.emplace_back(Gap{5});
    top.children.emplace_back(receiptText(QStringLiteral("SALES RECEIPT"), 11, true, Align::Center));
    body.emplace_back(std::move(top));
    body.emplace_back(Gap{8});

    body.emplace_back(informationLine(QStringLiteral("Document No."), content.orderNumber));
    body.emplace_back(informationLine(QStringLiteral("Served by"), content.session.name));
    // The date comes from a static function of Fmt, so the fmt passed in shapes the amounts but
    // not the date.
    body.emplace_back(informationLine(QStringLiteral("Date"), Fmt::dateTime(content.saleDate)));
    if (!content.customerName.isEmpty())
        body.emplace_back(informationLine(QStringLiteral("Customer"), content.customerName));

    body.emplace_back(Gap{6});
    body.emplace_back(Divider{.thickness = 0.7});
    body.emplace_back(receiptText(QStringLiteral("ITEMS"), 8, true, Align::Start));
    body.emplace_back(Divider{.thickness = 0.5});
    for (const ReceiptLine& line : content.lines) body.emplace_back(lineBlock(line, fmt));

    body.emplace_back(Divider{.thickness = 1});
    body.emplace_back(amountLine(QStringLiteral("Subtotal"), fmt.money(content.subtotal)));
    body.emplace_back(amountLine(QStringLiteral("Discount"), fmt.money(content.discount)));
    body.emplace_back(amountLine(QStringLiteral("Tax"), fmt.money(Money())));
    body.emplace_back(amountLine(QStringLiteral("Payment Mode"), content.paymentMethod));
    body.emplace_back(Divider{.thickness = 0.7});
    body.emplace_back(amountLine(QStringLiteral("Total"), fmt.money(content.total), true));

    body.emplace_back(Gap{12});
    Block closing;
    closing.children.emplace_back(receiptText(QStringLiteral("THANK YOU!"), 10, true, Align::Center));
    closing.children.emplace_back(Gap{3});
    closing.children.emplace_back(
        receiptText(QStringLiteral("Goods once sold are not returnable."), 7.5, false, Align::Center, kClosingGrey));
    body.emplace_back(std::move(closing));

    // The roll is cut where the content ends: a receipt longer than the
    // standard length gets the length its content needs, in whole millimetres.
    const double contentMm = print::bodyHeight(document) / print::kPointsPerMm + 2 * page.marginMm;
    // The content height is converted from points to millimetres and gets the top and bottom
    // margins added. With one plain sold line the standard length is 138: content needing 130
    // keeps 138, and content needing 151.2 gives 152. Rounding goes up because rounding down would
    // leave the page shorter than its content.
    document.pageSizeMm.setHeight(std::max(page.sizeMm.height(), std::ceil(contentMm)));
    return document;
}

}  // namespace vx
