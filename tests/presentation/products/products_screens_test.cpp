// The product form and the product list offscreen: create a product, refuse
// a form, edit a product; list, search, rename and delete.
#include "presentation/products/product_form_screen.h"
#include "presentation/products/product_list_screen.h"

#include "core/providers/session_provider.h"
#include "core/utils/names.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "presentation/kit/app/vorlitrex_app.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/router/screen_factory.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/shell/app_shell.h"
#include "presentation/kit/widgets/message_bar.h"
#include "presentation/kit/widgets/reading_order.h"

#include "accessibility_support.h"
#include "app_test.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <utility>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// Local time, with seconds. A new product's creation time is compared with it exactly, so a value
// cut to the minute would be noticed.
const QDateTime kProductsNow(QDate(2025, 11, 8), QTime(10, 15, 40));

// Runs the product form and the product list on a shared container with an admin signed in and a
// fixed clock. Products are stored straight into the database, which leaves the sync queue empty,
// so a queue row found later comes from the screen under test. The tests then work the widgets or
// await the screens' own tasks, and check the result in three places: the stored rows, the
// router's location and the messages shown. Saves and searches finish later than the click or
// keystroke, so most checks come after a waitUntil.
class ProductScreensTest : public test::AppContainerTest {
protected:
    // The base fixture provides the clock and the container, so it is set up first. The admin is
    // saved once the stored session has finished loading, which keeps the two from overlapping.
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
        clock->setNow(kProductsNow);
        // `context` is the receiver, so the connection ends with it, and the lambda does not
        // outlive the fixture whose list it fills.
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown, &context,
                         [this](MessageKind kind, const QString& text, int) { messages.push_back({kind, text}); });
    }

    // Inserts the row without going through a controller, so no rights are checked and nothing is
    // queued. The fixed values come back in the tests: 7 as the quantity, "1500.0" as the price
    // and "01 Mar 2025" as the date.
    void store(const QString& id, const QString& name, std::optional<QString> sku = std::nullopt,
               std::optional<QString> barcode = std::nullopt, std::optional<QString> description = std::nullopt) {
        db::ProductsCompanion o;
        o.sku = std::move(sku);
        o.barcode = std::move(barcode);
        o.description = std::move(description);
        o.basePrice = Money::fromReal(1500);
        o.quantity = 7;
        o.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 0));
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, QStringLiteral("b1"), name, o)));
    }
    // The texts of the labels shown inside `box`.
    static QStringList shownTexts(QWidget& box) {
        QStringList texts;
        // isVisible is false when a parent is hidden, so the texts of a state that is not showing
        // are left out along with the empty ones.
        for (QLabel* label : box.findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
        return texts;
    }
    // Reads the whole table with no order asked for. The tests take the first row by index where
    // they know there is just one.
    std::vector<db::Product> products() { return runTask(db->select(db->products())); }
    // The queue's rows are the record of what a screen changed: their action types tell a create,
    // an update and a delete apart.
    std::vector<db::SyncQueueData> queue() { return runTask(db->select(db->syncQueue())); }
    QString location() { return container.read(appRouterProvider).location(); }

    // Stricter than a check of buttons and fields: any visible widget that can take the focus
    // needs a name, combo boxes and tables included. A failure prints the class and the object
    // name to find it by.
    void expectNamedControls(QWidget& screen) {
        for (QWidget* control : screen.findChildren<QWidget*>()) {
            if (!control->isVisibleTo(&screen) || control->focusPolicy() == Qt::NoFocus) continue;
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << control->metaObject()->className() << " " << control->objectName().toStdString();
        }
    }
    // Takes a wide and a narrow picture and ends at the wide size again, so clicks made afterwards
    // meet the wide layout. The events run after each resize, before the picture is taken.
    static void renderBoth(QWidget& screen, const QString& name) {
        screen.resize(1200, 720);
        QApplication::processEvents();
        test::saveScreenshot(screen, name + QStringLiteral("-wide"));
        screen.resize(400, 720);
        QApplication::processEvents();
        test::saveScreenshot(screen, name + QStringLiteral("-narrow"));
        screen.resize(1200, 720);
        QApplication::processEvents();
    }

    QObject context;
    // Keeps the kind beside the text, so a test can tell an error from other messages with the
    // same channel.
    std::vector<std::pair<MessageKind, QString>> messages;
    test::AppThemeScope theme;
};

// --- The form ------------------------------------------------------------------------

