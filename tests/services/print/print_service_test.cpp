/*
 * Runs ReceiptPrinter from saved settings to a recorded print job and checks which way a receipt
 * takes: straight to the saved printer, through the print dialog, or to the dialog after a failed
 * direct print. The fixture supplies the business row, a settings store in a temporary folder and
 * a RecordingPrintTarget, whose lists of direct jobs, offers and dialog jobs the tests read back.
 * Settings and the target's switches must be in place before print() is called, because the
 * receipt is built and sent within that call. Tests that loop over cases replace the target on
 * each pass, so counts start from zero.
 */
#include "services/print/print_service.h"

#include "data/local/tables/businesses_table.h"

#include "database_test.h"
#include "pdf_pages.h"
#include "recording_print_target.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace vx {
namespace {

using print::kPointsPerMm;
using test::RecordingPrintTarget;
using test::runTask;

class ReceiptPrinterTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
        // The receipt takes its business name from this row: print() passes only the id biz-1, yet
        // the tests expect Acme Traders on the page and in the direct job's name.
        runTask(db->insert(db->businesses(),
                           db::BusinessesCompanion::insert(QStringLiteral("biz-1"), QStringLiteral("Acme Traders"))));
        store = std::make_unique<QSettings>(tempPath() + QStringLiteral("/preferences.ini"), QSettings::IniFormat);
        settings = std::make_unique<PrinterSettingsService>(*store);
    }

    void save(const PrinterSettings& s) { settings->save(s); }

    ReceiptPrintOutcome print() {
        ReceiptContent content;
        content.session.businessId = QStringLiteral("biz-1");
        content.session.name = QStringLiteral("Grace Cashier");
        content.orderNumber = QStringLiteral("POS-42");
        // One line without batch or expiry makes the receipt 120 + 18 = 138 mm long; the page
        // heights expected below depend on it.
        content.lines = {ReceiptLine{.productName = QStringLiteral("Sugar 1kg"),
                                     .quantity = 1,
                                     .unitPrice = Money::fromWhole(4500),
                                     .lineTotal = Money::fromWhole(4500)}};
        content.paymentMethod = QStringLiteral("Cash");
        content.saleDate = QDateTime(QDate(2024, 3, 5), QTime(13, 30));
        content.subtotal = Money::fromWhole(4500);
        content.total = Money::fromWhole(4500);
        ReceiptPrinter printer(*settings, *db, target);
        return runTask(printer.print(content, Fmt()));
    }

    static PrinterSettings direct(std::optional<QString> url, std::optional<QString> name) {
        PrinterSettings s;
        s.directPrint = true;
        s.printerUrl = std::move(url);
        s.printerName = std::move(name);
        return s;
    }

    // Declared before settings, which is built on it, so that it is destroyed after it.
    std::unique_ptr<QSettings> store;
    std::unique_ptr<PrinterSettingsService> settings;
    RecordingPrintTarget target;
};

TEST_F(ReceiptPrinterTest, DefaultSettingsPrintTheRollReceiptThroughTheDialog) {
    EXPECT_EQ(print(), ReceiptPrintOutcome::PrintedThroughDialog);
    EXPECT_TRUE(target.directJobs.empty());
    ASSERT_EQ(target.dialogJobs.size(), 1u);
    const auto& job = target.dialogJobs.front();
    EXPECT_EQ(job.jobName, QStringLiteral("Document"));
    // The dialog's printer gets the receipt's own roll-sized page.
    EXPECT_EQ(job.proposedPageSizeMm, QSizeF(58, 138));
    test::PdfPages pages(job.pdf);
    ASSERT_TRUE(pages.loaded());
    ASSERT_EQ(pages.pageCount(), 1);
    // 58 mm is about 164.4 points and the page box holds whole points, hence the tolerance of half
    // a point.
    EXPECT_NEAR(pages.pageSizePoints(0).width(), 58 * kPointsPerMm, 0.5);
    EXPECT_NEAR(pages.pageSizePoints(0).height(), 138 * kPointsPerMm, 0.5);
    EXPECT_TRUE(pages.squeezedText(0).contains(QStringLiteral("AcmeTraders")));
    EXPECT_TRUE(pages.squeezedText(0).contains(QStringLiteral("POS-42")));
}

TEST_F(ReceiptPrinterTest, DirectPrintingWithoutASavedPrinterOpensTheDialog) {
    // An absent URL and one that is present but empty both count as no printer saved.
    for (const std::optional<QString>& url : {std::optional<QString>(), std::optional<QString>(QString())}) {
        save(direct(url, std::nullopt));
        target = RecordingPrintTarget();
        EXPECT_EQ(print(), ReceiptPrintOutcome::PrintedThroughDialog);
        EXPECT_TRUE(target.directJobs.empty());
        // With no printer to try, nothing has failed, so the dialog opens without a warning or a
        // question first.
        EXPECT_TRUE(target.offers.empty());
        EXPECT_EQ(target.dialogJobs.size(), 1u);
    }
}

