// The confirmation of a destructive action: Enter never confirms by
// accident, and the sentence shows a person's text as it is.
#include "presentation/kit/widgets/confirm_dialog.h"

#include "test_support.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace vx {
namespace {

// Each test opens the dialog over the shown `screen`. The action handed to it does nothing but
// raise `actions`, so 0 means the dialog closed without confirming and 1 means the action ran
// exactly once.
class ConfirmDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen.resize(500, 400);
        screen.show();
        // A fatal failure here makes GoogleTest skip the test body, so no dialog is opened over a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    }

    // The action captures the fixture, so the dialog must not run it after the test ends. Callers
    // keep the result in a QPointer, which turns null if the dialog is deleted.
    QDialog* open(const QString& text) {
        QDialog* dialog = openConfirmDialog(&screen,
                                            {.objectName = QStringLiteral("DeleteCustomerDialog"),
                                             .title = QStringLiteral("Delete Customer"),
                                             .text = text,
                                             .confirm = QStringLiteral("Delete")},
                                            [this]() -> QCoro::Task<void> {
                                                ++actions;
                                                co_return;
                                            });
        // Qt reports a focus widget only within the active window, and `pressEnter` relies on it.
        QApplication::setActiveWindow(dialog);
        return dialog;
    }

    // Enter, as the keyboard delivers it: to the widget that has the focus.
    static void pressEnter(QDialog* dialog) {
        // With no focus inside the dialog, the key goes to the dialog itself, where QDialog passes
        // Enter to its default button.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused && dialog->isAncestorOf(focused) ? focused : dialog, Qt::Key_Return);
    }

    QWidget screen;
    int actions = 0;
};

TEST_F(ConfirmDialogTest, EnterOnTheOpenedDialogCancelsAndNeverRunsTheAction) {
    QPointer<QDialog> dialog = open(QStringLiteral("Delete this customer?"));
    // Taken by position, so the text check below guards the order.
    auto* cancel = dialog->findChildren<QPushButton*>().value(0);
    auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("confirmDelete"));
    ASSERT_NE(confirm, nullptr);
    ASSERT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(cancel->isDefault());
    EXPECT_FALSE(confirm->isDefault());
    EXPECT_FALSE(confirm->autoDefault()) << "the action's button never becomes the default by taking the focus";
    EXPECT_TRUE(cancel->hasFocus());

    pressEnter(dialog);
    test::processEvents();
    EXPECT_EQ(actions, 0);
    // Closing may already have deleted the dialog; a null pointer counts as closed.
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_TRUE(!dialog || dialog->result() == QDialog::Rejected);
}

TEST_F(ConfirmDialogTest, TheActionRunsWhenItsButtonIsChosen) {
    QPointer<QDialog> dialog = open(QStringLiteral("Delete this customer?"));
    auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("confirmDelete"));
    confirm->setFocus(Qt::TabFocusReason);
    // Space clicks the focused button whichever one is the default.
    QTest::keyClick(confirm, Qt::Key_Space);
    test::processEvents();
    EXPECT_EQ(actions, 1);
}

TEST_F(ConfirmDialogTest, TheSentenceShowsANameAsTheCharactersItIs) {
    const QString sentence = QStringLiteral("Delete <h1>Big</h1> for good?");
    QPointer<QDialog> dialog = open(sentence);
    QLabel* shown = nullptr;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text() == sentence) shown = label;
    }
    ASSERT_NE(shown, nullptr);
    // `text()` returns the same characters under any format, so only this check proves the tags
    // are not rendered.
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    dialog->reject();
}

}  // namespace
}  // namespace vx