TEST_F(ProductScreensTest, ANewProductIsFilledInAndSavedThenTheProductListOpens) {
    // Without an id the form is for a new product. There is then no price tiers button at all,
    // where an edit has one.
    ProductFormScreen screen(container, std::nullopt);
    screen.show();
    EXPECT_EQ(screen.title()->text(), QStringLiteral("New Product"));
    EXPECT_EQ(screen.tiersButton(), nullptr);
    EXPECT_EQ(screen.saveButton()->text(), QStringLiteral("Create Product"));
    EXPECT_EQ(screen.basePriceField()->text(), QStringLiteral("0.00"));
    expectNamedControls(screen);

    // The spaces around the name are typed on purpose: the stored name is expected without them.
    QTest::keyClicks(screen.nameField(), QStringLiteral(" Blue Pen "));
    QTest::keyClicks(screen.skuField(), QStringLiteral("BP-1"));
    QTest::keyClicks(screen.barcodeField(), QStringLiteral("6001234"));
    // setText replaces the "0.00" the field starts with, where typed keys would be put into it.
    screen.basePriceField()->setText(QStringLiteral("2500"));
    // Internal use switches the sale off; resale afterwards leaves it off.
    screen.purposeBox()->activated(1);
    EXPECT_FALSE(screen.sellableSwitch()->isChecked());
    // Emitting `activated` runs what the form does on a user's choice. The signal by itself does
    // not move the box's current index, so the stored purpose depends on the form's handler.
    screen.purposeBox()->activated(0);
    EXPECT_FALSE(screen.sellableSwitch()->isChecked());
    // Turned on by hand, since going back to resale did not do it. Without this line the product
    // would be saved as not sellable.
    screen.sellableSwitch()->setChecked(true);
    renderBoth(screen, QStringLiteral("product-form-new"));

    // Enter in a field submits the form.
    screen.skuField()->setFocus();
    QTest::keyClick(screen.skuField(), Qt::Key_Return);
    // The save runs on after the key press. The change of location is what shows that it has
    // finished, so the rows are read after it.
    ASSERT_TRUE(waitUntil([&] { return location() == QStringLiteral("/products/list"); }));

    const std::vector<db::Product> rows = products();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, QStringLiteral("Blue Pen"));
    EXPECT_EQ(rows[0].sku, std::optional<QString>(QStringLiteral("BP-1")));
    // The typed 2500 is compared as Money and not as text, so the way an amount is displayed plays
    // no part.
    EXPECT_EQ(rows[0].basePrice, Money::fromReal(2500));
    EXPECT_EQ(rows[0].itemPurpose, QStringLiteral("resale"));
    EXPECT_TRUE(rows[0].isSellable);
    EXPECT_EQ(rows[0].createdAt, kProductsNow);
    // One save leaves one row in the queue. A form submitted twice by the same Enter would show
    // here as a second one.
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue()[0].actionType, QStringLiteral("create"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProductScreensTest, ARefusedFormKeepsItsContentsAndSaysWhy) {
    // Holds the barcode 555 that is tried further down. It is also why the product count stays at
    // 1, not 0, while the form is refused.
    store(QStringLiteral("other"), QStringLiteral("Other"), std::nullopt, QStringLiteral("555"));
    ProductFormScreen screen(container, std::nullopt);
    screen.resize(800, 700);
    screen.show();

    // A name of spaces and a base price that is no number.
    screen.nameField()->setText(QStringLiteral("   "));
    screen.basePriceField()->setText(QStringLiteral("abc"));
    // submit() is awaited directly, so the result of the check is there on the next line without
    // polling. It finishes normally when the form is refused.
    runTask(screen.submit());
    EXPECT_EQ(screen.nameError()->text(), QStringLiteral("Required"));
    EXPECT_EQ(screen.basePriceError()->text(), amountNotANumberMessage());
    EXPECT_EQ(products().size(), 1u);

    // Every amount and quantity is read by the shared readers: a barcode in
    // the stock, an exponent in the cost, half a unit as the minimum.
    screen.nameField()->setText(QStringLiteral("Pen"));
    screen.basePriceField()->setText(QStringLiteral("10"));
    // "1e309" is written with an exponent and lies beyond what a double can hold. It is refused as
    // not a number, with the same message as "abc".
    screen.costPriceField()->setText(QStringLiteral("1e309"));
    screen.quantityField()->setText(QStringLiteral("4006381333931"));
    screen.minStockField()->setText(QStringLiteral("2.5"));
    runTask(screen.submit());
    // The name and the price were corrected, so their errors from the first attempt must be gone
    // while the three new ones appear.
    EXPECT_FALSE(screen.nameError()->hasMessage());
    EXPECT_FALSE(screen.basePriceError()->hasMessage());
    EXPECT_EQ(screen.costPriceError()->text(), amountNotANumberMessage());
    EXPECT_EQ(screen.quantityError()->text(), quantityTooLargeMessage());
    EXPECT_EQ(screen.minStockError()->text(), QStringLiteral("Enter a whole number, such as 12"));
    // Three fields are wrong, and the focus goes to the first of them in the form. focusWidget()
    // of the screen answers even when its window is not the active one.
    EXPECT_EQ(screen.focusWidget(), screen.costPriceField());
    EXPECT_TRUE(screen.saveButton()->isEnabled());
    EXPECT_EQ(products().size(), 1u);
    // These three are put right again, so the barcode is the only thing left to refuse.
    screen.costPriceField()->setText(QStringLiteral("0.00"));
    screen.quantityField()->setText(QStringLiteral("0"));
    screen.minStockField()->setText(QStringLiteral("0"));

    // A barcode of another product: the message bar says so, the form stays.
    screen.nameField()->setText(QStringLiteral("Pen"));
    screen.basePriceField()->setText(QStringLiteral("10"));
    screen.barcodeField()->setText(QStringLiteral("555"));
    runTask(screen.submit());
    EXPECT_FALSE(screen.nameError()->hasMessage());
    // The barcode is refused through the window's messages, not under a field, and this is the
    // first message the form has caused: the earlier refusals added none.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, MessageKind::error);
    EXPECT_EQ(messages[0].second, QStringLiteral("That barcode is already assigned to another item."));
    EXPECT_TRUE(screen.saveButton()->isEnabled());
    EXPECT_EQ(screen.nameField()->text(), QStringLiteral("Pen"));

    // A failing write: the busy state clears and the bar shows the failure.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    }));
    // A free barcode, so the form passes its checks and gets as far as the write.
    screen.barcodeField()->setText(QStringLiteral("777"));
    runTask(screen.submit());
    // This failure is shown on the bar inside the screen. The window's message list is not where
    // it is looked for.
    ASSERT_TRUE(MessageBar::find(&screen) && MessageBar::find(&screen)->isShowingMessage());
    const MessageBar& bar = *MessageBar::find(&screen);
    EXPECT_EQ(bar.kind(), MessageKind::error);
    EXPECT_TRUE(bar.text().startsWith(QStringLiteral("Failed to save: "))) << bar.text().toStdString();
    EXPECT_TRUE(bar.text().contains(QStringLiteral("disk full")));
    EXPECT_TRUE(screen.saveButton()->isEnabled());
    EXPECT_EQ(screen.barcodeField()->text(), QStringLiteral("777"));
    // Still just the other product: when its queue row cannot be written, the new product is not
    // kept either.
    EXPECT_EQ(products().size(), 1u);
    EXPECT_NE(location(), QStringLiteral("/products/list"));
}

