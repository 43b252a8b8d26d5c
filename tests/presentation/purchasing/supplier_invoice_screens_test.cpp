// The supplier invoice list, its payment dialog, the invoice view and its
// editor, offscreen.
#include "presentation/purchasing/supplier_invoice_view_screen.h"
#include "presentation/purchasing/supplier_invoices_screen.h"

#include "core/utils/number_parsers.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/message_bar.h"

#include "supplier_invoices_support.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Runs the supplier invoice screens over seeded invoices and follows a change from widget to
// database and back to the display. A test stores its rows first, opens a screen and waits for the
// load before it reads anything. Payments and edits go in through the dialogs: a refused entry has
// to leave the stored row alone and the dialog usable, while an accepted one closes the dialog and
// makes the screen behind it show the new figures. Rows are read back from the database next to
// the widget checks.
class SupplierInvoiceScreensTest : public test::SupplierInvoicesScreenTest {
protected:
    // Hidden labels are left out, so a text in this list is one the user could see once the root
    // is shown.
    static QStringList labelTexts(QWidget* root) {
        QStringList out;
        for (QLabel* label : root->findChildren<QLabel*>())
            if (label->isVisibleTo(root)) out << label->text();
        return out;
    }
    static void expectNamedControls(QWidget& root) {
        for (QWidget* control : root.findChildren<QWidget*>()) {
            // Skips what a keyboard user cannot reach: hidden widgets and those that take no
            // focus.
            if (!control->isVisibleTo(&root) || control->focusPolicy() == Qt::NoFocus) continue;
            // Only buttons and line edits have to carry a name; other focusable widgets, such as a
            // table, pass unchecked.
            if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control)) {
                EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
            }
        }
    }
    test::AppThemeScope theme;
};

TEST_F(SupplierInvoiceScreensTest, TheListFiltersSumsAndPaysThroughTheDialog) {
    storeSupplier(QStringLiteral("s1"), QStringLiteral("Acme Supplies"));
    store({.id = "i1", .number = "SI-100", .total = 1500, .day = 1});
    store({.id = "i2", .number = "SI-200", .total = 999.99, .paid = 999.99, .day = 2});
    // Its supplier is never stored, to show what the list does with an unknown one.
    store({.id = "i3", .number = "GR-7", .supplier = "gone", .total = 12.5, .day = 3});

    SupplierInvoicesScreen screen(container);
    screen.resize(1200, 640);
    screen.show();
    QTableView* table = screen.table();
    // The rows load asynchronously, so nothing in the table can be read before this.
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == 3 && table->isVisible(); }));
    EXPECT_EQ(table->model()->headerData(4, Qt::Horizontal).toString(), "Total (UGX)");
    // Row 1 is the invoice of day 2, as the newest comes first. 999.99 is cut to 999 and not
    // rounded up to 1,000.
    EXPECT_EQ(table->model()->index(1, 5).data().toString(), "999");
    // The invoice of the unknown supplier stays in the list, with a dash for the name.
    EXPECT_EQ(table->model()->index(0, 3).data().toString(), "-");
    // 1,500 + 999.99 + 12.5 is 2,512.49, shown without its fraction.
    EXPECT_EQ(screen.summaryTotal()->text(), "2,512 UGX");
    EXPECT_TRUE(screen.deleteButton()->isVisible());
    expectNamedControls(screen);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::saveScreenshot(screen, QStringLiteral("supplier_invoices_wide")));
    screen.resize(400, 640);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::saveScreenshot(screen, QStringLiteral("supplier_invoices_narrow")));

    // Matches the supplier's name whatever its case. The filter works at once on the loaded rows,
    // so there is no wait, and the sum follows it: 2,499.99 is shown as 2,499.
    screen.searchField()->setText(QStringLiteral("acme"));
    EXPECT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(screen.summaryTotal()->text(), "2,499 UGX");
    screen.searchField()->setText(QStringLiteral("zzz"));
    EXPECT_TRUE(screen.message()->isVisible());
    EXPECT_EQ(screen.message()->text(), "No invoices found");
    // Brings all three rows back, which the row numbers used below rely on.
    screen.searchField()->clear();

    // The paid invoice offers no payment; the open one does.
    table->setCurrentIndex(table->model()->index(1, 0));
    EXPECT_FALSE(screen.payButton()->isEnabled());
    // Row 2 is the oldest invoice, i1, with its 1,500 still open.
    table->setCurrentIndex(table->model()->index(2, 0));
    ASSERT_TRUE(screen.payButton()->isEnabled());
    QDialog* dialog = screen.openPayDialog(2);
    ASSERT_NE(dialog, nullptr);
    // Turns null when the dialog is deleted, so the test can ask whether it is still there without
    // touching a dead object.
    QPointer<QDialog> open(dialog);
    auto* amount = dialog->findChild<QLineEdit*>(QStringLiteral("payAmount"));
    // The field starts with the whole remaining amount, without the grouping comma that the label
    // shows.
    EXPECT_EQ(amount->text(), "1500");
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("payRemaining"))->text(), "Remaining: UGX 1,500");
    EXPECT_TRUE(test::saveScreenshot(*dialog, QStringLiteral("supplier_invoice_pay")));
    auto* pay = dialog->findChild<QPushButton*>(QStringLiteral("confirmPay"));

    // A refused amount is marked under the field; the dialog stays and pays nothing.
    auto* amountError = dialog->findChild<FieldError*>(QStringLiteral("payAmountError"));
    ASSERT_NE(amountError, nullptr);
    // One text that is no number, one beyond the range of a double and one scanned barcode.
    for (const char* typed : {"abc", "1e309", "4006381333931"}) {
        amount->setText(QString::fromLatin1(typed));
        pay->click();
        EXPECT_TRUE(amountError->isVisibleTo(dialog)) << typed;
        EXPECT_EQ(amount->accessibleDescription(), amountError->text()) << typed;
        EXPECT_TRUE(pay->isEnabled());
        ASSERT_TRUE(open);
    }
    // The loop ended on the barcode, so the message left is the one for an amount that is too
    // large.
    EXPECT_EQ(amountError->text(), amountTooLargeMessage());
    EXPECT_EQ(invoice("i1").paidAmount, Money());

    // A grouping comma is accepted as typed; 1,000 of 1,500 makes the invoice partly paid.
    amount->setText(QStringLiteral("1,000"));
    pay->click();
    // Closing may hide the dialog or delete it, and either counts.
    ASSERT_TRUE(waitUntil([&] { return open.isNull() || !open->isVisible(); }));
    EXPECT_EQ(invoice("i1").paidAmount, Money::fromWhole(1000));
    EXPECT_EQ(invoice("i1").status, "partial");
    // The list reloads by itself after the payment; the remaining 1,500 - 1,000 = 500 appears in
    // the same row.
    ASSERT_TRUE(waitUntil([&] { return table->model()->index(2, 6).data().toString() == "500"; }));
}

