// The pricing screens offscreen: add a tier to a product and see it, see it in
// the price list, remove it in the business's tier table; the form's refusals
// and failures; the prices hub.
#include "presentation/products/price_list_screen.h"
#include "presentation/products/price_tiers_management_screen.h"
#include "presentation/products/price_tiers_screen.h"
#include "presentation/products/prices_screen.h"
#include "presentation/products/tier_form_dialog.h"

#include "core/providers/session_provider.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/message_bar.h"

#include "app_test.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Drives the pricing screens as a signed-in admin over a database holding one product, Sugar 1kg
// at 2,000, and one branch. Tiers are entered through the form dialog, and the tests then read the
// stored rows, the sync queue and the models behind the lists and tables. The screens follow the
// database, so a change made in one is expected to show up in another that is already open.
// Loading and saving finish later than the call that starts them, hence the waits before most
// checks.
class PricingScreensTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
        db::ProductsCompanion optional;
        // The base price matters at the end of the first test, where the price list falls back to
        // it once the tier is gone.
        optional.basePrice = Money::fromWhole(2000);
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(QStringLiteral("p1"), QStringLiteral("b1"),
                                                                         QStringLiteral("Sugar 1kg"), optional)));
        runTask(db->insert(db->branches(), db::BranchesCompanion::insert(QStringLiteral("br-2"), QStringLiteral("b1"),
                                                                         QStringLiteral("Kampala Road"))));
    }

    // A stored change leaves a row here, so the tests use an empty queue as proof that a refused
    // form saved nothing.
    std::vector<db::SyncQueueData> queueRows() { return runTask(db->select(db->syncQueue())); }

    // Checks that each control a user can reach by focus has a name for screen readers. Hidden
    // controls and those that take no focus are passed over, so call it when the screen is in the
    // state to be checked.
    static void expectNamedControls(QWidget& screen) {
        for (QWidget* control : screen.findChildren<QWidget*>()) {
            if (!control->isVisibleTo(&screen) || control->focusPolicy() == Qt::NoFocus) continue;
            if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractItemView*>(control) ||
                qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control)) {
                EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
            }
        }
    }
    // Pictures of the screen at a narrow and a wide width, for a look by eye.
    static void render(QWidget& screen, const QString& name) {
        // The events are run after each resize so that the layout settles before the picture is
        // taken. The screen is left at the wide size for the checks that follow.
        screen.resize(400, 700);
        QApplication::processEvents();
        test::saveScreenshot(screen, name + QStringLiteral("-narrow"));
        screen.resize(1200, 700);
        QApplication::processEvents();
        test::saveScreenshot(screen, name + QStringLiteral("-wide"));
    }
    // An ASSERT cannot stand in a function that returns a value, so a missing form is only
    // recorded here and the caller must check for null itself.
    static TierFormDialog* openForm(QWidget& screen) {
        TierFormDialog* form = screen.findChild<TierFormDialog*>();
        EXPECT_NE(form, nullptr);
        return form;
    }

    test::AppThemeScope theme;
};