// A SKU of another product is said under the SKU field, which takes the
// focus; nothing is written until the SKU is one of its own.
TEST_F(ProductScreensTest, ASkuOfAnotherProductIsRefusedUnderTheSkuField) {
    store(QStringLiteral("oil"), QStringLiteral("Oil"), QStringLiteral("OIL-1"));
    ProductFormScreen screen(container, std::nullopt);
    screen.resize(800, 700);
    screen.show();
    EXPECT_FALSE(screen.skuError()->hasMessage());

    screen.nameField()->setText(QStringLiteral("Vinegar"));
    // The SKU differs from "OIL-1" in its case and in the spaces around it, and still counts as
    // the same one.
    screen.skuField()->setText(QStringLiteral(" oil-1 "));
    screen.basePriceField()->setText(QStringLiteral("10"));
    runTask(screen.submit());
    // The message names the product that has the SKU, so the user knows where to look for it.
    EXPECT_EQ(screen.skuError()->text(), QStringLiteral("Already the SKU of Oil"));
    EXPECT_EQ(screen.focusWidget(), screen.skuField());
    EXPECT_TRUE(screen.saveButton()->isEnabled());
    EXPECT_EQ(products().size(), 1u);
    EXPECT_TRUE(queue().empty());
    // Unlike a barcode that is taken, this says nothing in the window's messages; the field's own
    // error is the whole answer.
    EXPECT_TRUE(messages.empty());
    EXPECT_NE(location(), QStringLiteral("/products/list"));

    // The form was not rebuilt after the refusal: changing this one field is enough for the same
    // contents to be saved.
    screen.skuField()->setText(QStringLiteral("VIN-1"));
    runTask(screen.submit());
    EXPECT_FALSE(screen.skuError()->hasMessage());
    EXPECT_TRUE(waitUntil([&] { return location() == QStringLiteral("/products/list"); }));
    EXPECT_EQ(products().size(), 2u);
}

