// The invoice list and the invoice detail offscreen: the cards, the delete,
// the detail's body, its status change and its actions.
#include "presentation/sales/invoice_detail_screen.h"
#include "presentation/sales/invoices_screen.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/permission_grants_table.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/message_bar.h"

#include "app_test.h"
#include "card_list_support.h"
#include "pdf_pages.h"
#include "recording_print_target.h"
#include "session_builder.h"
#include "test_support.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <optional>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// The defaults alone make a draft invoice "i1" of business "b1", so store({}) is enough where the
// contents do not matter and a test names just the fields it is about. The tests fill it with
// designated initialisers, which must follow the order of declaration, so a field that is moved
// can stop the existing lists from compiling.
struct StoredInvoice {
    QString id = QStringLiteral("i1");
    QString number = QStringLiteral("INV-1");
    QString status = QStringLiteral("draft");
    std::optional<QString> branch;
    std::optional<QString> customer;
    std::optional<QString> user;
    std::optional<QString> due;
    double subtotal = 0;
    double discount = 0;
    double tax = 0;
    double grandTotal = 0;
    std::optional<QString> notes;
    bool deleted = false;
    // Seconds since the epoch. store() gives all invoices the same issue date, so a test that
    // checks the order of the list sets a different creation time for each one.
    qint64 createdSecs = 1767600000;
    // The signed-in admin belongs to "b1"; another value such as "b2" makes an invoice that the
    // screens must not show.
    QString business = QStringLiteral("b1");
};

// Signs an admin in on a fixed clock, writes rows straight into the test database and records the
// window's messages, so a test can compare what a screen shows with what is stored.
class InvoiceScreensTest : public test::AppContainerTest {
protected:
    // The stored session is awaited before the admin is saved, so the loading and the sign-in do
    // not overlap. The clock is set here too, because the status test compares the saved updatedAt
    // with clock->now() exactly.
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        clock->setNow(QDateTime(QDate(2026, 3, 5), QTime(9, 30)));
        signIn(test::anAdmin());
        // With context as the receiver the connection ends with the fixture's own members, before
        // the base class is destroyed, so the lambda cannot write to a vector that is gone.
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown, &context,
                         [this](MessageKind kind, const QString& text, int) { messages.push_back({kind, text}); });
    }
    // Returns once the session is saved. It replaces the session of SetUp(), so a test can change
    // the role before it opens a screen.
    void signIn(AppSession session) { runTask(container.read(sessionNotifierProvider).save(std::move(session))); }
    // The grant goes to user "u1" of "b1". The key also fills the first place, where the other
    // inserts take the row's id, so grant a key once and clear the table before granting it again.
    void grant(const char* key) {
        runTask(db->insert(db->permissionGrants(),
                           db::PermissionGrantsCompanion::insert(QString::fromLatin1(key), "b1", "user", "u1", key)));
    }
    // Nothing is calculated here: the subtotal, discount, tax and grand total are stored as given,
    // and a test that wants them to agree must pass figures that do. Amounts go through
    // Money::fromReal, so a total that Money cannot hold has to be written with SQL afterwards.
    void store(const StoredInvoice& s) {
        db::InvoicesCompanion o;
        o.status = s.status;
        o.branchId = s.branch;
        o.customerId = s.customer;
        o.userId = s.user;
        o.dueDate = s.due;
        // The subtotal goes into totalAmount; what the customer owes is in grandTotal.
        o.totalAmount = Money::fromReal(s.subtotal);
        o.discountAmount = Money::fromReal(s.discount);
        o.taxAmount = Money::fromReal(s.tax);
        o.grandTotal = Money::fromReal(s.grandTotal);
        o.notes = s.notes;
        o.isDeleted = s.deleted;
        o.createdAt = QDateTime::fromSecsSinceEpoch(s.createdSecs);
        runTask(db->insert(db->invoices(),
                           db::InvoicesCompanion::insert(s.id, s.business, s.number, QStringLiteral("2026-03-01"), o)));
    }
    // The line's total is derived, 2 at 5000 giving 10000, but the invoice's own totals are left
    // alone.
    void storeLine(const QString& id, const QString& invoice, const QString& description, qint64 quantity,
                   double unitPrice) {
        db::InvoiceItemsCompanion o;
        o.quantity = quantity;
        o.unitPrice = Money::fromReal(unitPrice);
        o.total = Money::fromReal(unitPrice * double(quantity));
        runTask(db->insert(db->invoiceItems(), db::InvoiceItemsCompanion::insert(id, invoice, description, o)));
    }
    // Looks the row up by id alone, without regard to its business or its deleted mark, so a test
    // can still read an invoice that the list has dropped.
    db::Invoice invoice(const QString& id) {
        db::Query q;
        q.where = db->invoices().id().equals(id);
        return runTask(db->getSingle(db->invoices(), q));
    }
    // Visibility is judged relative to root, so a label hidden inside it is left out, while the
    // result does not depend on whether root itself is on show. The texts are whole labels, so
    // contains() on the list matches a full text and not a part of one.
    static QStringList labelTexts(QWidget* root) {
        QStringList out;
        for (QLabel* label : root->findChildren<QLabel*>())
            if (label->isVisibleTo(root)) out << label->text();
        return out;
    }
    // Checks that buttons and item views which can take the keyboard focus have an accessible
    // name. Hidden controls and those with no focus policy are passed over, so call it once the
    // screen has loaded, or there is little to check.
    static void expectNamedControls(QWidget& screen) {
        for (QWidget* control : screen.findChildren<QWidget*>()) {
            if (!control->isVisibleTo(&screen) || control->focusPolicy() == Qt::NoFocus) continue;
            if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractItemView*>(control)) {
                EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
            }
        }
    }
    AppRouter& router() { return container.read(appRouterProvider); }

    QObject context;
    std::vector<std::pair<MessageKind, QString>> messages;
    test::AppThemeScope theme;
};

