// The customers export's comma-separated text and its printed table read back
// from the PDF.
#include "services/sales/customers_export.h"

#include "export_pages_support.h"
#include "pdf_pages.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vx::sales {
namespace {

using test::expectOneLandscapeA4Page;
using test::expectRowsInsideMargins;
using test::expectTableFlowsOverPages;
using test::PdfPages;

// Builds customer summaries by hand, with no database behind them, and checks what the export
// makes of them: the comma-separated text, the cells of the printed table and the rendered PDF
// read back as text. The summaries come from one builder that takes plain amounts and derives the
// balance, so a test states just what was invoiced and paid. Three fixed customers feed the
// exact-text tests, which pick them by position, and a generated list feeds the page-flow test.
CustomerSummary exportSummary(const QString& name, std::optional<QString> phone, std::optional<QString> address,
                              double invoiced, double paid, qint64 count) {
    CustomerSummary s;
    s.customer.id = name;
    s.customer.businessId = QStringLiteral("b1");
    s.customer.name = name;
    s.customer.phone = std::move(phone);
    s.customer.address = std::move(address);
    s.invoiced = Money::fromReal(invoiced);
    s.paid = Money::fromReal(paid);
    // Needs both figures above already set. An overpayment ends at 0, not below: 1234567.8
    // invoiced and 2000000 paid is expected as "0.00".
    s.balance = owedFigure(s.invoiced, s.paid);
    s.invoiceCount = count;
    return s;
}

// A customer part paid, one with a comma and quotes in the name and neither
// phone nor address, and one who paid more than was invoiced.
std::vector<CustomerSummary> threeCustomers() {
    return {exportSummary(QStringLiteral("Jane"), QStringLiteral("0700 000001"), QStringLiteral("Kampala Road"),
                          120.5, 20.5, 2),
            exportSummary(QStringLiteral("Bob \"B\" Ltd, Mbale"), std::nullopt, std::nullopt, 0, 0, 0),
            exportSummary(QStringLiteral("Carol"), QStringLiteral("+256 700"), QStringLiteral("Jinja"), 1234567.8,
                          2000000, 11)};
}

Fmt shillings() { return Fmt(AppCurrency::of(QStringLiteral("KES"))); }

TEST(CustomersExportCsv, QuotesEveryDataCellAndWritesPlainAmountsAndCounts) {
    // The headings stay bare while each data cell is quoted, a quote inside a cell is doubled, and
    // the last row has no line break after it. A missing phone is an empty cell here, not a dash.
    const QString expected = QStringLiteral(
        "Name,Phone,Location,Invoiced,Paid,Balance,Invoices\n"
        "\"Jane\",\"0700 000001\",\"Kampala Road\",\"120.50\",\"20.50\",\"100.00\",\"2\"\n"
        "\"Bob \"\"B\"\" Ltd, Mbale\",\"\",\"\",\"0.00\",\"0.00\",\"0.00\",\"0\"\n"
        "\"Carol\",\"'+256 700\",\"Jinja\",\"1234567.80\",\"2000000.00\",\"0.00\",\"11\"");
    EXPECT_EQ(customersCsv(threeCustomers()), expected);
    // Without customers the heading line still comes, also without a line break.
    EXPECT_EQ(customersCsv({}), QStringLiteral("Name,Phone,Location,Invoiced,Paid,Balance,Invoices"));
}

TEST(CustomersExportDocument, CellsShowMoneyInTheSessionsCurrencyAndADashForWhatIsMissing) {
    const std::vector<CustomerSummary> customers = threeCustomers();
    // Printed amounts drop trailing zeros, so 120.5 reads "KSh 120.5" where the comma-separated
    // text has "120.50".
    EXPECT_EQ(customerPrintedCells(customers[0], shillings()),
              (QStringList{"Jane", "0700 000001", "Kampala Road", "KSh 120.5", "KSh 20.5", "KSh 100", "2"}));
    EXPECT_EQ(customerPrintedCells(customers[1], shillings()),
              (QStringList{"Bob \"B\" Ltd, Mbale", "-", "-", "KSh 0", "KSh 0", "KSh 0", "0"}));
    // The currency comes from the Fmt passed in, not from the customer. The phone keeps its plain
    // "+", as the apostrophe belongs to the comma-separated text.
    EXPECT_EQ(customerPrintedCells(customers[2], Fmt(AppCurrency::of(QStringLiteral("USD")))),
              (QStringList{"Carol", "+256 700", "Jinja", "$ 1,234,567.8", "$ 2,000,000", "$ 0", "11"}));
}

TEST(CustomersExportDocument, PrintsTheTitleTheHeadingsAndEveryCellOnA4Landscape) {
    const print::Document document = customersDocument(threeCustomers(), shillings());
    PdfPages pdf(print::renderPdf(document));
    // A fatal failure inside a helper ends just that helper; this wrapper ends the test too,
    // before page 0 is read.
    ASSERT_NO_FATAL_FAILURE(expectOneLandscapeA4Page(document, pdf));

    const QString text = pdf.squeezedText(0);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Customers"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("NamePhoneLocationInvoicedPaidBalanceInvoices"))) << text.toStdString();
    // Cells run together without spaces: "KSh1002" is the balance KSh 100 followed by the invoice
    // count 2.
    const QStringList expectedRows = {
        QStringLiteral("Jane0700000001KampalaRoadKSh120.5KSh20.5KSh1002"),
        QStringLiteral("Bob\"B\"Ltd,Mbale--KSh0KSh0KSh00"),
        QStringLiteral("Carol+256700JinjaKSh1,234,567.8KSh2,000,000KSh011"),
    };
    expectRowsInsideMargins(pdf, text, expectedRows);
}

TEST(CustomersExportDocument, ManyCustomersFlowOntoFurtherPagesWithTheHeadingsRepeated) {
    constexpr int kCustomers = 150;
    std::vector<CustomerSummary> many;
    // Numbers from 1000 to 1149 all have four digits and are closed by an X, so no name is part of
    // another when the text is searched.
    for (int i = 0; i < kCustomers; ++i)
        many.push_back(exportSummary(QStringLiteral("Client N%1X").arg(1000 + i), std::nullopt, std::nullopt, i, 0, 1));
    PdfPages pdf(print::renderPdf(customersDocument(many, shillings())));
    expectTableFlowsOverPages(pdf, QStringLiteral("Customers"),
                              QStringLiteral("NamePhoneLocationInvoicedPaidBalanceInvoices"),
                              QStringLiteral("ClientN"), kCustomers,
                              QStringLiteral("ClientN%1X").arg(1000 + kCustomers - 1));
}

}  // namespace
}  // namespace vx::sales
