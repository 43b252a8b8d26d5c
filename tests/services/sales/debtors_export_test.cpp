// The debtors export's rows, its comma-separated text and its printed table
// read back from the PDF.
#include "services/sales/debtors_export.h"

#include "export_pages_support.h"
#include "pdf_pages.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace vx::sales {
namespace {

using test::expectOneLandscapeA4Page;
using test::expectRowsInsideMargins;
using test::expectTableFlowsOverPages;
using test::PdfPages;

// Builds debtor entries by hand, each from a customer, its invoices and a shared ledger of
// payments, branches and cashiers, and follows them through the export. debtorExportRows flattens
// the entries into one row per invoice, and those rows feed both the comma-separated text and the
// printed document, which is rendered to PDF and read back. The ledger maps are keyed by invoice
// id, so the ids given to the invoices must match the keys put into the ledger.
db::Customer exportCustomer(const QString& id, const QString& name, std::optional<QString> phone) {
    db::Customer customer{};
    customer.id = id;
    customer.businessId = QStringLiteral("b1");
    customer.name = name;
    customer.phone = std::move(phone);
    return customer;
}

// The number is made from the id, "i1" giving "INV-i1". Neither customer, branch nor user is set:
// the invoice belongs to a debtor by being in its entry, and its attribution comes from the
// ledger.
db::Invoice exportInvoice(const QString& id, double total, std::optional<QString> dueDate) {
    db::Invoice invoice{};
    invoice.id = id;
    invoice.businessId = QStringLiteral("b1");
    invoice.invoiceNumber = QStringLiteral("INV-") + id;
    invoice.issueDate = QStringLiteral("2026-03-01");
    invoice.dueDate = std::move(dueDate);
    invoice.grandTotal = Money::fromReal(total);
    invoice.status = QStringLiteral("sent");
    return invoice;
}

// Two debtors: Jane with three invoices (one part paid, one overpaid, one
// without due date nor attribution) and a customer with no phone.
std::vector<DebtorEntry> twoDebtors() {
    // One ledger serves both entries, as shared ownership allows; each entry looks up its own
    // invoices by id. i3 is left out of all three maps, and i2 has no cashier.
    auto ledger = std::make_shared<DebtorLedger>();
    ledger->paidByInvoice.insert(QStringLiteral("i1"), Money::fromReal(20.5));
    // More than the 50 of invoice i2, so its row must show 80 paid and 0 outstanding.
    ledger->paidByInvoice.insert(QStringLiteral("i2"), Money::fromWhole(80));
    ledger->branchByInvoice.insert(QStringLiteral("i1"), QStringLiteral("Main Branch"));
    ledger->branchByInvoice.insert(QStringLiteral("i2"), QStringLiteral("Kampala Road"));
    ledger->branchByInvoice.insert(QStringLiteral("i4"), QStringLiteral("Main Branch"));
    ledger->cashierByInvoice.insert(QStringLiteral("i1"), QStringLiteral("Grace"));
    ledger->cashierByInvoice.insert(QStringLiteral("i4"), QStringLiteral("Peter"));
    std::vector<DebtorEntry> entries;
    entries.emplace_back(exportCustomer(QStringLiteral("c1"), QStringLiteral("Jane \"JD\" Doe, Ltd"),
                                        QStringLiteral("+256 700 000001")),
                         std::vector<db::Invoice>{exportInvoice(QStringLiteral("i1"), 120.5, QStringLiteral("2026-03-31")),
                                                  exportInvoice(QStringLiteral("i2"), 50, QStringLiteral("2026-04-15")),
                                                  exportInvoice(QStringLiteral("i3"), 1234.56, std::nullopt)},
                         ledger);
    // No phone, and no payment in the ledger for i4, so its full 75 stays outstanding.
    entries.emplace_back(exportCustomer(QStringLiteral("c2"), QStringLiteral("Bob"), std::nullopt),
                         std::vector<db::Invoice>{exportInvoice(QStringLiteral("i4"), 75, QStringLiteral("2026-05-01"))},
                         ledger);
    return entries;
}

// Many debtors of one invoice each, numbered so that each number is found alone.
std::vector<DebtorEntry> manyDebtors(int count) {
    // Left empty on purpose of the page test: with no payments known, each invoice is outstanding
    // in full.
    auto ledger = std::make_shared<DebtorLedger>();
    std::vector<DebtorEntry> entries;
    for (int i = 0; i < count; ++i) {
        // Ids run from N1000X upwards. The fixed width and the closing X keep one id from being
        // found inside another.
        const QString id = QStringLiteral("N%1X").arg(1000 + i);
        // Starting at 10 keeps each total above 0, so each debtor really owes something.
        entries.emplace_back(exportCustomer(QStringLiteral("c") + id, QStringLiteral("Debtor ") + id, std::nullopt),
                             std::vector<db::Invoice>{exportInvoice(id, 10 + i, QStringLiteral("2026-06-01"))}, ledger);
    }
    return entries;
}

// The customer's name and phone are repeated on each of its rows, so a row can be read without the
// ones before it.
TEST(DebtorsExportRows, OneRowPerOutstandingInvoiceInListOrder) {
    // A default Money is 0; it serves below both as nothing paid and as nothing outstanding.
    const Money none;
    // Fields are given by position, in the order of the export's columns. What is missing differs
    // by field: an empty text for phone and due date, a dash for branch and cashier.
    const std::vector<DebtorExportRow> expected = {
        {QStringLiteral("Jane \"JD\" Doe, Ltd"), QStringLiteral("+256 700 000001"), QStringLiteral("INV-i1"),
         QStringLiteral("Main Branch"), QStringLiteral("Grace"), QStringLiteral("2026-03-01"),
         QStringLiteral("2026-03-31"), Money::fromReal(120.5), Money::fromReal(20.5), Money::fromWhole(100)},
        // Overpaid: nothing outstanding, never below 0.
        {QStringLiteral("Jane \"JD\" Doe, Ltd"), QStringLiteral("+256 700 000001"), QStringLiteral("INV-i2"),
         QStringLiteral("Kampala Road"), QStringLiteral("-"), QStringLiteral("2026-03-01"),
         QStringLiteral("2026-04-15"), Money::fromWhole(50), Money::fromWhole(80), none},
        // Nothing known of it: no due date, no branch or cashier, nothing paid.
        {QStringLiteral("Jane \"JD\" Doe, Ltd"), QStringLiteral("+256 700 000001"), QStringLiteral("INV-i3"),
         QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("2026-03-01"), QString(), Money::fromReal(1234.56),
         none, Money::fromReal(1234.56)},
        {QStringLiteral("Bob"), QString(), QStringLiteral("INV-i4"), QStringLiteral("Main Branch"),
         QStringLiteral("Peter"), QStringLiteral("2026-03-01"), QStringLiteral("2026-05-01"), Money::fromWhole(75),
         none, Money::fromWhole(75)},
    };
    EXPECT_EQ(debtorExportRows(twoDebtors()), expected);
    // No debtors give no rows at all; headings are not part of the rows.
    EXPECT_TRUE(debtorExportRows({}).empty());
}

// A phone starting with "+" is written with the writer's leading apostrophe,
// as every text that a spreadsheet would run as a formula; the lone "-" stays.
TEST(DebtorsExportCsv, QuotesEveryDataCellAndWritesPlainAmounts) {
    // Quotes inside the name are doubled and its comma is kept by the quoting. Amounts have two
    // decimals and no currency or thousands separators, so 1234.56 stays "1234.56".
    const QString expected = QStringLiteral(
        "Customer,Phone,Invoice,Branch,Cashier,Invoice Date,Due Date,Invoice Total,Paid,Outstanding\n"
        "\"Jane \"\"JD\"\" Doe, Ltd\",\"'+256 700 000001\",\"INV-i1\",\"Main Branch\",\"Grace\",\"2026-03-01\","
        "\"2026-03-31\",\"120.50\",\"20.50\",\"100.00\"\n"
        "\"Jane \"\"JD\"\" Doe, Ltd\",\"'+256 700 000001\",\"INV-i2\",\"Kampala Road\",\"-\",\"2026-03-01\","
        "\"2026-04-15\",\"50.00\",\"80.00\",\"0.00\"\n"
        "\"Jane \"\"JD\"\" Doe, Ltd\",\"'+256 700 000001\",\"INV-i3\",\"-\",\"-\",\"2026-03-01\",\"\","
        "\"1234.56\",\"0.00\",\"1234.56\"\n"
        "\"Bob\",\"\",\"INV-i4\",\"Main Branch\",\"Peter\",\"2026-03-01\",\"2026-05-01\",\"75.00\",\"0.00\",\"75.00\"");
    EXPECT_EQ(debtorsCsv(debtorExportRows(twoDebtors())), expected);
}

TEST(DebtorsExportDocument, PrintsTheTitleTheHeadingsAndEveryCellOnA4Landscape) {
    const std::vector<DebtorExportRow> rows = debtorExportRows(twoDebtors());
    // Takes the flattened rows and no currency formatter, so the printed amounts are as plain as
    // those of the comma-separated text.
    const print::Document document = debtorsDocument(rows);
    PdfPages pdf(print::renderPdf(document));
    // Ends the test when the page check fails fatally, since the lines after it read page 0.
    ASSERT_NO_FATAL_FAILURE(expectOneLandscapeA4Page(document, pdf));

    const QString text = pdf.squeezedText(0);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Debtors"))) << text.toStdString();
    // Joined from the export's own headings, squeezed like the page text, so this test checks that
    // they are printed in order; their wording is spelled out in the comma-separated test.
    QString headings;
    for (const QString& heading : debtorExportHeadings()) headings += PdfPages::squeezed(heading);
    EXPECT_TRUE(text.contains(headings)) << text.toStdString();
    // Each row's cells in column order, the amounts unquoted and plain; the
    // empty phone and due date leave nothing between their neighbours.
    const QStringList expectedRows = {
        QStringLiteral("Jane\"JD\"Doe,Ltd+256700000001INV-i1MainBranchGrace2026-03-012026-03-31120.5020.50100.00"),
        QStringLiteral("INV-i2KampalaRoad-2026-03-012026-04-1550.0080.000.00"),
        QStringLiteral("INV-i3--2026-03-011234.560.001234.56"),
        QStringLiteral("BobINV-i4MainBranchPeter2026-03-012026-05-0175.000.0075.00"),
    };
    // The second and third expected rows start at the invoice number, leaving out the repeated
    // name and phone.
    expectRowsInsideMargins(pdf, text, expectedRows);
}

TEST(DebtorsExportDocument, ManyDebtorsFlowOntoFurtherPagesWithTheHeadingsRepeated) {
    constexpr int kDebtors = 150;
    // Each debtor has one invoice, so 150 debtors make 150 rows; the last is INV-N1149X.
    PdfPages pdf(print::renderPdf(debtorsDocument(debtorExportRows(manyDebtors(kDebtors)))));
    QString headings;
    for (const QString& heading : debtorExportHeadings()) headings += PdfPages::squeezed(heading);
    // Every invoice printed once, the last one on the last page.
    expectTableFlowsOverPages(pdf, QStringLiteral("Debtors"), headings, QStringLiteral("INV-N"), kDebtors,
                              QStringLiteral("INV-N%1X").arg(1000 + kDebtors - 1));
}

}  // namespace
}  // namespace vx::sales