// --- The list --------------------------------------------------------------------

TEST_F(InvoiceScreensTest, TheListShowsTheCardsNewestFirstAndDeletesOne) {
    // Just "br-1" gets a row. The invoices below cover a known branch, no branch at all and a
    // branch id without a row, which the list words in three different ways.
    runTask(db->insert(db->branches(), db::BranchesCompanion::insert("br-1", "b1", "Kampala")));
    store({.id = "i1", .number = "INV-1", .status = "paid", .branch = QString("br-1"), .due = QString("2026-03-31"),
           .grandTotal = 150000, .createdSecs = 1767600000});
    store({.id = "i2", .number = "INV-2", .status = "cancelled", .grandTotal = 2500, .createdSecs = 1767700000});
    store({.id = "i3", .number = "INV-3", .branch = QString("br-gone"), .createdSecs = 1767800000});
    // This deleted invoice and the one of "b2" are newer than the rest, so if either got through
    // the filter it would stand at the top and the count of 3 would fail as well.
    store({.id = "i4", .number = "INV-4", .deleted = true, .createdSecs = 1767900000});
    store({.id = "x1", .number = "THEIRS", .createdSecs = 1768000000, .business = "b2"});

    InvoicesScreen screen(container);
    screen.resize(1200, 700);
    screen.show();
    QListView* list = screen.listView();
    // The rows arrive after the screen is shown, so the count is awaited before the model is read
    // by index.
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 3 && list->isVisible(); }));
    expectNamedControls(screen);
    EXPECT_TRUE(screen.newInvoiceButton()->isVisible());
    const QAbstractItemModel& model = *list->model();
    struct Row {
        QString number;
        QString subtitle;
        QString total;
        // Alpha comes first in a QRgb and is compared too: 0xCCFFFFFF is white at 204 of 255, used
        // for draft and cancelled, while paid has an opaque green.
        QRgb colour;
    } rows[] = {{"INV-3", "Unknown branch  •  Issued: 2026-03-01", "UGX 0", 0xCCFFFFFF},
                {"INV-2", "Main Branch  •  Issued: 2026-03-01", "UGX 2,500", 0xCCFFFFFF},
                {"INV-1", "Kampala  •  Issued: 2026-03-01  •  Due: 2026-03-31", "UGX 150,000", 0xFF22C55E}};
    for (int i = 0; i < 3; ++i) {
        const QModelIndex at = model.index(i, 0);
        EXPECT_EQ(at.data().toString(), rows[i].number);
        EXPECT_EQ(at.data(InvoicesModel::SubtitleRole).toString(), rows[i].subtitle);
        EXPECT_EQ(at.data(InvoicesModel::TotalTextRole).toString(), rows[i].total);
        EXPECT_EQ(at.data(InvoicesModel::StatusColorRole).value<QColor>().rgba(), rows[i].colour);
        EXPECT_TRUE(at.data(InvoicesModel::CanDeleteRole).toBool());
    }
    test::saveScreenshot(screen, QStringLiteral("invoices_wide"));
    screen.resize(400, 700);
    QApplication::processEvents();
    test::saveScreenshot(screen, QStringLiteral("invoices_narrow"));
    // Back to the wide layout before the clicks, since the positions below are taken from the
    // cards as they are laid out now. The events are processed so that the layout is up to date.
    screen.resize(1200, 700);
    QApplication::processEvents();

    // The bin asks first and the tap does not open the invoice.
    const QString before = router().location();
    // The bin is part of the painted card and not a widget, so the click goes to the viewport at
    // the place the screen's own deleteRectIn gives. Row 1 is INV-2.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      InvoicesScreen::deleteRectIn(list->visualRect(model.index(1, 0))).center());
    auto* dialog = screen.findChild<QDialog*>(QStringLiteral("DeleteInvoiceDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(router().location(), before);
    EXPECT_EQ(dialog->windowTitle(), "Delete Invoice");
    EXPECT_TRUE(labelTexts(dialog).contains("Delete \"INV-2\"? This cannot be undone."));
    // Closing may destroy the dialog. The QPointer then becomes null, so the wait below accepts a
    // dialog that is gone as well as one that is hidden, without touching a dead object.
    QPointer<QDialog> shown(dialog);
    dialog->findChild<QPushButton*>(QStringLiteral("confirmDelete"))->click();
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 2 && (!shown || !shown->isVisible()); }));
    // The deletion marks the row and leaves it in the table, which is why it can still be read
    // here.
    EXPECT_TRUE(invoice("i2").isDeleted);

    // A tap on a card opens it; "New Invoice" opens the form.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model.index(1, 0)).topLeft() + QPoint(60, 20));
    EXPECT_EQ(router().location(), QStringLiteral("/invoices/i1"));
    screen.newInvoiceButton()->click();
    EXPECT_EQ(router().location(), QStringLiteral("/invoices/new"));
}

