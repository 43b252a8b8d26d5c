// The quotation list and the quotation detail offscreen: the list follows the
// table, an administrator deletes, the detail shows one quotation and changes
// its status behind "sales.edit", and its print hands the quotation on.
#include "presentation/sales/quotation_detail_screen.h"
#include "presentation/sales/quotations_screen.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/quotation_items_table.h"
#include "data/local/tables/quotations_table.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/widgets/message_bar.h"
#include "services/auth/permissions.h"
#include "services/sales/quotation_service.h"

#include "app_test.h"
#include "pdf_pages.h"
#include "recording_print_target.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Drives the quotation list and detail screens over a test database and checks both what they show
// and what they write back. A test describes its rows with this struct, stores them through
// store() and storeLine(), then builds a screen from the shared container and waits with
// waitUntil() for the read to arrive. SetUp() leaves an administrator signed in and the clock
// pinned, and a test that needs another role signs in again before it builds its screen.
// Permission keys load apart from the rows, so keysKnown() runs before the checks that depend on
// them. Outcomes are read from the widgets, the tables, the router and the recording print target.
struct StoredQuotation {
    QString id;
    int day = 1;  // of March 2026: the creation time, newest first
    QString status = QStringLiteral("draft");
    // Left empty, the quotation has no end date: the list then shows the issue date alone and the
    // detail hides its label.
    std::optional<QString> validUntil;
    // The default is the customer that SetUp() stores. Pass std::nullopt for a quotation without
    // one, which hides the customer card.
    std::optional<QString> customerId = QStringLiteral("c1");
    std::optional<QString> notes;
    // Stored as given and never worked out from the lines, so a test can put the total below or
    // above their sum.
    double total = 0;
    QString business = QStringLiteral("b1");
    bool deleted = false;
};

