// The branch request and return forms offscreen: an item added through the
// dialog and its picker, the submission, and what each width looks like.
#include "presentation/pos/branch_order_forms.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "core/utils/number_parsers.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/pos/product_search_field.h"
#include "services/auth/permissions.h"

#include "../../services/pos/pos_rows.h"
#include "accessibility_support.h"
#include "app_test.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace vx {
namespace {

using test::runTask;
using test::storePosProduct;
using test::waitUntil;

// Drives the branch request and return forms as real widgets over the container's database, and
// checks both what they show and the order rows they write. SetUp puts a session in branch br-2, a
// grant and four products in place before a test builds its form, because the form takes its
// rights and products from them. addThroughDialog walks the shared path from the form's button
// through the picker and the quantity to the dialog's own button. Submission is then observed
// through the submitted signal, followed by a read of the orders table.
class BranchOrderFormsTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        clock->setNow(QDateTime(QDate(2026, 3, 2), QTime(10, 20, 30)));
        runTask(container.read(sessionNotifierProvider).save(test::anEmployee().branch(QStringLiteral("br-2"))));
        // The condition governs the grant insert alone; the products below are stored in either
        // case.
        if (grantsSalesCreate())
        runTask(db->insert(db->permissionGrants(),
                           db::PermissionGrantsCompanion::insert(QStringLiteral("g1"), QStringLiteral("b1"),
                                                                 QStringLiteral("user"), QStringLiteral("u1"),
                                                                 QStringLiteral("sales.create"))));
        // This row and the next share one name: "rice" has no branch and a stock of 40, "own-rice"
        // belongs to br-2 with a stock of 6. Typing the name fits both, so the productId of the
        // resulting line tells which stock a form drew on.
        storePosProduct(*db, "rice", "Rice (25 kg sack)", 40);
        storePosProduct(*db, "own-rice", "Rice (25 kg sack)", 6, 0.0, QStringLiteral("br-2"));
        storePosProduct(*db, "salt", "Salt", 2);
        storePosProduct(*db, "soap", "Bar soap with a rather long name for a narrow dialog", 120);
    }

    // Read inside SetUp, which GoogleTest calls after construction, so a derived fixture's
    // override takes effect there.
    virtual bool grantsSalesCreate() const { return true; }

    // Every control that takes the focus says what it is.
    static void expectNamedControls(QWidget& root) {
        // findChildren descends through all levels, so controls nested in inner containers are
        // checked too.
        for (QWidget* control : root.findChildren<QWidget*>()) {
            // isVisibleTo judges visibility relative to root, so a deliberately hidden control is
            // skipped whether or not root itself is on screen.
            if (!control->isVisibleTo(&root) || control->focusPolicy() == Qt::NoFocus) continue;
            if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QAbstractItemView*>(control)) {
                EXPECT_FALSE(control->accessibleName().isEmpty())
                    << control->metaObject()->className() << " " << control->objectName().toStdString();
            }
        }
        // Nor does a screen reader meet a button without a name: the search
        // field's magnifier is a picture named "Search".
        for (const test::AccessibleNode& unnamed : test::unnamedButtons(&root))
            ADD_FAILURE() << "a button without a name: "
                          << (unnamed.object ? unnamed.object->metaObject()->className() : "(no object)");
    }

    // Opens the dialog, finds the product by typing, chooses it with Enter
    // and adds the quantity. Gives the dialog's picture before "Add".
    QImage addThroughDialog(BranchOrderFormBase& form, const QString& typed, const QString& qty) {
        // Callers first wait until this button is enabled: a click on a disabled button does
        // nothing, and there would be no dialog below.
        QTest::mouseClick(form.addItemButton(), Qt::LeftButton);
        BranchOrderItemDialog* dialog = form.itemDialog();
        EXPECT_NE(dialog, nullptr);
        // GoogleTest's ASSERT macros need a function returning void, so a missing dialog is
        // recorded by EXPECT and answered with a null image.
        if (!dialog) return {};
        // Typing before the products are loaded would search an incomplete list, and Enter could
        // then find nothing to choose.
        EXPECT_TRUE(waitUntil([&] { return !dialog->picker().loading(); }));
        expectNamedControls(*dialog);
        ProductSearchField* search = dialog->searchField();
        search->lineEdit()->setFocus();
        QTest::keyClicks(search->lineEdit(), typed);
        EXPECT_TRUE(search->popupShown());
        QImage popup = search->popup()->grab().toImage();
        QTest::keyClick(search->lineEdit(), Qt::Key_Return);
        // Selecting first makes the typed digits replace the content. With a 1 in the field,
        // typing 5 would otherwise give 15 or 51.
        dialog->quantityField()->selectAll();
        QTest::keyClicks(dialog->quantityField(), qty);
        // Taken before the click, because an accepted item closes the dialog and the pointer must
        // not be used after that.
        QImage picture = dialog->grab().toImage();
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        lastPopup = popup;
        return picture;
    }

    // Overwritten by each addThroughDialog that reaches its end, so a test saves it before adding
    // another item.
    QImage lastPopup;
    test::AppThemeScope theme;
};