// An invoice whose total Money cannot hold (as the server may send) lists
// with "—" for its total; the others list with theirs.
TEST_F(InvoiceScreensTest, AnInvoiceMoneyCannotHoldListsWithADash) {
    store({.id = "i1", .number = "INV-1", .grandTotal = 2500, .createdSecs = 1767600000});
    store({.id = "i2", .number = "INV-2", .createdSecs = 1767700000});
    // The value is set with SQL because store() would have to build a Money from it first. "i2" is
    // the newer invoice, so the dash is expected in row 0 and the ordinary total in row 1.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("UPDATE invoices SET grand_total = 1e16 WHERE id = 'i2'"));
    }));
    InvoicesScreen screen(container);
    screen.resize(1200, 700);
    screen.show();
    QListView* list = screen.listView();
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 2 && list->isVisible(); }));
    const QAbstractItemModel& model = *list->model();
    EXPECT_EQ(model.index(0, 0).data().toString(), "INV-2");
    EXPECT_EQ(model.index(0, 0).data(InvoicesModel::TotalTextRole).toString(), QStringLiteral("\u2014"));
    EXPECT_EQ(model.index(1, 0).data(InvoicesModel::TotalTextRole).toString(), "UGX 2,500");
}

TEST_F(InvoiceScreensTest, AFailedDeletionKeepsTheDialogAndSaysWhy) {
    store({});
    // Deleting an invoice also writes to the sync queue, so refusing that write makes the deletion
    // fail.
    test::refuseQueueWrites(*db);
    InvoicesScreen screen(container);
    const MessageBar* bar = test::confirmARefusedDeletion(screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->text().contains("disk full"));
    // The mark on the invoice must be undone together with the refused queue write; otherwise the
    // invoice would vanish here without the change being queued.
    EXPECT_FALSE(invoice("i1").isDeleted);
}