class QuotationScreensTest : public test::AppContainerTest {
protected:
    // The stored session is loaded before signIn() saves a new one, and the customer goes in last,
    // so every quotation stored later can refer to "c1".
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        // The currency set here is what puts the "$ " in front of the totals expected below.
        signIn(test::anAdmin().currency(QStringLiteral("USD")));
        // The pinned time is later than the creation time of every row the tests store, so a
        // quotation saved at clock->now() comes first in the list. It is also the exact value that
        // updatedAt is compared with.
        clock->setNow(QDateTime(QDate(2026, 3, 20), QTime(11, 0), Qt::UTC));
        db::CustomersCompanion o;
        o.phone = std::optional<QString>(QStringLiteral("0700 123456"));
        runTask(db->insert(db->customers(),
                           db::CustomersCompanion::insert(QStringLiteral("c1"), QStringLiteral("b1"),
                                                          QStringLiteral("Nakato Stores"), o)));
    }
    // Replaces the session and returns once the save is done. What is derived from the session,
    // such as the permission keys, may follow a little later, so callers wait for it separately.
    void signIn(const AppSession& session) { runTask(container.read(sessionNotifierProvider).save(session)); }

    // The number and both dates come from the struct: id "q2" on day 5 becomes "QUO-q2", issued
    // "2026-03-05" and created that day at 09:00 UTC. The day has to be a real day of March, 1 to
    // 31.
    void store(const StoredQuotation& s) {
        db::QuotationsCompanion o;
        o.customerId = s.customerId;
        o.validUntil = s.validUntil;
        o.status = s.status;
        o.notes = s.notes;
        o.totalAmount = Money::fromReal(s.total);
        o.isDeleted = s.deleted;
        o.createdAt = QDateTime(QDate(2026, 3, s.day), QTime(9, 0), Qt::UTC);
        runTask(db->insert(db->quotations(),
                           db::QuotationsCompanion::insert(s.id, s.business, QStringLiteral("QUO-") + s.id,
                                                           QStringLiteral("2026-03-%1").arg(s.day, 2, 10, QChar('0')),
                                                           o)));
    }
    // The line's total is price times quantity, so 3 at 500 stores 1,500. The quotation's own
    // total is left alone, so a test has to set it to match, or not to match, on purpose.
    void storeLine(const QString& id, const QString& quotationId, const QString& description, qint64 quantity,
                   double price) {
        db::QuotationItemsCompanion o;
        o.quantity = quantity;
        o.unitPrice = Money::fromReal(price);
        o.total = Money::fromReal(price) * quantity;
        runTask(db->insert(db->quotationItems(), db::QuotationItemsCompanion::insert(id, quotationId, description, o)));
    }
    // Reads the row straight from the table with no condition on isDeleted, which lets the
    // deletion test look at a quotation that the list no longer shows.
    db::Quotation quotation(const QString& id) {
        db::Query q;
        q.where = db->quotations().id().equals(id);
        return runTask(db->getSingle(db->quotations(), q));
    }
    // Gives the key to user "u1" of business "b1". The row's id is built from the key, so
    // different keys can be granted side by side in one test.
    void grant(const QString& key) {
        runTask(db->insert(db->permissionGrants(),
                           db::PermissionGrantsCompanion::insert(QStringLiteral("g-") + key, QStringLiteral("b1"),
                                                                 QStringLiteral("user"), QStringLiteral("u1"), key)));
    }
    // Waits for the keys, then handles pending events so that open screens can react to them. A
    // failed ASSERT in this helper ends the helper only, and the calling test carries on.
    void keysKnown() {
        ASSERT_TRUE(waitUntil([&] { return container.read(currentPermissionKeysProvider).state().hasValue(); }));
        QApplication::processEvents();
    }
    // Checks that each button and item view the keyboard can reach has an accessible name. Hidden
    // controls and those that take no focus are passed over. A failure prints the widget's class,
    // because a control without a name has nothing better to be found by.
    static void expectNamedControls(QWidget& screen) {
        for (QWidget* control : screen.findChildren<QWidget*>()) {
            if (!control->isVisibleTo(&screen) || control->focusPolicy() == Qt::NoFocus) continue;
            if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractItemView*>(control)) {
                EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
            }
        }
    }
    // Keeps pictures at a narrow and a wide width for a person to look at.
    static void render(QWidget& screen, const QString& name) {
        // Events are handled after each resize so that the layout settles before the picture is
        // taken. The screen is left 1200 wide, so positions for later clicks must be worked out
        // after this call.
        for (const auto& [width, suffix] : {std::pair{400, "narrow"}, std::pair{1200, "wide"}}) {
            screen.resize(width, 760);
            QApplication::processEvents();
            test::saveScreenshot(screen, name + QStringLiteral("-") + QString::fromLatin1(suffix));
        }
    }
    // Looks for the text anywhere inside a label, not for an exact match. It compares the label's
    // source text, so for rich text the caller has to pass the entities as they are written there.
    // Labels hidden within `root` do not count.
    static bool showsLabel(QWidget& root, const QString& text) {
        for (QLabel* label : root.findChildren<QLabel*>()) {
            if (label->isVisibleTo(&root) && label->text().contains(text)) return true;
        }
        return false;
    }

    // A member of the fixture, so it is in place before SetUp() runs and stays until the test is
    // over.
    test::AppThemeScope theme;
};

// --- The list ---------------------------------------------------------------------

