// The deposit ledger and the record-deposit dialog offscreen: amounts that
// are no positive number refused on their field, a saved deposit closing the
// dialog and showing at the top of the ledger, and a failed save leaving the
// form as typed with its button usable again.
#include "presentation/reports/deposit_reports_screen.h"
#include "presentation/reports/deposit_screen.h"
#include "presentation/reports/statements_widgets.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/deposits_table.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/message_bar.h"

#include "app_test.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace vx {
namespace {

using reports::LedgerType;
using test::runTask;
using test::waitUntil;

class DepositScreenTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin().branch(QStringLiteral("br1"))));
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown, &messages,
                         [this](MessageKind, const QString& text, int) { shown.push_back(text); });
    }
    std::vector<db::Deposit> deposits() { return runTask(db->select(db->deposits())); }

    test::AppThemeScope theme;
    QObject messages;
    QStringList shown;
};

TEST_F(DepositScreenTest, AnAmountThatIsNoPositiveNumberIsRefusedOnItsField) {
    RecordDepositDialog dialog(container, LedgerType::Bank, QDate(2026, 5, 3));
    dialog.show();
    for (const char* typed : {"", "0", "-5", "abc", "1e5"}) {
        dialog.amountField()->setText(QString::fromLatin1(typed));
        dialog.save();
        QApplication::processEvents();
        EXPECT_TRUE(dialog.amountError()->hasMessage()) << typed;
        EXPECT_TRUE(dialog.isVisible()) << typed;
        EXPECT_FALSE(dialog.saveButton()->isBusy()) << typed;
    }
    EXPECT_TRUE(deposits().empty());
}

// Enter in a field of the dialog does nothing: the amount opens no date
// picker and saves nothing; the deposit is saved by its button alone. Enter
// on the focused date button still opens the picker.
TEST_F(DepositScreenTest, EnterInAFieldNeitherPicksADateNorSaves) {
    RecordDepositDialog dialog(container, LedgerType::Bank, QDate(2026, 5, 3));
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // A picker that opens is noted and closed, so that the test goes on.
    int pickers = 0;
    const auto closePicker = [&pickers] {
        if (auto* picker = qobject_cast<DatePickerDialog*>(QApplication::activeModalWidget())) {
            ++pickers;
            picker->reject();
        }
    };
    dialog.amountField()->setText(QStringLiteral("1500"));
    dialog.amountField()->setFocus();
    for (QWidget* field : {static_cast<QWidget*>(dialog.amountField()), static_cast<QWidget*>(dialog.bankField())}) {
        QTimer::singleShot(0, &dialog, closePicker);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(pickers, 0) << field->objectName().toStdString();
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.saveButton()->isBusy());
    EXPECT_EQ(dialog.dateButton()->text(), "03/05/2026");
    EXPECT_TRUE(deposits().empty());

    dialog.dateButton()->setFocus();
    QTimer::singleShot(0, &dialog, closePicker);
    QTest::keyClick(dialog.dateButton(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(pickers, 1);
    EXPECT_TRUE(deposits().empty());
}

TEST_F(DepositScreenTest, ASavedDepositClosesTheDialogAndShowsInTheLedger) {
    DepositLedgerScreen screen(container, LedgerType::Bank);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.pages()->currentIndex() == 2; }));
    EXPECT_EQ(screen.table(), nullptr);
    RecordDepositDialog* dialog = screen.openRecordDeposit();
    dialog->amountField()->setText(" 1,250.50 ");
    dialog->bankField()->setText("Stanbic");
    dialog->save();
    ASSERT_TRUE(waitUntil([&] { return screen.table() != nullptr; }));
    EXPECT_EQ(screen.table()->item(0, 0)->text(), "General Deposit");
    EXPECT_EQ(screen.table()->item(0, 4)->text(), "Stanbic");
    EXPECT_TRUE(shown.contains("Bank Ledger deposit recorded"));
    ASSERT_EQ(deposits().size(), 1u);
    EXPECT_EQ(deposits()[0].amount, Money::fromReal(1250.5));
    EXPECT_EQ(deposits()[0].branchId, std::optional<QString>("br1"));
}

TEST_F(DepositScreenTest, AFailedSaveEndsItsBusyStateAndKeepsTheForm) {
    runTask(container.read(sessionNotifierProvider).save(test::anEmployee()));
    RecordDepositDialog dialog(container, LedgerType::Cash, QDate(2026, 5, 3));
    dialog.show();
    dialog.amountField()->setText("500");
    dialog.save();
    ASSERT_TRUE(waitUntil([&] { return MessageBar::find(&dialog) && MessageBar::find(&dialog)->isShowingMessage(); }));
    EXPECT_EQ(MessageBar::find(&dialog)->text(), "Failed to save: You do not have permission to record deposits.");
    EXPECT_FALSE(dialog.saveButton()->isBusy());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.amountField()->text(), "500");
    EXPECT_TRUE(deposits().empty());
}


// The financial reports page: four ledger cards whose columns follow the
// width (one up to 600 pixels, two up to 900, then four); a card opens its
// ledger over the page and the back button returns to the cards; "+ Deposit"
// opens the record-deposit dialog of its ledger.
TEST_F(DepositScreenTest, TheReportsPageOpensEachLedgerAndRecordsDeposits) {
    DepositReportsScreen page(container);
    ASSERT_EQ(page.openButtons().size(), 4u);
    EXPECT_EQ(page.openButtons()[3]->text(), "Banked Amounts");
    auto* grid = page.findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    page.show();
    for (const auto& [width, columns] : {std::pair{600, 1}, std::pair{601, 2}, std::pair{900, 2}, std::pair{901, 4}}) {
        page.resize(width, 700);
        QApplication::processEvents();
        int used = 0;
        for (int i = 0; i < 4; ++i) {
            int row = 0, column = 0, rs = 0, cs = 0;
            grid->getItemPosition(grid->indexOf(page.openButtons()[std::size_t(i)]->parentWidget()), &row, &column,
                                  &rs, &cs);
            used = std::max(used, column + 1);
        }
        EXPECT_EQ(used, columns) << width;
    }

    page.openButtons()[1]->click();
    ASSERT_NE(page.shownLedger(), nullptr);
    EXPECT_NE(page.shownLedger()->findChild<DepositLedgerScreen*>(), nullptr);
    page.closeLedger();
    EXPECT_EQ(page.shownLedger(), nullptr);

    page.depositButtons()[0]->click();
    EXPECT_NE(page.findChild<RecordDepositDialog*>(), nullptr);
}

}  // namespace
}  // namespace vx