TEST_F(InvoiceScreensTest, WhoSeesTheBinAndTheNewInvoiceButton) {
    store({});
    // A manager with "sales.create" may make invoices but not delete them, and an employee without
    // grants may do neither.
    struct Case {
        const char* role;
        bool grantCreate;
        bool bins;
        bool newInvoice;
    } cases[] = {{"manager", true, false, true}, {"employee", false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        if (c.grantCreate) grant("sales.create");
        signIn(test::anAdmin().role(c.role));
        InvoicesScreen screen(container);
        screen.show();
        ASSERT_TRUE(waitUntil([&] {
            // The permission keys must have loaded before the bin is checked. Until then a missing
            // bin could just mean that the answer is not known yet, and the employee's case would
            // pass without testing anything.
            return screen.listView()->model()->rowCount() == 1 &&
                   container.read(currentPermissionKeysProvider).state().hasValue() &&
                   screen.newInvoiceButton()->isVisible() == c.newInvoice;
        }));
        EXPECT_FALSE(screen.listView()->model()->index(0, 0).data(InvoicesModel::CanDeleteRole).toBool());
        // Hiding the bin is not enough: asking for the deletion directly must open no dialog
        // either.
        EXPECT_EQ(screen.confirmDelete(0), nullptr);
        // Clears the manager's grant so that it does not carry over to the employee's case, which
        // uses the same database.
        runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("DELETE FROM permission_grants")); }));
    }
}

TEST_F(InvoiceScreensTest, WithoutASessionTheListSaysThereAreNoInvoices) {
    // The invoice stays in the database, so the empty list comes from the missing session and not
    // from missing rows.
    store({});
    runTask(container.read(sessionNotifierProvider).clear());
    InvoicesScreen screen(container);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.message()->isVisible(); }));
    EXPECT_EQ(screen.message()->text(), "No invoices yet");
}

TEST_F(InvoiceScreensTest, ScrollingToTheEndReadsTheNextPage) {
    // One full page and a part of a second, so the list is complete just when a further page has
    // been read and its shorter length handled.
    const qint64 count = InvoicesController::kPageSize + 15;
    // One transaction spares a commit per row. The lambda uses count without capturing it, which
    // works because it is a constant known at compile time; a run-time value would have to be
    // captured.
    runTask(db->transaction([invoices = db->invoices()](db::Executor& ex) {
        for (qint64 i = 0; i < count; ++i) {
            db::InvoicesCompanion o;
            // Creation times are one second apart and rise with the number, so newest first puts
            // INV-0 in the last row.
            o.createdAt = QDateTime::fromSecsSinceEpoch(1767600000 + i);
            ex.insert(invoices, db::InvoicesCompanion::insert(QStringLiteral("i%1").arg(i), QStringLiteral("b1"),
                                                              QStringLiteral("INV-%1").arg(i),
                                                              QStringLiteral("2026-03-01"), o));
        }
    }));
    InvoicesScreen screen(container);
    screen.resize(600, 500);
    screen.show();
    QListView* list = screen.listView();
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() >= InvoicesController::kPageSize; }));
    list->scrollToBottom();
    // The scroll is repeated inside the wait, because new rows move the end of the list further
    // down and one scroll might come before they are laid out.
    ASSERT_TRUE(waitUntil([&] {
        list->scrollToBottom();
        return list->model()->rowCount() == count;
    }));
    EXPECT_EQ(list->model()->index(int(count) - 1, 0).data().toString(), "INV-0");
}