TEST_F(QuotationScreensTest, ListsTheBusinesssQuotationsNewestFirstAndFollowsTheTable) {
    // The rows go in out of order on purpose: days 2, 5 and 3 must come out as q2, q3, q1.
    store({.id = "q1", .day = 2, .status = "accepted", .validUntil = QStringLiteral("2026-04-02"), .total = 1250000});
    store({.id = "q2", .day = 5, .status = "sent", .total = 80000.5});
    store({.id = "q3", .day = 3, .status = "expired", .total = 300});
    // The foreign row and the deleted one are the newest of all, on days 9 and 8, so either would
    // show up at the top if it slipped through the filter.
    store({.id = "other", .day = 9, .business = QStringLiteral("b2")});
    store({.id = "gone", .day = 8, .deleted = true});

    QuotationsScreen screen(container);
    screen.show();
    QListView* list = screen.listView();
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 3 && list->isVisible(); }));
    keysKnown();
    expectNamedControls(screen);
    // The reference is kept for the rest of the test, so the screen has to update this same model
    // when the table changes and not put another in its place.
    const QAbstractItemModel& model = *list->model();
    const struct {
        const char* number;
        const char* dates;
        const char* total;
        const char* status;
    } rows[] = {
        {"QUO-q2", "Issued: 2026-03-05", "$ 80,000.5", "sent"},
        {"QUO-q3", "Issued: 2026-03-03", "$ 300", "expired"},
        {"QUO-q1", "Issued: 2026-03-02  •  Valid until: 2026-04-02", "$ 1,250,000", "accepted"},
    };
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const QModelIndex i = model.index(r, 0);
        EXPECT_EQ(i.data().toString(), rows[r].number);
        // The bullet between the two dates is not ASCII, so the expected text has to be read as
        // UTF-8.
        EXPECT_EQ(i.data(QuotationsModel::DatesTextRole).toString(), QString::fromUtf8(rows[r].dates));
        EXPECT_EQ(i.data(QuotationsModel::TotalTextRole).toString(), rows[r].total);
        EXPECT_EQ(i.data(QuotationsModel::StatusRole).toString(), rows[r].status);
        EXPECT_TRUE(i.data(QuotationsModel::CanDeleteRole).toBool());
    }
    EXPECT_TRUE(screen.newQuotationButton()->isVisible());
    render(screen, QStringLiteral("quotations"));

    // A quotation saved meanwhile (by the form) is listed without leaving.
    sales::QuotationRequest request;
    // Saved through the service and not through store(), because the point is that a normal save
    // reaches a list that is already open.
    request.customerId = QStringLiteral("c1");
    request.issueDate = QDate(2026, 3, 20);
    request.lines = {sales::QuotationLineInput{.productId = QStringLiteral("p1"), .description = QStringLiteral("Rice"),
                                               .quantity = 2, .unitPrice = Money::fromWhole(50)}};
    request.now = clock->now();
    const sales::SavedQuotation saved = runTask(sales::QuotationService(container).save(request));
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 4; }));
    // The new quotation is created on 20 March, after q2 of 5 March, so it takes row 0 and moves
    // the others down by one.
    EXPECT_EQ(model.index(0, 0).data().toString(), saved.quotationNumber);

    // A tap opens the quotation.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model.index(1, 0)).topLeft() + QPoint(30, 20));
    // Row 1 is q2 by now, since the quotation just saved pushed it down from row 0.
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/quotations/q2"));
}

// Deleting only marks the quotation: its row stays in the table with isDeleted set and leaves the
// list, and its item lines are not touched.
TEST_F(QuotationScreensTest, AnAdministratorDeletesAfterConfirmingAndTheItemsStay) {
    store({.id = "q1", .day = 2});
    // Newer than q1, so q2 is row 0, the row whose bin is clicked below.
    store({.id = "q2", .day = 3});
    storeLine(QStringLiteral("i1"), QStringLiteral("q2"), QStringLiteral("Rice"), 2, 50);
    QuotationsScreen screen(container);
    screen.resize(900, 600);
    screen.show();
    QListView* list = screen.listView();
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 2 && list->isVisible(); }));

    const QString before = container.read(appRouterProvider).location();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // The bin is an area inside the row and not a widget of its own, so the click goes to the
    // list's viewport at the centre of the rectangle the screen works out for that row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QuotationsScreen::deleteRectIn(row).center());
    // Looked up right after the click without waiting, so the dialog must be created during the
    // click and must not block in a loop of its own, or the test would never get here.
    auto* dialog = screen.findChild<QDialog*>(QStringLiteral("DeleteQuotationDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Delete Quotation"));
    EXPECT_TRUE(showsLabel(*dialog, QStringLiteral("Delete \"QUO-q2\"?")));
    EXPECT_EQ(container.read(appRouterProvider).location(), before);  // the bin did not open it
    // The guarded pointer turns null when the dialog is destroyed. The wait below needs that as
    // well as the shorter list, and `dialog` must not be used after it.
    QPointer<QDialog> shown(dialog);
    dialog->findChild<QPushButton*>(QStringLiteral("confirmDelete"))->click();
    ASSERT_TRUE(waitUntil([&] { return !shown && list->model()->rowCount() == 1; }));
    EXPECT_TRUE(quotation(QStringLiteral("q2")).isDeleted);
    EXPECT_EQ(runTask(db->select(db->quotationItems())).size(), 1u);
}

