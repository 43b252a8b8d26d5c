#pragma once

// The printed quotation (A4 portrait), printed from the quotation's detail
// screen. The screen fills the data below from the stored quotations row, its
// quotation_items rows and its customers row; the business header comes from
// loadPrintableHeader (services/print/print_header.h).

#include "core/utils/money.h"
#include "services/print/print_header.h"
#include "services/print/print_document.h"
#include "services/sales/invoice_document.h"

#include <QString>

#include <optional>
#include <vector>

namespace vx::sales {

struct QuotationDocumentData {
    QString quotationNumber;
    // The stored date texts, printed as they are ("yyyy-MM-dd"), as on the re-printed invoice.
    QString issueDate;
    QString validUntil;  // empty: no "Valid until:" line
    // None: no "To:" part. The name and the phone are printed, not the address.
    std::optional<DocumentCustomer> customer;
    // quotation items carry no batch number or expiry date: those of the lines are not printed.
    std::vector<SalesDocumentLine> lines;
    Money total;  // the quotation's total_amount
    // The discount given: the lines' amounts less the total (a quotation
    // stores no discount of its own); 0 when there was none.
    Money discount;
    QString status;
    QString notes;  // blank: no notes
};

// The quotation as a document of A4 portrait pages, laid out like the
// re-printed invoice with an orange accent: its dates as stored, a "Total"
// line (above it, when there was a discount, "Subtotal" with the lines'
// amounts and "Discount" with "- " and the discount) and a status badge,
// orange whatever the status.
print::Document buildQuotationDocument(const PrintableHeader& header, const QuotationDocumentData& quotation);

// The print job's name: "Quotation " and the number.
QString quotationJobName(const QString& quotationNumber);

}  // namespace vx::sales