// --- The detail ------------------------------------------------------------------

TEST_F(InvoiceScreensTest, TheDetailShowsTheWholeInvoiceAndItsActions) {
    runTask(db->insert(db->branches(), db::BranchesCompanion::insert("br-1", "b1", "Kampala")));
    runTask(db->insert(db->users(), db::UsersCompanion::insert("u7", "b1", "Joe Cashier", "joe@acme.test", "hash")));
    // The name is in lower case on purpose of the check below: the capital "A" among the expected
    // labels is the customer's initial, as the cashier's name starts with J.
    db::CustomersCompanion phone;
    phone.phone = QStringLiteral("0772 000000");
    runTask(db->insert(db->customers(), db::CustomersCompanion::insert("c1", "b1", "ann traders", phone)));
    // The figures agree with the two lines below: 2 x 5000 + 4 x 500 = 12000, less 500 is 11500.
    // The id is the default "i1".
    store({.number = "INV-20260305-0001", .status = "sent", .branch = QString("br-1"), .customer = QString("c1"),
           .user = QString("u7"), .due = QString("2026-03-31"), .subtotal = 12000, .discount = 500, .tax = 0,
           .grandTotal = 11500, .notes = QString("Deliver to the back door")});
    storeLine("l1", "i1", "Rice (25 kg sack)", 2, 5000);
    storeLine("l2", "i1", "Salt", 4, 500);

    // The screen keeps a pointer to the printer, so the printer is declared first and outlives it.
    test::RecordingPrintTarget printer;
    InvoiceDetailScreen screen(container, QStringLiteral("i1"), &printer);
    std::vector<sales::InvoiceDetail> printed;
    QObject::connect(&screen, &InvoiceDetailScreen::printRequested, &context,
                     [&](const sales::InvoiceDetail& d) { printed.push_back(d); });
    screen.resize(1200, 1000);
    screen.show();
    // body() is null until the invoice has been read, so the widgets inside it can be looked up
    // from here on.
    ASSERT_TRUE(waitUntil([&] { return screen.body() != nullptr; }));
    expectNamedControls(screen);
    EXPECT_EQ(screen.title()->text(), "INV-20260305-0001");
    EXPECT_TRUE(screen.printButton()->isVisible());
    const QStringList texts = labelTexts(screen.body());
    for (const char* shown : {"Issued: 2026-03-01", "Due: 2026-03-31", "SENT", "Kampala", "Joe Cashier", "A",
                              "ann traders", "0772 000000", "Rice (25 kg sack)", "5,000", "10,000", "UGX 12,000",
                              "- UGX 500", "UGX 11,500", "Deliver to the back door"})
        EXPECT_TRUE(texts.contains(shown)) << shown;
    // A tax of 0 gets no row at all, while the discount of 500 does.
    EXPECT_FALSE(texts.contains("Tax"));
    test::saveScreenshot(screen, QStringLiteral("invoice_detail_wide"));
    screen.resize(400, 1000);
    QApplication::processEvents();
    QApplication::processEvents();  // the layout of the stacked header and actions
    test::saveScreenshot(screen, QStringLiteral("invoice_detail_narrow"));

    // Printing can be started from the body and from the screen's own print button. Both must hand
    // over the whole detail and produce a print job, hence two of each.
    screen.body()->findChild<QPushButton*>(QStringLiteral("printInvoice"))->click();
    screen.printButton()->click();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].items.size(), 2u);
    EXPECT_EQ(printed[0].customer->name, "ann traders");
    ASSERT_TRUE(waitUntil([&] { return printer.dialogJobs.size() == 2u; }));
    const auto& job = printer.dialogJobs[0];
    EXPECT_EQ(job.jobName, QStringLiteral("Invoice INV-20260305-0001"));
    // 210 by 297 mm is A4; toSize() rounds the measures to whole millimetres before they are
    // compared.
    EXPECT_EQ(job.proposedPageSizeMm.toSize(), QSize(210, 297));
    test::PdfPages pdf(job.pdf);
    ASSERT_TRUE(pdf.loaded());
    // The text is compared without its spaces, since a PDF places glyphs and does not reliably
    // keep the gaps between words. The expected strings are therefore written without spaces too.
    const QString text = pdf.squeezedText(0);
    for (const char* expected : {"INVOICE", "INV-20260305-0001", "Branch:Kampala", "Cashier:JoeCashier", "BillTo:",
                                 "anntraders", "Rice(25kgsack)", "10,000", "-500", "GrandTotal", "11,500", "SENT",
                                 "Delivertothebackdoor"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " in " << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("BalanceDue")));

    screen.body()->findChild<QPushButton*>(QStringLiteral("recordPayment"))->click();
    EXPECT_EQ(router().location(), QStringLiteral("/receipts?invoiceId=i1"));
}

