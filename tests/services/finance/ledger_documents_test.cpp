// The ledger's exports and printed lines, as documents and text.
#include "services/finance/ledger_export.h"
#include "services/finance/ledger_print.h"
#include "services/kit/table_export.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using finance::LedgerEntry;

// Every text of a document, in order: paragraphs, labels and values, table titles and cells.
QStringList textsOf(const std::vector<print::Element>& body) {
    // An element holds one kind, so one of these branches applies to it, and a kind not named here
    // adds nothing. A table row becomes one text joined with "|", which lets a test match the
    // whole row at once. The notes of first cells follow after all rows, and blocks and row cells
    // are walked by recursion, so nested texts keep their place.
    QStringList texts;
    for (const print::Element& element : body) {
        if (const auto* t = std::get_if<print::Text>(&element.kind)) texts << t->text;
        if (const auto* lv = std::get_if<print::LabelValue>(&element.kind)) texts << lv->label + " " + lv->value;
        if (const auto* table = std::get_if<print::Table>(&element.kind)) {
            for (const print::TableColumn& c : table->columns) texts << c.title;
            for (const auto& row : table->rows) texts << QStringList(row.begin(), row.end()).join('|');
            for (const auto& notes : table->firstCellNotes)
                for (const print::Text& n : notes) texts << n.text;
        }
        if (const auto* block = std::get_if<print::Block>(&element.kind)) texts << textsOf(block->children);
        if (const auto* row = std::get_if<print::Row>(&element.kind))
            for (const auto& cell : row->cells) texts << textsOf(cell.block.children);
    }
    return texts;
}

// The fields not set here, such as customer, branch and cashier, stay empty, which the exports
// show as "-".
LedgerEntry line(QString label, finance::EntryType type = finance::EntryType::Transaction) {
    LedgerEntry e;
    e.type = type;
    e.label = label;
    e.id = "id1";
    e.docNo = "DOC-1";
    e.amount = Money::fromWhole(1250);
    e.status = "paid";
    e.date = QDateTime(QDate(2026, 3, 4), QTime(10, 0));
    return e;
}

TEST(LedgerExportTest, TheCsvQuotesItsHeaderNeutralisesTextAndKeepsAmountsNumbers) {
    LedgerEntry a = line("POS");
    // A spreadsheet would read a cell that starts with "=" as a formula; the leading apostrophe
    // makes it text. The quotes inside are doubled, as CSV asks, so the cell does not end early.
    a.customerName = "=HYPERLINK(\"x\")";
    a.paymentMethod = "Cash";
    // A negative amount starts with "-", yet it must come out as -0.25 without an apostrophe, or a
    // spreadsheet could not add it up.
    a.discount = Money::fromCents(-25);
    LedgerEntry b = line("QUOTATION", finance::EntryType::Quotation);
    b.customerName = "Line\nbreak";
    const QString csv = finance::ledgerCsv({a, b});
    const QStringList lines = csv.split('\n');
    EXPECT_EQ(lines[0], "\"Type\",\"Document No.\",\"Customer\",\"Branch\",\"Cashier\",\"Payment\",\"Status\","
                        "\"Date\",\"Discount\",\"Amount\"");
    EXPECT_EQ(lines[1], "\"POS\",\"DOC-1\",\"'=HYPERLINK(\"\"x\"\")\",\"-\",\"-\",\"Cash\",\"paid\",\"04/03/2026\","
                        "\"-0.25\",\"1250.00\"");
    // The header and the first entry make two pieces, and the break inside the customer's name
    // splits the second entry into two more.
    EXPECT_EQ(lines.size(), 4);  // the line break stays inside its quotes
    EXPECT_FALSE(csv.endsWith('\n'));
    // Without entries the result is the header alone, with no line break after it.
    EXPECT_EQ(finance::ledgerCsv({}), lines[0]);
}

TEST(LedgerExportTest, ThePrintedTableIsLandscapeA4WithEveryLine) {
    std::vector<LedgerEntry> entries(3, line("RECEIPT"));
    const print::Document d = finance::ledgerDocument(entries, Fmt());
    EXPECT_EQ(d.pageSizeMm, QSizeF(297, 210));
    EXPECT_EQ(d.marginsMm, QMarginsF(20, 20, 20, 20));
    const QStringList texts = textsOf(d.body);
    EXPECT_EQ(texts.first(), "Transactions");
    // Three equal entries must give three rows. Amounts carry the currency and thousands here,
    // while the CSV writes the same one as a plain 1250.00.
    EXPECT_EQ(texts.count("RECEIPT|DOC-1|-|-|-|-|paid|04/03/2026|UGX 0|UGX 1,250"), 3);
}

