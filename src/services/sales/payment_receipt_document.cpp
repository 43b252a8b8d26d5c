/*
 * Lays out one payment receipt as a print document on A5 paper. buildPaymentReceiptDocument
 * appends elements to the document's body in reading order, so the order of the calls is the order
 * on paper: heading, labelled fields, item table, amount, closing lines. All its values come from
 * the header, the receipt data and the formatter passed in; nothing is loaded here. The helpers in
 * the unnamed namespace give the field rows one look and the item table its columns.
 */
#include "services/sales/payment_receipt_document.h"

#include "services/sales/sales_document_layout.h"

namespace vx::sales {

namespace {

constexpr double kA5WidthMm = 148;
constexpr double kA5HeightMm = 210;
// Held in points, while the document takes its margins in millimetres, so the builder converts it.
constexpr double kPaymentReceiptMarginPoints = 24;
const QColor kPaymentReceiptGreen(0x2E, 0x7D, 0x32);

// One row of the receipt's upper part. All of them share the label width of 110, so their values
// start at the same place.
print::LabelValue paymentReceiptField(const QString& label, const QString& value) {
    return print::LabelValue{.label = label,
                             .labelStyle = print::TextStyle{.size = 10, .color = layout::kDarkGrey},
                             .labelWidth = 110,
                             .value = value,
                             .valueStyle = print::TextStyle{.size = 10, .bold = true},
                             .valueAlign = print::Align::Start,
                             .shrinkToFit = false,
                             .above = 3,
                             .below = 3};
}

// Expects at least one item: an empty list would still give a table with its titles, so the caller
// leaves the table out then.
print::Table paymentReceiptItems(const std::vector<SalesDocumentLine>& items) {
    using print::Align;
    print::Table table;
    // Qty takes a fixed width of 30 and no weight; the other three carry the weights 4, 2 and 2.
    table.columns = {
        {.title = QStringLiteral("Item"), .weight = 4, .align = Align::Start},
        {.title = QStringLiteral("Qty"), .weight = 0, .align = Align::Center, .fixedWidth = 30},
        {.title = QStringLiteral("Unit"), .weight = 2, .align = Align::End},
        {.title = QStringLiteral("Total"), .weight = 2, .align = Align::End},
    };
    table.headerStyle = print::TextStyle{.size = 9, .bold = true};
    table.cellStyle = print::TextStyle{.size = 10};
    table.headerPadding = 4;
    table.cellPadding = 3;
    table.sidePadding = 2;
    // A rule under the titles only.
    table.ruleThickness = 0.5;
    // The fourth argument is the alpha: 0 makes this rule colour fully transparent.
    table.ruleColor = QColor(0, 0, 0, 0);
    // The cells follow the order of the columns above; a column added or moved there must be added
    // or moved here too.
    for (const SalesDocumentLine& item : items)
        table.rows.push_back({item.description, QString::number(item.quantity), layout::plainAmount(item.unitPrice),
                              layout::plainAmount(item.total)});
    return table;
}

}  // namespace

print::Document buildPaymentReceiptDocument(const PrintableHeader& header, const PaymentReceiptDocumentData& receipt,
                                            const Fmt& fmt) {
    using layout::text;
    using print::Align;
    using print::Divider;
    using print::Gap;
    print::Document document;
    document.pageSizeMm = QSizeF(kA5WidthMm, kA5HeightMm);
    // With 72 points to the inch, 24 points come to about 8.5 mm.
    const double marginMm = kPaymentReceiptMarginPoints / print::kPointsPerMm;
    document.marginsMm = QMarginsF(marginMm, marginMm, marginMm, marginMm);
    document.title = paymentReceiptJobName(receipt.receiptNumber);
    // A reference into the document, so what is appended below is already in place when the
    // document is returned.
    std::vector<print::Element>& body = document.body;

    print::Block top;
    top.children.emplace_back(text(header.businessName, 18, true, Qt::black, Align::Center));
    if (header.branchName)
        top.children.emplace_back(text(*header.branchName, 10, false, layout::kDarkGrey, Align::Center));
    top.children.emplace_back(text(header.email, 10, false, layout::kMidGrey, Align::Center));
    top.children.emplace_back(Gap{4});
    top.children.emplace_back(text(QStringLiteral("PAYMENT RECEIPT"), 13, true, layout::kIndigo, Align::Center));
    body.emplace_back(std::move(top));

    body.emplace_back(Gap{12});
    body.emplace_back(Divider{});
    body.emplace_back(Gap{8});
    body.emplace_back(paymentReceiptField(QStringLiteral("Receipt No:"), receipt.receiptNumber));
    // Converted to local time before the date is taken: 22:30 UTC prints as the next day's date
    // where the clock is three hours ahead.
    body.emplace_back(
        paymentReceiptField(QStringLiteral("Date:"), printedDate(receipt.receivedAt.toLocalTime().date())));
    body.emplace_back(paymentReceiptField(QStringLiteral("Received From:"), receipt.customerName));
    body.emplace_back(paymentReceiptField(QStringLiteral("Payment Method:"), receipt.paymentMethod));
    if (!receipt.invoiceId.isEmpty())
        body.emplace_back(paymentReceiptField(QStringLiteral("Invoice Ref:"), receipt.invoiceId));
    // Trimmed before the test, so a narration of spaces alone prints no line.
    const QString narration = receipt.narration.trimmed();
    if (!narration.isEmpty()) body.emplace_back(paymentReceiptField(QStringLiteral("Narration:"), narration));

    // The gap and the divider belong to the table and go with it; otherwise a receipt without
    // items would show two dividers in a row.
    if (!receipt.items.empty()) {
        body.emplace_back(Gap{12});
        body.emplace_back(Divider{});
        body.emplace_back(paymentReceiptItems(receipt.items));
    }

    body.emplace_back(Gap{12});
    body.emplace_back(Divider{});
    body.emplace_back(Gap{8});
    // The only row that may shrink to fit, since it is set at 16 points and a large amount with
    // its currency can be long.
    body.emplace_back(print::LabelValue{.label = QStringLiteral("AMOUNT PAID"),
                                        .labelStyle = print::TextStyle{.size = 12, .bold = true},
                                        .labelWidth = 110,
                                        .value = fmt.money(receipt.amount),
                                        .valueStyle = print::TextStyle{.size = 16, .bold = true,
                                                                       .color = kPaymentReceiptGreen},
                                        .valueAlign = Align::End,
                                        .shrinkToFit = true});

    body.emplace_back(Gap{16});
    body.emplace_back(Divider{});
    body.emplace_back(Gap{8});
    print::Block closing;
    closing.children.emplace_back(
        text(QStringLiteral("Served by: ") + receipt.servedBy, 9, false, layout::kDarkGrey, Align::Center));
    closing.children.emplace_back(Gap{4});
    closing.children.emplace_back(
        text(QStringLiteral("Thank you for your payment!"), 10, false, layout::kMidGrey, Align::Center));
    body.emplace_back(std::move(closing));
    return document;
}

QString paymentReceiptJobName(const QString& receiptNumber) {
    return QStringLiteral("Payment receipt ") + receiptNumber;
}

}  // namespace vx::sales