TEST_F(InvoiceScreensTest, ABareInvoiceShowsMainBranchNoCashierAndOnlyItsSubtotalAndGrandTotal) {
    // The branch id has no row. The detail falls back to "Main Branch" for it, unlike the list,
    // which says "Unknown branch".
    store({.status = "paid", .branch = QString("br-missing"), .grandTotal = 0});
    InvoiceDetailScreen screen(container, QStringLiteral("i1"));
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.body() != nullptr; }));
    const QStringList texts = labelTexts(screen.body());
    for (const char* shown : {"Main Branch", "-", "No items", "Subtotal", "Grand Total"})
        EXPECT_TRUE(texts.contains(shown)) << shown;
    for (const char* absent : {"Customer", "Discount", "Tax", "Notes"}) EXPECT_FALSE(texts.contains(absent)) << absent;
    // Paid: no payment to record.
    EXPECT_EQ(screen.body()->findChild<QPushButton*>(QStringLiteral("recordPayment")), nullptr);
}

TEST_F(InvoiceScreensTest, AMissingDeletedOrForeignInvoiceIsNotFound) {
    // Three causes, a missing row, a deleted one and one of another business, must look the same
    // to the user.
    store({.id = "gone", .deleted = true});
    store({.id = "theirs", .business = "b2"});
    for (const char* id : {"missing", "gone", "theirs"}) {
        SCOPED_TRACE(id);
        InvoiceDetailScreen screen(container, QString::fromLatin1(id));
        screen.show();
        ASSERT_TRUE(waitUntil([&] { return screen.message()->isVisible(); }));
        EXPECT_EQ(screen.message()->text(), "Invoice not found");
        // Without an invoice there is no number to show, so the title stays general and there is
        // nothing to print.
        EXPECT_EQ(screen.title()->text(), "Invoice Detail");
        EXPECT_FALSE(screen.printButton()->isVisible());
    }
}