TEST_F(ReceiptPrinterTest, DirectPrintingSendsTheReceiptToTheSavedPrinter) {
    struct Case {
        std::optional<QString> name;
        QString expectedName;
    };
    const QString url = QStringLiteral("ipp://localhost:631/printers/Counter");
    // The second case has no saved name, and the URL then stands in as the printer's name.
    for (const Case& c : {Case{QStringLiteral("Counter printer"), QStringLiteral("Counter printer")}, Case{std::nullopt, url}}) {
        PrinterSettings s = direct(url, c.name);
        s.paperWidthMm = 80;
        save(s);
        // Drops the job recorded in the previous pass; the check for exactly one direct job would
        // otherwise see two.
        target = RecordingPrintTarget();
        EXPECT_EQ(print(), ReceiptPrintOutcome::PrintedDirectly);
        ASSERT_EQ(target.directJobs.size(), 1u);
        const auto& job = target.directJobs.front();
        EXPECT_EQ(job.printerUrl, url);
        EXPECT_EQ(job.printerName, c.expectedName);
        // A direct job is named after the business and the order, whereas a dialog job is called
        // just Document.
        EXPECT_EQ(job.jobName, QStringLiteral("Acme Traders receipt POS-42"));
        EXPECT_EQ(job.pageSizeMm, QSizeF(80, 138));
        test::PdfPages pages(job.pdf);
        ASSERT_TRUE(pages.loaded());
        EXPECT_NEAR(pages.pageSizePoints(0).width(), 80 * kPointsPerMm, 0.5);
        EXPECT_TRUE(target.offers.empty());
        EXPECT_TRUE(target.dialogJobs.empty());
    }
}

// A direct print that fails is never lost silently: the person is warned and
// offered the print dialog with the same receipt.
TEST_F(ReceiptPrinterTest, FailedDirectPrintWarnsAndOffersTheDialog) {
    using Direct = RecordingPrintTarget::Direct;
    // direct sets how the printer fails, accept whether the offer is taken up, and dialogPrints
    // whether the dialog then prints or is cancelled. With accept false the dialog is not opened,
    // so dialogPrints plays no part.
    struct Case {
        const char* name;
        Direct direct;
        bool accept;
        bool dialogPrints;
        ReceiptPrintOutcome expected;
        const char* messagePart;
    };
    const Case cases[] = {
        {"ThrowsAccepted", Direct::Throws, true, true, ReceiptPrintOutcome::PrintedThroughDialog, "out of paper"},
        {"NothingPrintedAccepted", Direct::ReportsNothingPrinted, true, true, ReceiptPrintOutcome::PrintedThroughDialog,
         "was not printed"},
        {"ThrowsDeclined", Direct::Throws, false, true, ReceiptPrintOutcome::DialogDeclined, "out of paper"},
        {"NothingPrintedDialogCancelled", Direct::ReportsNothingPrinted, true, false,
         ReceiptPrintOutcome::DialogCancelled, "was not printed"},
    };
    save(direct(QStringLiteral("Counter"), QStringLiteral("Counter printer")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target = RecordingPrintTarget();
        target.direct = c.direct;
        target.acceptDialogOffer = c.accept;
        target.dialogPrints = c.dialogPrints;
        EXPECT_EQ(print(), c.expected);
        // A failure leads to the offer, not to a second try at the printer.
        ASSERT_EQ(target.directJobs.size(), 1u);
        ASSERT_EQ(target.offers.size(), 1u);
        EXPECT_TRUE(target.offers.front().contains(QLatin1String(c.messagePart))) << target.offers.front().toStdString();
        EXPECT_TRUE(target.offers.front().contains(QStringLiteral("POS-42")));
        EXPECT_TRUE(target.offers.front().contains(QStringLiteral("Counter printer")));
        if (c.accept) {
            ASSERT_EQ(target.dialogJobs.size(), 1u);
            // The dialog gets the same receipt again, with equal title, page size and text; the
            // two PDFs are compared by their extracted text, not byte by byte.
            EXPECT_EQ(target.dialogJobs.front().document.title, target.directJobs.front().document.title);
            EXPECT_EQ(target.dialogJobs.front().proposedPageSizeMm, target.directJobs.front().pageSizeMm);
            EXPECT_EQ(test::PdfPages(target.dialogJobs.front().pdf).allText(),
                      test::PdfPages(target.directJobs.front().pdf).allText());
            EXPECT_EQ(target.dialogJobs.front().jobName, QStringLiteral("Document"));
        } else {
            EXPECT_TRUE(target.dialogJobs.empty());
        }
    }
}

TEST_F(ReceiptPrinterTest, CancelledDialogEndsTheReceipt) {
    target.dialogPrints = false;
    EXPECT_EQ(print(), ReceiptPrintOutcome::DialogCancelled);
    // The job reaches the target before the dialog is cancelled, so it is recorded although
    // nothing is printed.
    EXPECT_EQ(target.dialogJobs.size(), 1u);
}

}  // namespace
}  // namespace vx