TEST(LedgerPrintTest, EachKindOfLinePrintsItsLayout) {
    finance::LedgerPrintData data;
    data.businessName = "Acme";
    data.email = "ann@acme.test";
    // The two names differ so that the test can tell them apart: the sale prints the header's
    // name, the payment receipt the plain business name.
    data.header.businessName = "Acme Header";
    const Fmt fmt;

    // A sale: the order's discount, as its detail shows, and a total never below 0.
    LedgerEntry pos = line("POS");
    db::Order order;
    // The items come to 2 × 100 = 200, so a discount of 500 would leave -300, and the printed
    // total stops at 0. The discount is set on the order and not on the entry, which shows where
    // it is read from.
    order.discount = Money::fromWhole(500);
    data.order = order;
    db::OrderItem soap;
    soap.productName = "Soap";
    soap.quantity = 2;
    soap.unitPrice = Money::fromWhole(100);
    soap.batchNumber = "B7";
    // An empty expiry counts as none, so no "Exp: " note is printed beside the batch.
    soap.expiryDate = "";
    data.items = {soap};
    QStringList texts = textsOf(finance::ledgerEntryDocument(pos, data, fmt).body);
    EXPECT_TRUE(texts.contains("Soap|2|100|200"));
    EXPECT_TRUE(texts.contains("Batch: B7"));
    EXPECT_FALSE(texts.join(' ').contains("Exp: "));
    EXPECT_TRUE(texts.contains("Discount UGX 500"));
    EXPECT_TRUE(texts.contains("Total UGX 0"));
    EXPECT_TRUE(texts.contains("Acme Header"));

    // A payment: its own number and its date as stored.
    LedgerEntry receipt = line("RECEIPT");
    db::Transaction tx;
    // Number, date and amount all differ from those of the entry (DOC-1, 4 March, 1250), so the
    // texts below can only come from the payment.
    tx.transactionNumber = "RCP-9";
    tx.transactionDate = "2026-03-02";
    tx.amount = Money::fromWhole(40);
    receipt.tx = tx;
    // The data still holds the sale's order and items; the entry decides the layout, not what else
    // is filled in.
    texts = textsOf(finance::ledgerEntryDocument(receipt, data, fmt).body);
    EXPECT_EQ(texts.mid(0, 3), QStringList({"Acme", "ann@acme.test", "PAYMENT RECEIPT"}));
    EXPECT_TRUE(texts.contains("Receipt No: RCP-9"));
    EXPECT_TRUE(texts.contains("Date: 2026-03-02"));
    EXPECT_TRUE(texts.contains("AMOUNT PAID UGX 40"));
    EXPECT_TRUE(texts.contains("Thank you for your payment!"));

    // An expense: a voucher, not a receipt.
    LedgerEntry expense = line("EXPENSE");
    // The payment and the entry type are the same as for the receipt, so the label alone turns it
    // into a voucher.
    expense.tx = tx;
    texts = textsOf(finance::ledgerEntryDocument(expense, data, fmt).body);
    EXPECT_TRUE(texts.contains("EXPENSE VOUCHER"));
    EXPECT_TRUE(texts.contains("AMOUNT SPENT UGX 40"));
    EXPECT_FALSE(texts.contains("Thank you for your payment!"));

    // A quotation: the entry layout with its empty fields as "-".
    LedgerEntry quotation = line("QUOTATION", finance::EntryType::Quotation);
    // There is no payment here, so the date and the total come from the entry itself.
    texts = textsOf(finance::ledgerEntryDocument(quotation, data, fmt).body);
    EXPECT_TRUE(texts.contains("QUOTATION"));
    EXPECT_TRUE(texts.contains("Date: 04/03/2026"));
    EXPECT_TRUE(texts.contains("Branch: -"));
    EXPECT_TRUE(texts.contains("Payment Mode: -"));
    // A missing discount leaves its line out, unlike the branch and the payment mode, which print
    // "-".
    EXPECT_FALSE(texts.join(' ').contains("Discount:"));
    EXPECT_TRUE(texts.contains("TOTAL UGX 1,250"));
    // This is A5 upright, half the sheet of the exported table.
    EXPECT_EQ(finance::ledgerEntryDocument(quotation, data, fmt).pageSizeMm, QSizeF(148, 210));
}

// A business name equal to the user's own name gives way to the name in the business row, and
// comes back only when that row is blank. With neither, the fixed text is used and not the user's
// name. Blanks around a name are cut off.
TEST(LedgerPrintTest, TheBusinessNameFallsBackInTurn) {
    const AppSession named{.name = "Ann", .businessName = " Acme "};
    const AppSession ownName{.name = "Ann", .businessName = "Ann"};
    const AppSession none{.name = "Ann"};
    EXPECT_EQ(finance::ledgerBusinessName(named, QString("Row")), "Acme");
    EXPECT_EQ(finance::ledgerBusinessName(ownName, QString(" Row ")), "Row");
    EXPECT_EQ(finance::ledgerBusinessName(ownName, QString(" ")), "Ann");
    EXPECT_EQ(finance::ledgerBusinessName(none, std::nullopt), "Your Business");
}

}  // namespace
}  // namespace vx