TEST_F(BranchOrderFormsTest, ARequestIsBuiltThroughTheDialogAndSubmitted) {
    NewBranchOrderForm form(container);
    // Connected before anything is clicked, so no emission can be missed.
    QSignalSpy submitted(&form, &NewBranchOrderForm::submitted);
    form.resize(900, 640);
    form.show();
    // The form learns of the permission asynchronously, so the button is not expected to be
    // enabled right after show().
    ASSERT_TRUE(waitUntil([&] { return form.addItemButton()->isEnabled(); }));
    EXPECT_FALSE(form.submitButton()->isEnabled());
    EXPECT_FALSE(form.linesView()->isVisible());
    test::saveScreenshot(form, QStringLiteral("branch_request_empty_wide"));

    // Typed in capitals although the product is stored as "Rice", so the search has to ignore
    // case.
    const QImage dialog = addThroughDialog(form, QStringLiteral("RICE"), QStringLiteral("5"));
    test::saveScreenshot(dialog, QStringLiteral("branch_request_dialog"));
    test::saveScreenshot(lastPopup, QStringLiteral("branch_request_picker"));
    ASSERT_TRUE(waitUntil([&] { return form.itemDialog() == nullptr; })) << "Add closes the dialog";
    ASSERT_EQ(form.linesView()->model()->rowCount(), 1);
    EXPECT_EQ(form.controller().lines()[0].productId, QStringLiteral("rice")) << "a request takes the main row";
    // Column 1 holds the quantity; column 2 holds the cross that is clicked further down.
    EXPECT_EQ(form.linesView()->model()->index(0, 1).data().toString(), QStringLiteral("5"));
    addThroughDialog(form, QStringLiteral("soap"), QStringLiteral("12"));
    ASSERT_TRUE(waitUntil([&] { return form.itemDialog() == nullptr; }));
    QTest::keyClicks(form.notesField(), QStringLiteral("Before the weekend, please"));
    expectNamedControls(form);
    test::saveScreenshot(form, QStringLiteral("branch_request_lines_wide"));
    form.resize(360, 640);
    test::saveScreenshot(form, QStringLiteral("branch_request_lines_narrow"));

    // The cross of a line removes it.
    QTableView* lines = form.linesView();
    // visualRect answers in viewport coordinates, so the click must go to the viewport and not to
    // the table. Row 1 is the soap, added second, which leaves the rice.
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualRect(lines->model()->index(1, 2)).center());
    ASSERT_EQ(lines->model()->rowCount(), 1);

    ASSERT_TRUE(form.submitButton()->isEnabled());
    QTest::mouseClick(form.submitButton(), Qt::LeftButton);
    // The order is written asynchronously, so the table is read after the signal has come.
    ASSERT_TRUE(waitUntil([&] { return submitted.size() == 1; }));
    const auto orders = runTask(db->select(db->orders()));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].notes, std::optional<QString>(QStringLiteral("Before the weekend, please")));
    // A successful submission empties the form for the next order, and without lines the button is
    // disabled again.
    EXPECT_EQ(form.linesView()->model()->rowCount(), 0);
    EXPECT_TRUE(form.notesField()->toPlainText().isEmpty());
    EXPECT_FALSE(form.submitButton()->isEnabled());
}

TEST_F(BranchOrderFormsTest, AReturnOffersTheBranchsOwnStock) {
    BranchReturnForm form(container);
    QSignalSpy submitted(&form, &BranchReturnForm::submitted);
    form.resize(360, 640);
    form.show();
    ASSERT_TRUE(waitUntil([&] { return form.addItemButton()->isEnabled(); }));
    test::saveScreenshot(form, QStringLiteral("branch_return_empty_narrow"));

    // The quantity of 2 stays within the 6 that br-2 holds.
    const QImage dialog = addThroughDialog(form, QStringLiteral("rice"), QStringLiteral("2"));
    test::saveScreenshot(dialog, QStringLiteral("branch_return_dialog"));
    test::saveScreenshot(lastPopup, QStringLiteral("branch_return_picker"));
    ASSERT_TRUE(waitUntil([&] { return form.itemDialog() == nullptr; }));
    EXPECT_EQ(form.controller().lines()[0].productId, QStringLiteral("own-rice"));
    form.resize(900, 640);
    test::saveScreenshot(form, QStringLiteral("branch_return_lines_wide"));

    QTest::mouseClick(form.submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return submitted.size() == 1; }));
    const auto orders = runTask(db->select(db->orders()));
    ASSERT_EQ(orders.size(), 1u);
    // Requests and returns share the orders table; this flag tells them apart.
    EXPECT_TRUE(orders[0].isReturn);
}