TEST_F(SupplierInvoiceScreensTest, ARefusedPaymentShowsWhyAndKeepsTheDialogUsable) {
    signIn(test::anEmployee());
    store({.id = "i1", .number = "SI-100", .total = 1500});
    SupplierInvoicesScreen screen(container);
    screen.resize(1200, 640);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.table()->model()->rowCount() == 1; }));
    // The delete button is hidden for an employee, while the payment dialog still opens: the
    // payment is refused only when it is confirmed.
    EXPECT_FALSE(screen.deleteButton()->isVisible());
    QPointer<QDialog> dialog = screen.openPayDialog(0);
    ASSERT_TRUE(dialog);
    auto* pay = dialog->findChild<QPushButton*>(QStringLiteral("confirmPay"));
    pay->click();
    // Here the refusal comes from the service after the click, so the bar has to be waited for;
    // the amount itself is the prefilled, valid one.
    ASSERT_TRUE(waitUntil([&] { return MessageBar::find(dialog) && MessageBar::find(dialog)->isShowingMessage(); }));
    EXPECT_EQ(MessageBar::find(dialog)->text(),
              "Failed to save: " + purchasing::SupplierInvoiceService::payMessage());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(pay->isEnabled());
    // A controller left busy after the failure would block the next try.
    EXPECT_FALSE(screen.controller().busy());
}