TEST_F(ProductScreensTest, TheProductNameTakesTheSharedNameLengthWithItsCounter) {
    ProductFormScreen screen(container, std::nullopt);
    screen.show();
    EXPECT_EQ(screen.nameField()->maxLength(), kMaxNameLength);
    // Typed after the screen is shown, so the counter has to follow the keystrokes: three letters
    // out of 100 read "3/100".
    QTest::keyClicks(screen.nameField(), QStringLiteral("Pen"));
    bool counted = false;
    for (QLabel* label : screen.findChildren<QLabel*>()) counted = counted || label->text() == QStringLiteral("3/100");
    EXPECT_TRUE(counted);
}

TEST_F(ProductScreensTest, AnEditLoadsTheProductAndSavesItsChanges) {
    store(QStringLiteral("p1"), QStringLiteral("Kettle"), QStringLiteral("K-1"), std::nullopt,
          QStringLiteral("Steel"));
    // The id makes this an edit. The title says so at once, but the fields are filled by a load
    // that is still running, so they are read after loaded() has finished.
    ProductFormScreen screen(container, QStringLiteral("p1"));
    screen.show();
    EXPECT_EQ(screen.title()->text(), QStringLiteral("Edit Product"));
    runTask(screen.loaded());
    EXPECT_EQ(screen.nameField()->text(), QStringLiteral("Kettle"));
    // A stored price is shown as "1500.0", while a new form starts at "0.00"; the two texts are
    // formed differently.
    EXPECT_EQ(screen.basePriceField()->text(), QStringLiteral("1500.0"));
    EXPECT_EQ(screen.quantityField()->text(), QStringLiteral("7"));
    EXPECT_EQ(screen.descriptionField()->toPlainText(), QStringLiteral("Steel"));
    EXPECT_EQ(screen.saveButton()->text(), QStringLiteral("Save Changes"));
    ASSERT_NE(screen.tiersButton(), nullptr);
    renderBoth(screen, QStringLiteral("product-form-edit"));

    screen.quantityField()->setText(QStringLiteral("12"));
    // A click starts the save without waiting for it, so the list's location is awaited before the
    // stored row is read.
    screen.saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return location() == QStringLiteral("/products/list"); }));
    EXPECT_EQ(products()[0].quantity, 12);
    ASSERT_EQ(queue().size(), 1u);
    // An edit is queued as an update. It is the only row, since the product was stored past the
    // queue.
    EXPECT_EQ(queue()[0].actionType, QStringLiteral("update"));
}

TEST_F(ProductScreensTest, TheRoutesBuildTheFormWithTheIdOfThePathAndTheList) {
    const ScreenFactory factory(container);
    // Takes a path the way the router does: it is matched to a page and the factory builds that
    // page's screen. The screen has no parent here, so the unique_ptr owns it.
    auto build = [&](const char* location) {
        return std::unique_ptr<QWidget>(factory.buildScreen(appPages().match(QString::fromLatin1(location))));
    };
    auto created = build("/products/new");
    auto* form = qobject_cast<ProductFormScreen*>(created.get());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->controller().productId());
    // No product p1 is stored in this test. Just the id taken from the path is checked, which the
    // controller has before anything is loaded.
    auto edited = build("/products/p1/edit");
    form = qobject_cast<ProductFormScreen*>(edited.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->controller().productId(), std::optional<QString>(QStringLiteral("p1")));
    auto listed = build("/products/list");
    EXPECT_NE(qobject_cast<ProductListScreen*>(listed.get()), nullptr);
}

// --- The list ------------------------------------------------------------------------