TEST_F(BranchOrderFormsTest, ABarcodeScannedIntoTheReturnQuantityStaysInTheDialogWithItsMessage) {
    BranchReturnForm form(container);
    form.resize(900, 640);
    form.show();
    ASSERT_TRUE(waitUntil([&] { return form.addItemButton()->isEnabled(); }));

    // Thirteen digits, far beyond even a 32-bit integer's 2,147,483,647, so the text has to be
    // refused rather than wrapped or cut into some smaller number.
    addThroughDialog(form, QStringLiteral("rice"), QStringLiteral("5012345678900"));
    // Gives a dialog that was about to close the chance to do so; without this the next check
    // could pass too early.
    test::processEvents();
    BranchOrderItemDialog* dialog = form.itemDialog();
    ASSERT_TRUE(dialog) << "a refused quantity keeps the dialog";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->quantityError()->text(), quantityTooLargeMessage());
    EXPECT_TRUE(dialog->quantityError()->isVisibleTo(dialog));
    EXPECT_TRUE(form.controller().lines().empty());
    test::saveScreenshot(*dialog, QStringLiteral("branch_return_dialog_refused_quantity"));

    // Typing again clears the message; a quantity within the stock is added.
    dialog->quantityField()->selectAll();
    QTest::keyClicks(dialog->quantityField(), QStringLiteral("2"));
    EXPECT_FALSE(dialog->quantityError()->isVisibleTo(dialog));
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return form.itemDialog() == nullptr; }));
    ASSERT_EQ(form.controller().lines().size(), 1u);
    EXPECT_EQ(form.controller().lines()[0].qty, 2);
}

TEST_F(BranchOrderFormsTest, AReturnFormWithoutABranchSaysSoAndTakesNoLines) {
    // Replaces the session from SetUp with one that has no branch, before the form is built. The
    // grant stays, so the missing branch is what blocks the form.
    runTask(container.read(sessionNotifierProvider).save(test::anEmployee()));
    BranchReturnForm form(container);
    form.resize(900, 640);
    form.show();
    // Once the permissions are loaded, a disabled button can no longer be explained by loading
    // that is still under way.
    ASSERT_TRUE(waitUntil([&] { return container.read(currentPermissionKeysProvider).state().hasValue(); }));
    test::processEvents();
    bool noticeShown = false;
    for (QLabel* label : form.findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == branchReturnNeedsBranchMessage()) noticeShown = true;
    }
    EXPECT_TRUE(noticeShown);
    // Without a branch the button is hidden; without the grant, as the last test shows, it is
    // checked for being disabled.
    EXPECT_FALSE(form.addItemButton()->isVisible());
    EXPECT_FALSE(form.submitButton()->isEnabled());
}

// Keeps the session, branch and products of the base fixture and leaves out the sales.create grant
// alone.
class BranchOrderFormsWithoutGrantTest : public BranchOrderFormsTest {
protected:
    bool grantsSalesCreate() const override { return false; }
};

TEST_F(BranchOrderFormsWithoutGrantTest, TheFormSaysSoAndCannotAddOrSubmit) {
    NewBranchOrderForm form(container);
    form.resize(900, 640);
    form.show();
    // Waits for an answer, not for a grant: the loaded keys lack sales.create, and the notice must
    // rest on that result.
    ASSERT_TRUE(waitUntil([&] { return container.read(currentPermissionKeysProvider).state().hasValue(); }));
    QCoreApplication::processEvents();
    bool noticeShown = false;
    for (QLabel* label : form.findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == branchOrderPermissionMessage()) noticeShown = true;
    }
    EXPECT_TRUE(noticeShown);
    EXPECT_FALSE(form.addItemButton()->isEnabled());
    EXPECT_FALSE(form.submitButton()->isEnabled());
    test::saveScreenshot(form, QStringLiteral("branch_request_no_permission"));
}

}  // namespace
}  // namespace vx
