// The customers export's comma-separated text and its printed table read back
// from the PDF.
#include "services/sales/customers_export.h"

#include "pdf_pages.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vx::sales {
namespace {

using print::kPointsPerMm;
using test::PdfPages;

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
    s.balance = owedBalance(s.invoiced, s.paid);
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
    const QString expected = QStringLiteral(
        "Name,Phone,Location,Invoiced,Paid,Balance,Invoices\n"
        "\"Jane\",\"0700 000001\",\"Kampala Road\",\"120.50\",\"20.50\",\"100.00\",\"2\"\n"
        "\"Bob \"\"B\"\" Ltd, Mbale\",\"\",\"\",\"0.00\",\"0.00\",\"0.00\",\"0\"\n"
        "\"Carol\",\"'+256 700\",\"Jinja\",\"1234567.80\",\"2000000.00\",\"0.00\",\"11\"");
    EXPECT_EQ(customersCsv(threeCustomers()), expected);
    EXPECT_EQ(customersCsv({}), QStringLiteral("Name,Phone,Location,Invoiced,Paid,Balance,Invoices"));
}

TEST(CustomersExportDocument, CellsShowMoneyInTheSessionsCurrencyAndADashForWhatIsMissing) {
    const std::vector<CustomerSummary> customers = threeCustomers();
    EXPECT_EQ(customerPrintedCells(customers[0], shillings()),
              (QStringList{"Jane", "0700 000001", "Kampala Road", "KSh 120.5", "KSh 20.5", "KSh 100", "2"}));
    EXPECT_EQ(customerPrintedCells(customers[1], shillings()),
              (QStringList{"Bob \"B\" Ltd, Mbale", "-", "-", "KSh 0", "KSh 0", "KSh 0", "0"}));
    EXPECT_EQ(customerPrintedCells(customers[2], Fmt(AppCurrency::of(QStringLiteral("USD")))),
              (QStringList{"Carol", "+256 700", "Jinja", "$ 1,234,567.8", "$ 2,000,000", "$ 0", "11"}));
}

TEST(CustomersExportDocument, PrintsTheTitleTheHeadingsAndEveryCellOnA4Landscape) {
    const print::Document document = customersDocument(threeCustomers(), shillings());
    EXPECT_EQ(document.pageSizeMm, QSizeF(297, 210));
    EXPECT_EQ(document.marginsMm, QMarginsF(20, 20, 20, 20));

    PdfPages pdf(print::renderPdf(document));
    ASSERT_TRUE(pdf.loaded());
    ASSERT_EQ(pdf.pageCount(), 1);
    EXPECT_NEAR(pdf.pageSizePoints(0).width(), 297 * kPointsPerMm, 0.5);
    EXPECT_NEAR(pdf.pageSizePoints(0).height(), 210 * kPointsPerMm, 0.5);

    const QString text = pdf.squeezedText(0);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Customers"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("NamePhoneLocationInvoicedPaidBalanceInvoices"))) << text.toStdString();
    const QStringList expectedRows = {
        QStringLiteral("Jane0700000001KampalaRoadKSh120.5KSh20.5KSh1002"),
        QStringLiteral("Bob\"B\"Ltd,Mbale--KSh0KSh0KSh00"),
        QStringLiteral("Carol+256700JinjaKSh1,234,567.8KSh2,000,000KSh011"),
    };
    for (const QString& row : expectedRows) EXPECT_TRUE(text.contains(row)) << row.toStdString();

    const QRectF ink = pdf.inkBounds(0);
    const double margin = 20 * kPointsPerMm;
    EXPECT_GE(ink.left(), margin - 1);
    EXPECT_GE(ink.top(), margin - 1);
    EXPECT_LE(ink.right(), 297 * kPointsPerMm - margin + 1);
}

TEST(CustomersExportDocument, ManyCustomersFlowOntoFurtherPagesWithTheHeadingsRepeated) {
    constexpr int kCustomers = 150;
    std::vector<CustomerSummary> many;
    for (int i = 0; i < kCustomers; ++i)
        many.push_back(exportSummary(QStringLiteral("Client N%1X").arg(1000 + i), std::nullopt, std::nullopt, i, 0, 1));
    PdfPages pdf(print::renderPdf(customersDocument(many, shillings())));
    ASSERT_TRUE(pdf.loaded());
    ASSERT_GE(pdf.pageCount(), 3);

    const QString headings = QStringLiteral("NamePhoneLocationInvoicedPaidBalanceInvoices");
    int found = 0;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        SCOPED_TRACE(page);
        EXPECT_NEAR(pdf.pageSizePoints(page).width(), 297 * kPointsPerMm, 0.5);
        const QString text = pdf.squeezedText(page);
        EXPECT_EQ(text.startsWith(QStringLiteral("Customers")), page == 0);
        EXPECT_EQ(text.count(headings), 1);
        found += int(text.count(QStringLiteral("ClientN")));
    }
    EXPECT_EQ(found, kCustomers);
    EXPECT_TRUE(pdf.squeezedText(pdf.pageCount() - 1).contains(QStringLiteral("ClientN%1X").arg(1000 + kCustomers - 1)));
}

}  // namespace
}  // namespace vx::sales