TEST_F(InvoiceScreensTest, TheStatusDialogSavesTheChosenStatusAndSaysSo) {
    store({.status = "sent", .grandTotal = 700});
    InvoiceDetailScreen screen(container, QStringLiteral("i1"));
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.body() != nullptr; }));
    QDialog* dialog = screen.openStatusDialog();
    ASSERT_NE(dialog, nullptr);
    QStringList choices;
    for (QRadioButton* r : dialog->findChildren<QRadioButton*>()) choices << r->text();
    EXPECT_EQ(choices, (QStringList{"draft", "sent", "paid", "overdue", "cancelled"}));
    // The dialog starts on the stored status, so saving without a choice would not change it by
    // accident.
    EXPECT_TRUE(dialog->findChild<QRadioButton*>(QStringLiteral("status_sent"))->isChecked());
    test::saveScreenshot(*dialog, QStringLiteral("invoice_status_dialog"));
    dialog->findChild<QRadioButton*>(QStringLiteral("status_cancelled"))->click();
    QPointer<QDialog> shown(dialog);
    dialog->findChild<QPushButton*>(QStringLiteral("saveStatus"))->click();

    // The saved row, the message and the end of the dialog are awaited together, so the test does
    // not depend on which comes first. Here the dialog must be destroyed and not just hidden.
    ASSERT_TRUE(waitUntil([&] { return !shown && invoice("i1").status == "cancelled" && !messages.empty(); }));
    EXPECT_EQ(messages.back().first, MessageKind::success);
    EXPECT_EQ(messages.back().second, "Status updated to cancelled");
    EXPECT_EQ(invoice("i1").updatedAt, clock->now());
    // Reloaded: cancelled takes the payment button away.
    ASSERT_TRUE(waitUntil([&] {
        // The body is fetched anew on each try, as the reload may replace it and a pointer kept
        // from before could dangle.
        return screen.body() && labelTexts(screen.body()).contains("CANCELLED") &&
               !screen.body()->findChild<QPushButton*>(QStringLiteral("recordPayment"));
    }));
}

TEST_F(InvoiceScreensTest, AFailedStatusSaveKeepsTheDialogOpenAndSaysWhy) {
    store({.status = "sent"});
    InvoiceDetailScreen screen(container, QStringLiteral("i1"));
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.body() != nullptr; }));
    // The trigger is added after the invoice has loaded, so it affects just the save, which has to
    // add a row to sync_queue. ABORT makes that insert fail with the text the message must
    // contain.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    }));
    QDialog* dialog = screen.openStatusDialog();
    dialog->findChild<QRadioButton*>(QStringLiteral("status_paid"))->click();
    auto* save = dialog->findChild<QPushButton*>(QStringLiteral("saveStatus"));
    save->click();
    ASSERT_TRUE(waitUntil([&] { return MessageBar::find(&screen) && MessageBar::find(&screen)->isShowingMessage(); }));
    EXPECT_TRUE(MessageBar::find(&screen)->text().contains("disk full"));
    EXPECT_TRUE(dialog->isVisible());
    // The button works again and the controller is no longer saving, so the user can retry from
    // the same dialog.
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(screen.controller().saving());
    // The status was to be written together with the queue row; with that row refused, the old
    // status must still stand.
    EXPECT_EQ(invoice("i1").status, "sent");
}

TEST_F(InvoiceScreensTest, WithoutSalesEditTheStatusShowsButCannotBeChanged) {
    store({.status = "overdue"});
    // A manager gets no right to edit from the role alone, and "sales.create" does not include it.
    signIn(test::anAdmin().role("manager"));
    grant("sales.create");
    InvoiceDetailScreen screen(container, QStringLiteral("i1"));
    screen.show();
    ASSERT_TRUE(waitUntil([&] {
        // The loaded keys are part of the wait, because a disabled button would otherwise prove
        // nothing: it could still be waiting for the permissions.
        return screen.body() != nullptr && container.read(currentPermissionKeysProvider).state().hasValue();
    }));
    EXPECT_TRUE(labelTexts(screen.body()).contains("OVERDUE"));
    EXPECT_FALSE(screen.body()->findChild<QPushButton*>(QStringLiteral("updateStatus"))->isEnabled());
    EXPECT_EQ(screen.openStatusDialog(), nullptr);
    // The grant arrives while the screen is open, and the button must follow it without the screen
    // being opened again.
    grant("sales.edit");
    ASSERT_TRUE(waitUntil([&] {
        return screen.body()->findChild<QPushButton*>(QStringLiteral("updateStatus"))->isEnabled();
    }));
}

}  // namespace
}  // namespace vx