// One quotation seen by three readers. Creating depends on a granted key, while the bin stays away
// from a manager even with that grant.
TEST_F(QuotationScreensTest, WhatOthersAndTheSignedOutSee) {
    store({.id = "q1", .day = 2});
    const struct {
        const char* label;
        const char* role;  // none: signed out
        bool grantCreate;
        bool newShown;
        bool binShown;
    } cases[] = {
        {"manager with sales.create", "manager", true, true, false},
        {"employee without", "employee", false, false, false},
        {"signed out", nullptr, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one database, so the grant of the first would otherwise still count for
        // the next ones.
        runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("DELETE FROM permission_grants")); }));
        if (c.grantCreate) grant(QStringLiteral("sales.create"));
        if (c.role) {
            // Starts from the same administrator and changes only the role, so the role and the
            // grants are all that differ between the signed-in cases.
            signIn(test::anAdmin().role(QString::fromLatin1(c.role)));
        } else {
            runTask(container.read(sessionNotifierProvider).clear());
        }
        QuotationsScreen screen(container);
        screen.resize(600, 500);
        screen.show();
        keysKnown();
        // An empty list could also mean that the read is still running, so the rows are checked
        // only after loading has ended.
        ASSERT_TRUE(waitUntil([&] { return !screen.controller().loading(); }));
        QApplication::processEvents();
        // The keys may still be on their way just after the sign-in.
        EXPECT_TRUE(waitUntil([&] { return screen.newQuotationButton()->isVisible() == c.newShown; }));
        if (c.role) {
            ASSERT_EQ(screen.listView()->model()->rowCount(), 1);
            EXPECT_EQ(screen.listView()->model()->index(0, 0).data(QuotationsModel::CanDeleteRole).toBool(),
                      c.binShown);
            // Asking for the dialog directly is refused too: the rule sits in confirmDelete() and
            // not only in whether the bin is drawn.
            EXPECT_EQ(screen.confirmDelete(0), nullptr);
        } else {
            // The quotation is still in the table, but without a session there is no business to
            // list, so the screen shows its empty state.
            EXPECT_TRUE(showsLabel(screen, QStringLiteral("No quotations yet")));
            // The label holds rich text, so the quotation marks appear in its source as entities
            // and are searched for in that form.
            EXPECT_TRUE(showsLabel(screen, QStringLiteral("Tap &quot;New Quotation&quot; to create one")));
            render(screen, QStringLiteral("quotations-empty"));
        }
    }
}

// --- The detail -------------------------------------------------------------------