TEST_F(PricingScreensTest, ATierAddedToAProductShowsThereInThePriceListAndLeavesFromTheTable) {
    PriceTiersScreen screen(container, QStringLiteral("p1"));
    screen.resize(1200, 700);
    screen.show();
    auto* first = screen.findChild<QPushButton*>(QStringLiteral("addFirstTier"));
    // The button exists from the start but shows only once the product is known to have no tiers.
    ASSERT_TRUE(waitUntil([&] { return first->isVisible(); }));  // the empty state
    render(screen, QStringLiteral("price-tiers-empty"));

    first->click();
    TierFormDialog* form = openForm(screen);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Add Price Tier"));
    EXPECT_EQ(form->minField()->text(), QStringLiteral("1"));
    expectNamedControls(*form);
    // A name of blanks is refused, with nothing stored.
    form->nameField()->setText(QStringLiteral("   "));
    // The price is a good one, so the blank name is the only reason left for a refusal.
    form->priceField()->setText(QStringLiteral("1500"));
    // Keyboard focus needs an active window, and the window system may grant that later. Hence the
    // wait before Enter is pressed.
    form->activateWindow();
    form->priceField()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == form->priceField(); }));
    QTest::keyClick(form->priceField(), Qt::Key_Return);  // Enter submits the form
    ASSERT_TRUE(waitUntil([&] { return form->controller().errors().name == QStringLiteral("Required"); }));
    EXPECT_TRUE(queueRows().empty());
    test::saveScreenshot(*form, QStringLiteral("price-tier-form-refused"));

    // A minimum above the maximum is refused under the maximum; a barcode as the price too.
    form->nameField()->setText(QStringLiteral("Wholesale"));
    // Two mistakes at once, 10 as the minimum over 5 as the maximum and a price of thirteen
    // digits, to see that both are reported together.
    form->minField()->setText(QStringLiteral("10"));
    form->maxField()->setText(QStringLiteral("5"));
    form->priceField()->setText(QStringLiteral("4006381333931"));
    form->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return form->maxError()->isVisibleTo(form); }));
    EXPECT_EQ(form->maxError()->text(), QStringLiteral("The maximum cannot be less than the minimum (10)"));
    EXPECT_EQ(form->priceError()->text(), amountTooLargeMessage());
    // Of the two refused fields the maximum gets the focus, so the user can go on typing there.
    EXPECT_EQ(form->focusWidget(), form->maxField());
    // A refusal must leave the button usable, or the corrected form could not be sent.
    EXPECT_TRUE(form->saveButton()->isEnabled());
    EXPECT_TRUE(queueRows().empty());
    // A blank maximum means no upper limit, which is why the card below reads 10+.
    form->maxField()->clear();
    form->priceField()->setText(QStringLiteral("1500"));
    // The form may be hidden or deleted when it closes. The guarded pointer turns null on
    // deletion, so the wait can test for either without touching a dead object.
    QPointer<TierFormDialog> shown(form);
    form->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return screen.list()->model()->rowCount() == 1 && (!shown || !shown->isVisible()); }));
    const QModelIndex card = screen.list()->model()->index(0, 0);
    EXPECT_EQ(card.data().toString(), QStringLiteral("Wholesale"));
    // The form was saved without a maximum and without a branch, and the card spells out both.
    EXPECT_EQ(card.data(ProductTiersModel::SubtitleRole).toString(), QStringLiteral("Qty: 10+  •  All branches"));
    EXPECT_EQ(card.data(ProductTiersModel::PriceTextRole).toString(), QStringLiteral("UGX 1,500"));
    expectNamedControls(screen);
    render(screen, QStringLiteral("price-tiers"));

    // This list stays open to the end of the test, so that the later deletion can be seen to reach
    // it.
    PriceListScreen list(container);
    list.resize(1200, 700);
    list.show();
    QTableView* matrix = list.table();
    // One column for the product and one for each tier name, so two columns mean that the new tier
    // has arrived.
    ASSERT_TRUE(waitUntil([&] { return matrix->isVisible() && matrix->model()->columnCount() == 2; }));
    EXPECT_EQ(matrix->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("WHOLESALE"));
    EXPECT_EQ(matrix->model()->index(0, 0).data().toString(), QStringLiteral("SUGAR 1KG"));
    // The price comes first and the quantity it starts from in brackets: 1,500 from 10 pieces.
    EXPECT_EQ(matrix->model()->index(0, 1).data().toString(), QStringLiteral("1,500 (10+)"));
    ASSERT_TRUE(waitUntil([&] { return list.branchChoice()->count() == 2; }));
    expectNamedControls(list);
    render(list, QStringLiteral("price-list"));

    PriceTiersManagementScreen management(container);
    management.resize(1200, 700);
    management.show();
    QTableView* table = management.table();
    ASSERT_TRUE(waitUntil([&] { return table->isVisible() && table->model()->rowCount() == 1; }));
    EXPECT_EQ(table->model()->index(0, BusinessTiersModel::ProductColumn).data().toString(),
              QStringLiteral("Sugar 1kg"));
    // The same tier in other words: no branch is Global in this table, and no maximum is the
    // infinity sign.
    EXPECT_EQ(table->model()->index(0, BusinessTiersModel::BranchColumn).data().toString(), QStringLiteral("Global"));
    EXPECT_EQ(table->model()->index(0, BusinessTiersModel::MaxColumn).data().toString(), QStringLiteral("∞"));
    expectNamedControls(management);
    render(management, QStringLiteral("price-tiers-management"));

    // The call returns with the dialog open, so the test can read the question and press the
    // button itself.
    QDialog* confirm = management.confirmDelete(0);
    ASSERT_NE(confirm, nullptr);
    bool sawQuestion = false;
    for (QLabel* label : confirm->findChildren<QLabel*>()) {
        sawQuestion = sawQuestion || label->text() == QStringLiteral("Delete \"Wholesale\" tier?");
    }
    EXPECT_TRUE(sawQuestion);
    confirm->findChild<QPushButton*>(QStringLiteral("confirmDelete"))->click();
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == 0; }));
    // The price list follows: without tiers it shows the base prices.
    ASSERT_TRUE(waitUntil([&] {
        return matrix->model()->headerData(1, Qt::Horizontal).toString() == QStringLiteral("BASE PRICE");
    }));
    // Nothing was reloaded by hand: the one price column went from the tier's 1,500 back to the
    // product's own 2,000.
    EXPECT_EQ(matrix->model()->index(0, 1).data().toString(), QStringLiteral("2,000"));
    const auto queue = queueRows();
    // One entry for the tier added and one for its deletion. The two refused attempts left none.
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[1].actionType, QStringLiteral("delete"));
}