TEST_F(ProductScreensTest, TheListSearchesRenamesAndDeletes) {
    // The three names are chosen for their order. Ignoring case they sort as apple juice, Blue
    // Pen, Kettle; a plain comparison of characters would put the lower-case "apple juice" last.
    store(QStringLiteral("p1"), QStringLiteral("Blue Pen"), QStringLiteral("BP-1"), std::nullopt,
          QStringLiteral("Ink pen"));
    store(QStringLiteral("p2"), QStringLiteral("Kettle"));
    store(QStringLiteral("p3"), QStringLiteral("apple juice"), QStringLiteral("AJ"));

    ProductListScreen screen(container);
    screen.show();
    QTableView* table = screen.table();
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == 3 && table->isVisible(); }));
    expectNamedControls(screen);
    const QAbstractItemModel& model = *table->model();
    EXPECT_EQ(model.index(0, ProductListModel::NameColumn).data().toString(), QStringLiteral("apple juice"));
    // The number column counts from 1, so the row with index 1 shows "2".
    EXPECT_EQ(model.index(1, ProductListModel::NumberColumn).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(model.index(1, ProductListModel::DescriptionColumn).data().toString(), QStringLiteral("Ink pen"));
    // Kettle was stored without a SKU or a supplier, and an absent value is shown as "-" instead
    // of an empty cell.
    EXPECT_EQ(model.index(2, ProductListModel::CodeColumn).data().toString(), QStringLiteral("-"));
    EXPECT_EQ(model.index(2, ProductListModel::SupplierColumn).data().toString(), QStringLiteral("-"));
    EXPECT_EQ(model.index(2, ProductListModel::DateColumn).data().toString(), QStringLiteral("01 Mar 2025"));
    // The right to edit is carried by the actions cell itself, under a role of its own.
    EXPECT_TRUE(model.index(0, ProductListModel::ActionsColumn).data(ProductListModel::CanEditRole).toBool());
    renderBoth(screen, QStringLiteral("product-list"));

    // The search runs in SQL: its lines arrive after the keystrokes.
    QTest::keyClicks(screen.searchField(), QStringLiteral("PEN"));
    // The loading flag is waited for along with the count, so the row is read from the settled
    // result of the last keystroke.
    ASSERT_TRUE(waitUntil([&] { return !screen.controller().loading() && model.rowCount() == 1; }));
    EXPECT_EQ(model.index(0, ProductListModel::NameColumn).data().toString(), QStringLiteral("Blue Pen"));
    screen.searchField()->clear();
    ASSERT_TRUE(waitUntil([&] { return !screen.controller().loading() && model.rowCount() == 3; }));

    // "Edit" of the second line opens the dialog; its save renames the product.
    const QRect cell = table->visualRect(model.index(1, ProductListModel::ActionsColumn));
    // Edit and Delete share one cell, and editRectIn gives the part of it that belongs to Edit.
    // The click goes to the viewport, whose coordinates visualRect uses.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, ProductListScreen::editRectIn(cell).center());
    auto* edit = screen.findChild<QDialog*>(QStringLiteral("EditProductDialog"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->windowTitle(), QStringLiteral("Edit Product"));
    auto* name = edit->findChild<QLineEdit*>(QStringLiteral("name"));
    EXPECT_EQ(name->text(), QStringLiteral("Blue Pen"));
    // As in the form, the spaces around the name are not stored: the list shows "Red Pen".
    name->setText(QStringLiteral(" Red Pen "));
    QPointer<QDialog> editShown(edit);
    edit->findChild<QPushButton*>(QStringLiteral("save"))->click();
    ASSERT_TRUE(waitUntil([&] {
        // The new name moves the line from index 1 to index 2, behind Kettle, so finding it there
        // proves both the rename and the new sorting.
        return model.index(2, ProductListModel::NameColumn).data().toString() == QStringLiteral("Red Pen") &&
               (!editShown || !editShown->isVisible());
    }));

    // "Delete" asks first, then the line goes.
    const QRect kettle = table->visualRect(model.index(0, ProductListModel::ActionsColumn));
    // The row with index 0 is "apple juice" at this point, which is the name the question has to
    // give.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, ProductListScreen::deleteRectIn(kettle).center());
    auto* ask = screen.findChild<QDialog*>(QStringLiteral("DeleteProductDialog"));
    ASSERT_NE(ask, nullptr);
    bool sawQuestion = false;
    for (QLabel* label : ask->findChildren<QLabel*>()) {
        sawQuestion = sawQuestion || label->text() == QStringLiteral("Delete \"apple juice\"? This cannot be undone.");
    }
    EXPECT_TRUE(sawQuestion);
    // Until this button is pressed nothing has been deleted; the click on "Delete" in the line did
    // no more than open the question.
    ask->findChild<QPushButton*>(QStringLiteral("confirmDelete"))->click();
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 2; }));
    EXPECT_EQ(model.index(0, ProductListModel::NameColumn).data().toString(), QStringLiteral("Kettle"));

    std::vector<QString> actions;
    for (const db::SyncQueueData& row : queue()) actions.push_back(row.actionType);
    // The rename and then the deletion, one queue row each, in the order they were made. Opening
    // the dialogs and searching queued nothing.
    EXPECT_EQ(actions, (std::vector<QString>{QStringLiteral("update"), QStringLiteral("delete")}));
    EXPECT_TRUE(messages.empty());
}