TEST_F(QuotationScreensTest, TheDetailShowsTheQuotationAndChangesItsStatus) {
    // The total equals the lines stored next, 3 x 500 + 1 x 100 = 1,600, so this quotation carries
    // no discount.
    store({.id = "q1", .day = 2, .status = "draft", .validUntil = QStringLiteral("2026-04-02"),
           .notes = QStringLiteral("Prices hold for bulk orders only."), .total = 1600});
    storeLine(QStringLiteral("i1"), QStringLiteral("q1"), QStringLiteral("Rice (25 kg sack)"), 3, 500);
    storeLine(QStringLiteral("i2"), QStringLiteral("q1"), QStringLiteral("Salt"), 1, 100);

    // Declared before the screen, which keeps a pointer to it, so that it is destroyed after the
    // screen.
    test::RecordingPrintTarget printer;
    QuotationDetailScreen screen(container, QStringLiteral("q1"), &printer);
    std::vector<QString> printed;
    QObject::connect(&screen, &QuotationDetailScreen::printRequested, &screen,
                     [&](const sales::QuotationDetail& d) { printed.push_back(d.quotation.id); });
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.controller().detail().has_value(); }));
    keysKnown();
    expectNamedControls(screen);
    EXPECT_EQ(screen.title()->text(), QStringLiteral("QUO-q1"));
    EXPECT_TRUE(screen.printButton()->isVisible());
    // The pill shows the stored status "draft" in capitals.
    EXPECT_EQ(screen.statusPill()->text(), QStringLiteral("DRAFT"));
    EXPECT_TRUE(screen.validUntilLabel()->isVisibleTo(&screen));
    EXPECT_EQ(screen.validUntilLabel()->text(), QStringLiteral("Valid until: 2026-04-02"));
    EXPECT_TRUE(screen.customerCard()->isVisibleTo(&screen));
    EXPECT_TRUE(showsLabel(*screen.customerCard(), QStringLiteral("Nakato Stores")));
    EXPECT_TRUE(showsLabel(*screen.customerCard(), QStringLiteral("0700 123456")));
    EXPECT_TRUE(showsLabel(screen, QStringLiteral("Prices hold for bulk orders only.")));
    EXPECT_EQ(screen.totalLabel()->text(), QStringLiteral("$ 1,600"));
    // The columns are description, quantity, unit price and amount. The amounts are grouped but
    // carry no currency sign: 3 x 500 reads "1,500".
    const QAbstractItemModel& items = *screen.itemsView()->model();
    ASSERT_EQ(items.rowCount(), 2);
    EXPECT_EQ(items.index(0, 0).data().toString(), QStringLiteral("Rice (25 kg sack)"));
    EXPECT_EQ(items.index(0, 1).data().toString(), QStringLiteral("3"));
    EXPECT_EQ(items.index(0, 2).data().toString(), QStringLiteral("500"));
    EXPECT_EQ(items.index(0, 3).data().toString(), QStringLiteral("1,500"));
    render(screen, QStringLiteral("quotation-detail"));

    // The two print buttons must do the same. The signal is checked at once, since it is sent
    // during the click, while the print jobs are waited for because the document is made later.
    screen.bottomPrintButton()->click();
    screen.printButton()->click();
    EXPECT_EQ(printed, (std::vector<QString>{QStringLiteral("q1"), QStringLiteral("q1")}));
    ASSERT_TRUE(waitUntil([&] { return printer.dialogJobs.size() == 2u; }));
    const auto& job = printer.dialogJobs[0];
    EXPECT_EQ(job.jobName, QStringLiteral("Quotation QUO-q1"));
    // A4 upright in millimetres. The size is rounded to whole numbers first, so a small fraction
    // in the proposed size does not matter.
    EXPECT_EQ(job.proposedPageSizeMm.toSize(), QSize(210, 297));
    test::PdfPages pdf(job.pdf);
    ASSERT_TRUE(pdf.loaded());
    // The squeezed text has no spaces, which is why the words expected below are run together, as
    // in "NakatoStores". It keeps the check free of how the PDF spaces its glyphs.
    const QString text = pdf.squeezedText(0);
    for (const char* expected : {"QUOTATION", "QUO-q1", "To:", "NakatoStores", "Rice(25kgsack)", "1,500", "Total",
                                 "1,600", "DRAFT", "Pricesholdforbulkordersonly."})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " in " << text.toStdString();

    ASSERT_TRUE(screen.statusButton()->isEnabled());
    screen.statusButton()->click();
    auto* dialog = screen.findChild<QDialog*>(QStringLiteral("QuotationStatusDialog"));
    ASSERT_NE(dialog, nullptr);
    // The dialog opens on the quotation's present status, so saving without a choice would not
    // move it to another one.
    EXPECT_TRUE(dialog->findChild<QRadioButton*>(QStringLiteral("status_draft"))->isChecked());
    EXPECT_EQ(dialog->findChildren<QRadioButton*>().size(), 5);
    test::saveScreenshot(*dialog, QStringLiteral("quotation-status-dialog"));
    dialog->findChild<QRadioButton*>(QStringLiteral("status_accepted"))->click();
    QPointer<QDialog> shown(dialog);
    dialog->findChild<QPushButton*>(QStringLiteral("saveQuotationStatus"))->click();
    // Waits for both signs of success: the dialog is gone and the pill shows the new status. Only
    // then is the table read.
    ASSERT_TRUE(waitUntil([&] { return !shown && screen.statusPill()->text() == QStringLiteral("ACCEPTED"); }));
    EXPECT_EQ(quotation(QStringLiteral("q1")).status, QStringLiteral("accepted"));
    // The time comes from the container's clock and not from the system, so it can be compared
    // exactly.
    EXPECT_EQ(quotation(QStringLiteral("q1")).updatedAt, clock->now());
}