TEST_F(SupplierInvoiceScreensTest, TheViewShowsTheDocumentAndItsEditorSaves) {
    storeSupplier(QStringLiteral("s1"), QStringLiteral("Acme Supplies"));
    // Paid beyond its total by 200, to test the remaining amount below. The view shows "unpaid"
    // even so: the status is not worked out from the amounts.
    store({.id = "i1", .number = "SI-100", .total = 1000, .paid = 1200, .due = QStringLiteral("2026-04-01")});
    storeItem(QStringLiteral("it1"), QStringLiteral("i1"), std::nullopt, 5, 200, QStringLiteral("Rice 25kg"));
    SupplierInvoiceViewScreen screen(container, QStringLiteral("i1"));
    screen.resize(1200, 720);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.body() != nullptr; }));
    const QStringList texts = labelTexts(screen.body());
    for (const char* shown : {"Acme Traders", "Acme Supplies", "Date: 2026-03-01", "Due: 2026-04-01",
                              "Status: unpaid", "Rice 25kg", "UGX 200", "-"}) {
        EXPECT_TRUE(texts.contains(QString::fromLatin1(shown))) << shown;
    }
    auto* remaining = screen.body()->findChild<QLabel*>(QStringLiteral("invoiceRemaining"));
    // 1,000 - 1,200 would be -200; the view stops at 0.
    EXPECT_EQ(remaining->text(), "UGX 0");
    EXPECT_TRUE(remaining->styleSheet().contains("#16A34A"));
    EXPECT_TRUE(test::saveScreenshot(screen, QStringLiteral("supplier_invoice_view_wide")));
    screen.resize(400, 720);
    EXPECT_TRUE(test::saveScreenshot(screen, QStringLiteral("supplier_invoice_view_narrow")));

    auto* editor = qobject_cast<SupplierInvoiceEditDialog*>(screen.openEditor());
    ASSERT_NE(editor, nullptr);
    QPointer<QDialog> open(editor);
    expectNamedControls(*editor);
    EXPECT_EQ(editor->supplierField()->text(), "Acme Supplies");
    EXPECT_EQ(editor->dateButton()->text(), "03/01/2026");
    // The arguments are the item and its field: 1 is the quantity, 2 the unit cost.
    QLineEdit* cost = editor->itemField(0, 2);
    cost->selectAll();
    QTest::keyClicks(cost, QStringLiteral("2.5"));
    // 5 times 2.5. The editor shows the fraction that the list leaves out.
    EXPECT_EQ(editor->itemTotal(0)->text(), "UGX 12.5");
    EXPECT_EQ(editor->totalLabel()->text(), "Total: UGX 12.5");
    EXPECT_TRUE(test::saveScreenshot(*editor, QStringLiteral("supplier_invoice_edit")));

    // A refused quantity is marked on its item and refuses the save.
    QLineEdit* quantity = editor->itemField(0, 1);
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("0"));
    EXPECT_TRUE(editor->itemError(0, 1)->isVisibleTo(editor));
    EXPECT_EQ(editor->itemError(0, 1)->text(), QStringLiteral("The quantity must be at least 1"));
    EXPECT_EQ(editor->itemTotal(0)->text(), "-");
    // Refused on the spot, so the bar is read without waiting.
    editor->saveButton()->click();
    ASSERT_TRUE(MessageBar::find(editor) && MessageBar::find(editor)->isShowingMessage());
    EXPECT_EQ(MessageBar::find(editor)->text(), SupplierInvoiceEditController::refusedMessage());
    // The focus moves from the save button to the refused field.
    EXPECT_EQ(editor->focusWidget(), quantity);
    EXPECT_EQ(item("it1").quantity, 5);
    // Puts the stored quantity back, so that the missing supplier name is the only reason left to
    // refuse the next save.
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("5"));
    EXPECT_FALSE(editor->itemError(0, 1)->isVisibleTo(editor));

    // A missing supplier name is refused before anything is written.
    editor->supplierField()->selectAll();
    QTest::keyClick(editor->supplierField(), Qt::Key_Backspace);
    editor->saveButton()->click();
    ASSERT_TRUE(MessageBar::find(editor) && MessageBar::find(editor)->isShowingMessage());
    // The earlier refusal used the same bar, so it is the text that shows this one has its own
    // reason.
    EXPECT_EQ(MessageBar::find(editor)->text(), purchasing::SupplierInvoiceService::requiredMessage());
    QTest::keyClicks(editor->supplierField(), QStringLiteral("Acme Ltd"));

    // Enter in a field saves nothing, even after the focus passed the save
    // button; Ctrl+S saves.
    QApplication::setActiveWindow(editor);
    // In a QDialog, Return in a field can click the default button, and an auto-default button
    // takes that role when the focus reaches it. Focusing the save button first sets up that case.
    editor->saveButton()->setFocus(Qt::TabFocusReason);
    for (QLineEdit* field : {editor->supplierField(), editor->numberField(), cost, quantity}) {
        SCOPED_TRACE(field->accessibleName().toStdString());
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(editor->isVisible());
        // The editor already holds 2.5, so a stored cost of 200 means that Return wrote nothing.
        EXPECT_EQ(item("it1").unitCost, Money::fromReal(200));
    }
    QTest::keyClick(cost, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return open.isNull() || !open->isVisible(); }));
    EXPECT_EQ(item("it1").unitCost, Money::fromReal(2.5));
    // The view loads again after the save and may have no body for a moment, so the body is
    // fetched anew at each try.
    ASSERT_TRUE(waitUntil([&] {
        return screen.body() && labelTexts(screen.body()).contains(QStringLiteral("Acme Ltd"));
    }));
}

TEST_F(SupplierInvoiceScreensTest, TheViewOfAMissingInvoiceSaysSo) {
    SupplierInvoiceViewScreen screen(container, QStringLiteral("nope"));
    screen.resize(400, 600);
    screen.show();
    // The lookup has to finish before the screen can tell a missing invoice from one still
    // loading.
    ASSERT_TRUE(waitUntil([&] { return screen.message()->isVisible(); }));
    EXPECT_EQ(screen.message()->text(), "Supplier invoice not found");
    // With no invoice there is nothing to edit.
    EXPECT_FALSE(screen.editButton()->isVisible());
}

}  // namespace
}  // namespace vx