// The list reads the lines it shows: of searches typed quickly only the
// newest applies, and a committed write reads the count and the lines again.
TEST_F(ProductScreensTest, TheListKeepsTheNewestSearchAndFollowsWrites) {
    // Padded to three digits, the names run from "Item 000" to "Item 149", so that sorting them as
    // text keeps them in the order of their numbers.
    for (int i = 0; i < 150; ++i) store(QStringLiteral("p%1").arg(i), QStringLiteral("Item %1").arg(i, 3, 10, QChar('0')));
    store(QStringLiteral("pen"), QStringLiteral("Pen"));
    // The controller is used without a screen, so no table asks for further lines while it scrolls
    // or paints.
    ProductListController list(container);
    ASSERT_TRUE(waitUntil([&] { return !list.loading(); }));
    EXPECT_EQ(list.shownCount(), 151);
    // Only the first window of lines is read.
    EXPECT_EQ(list.lines().keptBlockCount(), 1);
    EXPECT_EQ(list.lines().peek(120), nullptr);

    std::vector<int> counts;
    // Changes made while a load is running are skipped, so the list holds the counts that would
    // have stood on the screen as a finished result.
    QObject::connect(&list, &ProductListController::rowsChanged, &list, [&] {
        if (!list.loading()) counts.push_back(list.shownCount());
    });
    // Nothing lets events run between the three calls, so the second and third are made before the
    // first can have answered.
    list.setSearch(QStringLiteral("i"));
    list.setSearch(QStringLiteral("it"));
    list.setSearch(QStringLiteral("PE"));
    ASSERT_TRUE(waitUntil([&] { return !list.loading(); }));
    // An empty task sent through the database gives a late answer to one of the older searches the
    // chance to arrive before the counts are compared.
    runTask(db->run([](db::Executor&) {}));
    // One settled result, with the one match for "PE". Had "i" been applied too, a count for the
    // 150 items would stand beside it.
    EXPECT_EQ(counts, std::vector<int>{1});
    ASSERT_NE(list.shownAt(0), nullptr);
    EXPECT_EQ(list.shownAt(0)->id, QStringLiteral("pen"));

    // The search "PE" is still set, so the new product counts because its name contains "pe". It
    // comes second, as "Red pen" sorts after "Pen".
    store(QStringLiteral("pen2"), QStringLiteral("Red pen"));
    ASSERT_TRUE(waitUntil([&] { return list.shownCount() == 2; }));
    EXPECT_EQ(list.shownAt(1)->name, QStringLiteral("Red pen"));
}

TEST_F(ProductScreensTest, WithoutProductsTheListPointsToTheSuppliersAndAnEmployeeWithoutKeysHasNoActions) {
    // An employee with a branch but without any right to products, so the list can be read and not
    // changed.
    runTask(container.read(sessionNotifierProvider).save(test::anEmployee().branch(QStringLiteral("br-1"))));
    ProductListScreen screen(container);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.emptyState()->isVisible(); }));
    EXPECT_TRUE(shownTexts(*screen.emptyState()).contains(QStringLiteral("No products yet")));
    renderBoth(screen, QStringLiteral("product-list-empty"));
    // The button is picked by its text and kept, because it is clicked at the end, after the empty
    // state has given way to the table.
    QPushButton* toStock = nullptr;
    for (QPushButton* b : screen.emptyState()->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Go to Stock / Inventory")) toStock = b;
    }
    ASSERT_NE(toStock, nullptr);

    // Stored while the screen is open: the list has to notice the write by itself and leave its
    // empty state.
    store(QStringLiteral("p1"), QStringLiteral("Pen"));
    ASSERT_TRUE(waitUntil([&] { return screen.table()->model()->rowCount() == 1; }));
    EXPECT_FALSE(screen.controller().canEdit());
    EXPECT_FALSE(screen.controller().canDelete());
    // The refusal lies in the methods too, not just in what the line shows. Called directly they
    // open nothing and return null.
    EXPECT_EQ(screen.openEdit(0), nullptr);
    EXPECT_EQ(screen.confirmDelete(0), nullptr);

    // click() works on a button that is hidden, as long as it is enabled, so the way to the
    // suppliers can be tried although the table is now showing.
    toStock->click();
    EXPECT_EQ(location(), QStringLiteral("/suppliers"));
}