// The detail shows the discount as the printout does: the lines' amounts
// less the total, under "Subtotal" and "Discount", only when there was one.
TEST_F(QuotationScreensTest, TheDetailShowsTheDiscountAsItsPrintoutDoes) {
    // All three quotations have lines worth 1,600. A total of 1,450 leaves a discount of 150. A
    // total of 1,600 leaves none, and 1,700 would give -100, which is not shown as a discount
    // either.
    const struct {
        const char* id;
        double total;
        const char* subtotal;  // none: no subtotal and discount lines
        const char* discount;
    } cases[] = {
        {"full", 1600, nullptr, nullptr},
        {"discounted", 1450, "$ 1,600", "- $ 150"},
        {"above", 1700, nullptr, nullptr},  // a total above its lines: no discount
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        // The ids of the quotation and its lines are built from the case's name, because all three
        // cases stay in the same database.
        store({.id = id, .total = c.total});
        storeLine(id + QStringLiteral("-1"), id, QStringLiteral("Rice (25 kg sack)"), 3, 500);
        storeLine(id + QStringLiteral("-2"), id, QStringLiteral("Salt"), 1, 100);
        // A new target for each case, so the count of jobs starts at zero and the first job is
        // this case's own.
        test::RecordingPrintTarget printer;
        QuotationDetailScreen screen(container, id, &printer);
        screen.show();
        ASSERT_TRUE(waitUntil([&] { return screen.controller().detail().has_value(); }));
        // Both labels exist in every case and only their visibility changes, so they must be found
        // even when no discount is expected.
        auto* subtotal = screen.findChild<QLabel*>(QStringLiteral("quotationSubtotal"));
        auto* discount = screen.findChild<QLabel*>(QStringLiteral("quotationDiscount"));
        ASSERT_NE(subtotal, nullptr);
        ASSERT_NE(discount, nullptr);
        EXPECT_EQ(subtotal->isVisibleTo(&screen), c.subtotal != nullptr);
        EXPECT_EQ(discount->isVisibleTo(&screen), c.discount != nullptr);
        EXPECT_EQ(showsLabel(screen, QStringLiteral("Discount")), c.discount != nullptr);
        if (c.subtotal) {
            EXPECT_EQ(subtotal->text(), QString::fromLatin1(c.subtotal));
            EXPECT_EQ(discount->text(), QString::fromLatin1(c.discount));
        }
        // The printout says the same.
        screen.bottomPrintButton()->click();
        ASSERT_TRUE(waitUntil([&] { return printer.dialogJobs.size() == 1u; }));
        test::PdfPages pdf(printer.dialogJobs[0].pdf);
        ASSERT_TRUE(pdf.loaded());
        const QString text = pdf.squeezedText(0);
        EXPECT_EQ(text.contains(QStringLiteral("Discount")), c.discount != nullptr) << text.toStdString();
        // The printout writes the discount without the currency sign, and the squeezing removes
        // the spaces, so "- $ 150" on the screen is "Discount-150" here.
        if (c.discount) { EXPECT_TRUE(text.contains(QStringLiteral("Discount-150"))) << text.toStdString(); }
    }
}