TEST_F(PricingScreensTest, AFailedSaveKeepsTheFormAndSaysWhy) {
    // The trigger makes each insert into the sync queue fail, so the save breaks at the step that
    // queues the change and not at the form's own checks.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    }));
    PriceTiersScreen screen(container, QStringLiteral("p1"));
    screen.show();
    TierFormDialog* form = screen.showForm();
    form->nameField()->setText(QStringLiteral("Retail"));
    form->priceField()->setText(QStringLiteral("99.5"));
    form->saveButton()->click();
    // There may be no message bar until something is to be said, so the wait checks that it exists
    // before asking whether it shows a message.
    ASSERT_TRUE(waitUntil([&] { return MessageBar::find(&screen) && MessageBar::find(&screen)->isShowingMessage(); }));
    EXPECT_TRUE(MessageBar::find(&screen)->text().contains(QStringLiteral("disk full")));
    // The form stays open with its text as typed, so the user can try again without entering it
    // anew.
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->saveButton()->isEnabled());
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("Retail"));
    EXPECT_EQ(form->priceField()->text(), QStringLiteral("99.5"));
    // The tier and its queue entry are stored together or not at all: with the entry refused, no
    // tier may remain.
    EXPECT_TRUE(runTask(db->select(db->priceTiers())).empty());
}

TEST_F(PricingScreensTest, TheDialogOffersNamesAndAsksForABranchWhenLimitedToOne) {
    PriceTiersManagementScreen management(container);
    management.show();
    TierFormDialog* dialog = management.showDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Create Price Tier"));
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Retail"));
    EXPECT_EQ(dialog->priceField()->text(), QStringLiteral("0"));
    // The products arrive after the dialog opens. Even with a single one to offer, none is chosen
    // for the user, as the refusal below shows.
    ASSERT_TRUE(waitUntil([&] { return dialog->productChoice()->count() == 1; }));
    // Two chips in turn: the second name must replace the first and not be added to it.
    dialog->findChild<QPushButton*>(QStringLiteral("chipVIP"))->click();
    dialog->findChild<QPushButton*>(QStringLiteral("chipBulk"))->click();
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Bulk"));
    EXPECT_FALSE(dialog->branchChoice()->isVisibleTo(dialog));
    // The branch is asked for only while the switch is on, and from then on it is required.
    dialog->branchSwitch()->setChecked(true);
    EXPECT_TRUE(dialog->branchChoice()->isVisibleTo(dialog));
    dialog->saveButton()->click();
    // One save reports both missing choices, so once the product's error is there the branch's can
    // be read without another wait.
    ASSERT_TRUE(waitUntil([&] { return !dialog->controller().errors().product.isEmpty(); }));
    EXPECT_EQ(dialog->controller().errors().branch, QStringLiteral("Select a branch"));
    EXPECT_EQ(dialog->controller().errors().product, QStringLiteral("Select a product"));
    test::saveScreenshot(*dialog, QStringLiteral("price-tier-dialog-refused"));

    // The switch off again: the tier is saved for every branch.
    dialog->branchSwitch()->setChecked(false);
    dialog->productChoice()->setCurrentIndex(0);
    // Setting the index in code does not send activated, which Qt keeps for a user's choice, so it
    // is sent by hand.
    emit dialog->productChoice()->activated(0);
    QPointer<TierFormDialog> shown(dialog);
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return management.table()->model()->rowCount() == 1; }));
    const auto tiers = runTask(db->select(db->priceTiers()));
    ASSERT_EQ(tiers.size(), 1u);
    EXPECT_EQ(tiers[0].name, QStringLiteral("Bulk"));
    EXPECT_EQ(tiers[0].productId, QStringLiteral("p1"));
    // No branch stored means that the tier holds for all of them, and no maximum that it has no
    // upper limit.
    EXPECT_EQ(tiers[0].branchId, std::nullopt);
    EXPECT_EQ(tiers[0].minQty, 1);
    EXPECT_EQ(tiers[0].maxQty, std::nullopt);
    // The price was left at the 0 the dialog starts with, which is accepted and stored as zero.
    EXPECT_EQ(tiers[0].price, Money());
}

TEST_F(PricingScreensTest, TheHubLeadsToThePriceListAndTheTiers) {
    PricesScreen hub(container);
    hub.resize(1200, 700);
    hub.show();
    render(hub, QStringLiteral("prices-hub"));
    const QList<AppMenuCard*> cards = hub.grid()->cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->entry().label, QStringLiteral("Price List"));
    // The second card is checked by its path alone. Only the first one is clicked, so the location
    // at the end is due to that click.
    EXPECT_EQ(cards[1]->entry().path, QStringLiteral("/prices/tiers"));
    cards[0]->click();
    EXPECT_EQ(container.read(appRouterProvider).location(), QStringLiteral("/prices/list"));
}

}  // namespace
}  // namespace vx