// A search that keeps none of the products says so: "No products yet" and
// the way to the suppliers are for a business without products only.
TEST_F(ProductScreensTest, ASearchMatchingNothingSaysSoBesideTheProducts) {
    for (const char* name : {"Pen", "Pencil", "Ruler", "Eraser", "Stapler"})
        store(QString::fromLatin1(name).toLower(), QString::fromLatin1(name));
    ProductListScreen screen(container);
    screen.resize(1200, 700);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.table()->isVisible() && screen.table()->model()->rowCount() == 5; }));
    // isVisibleTo tells whether the button would show with the screen, and a missing button counts
    // as not shown.
    auto toStockShown = [&] {
        for (QPushButton* b : screen.emptyState()->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Go to Stock / Inventory")) return b->isVisibleTo(&screen);
        return false;
    };

    screen.searchField()->setText(QStringLiteral("zzz"));
    ASSERT_TRUE(waitUntil([&] { return screen.emptyState()->isVisible(); }));
    const QStringList shown = shownTexts(*screen.emptyState());
    EXPECT_TRUE(shown.contains(QStringLiteral("No products match your search"))) << shown.join('|').toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("No products yet")));
    EXPECT_FALSE(toStockShown());
    screen.searchField()->setText(QStringLiteral("pen"));
    // "pen" is in Pen and in Pencil, so two of the five stay. The table has to come back from the
    // empty state without the search being cleared first.
    ASSERT_TRUE(waitUntil([&] { return screen.table()->isVisible() && screen.table()->model()->rowCount() == 2; }));

    screen.searchField()->clear();
    // Clearing the search brings back all five: the search had hidden the products and not dropped
    // them.
    ASSERT_TRUE(waitUntil([&] { return screen.table()->isVisible() && screen.table()->model()->rowCount() == 5; }));
}

TEST_F(ProductScreensTest, TheListOpensTheProductFormForANewProductAndForAnEdit) {
    store(QStringLiteral("p1"), QStringLiteral("Kettle"));
    AppRouter& router = container.read(appRouterProvider);
    // The router is placed on the list first, so that the form is opened on top of it and pop()
    // has a page to return to.
    router.go(QStringLiteral("/products/list"));
    ProductListScreen screen(container);
    screen.resize(1200, 700);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.table()->model()->rowCount() == 1; }));
    ASSERT_NE(screen.newProductButton(), nullptr);
    EXPECT_TRUE(screen.newProductButton()->isVisible());
    EXPECT_TRUE(screen.editProductButton()->isVisible());
    EXPECT_FALSE(screen.editProductButton()->isEnabled());  // no line chosen yet
    expectNamedControls(screen);

    screen.newProductButton()->click();
    EXPECT_EQ(location(), QStringLiteral("/products/new"));
    router.pop();
    // Making a cell current is what chooses a line for the edit button, which was off until now.
    screen.table()->setCurrentIndex(screen.table()->model()->index(0, ProductListModel::NameColumn));
    ASSERT_TRUE(screen.editProductButton()->isEnabled());
    screen.editProductButton()->click();
    EXPECT_EQ(location(), QStringLiteral("/products/p1/edit"));

    // Without "products.create" and "products.edit" neither is offered.
    runTask(container.read(sessionNotifierProvider).save(test::anEmployee().branch(QStringLiteral("br-1"))));
    // A second screen, built after the employee was saved. The first one was made for the admin
    // and is not looked at again.
    ProductListScreen employee(container);
    employee.show();
    ASSERT_TRUE(waitUntil([&] { return employee.table()->model()->rowCount() == 1; }));
    EXPECT_FALSE(employee.newProductButton()->isVisible());
    EXPECT_FALSE(employee.editProductButton()->isVisible());
    // Even called directly, the form does not open for this user, and the false says so.
    EXPECT_FALSE(employee.openForm(0));
}

