#pragma once

#include "core/platform/printer_settings.h"
#include "core/providers/app_session.h"
#include "core/utils/formatters.h"
#include "core/utils/money.h"
#include "services/print/print_document.h"
#include "services/print/print_header.h"

#include <QDateTime>
#include <QSizeF>
#include <QString>

#include <vector>

namespace vx {

// One sold line as the receipt prints it.
struct ReceiptLine {
    QString productName;
    qint64 quantity = 0;
    Money unitPrice;
    Money lineTotal;
    QString batchNumber;  // empty: no batch line
    QString expiryDate;   // the expiry date's text as stored; empty: no expiry line
};

// Everything a roll receipt shows, as the checkout knows it after the sale.
// The printed header (the business) comes separately: see loadPrintableHeader.
struct ReceiptContent {
    AppSession session;
    QString orderNumber;
    std::vector<ReceiptLine> lines;
    QString paymentMethod;
    QDateTime saleDate;
    Money subtotal;
    Money discount;
    Money total;
    QString customerName;  // empty: no customer line
};

// The standard page of a roll receipt, in millimetres: as wide as the roll
// (the saved width held to 58 … 80), with the saved margin held to 2 … 5
// (the margins the receipt printer settings offer) on all four sides, and 120
// long plus 18 for each line and 3 more for each line's batch and each line's
// expiry date.
struct ReceiptPage {
    QSizeF sizeMm;
    double marginMm = 3;
};

ReceiptPage receiptPage(const PrinterSettings& settings, const std::vector<ReceiptLine>& lines);

// The receipt as a one-page document as wide as receiptPage() gives, and as
// long, or longer when its content needs more (long names, many lines): the
// receipt grows with its content, its texts keep their sizes. Long values
// (order numbers, amounts) wrap at their separators rather than shrink.
// Amounts are formatted with fmt.
print::Document buildReceiptDocument(const PrintableHeader& header, const ReceiptContent& content,
                                     const PrinterSettings& settings, const Fmt& fmt);

}  // namespace vx