TEST_F(QuotationScreensTest, AFailedStatusSaveKeepsTheDialogAndSaysWhy) {
    store({.id = "q1", .day = 2});
    QuotationDetailScreen screen(container, QStringLiteral("q1"));
    screen.resize(700, 600);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.controller().detail().has_value(); }));
    keysKnown();
    // Saving a status also adds a row to sync_queue. The trigger refuses that insert, which makes
    // the save fail with a known message. It is created only now, so storing the quotation and
    // opening the screen are not affected.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("CREATE TRIGGER refuse_status_queue BEFORE INSERT ON sync_queue "
                                  "BEGIN SELECT RAISE(ABORT, 'queue full'); END"));
    }));
    QDialog* dialog = screen.openStatusDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QRadioButton*>(QStringLiteral("status_sent"))->click();
    auto* save = dialog->findChild<QPushButton*>(QStringLiteral("saveQuotationStatus"));
    save->click();
    // The save button can be used again once the failed save has come back, so the user can retry
    // from the same dialog.
    ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(screen.controller().saving());
    MessageBar* bar = MessageBar::find(&screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->text().contains(QStringLiteral("queue full")));
    EXPECT_EQ(bar->kind(), MessageKind::error);
    // The refused queue row takes the status change with it: the table still says "draft", so no
    // change is kept that was never queued.
    EXPECT_EQ(quotation(QStringLiteral("q1")).status, QStringLiteral("draft"));
}

TEST_F(QuotationScreensTest, WithoutSalesEditTheStatusShowsButCannotChange) {
    // A bare quotation on purpose, with no customer, date or lines, so the same test covers the
    // parts of the detail that are hidden or empty.
    store({.id = "q1", .day = 2, .status = "rejected", .customerId = std::nullopt});
    // A manager does not get "sales.edit" from the role alone, unlike the administrator of
    // SetUp(), and nothing has been granted yet.
    signIn(test::anAdmin().role(QStringLiteral("manager")));
    QuotationDetailScreen screen(container, QStringLiteral("q1"));
    screen.resize(700, 600);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.controller().detail().has_value(); }));
    keysKnown();
    EXPECT_EQ(screen.statusPill()->text(), QStringLiteral("REJECTED"));
    EXPECT_FALSE(screen.statusButton()->isEnabled());
    // The permission is checked in the method as well as on the button, so calling it directly
    // opens nothing.
    EXPECT_EQ(screen.openStatusDialog(), nullptr);
    // No valid-until date, no customer, no lines.
    EXPECT_FALSE(screen.validUntilLabel()->isVisibleTo(&screen));
    EXPECT_FALSE(screen.customerCard()->isVisibleTo(&screen));
    EXPECT_TRUE(showsLabel(screen, QStringLiteral("No items")));

    // The grant arrives: the button follows.
    grant(QStringLiteral("sales.edit"));
    // Nothing reloads the screen here. It has to follow the permission keys by itself while it is
    // open.
    ASSERT_TRUE(waitUntil([&] { return screen.statusButton()->isEnabled(); }));
}

// Another business's quotation, a deleted one and an id that was never stored all end in the same
// message, so the screen does not tell which of the three it was.
TEST_F(QuotationScreensTest, OnlyALiveQuotationOfTheBusinessOpens) {
    store({.id = "other", .day = 2, .business = QStringLiteral("b2")});
    store({.id = "gone", .day = 3, .deleted = true});
    for (const char* id : {"other", "gone", "missing"}) {
        SCOPED_TRACE(id);
        QuotationDetailScreen screen(container, QString::fromLatin1(id));
        screen.resize(400, 500);
        screen.show();
        ASSERT_TRUE(waitUntil([&] { return !screen.controller().loading(); }));
        EXPECT_EQ(screen.message()->text(), QStringLiteral("Quotation not found"));
        EXPECT_TRUE(screen.message()->isVisible());
        // With no quotation there is no number to show, so the title falls back to the general
        // word and printing is not offered.
        EXPECT_EQ(screen.title()->text(), QStringLiteral("Quotation"));
        EXPECT_FALSE(screen.printButton()->isVisible());
    }
}

}  // namespace
}  // namespace vx