// In the window: the form opened from the product list names the list on
// its back button and leads back to it; a save, of a new product or of an
// edit, returns to the list too, with nothing left to go back to.
TEST_F(ProductScreensTest, TheFormsBackButtonAndItsSaveLeadToTheProductList) {
    store(QStringLiteral("p1"), QStringLiteral("Kettle"));
    AppRouter& router = container.read(appRouterProvider);
    VorlitrexApp app(container);
    app.resize(1200, 800);
    app.show();
    router.go(QStringLiteral("/products/list"));
    ProductListScreen* list = nullptr;
    // Finds the list anew at each call and stores it for the lines that follow. The screen may
    // have been built again since the last visit, so a pointer from before is not relied on.
    const auto listShown = [&] {
        list = app.findChild<ProductListScreen*>();
        return location() == QStringLiteral("/products/list") && list && list->isVisible();
    };
    ASSERT_TRUE(waitUntil(listShown));
    ASSERT_TRUE(waitUntil([&] { return list->table()->model()->rowCount() == 1; }));
    ProductFormScreen* form = nullptr;
    // (A form left stays a moment, hidden, until it is deleted.)
    const auto formShown = [&] {
        // Sets `form` as it answers, so the test may use it as soon as the wait has succeeded. The
        // visible one is taken, which passes over a form already left.
        for (ProductFormScreen* shown : app.findChildren<ProductFormScreen*>())
            if (shown->isVisible()) return (form = shown) != nullptr;
        return false;
    };
    // The button belongs to the window's shell and not to a page, so this one pointer serves for
    // every form opened below.
    QPushButton* back = app.shell()->backButton();

    // A new product: the back button names the list and goes back to it.
    list->newProductButton()->click();
    ASSERT_TRUE(waitUntil(formShown));
    test::processEvents();
    // The shown text may carry invisible direction marks around the page's name. They are removed
    // for the comparison, while the accessible name is compared as it is.
    EXPECT_EQ(withoutIsolates(back->text()), QStringLiteral("Product List"));
    EXPECT_EQ(test::accessibleView(back).name, QStringLiteral("Back to Product List"));
    test::saveScreenshot(app, QStringLiteral("product-form-in-window"));
    back->click();
    ASSERT_TRUE(waitUntil(listShown));

    // Saved, it returns to the list, which shows the new product.
    list->newProductButton()->click();
    ASSERT_TRUE(waitUntil(formShown));
    QTest::keyClicks(form->nameField(), QStringLiteral("Blue Pen"));
    form->basePriceField()->setText(QStringLiteral("2500"));
    form->saveButton()->click();
    ASSERT_TRUE(waitUntil(listShown));
    // The save must not leave the form, or an older list, underneath: a way back would lead into a
    // form whose product is already stored.
    EXPECT_FALSE(router.canPop());
    ASSERT_TRUE(waitUntil([&] { return list->table()->model()->rowCount() == 2; }));

    // An edit: the same back button, and its save returns to the list.
    list->table()->setCurrentIndex(list->table()->model()->index(0, ProductListModel::NameColumn));
    // Index 0 is "Blue Pen", which sorts before Kettle, so the edit is of the product just
    // created.
    ASSERT_TRUE(list->editProductButton()->isEnabled());
    list->editProductButton()->click();
    ASSERT_TRUE(waitUntil(formShown));
    // The load fills the fields, so the quantity is typed after it has finished. Otherwise the
    // stored value could overwrite the 9.
    runTask(form->loaded());
    test::processEvents();
    EXPECT_EQ(test::accessibleView(back).name, QStringLiteral("Back to Product List"));
    form->quantityField()->setText(QStringLiteral("9"));
    form->saveButton()->click();
    ASSERT_TRUE(waitUntil(listShown));
    EXPECT_FALSE(router.canPop());
}

TEST_F(ProductScreensTest, TheRenameRefusesABlankNameAndCountsItsCharacters) {
    store(QStringLiteral("p1"), QStringLiteral("Kettle"));
    ProductListScreen screen(container);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.table()->model()->rowCount() == 1; }));
    // For a user who may edit, openEdit returns the open dialog, so its parts can be reached by
    // their object names.
    QDialog* edit = screen.openEdit(0);
    ASSERT_NE(edit, nullptr);
    auto* name = edit->findChild<QLineEdit*>(QStringLiteral("name"));
    EXPECT_EQ(name->maxLength(), kMaxNameLength);
    bool counted = false;
    // The counter is right from the start: the six letters of Kettle are counted when the dialog
    // opens, before anything is typed.
    for (QLabel* label : edit->findChildren<QLabel*>()) counted = counted || label->text() == QStringLiteral("6/100");
    EXPECT_TRUE(counted);

    name->setText(QStringLiteral("   "));
    edit->findChild<QPushButton*>(QStringLiteral("save"))->click();
    auto* error = edit->findChild<FieldError*>(QStringLiteral("nameError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisibleTo(edit));
    EXPECT_EQ(error->text(), QStringLiteral("Required"));
    EXPECT_TRUE(edit->isVisible());
    // A write started in spite of the refusal would not be seen at once. Running the events first
    // gives it time to show in the two checks below.
    test::processEvents();
    EXPECT_EQ(products()[0].name, QStringLiteral("Kettle"));
    EXPECT_TRUE(queue().empty());
}

}  // namespace
}  // namespace vx
