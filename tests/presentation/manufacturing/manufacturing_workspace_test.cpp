// The manufacturing workspace without and with widgets: its navigation, the
// paging texts, the forms' readings, and the pages over a real database file
// (the products page and its dialog, the product detail, the overview, the
// report and the settings).
#include "presentation/manufacturing/manufacturing_forms.h"
#include "presentation/manufacturing/manufacturing_overview_table.h"
#include "presentation/manufacturing/manufacturing_paging.h"
#include "presentation/manufacturing/manufacturing_product_detail_screen.h"
#include "presentation/manufacturing/manufacturing_products_screen.h"
#include "presentation/manufacturing/manufacturing_reports_screen.h"
#include "presentation/manufacturing/manufacturing_settings_screen.h"
#include "presentation/manufacturing/manufacturing_workspace_controller.h"
#include "presentation/manufacturing/manufacturing_workspace_screen.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/manufacturing_orders_table.h"
#include "data/local/tables/products_table.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/shell/shell_paths.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/busy_button.h"
#include "presentation/kit/widgets/field_error.h"
#include "presentation/kit/widgets/message_bar.h"

#include "app_test.h"
#include "row_builders.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

#include <functional>
#include <optional>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// The page argument counts from zero while both texts count from one: 25 rows at 10 a page, page
// 2, read "21–25 of 25" and "3 / 3". An empty list has no first row and no first page, so both
// texts show zeros.
TEST(MfgWorkspacePaging, BarTextsAndClamping) {
    struct Case {
        qint64 total, size, page;
        const char* range;
        const char* position;
    };
    // An empty list, a short last page, a page size larger than the list, and a last page that is
    // exactly full: 100 rows at 10 a page make 10 pages, not 11.
    const Case cases[] = {{0, 10, 0, "0–0 of 0", "0 / 0"}, {25, 10, 2, "21–25 of 25", "3 / 3"},
                          {25, 50, 0, "1–25 of 25", "1 / 1"}, {100, 10, 9, "91–100 of 100", "10 / 10"}};
    for (const Case& c : cases) {
        EXPECT_EQ(mfg::pageRangeText(c.total, c.size, c.page), c.range);
        EXPECT_EQ(mfg::pagePositionText(c.total, c.size, c.page), c.position);
    }
    EXPECT_EQ(mfg::clampedPage(2, 4, 10), 0);  // a list that shrank shows its last page
    // The arguments are page, total and size. 25 rows at 10 a page fill pages 0 to 2, so page 5
    // comes back as 2.
    EXPECT_EQ(mfg::clampedPage(5, 25, 10), 2);
    // With no rows there is no last page; the answer is still 0, never -1, so it can be used as a
    // page number.
    EXPECT_EQ(mfg::clampedPage(3, 0, 10), 0);
    // The two status texts differ on purpose of their inputs: an order's status gets a capital and
    // keeps its underscore, a component's status has the underscore turned into a space.
    EXPECT_EQ(mfg::statusText("in_progress"), "In_progress");
    EXPECT_EQ(mfg::componentStatusText("partially_restored"), "Partially restored");
    EXPECT_EQ(mfg::statusTone("shortage"), mfg::StatusTone::Red);
    EXPECT_EQ(mfg::statusTone("available"), mfg::StatusTone::Green);
    EXPECT_EQ(mfg::statusTone("draft"), mfg::StatusTone::Amber);
    EXPECT_EQ(mfg::componentStatusTone("ready"), mfg::StatusTone::Green);
}

// The column count is held down by the width and by the number of cards. At 1200 wide there is
// room for four, so five cards still get four columns, and a single card gets one rather than a
// quarter of the row.
TEST(MfgWorkspacePaging, CardColumnsFollowTheWidth) {
    const std::tuple<int, int, int> cases[] = {{1200, 4, 4}, {1200, 5, 4}, {1200, 1, 1}, {800, 4, 2},
                                               {800, 1, 1},  {500, 4, 1}};
    for (const auto& [width, cards, columns] : cases) {
        EXPECT_EQ(mfg::CardGrid::columnsFor(width, cards), columns) << width << " " << cards;
    }
}

// The forms' own words for what is no number (or 0 where a number above it
// is asked for); the shared readers' words for a negative or too large one.
TEST(MfgWorkspaceForms, NumbersAreReadWithTheFormsWords) {
    // The rows of the table below hold references to these three, so they are named here and live
    // as long as the table does.
    const std::function<FieldReading<Money>(const QString&)> aboveZero = mfg::readAboveZero;
    const std::function<FieldReading<Money>(const QString&)> quantity = mfg::readQuantityNotNegative;
    const std::function<FieldReading<Money>(const QString&)> amount = mfg::readNotNegative;
    // Each row expects a value or a message, never both. "0.126" gives 1260 units, so a unit is a
    // ten-thousandth and the third decimal survives the reading. "999,999" shows that grouping
    // commas are accepted and that the limit itself is allowed. The twenty-digit text must be
    // called too large, not an invalid number.
    const struct {
        const char* reader;
        const std::function<FieldReading<Money>(const QString&)>& read;
        const char* text;
        std::optional<Money> value;
        QString message;
    } cases[] = {
        {"above zero", aboveZero, "0", std::nullopt, "Enter a number above zero"},
        {"above zero", aboveZero, "abc", std::nullopt, "Enter a number above zero"},
        {"above zero", aboveZero, "0.126", Money::fromUnits(1260), {}},
        {"above zero", aboveZero, "999,999", Money::fromWhole(999999), {}},
        {"above zero", aboveZero, "-2", std::nullopt, "The quantity cannot be negative"},
        {"above zero", aboveZero, "1000000", std::nullopt, "The quantity cannot be more than 999,999"},
        {"above zero", aboveZero, "99999999999999999999", std::nullopt, "The quantity cannot be more than 999,999"},
        {"quantity", quantity, "0", Money(), {}},
        {"quantity", quantity, "x", std::nullopt, "Enter a valid number"},
        {"quantity", quantity, "-0.5", std::nullopt, "The quantity cannot be negative"},
        {"quantity", quantity, "1000000.5", std::nullopt, "The quantity cannot be more than 999,999"},
        {"amount", amount, "1500", Money::fromWhole(1500), {}},
        {"amount", amount, "0", Money(), {}},
        {"amount", amount, "inf", std::nullopt, "Enter a valid number"},
        {"amount", amount, "-5", std::nullopt, "The amount cannot be negative"},
        {"amount", amount, "1000000000000", std::nullopt, "The amount cannot be more than 999,999,999,999"},
    };
    for (const auto& c : cases) {
        const FieldReading<Money> read = c.read(QString::fromLatin1(c.text));
        EXPECT_EQ(read.value, c.value) << c.reader << " " << c.text;
        EXPECT_EQ(read.message, c.message) << c.reader << " " << c.text;
    }
    // A whole quantity has the same limits as the others but is read into an integer, so "2.5" is
    // refused as no valid number instead of being rounded.
    const struct {
        const char* text;
        std::optional<qint64> value;
        QString message;
    } wholes[] = {{"7", 7, {}},
                  {"2.5", std::nullopt, "Enter a valid number"},
                  {"-1", std::nullopt, "The quantity cannot be negative"},
                  {"1000000", std::nullopt, "The quantity cannot be more than 999,999"}};
    for (const auto& c : wholes) {
        const FieldReading<qint64> read = mfg::readWholeQuantity(QString::fromLatin1(c.text));
        EXPECT_EQ(read.value, c.value) << c.text;
        EXPECT_EQ(read.message, c.message) << c.text;
    }
}

// The workspace has three levels: home, an area's menu and a feature's page. The steps below share
// one controller, so each expectation depends on the calls before it.
TEST(MfgWorkspaceNavigation, AreasFeaturesAndBack) {
    mfg::WorkspaceController w;
    EXPECT_EQ(w.title(), "Manufacturing");
    // At home there is nowhere to go back to, which is told by the absence of a tooltip, not by an
    // empty one.
    EXPECT_EQ(w.backTooltip(), std::nullopt);
    w.openArea(mfg::WorkspaceArea::Products);
    EXPECT_EQ(w.page(), mfg::WorkspacePage::AreaMenu);
    EXPECT_EQ(w.backTooltip(), QStringLiteral("Manufacturing overview"));
    w.openFeature("bom");
    EXPECT_EQ(w.page(), mfg::WorkspacePage::Products);
    EXPECT_EQ(w.backTooltip(), QStringLiteral("Back to Products"));
    w.setSearch("abc");
    // Going back leaves the search text as it was; it is opening a feature that clears it, so a
    // page never starts filtered by an earlier visit's text.
    w.back();
    EXPECT_EQ(w.page(), mfg::WorkspacePage::AreaMenu);
    EXPECT_EQ(w.search(), "abc");
    w.openFeature("bom");
    EXPECT_EQ(w.search(), "");
    w.back();
    // A feature's id does not name its page: "products" opens the operations page with the type
    // "manufacture", while "bom" above opened the products page.
    w.openFeature("products");
    EXPECT_EQ(w.page(), mfg::WorkspacePage::Operations);
    EXPECT_EQ(w.operationsPageType(), "manufacture");
    // An area can be opened straight from a feature's page, without going back first.
    w.openArea(mfg::WorkspaceArea::Operations);
    w.openFeature("scrap");
    EXPECT_EQ(w.operationsPageType(), "scrap");
    w.openArea(mfg::WorkspaceArea::Products);
    w.openFeature("lots");
    EXPECT_EQ(w.page(), mfg::WorkspacePage::Records);
    // One step leaves the records page for the area's menu, the second leaves the menu for home.
    w.back();
    w.back();
    EXPECT_EQ(w.area(), mfg::WorkspaceArea::Home);
    EXPECT_EQ(mfg::WorkspaceController::toolsBadge(1), "1 tool");
    EXPECT_EQ(mfg::WorkspaceController::toolsBadge(5), "5 tools");
}

// Pages over a test database with test::anAdmin() signed in. The helpers write rows straight into
// the tables for business "b1", past the dialogs and their checks, so a test can start from
// whatever data it needs.
class MfgWorkspaceScreensTest : public test::AppContainerTest {
protected:
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        // The load of the stored session has to end before the test's own session is saved, so
        // that the two do not overlap.
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
        // Window messages are gathered here because a page under test stands alone, without the
        // application's window around it. The signal's last argument is dropped; kind and text are
        // what a test compares.
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown,
                         [this](MessageKind kind, const QString& text, int) { messages.push_back({kind, text}); });
    }
    // The description is the mark that makes a product a finished one here, so it must not be
    // replaced by ordinary text. Without `sku` the product has no reference.
    void finished(const QString& id, const QString& name, std::optional<QString> sku = std::nullopt) {
        db::ProductsCompanion o;
        o.description = std::optional<QString>(QStringLiteral("MANUFACTURED_PRODUCT"));
        o.sku = sku;
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, "b1", name, o)));
    }
    // A raw material is marked by its category, not by its description. `stock` is the quantity on
    // hand, against which a component line is judged available or short.
    void rawMaterial(const QString& id, const QString& name, qint64 stock) {
        db::ProductsCompanion o;
        o.categoryId = std::optional<QString>(QStringLiteral("__raw_material__"));
        o.quantity = stock;
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, "b1", name, o)));
    }
    // Counts the whole products table, finished products and raw materials alike.
    qint64 productCount() { return runTask(db->count(db->products())); }

    std::vector<std::pair<MessageKind, QString>> messages;
};

TEST_F(MfgWorkspaceScreensTest, HomeShowsTheAreasAndOpensADetailOverTheWorkspace) {
    finished("f1", "Bread", QStringLiteral("BR-1"));
    mfg::ManufacturingScreen screen(container);
    screen.resize(1280, 900);
    screen.show();
    EXPECT_EQ(screen.titleLabel()->text(), "Manufacturing");
    EXPECT_FALSE(screen.backButton()->isVisible());
    auto* overview = screen.currentPage()->findChild<mfg::OverviewTable*>();
    ASSERT_NE(overview, nullptr);
    // A finished product alone gives the overview nothing to list. Waiting for the notice first
    // proves that the row below appears because of the inserted order, without the page being
    // asked to reload.
    ASSERT_TRUE(waitUntil([&] { return overview->showsNoGroupNotice(); }));

    db::ManufacturingOrdersCompanion order;
    // A half, so that a column or a figure that cut the quantity to a whole number would show 12
    // and fail.
    order.quantity = 12.5;
    runTask(db->insert(db->manufacturingOrders(),
                       db::ManufacturingOrdersCompanion::insert("o1", "b1", "MO/00001", "f1", order)));
    ASSERT_TRUE(waitUntil([&] { return overview->table()->model()->rowCount() == 1; }));
    EXPECT_EQ(overview->table()->model()->index(0, 2).data().toString(), "12.5");
    test::saveScreenshot(screen, "manufacturing_home");

    // Activating the row is done by emitting the table's own signal. The detail exists as soon as
    // the signal returns, but its figures are read from the database afterwards, hence the wait on
    // the figure and not on the page.
    emit overview->table()->activated(overview->table()->model()->index(0, 0));
    ASSERT_NE(screen.detail(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen.detail()->metricText("Bags to produce") == "12.5 bags"; }));
    test::saveScreenshot(screen, "manufacturing_detail");
    screen.detail()->backButton()->click();
    EXPECT_EQ(screen.detail(), nullptr);
    // The same overview object as before: the detail was laid over the workspace, which was kept
    // and not built again.
    EXPECT_EQ(screen.currentPage()->findChild<mfg::OverviewTable*>(), overview);

    // The title and the back control follow the controller at once, with no events processed in
    // between.
    screen.controller()->openArea(mfg::WorkspaceArea::Products);
    EXPECT_EQ(screen.titleLabel()->text(), "Products");
    EXPECT_EQ(screen.backButton()->toolTip(), "Manufacturing overview");
    screen.controller()->openFeature("bom");
    EXPECT_EQ(screen.backButton()->toolTip(), "Back to Products");
    EXPECT_NE(qobject_cast<mfg::ProductsPage*>(screen.currentPage()), nullptr);
}

// The bags are changed on a manufacture order: the detail of a scrap or an
// unbuild order offers no button for them.
TEST_F(MfgWorkspaceScreensTest, TheBagButtonIsOfferedOnManufactureOrdersOnly) {
    finished("f1", "Bread");
    const struct {
        const char* id;
        const char* type;
        bool offered;
    } orders[] = {{"mo", "manufacture", true}, {"sc", "scrap", false}, {"ub", "unbuild", false}};
    for (const auto& o : orders) {
        db::ManufacturingOrdersCompanion order;
        // A whole quantity is shown without decimals: "2 bags", where 12.5 would keep its half.
        order.quantity = 2.0;
        order.operationType = QString::fromLatin1(o.type);
        runTask(db->insert(db->manufacturingOrders(),
                           db::ManufacturingOrdersCompanion::insert(o.id, "b1", QString::fromLatin1(o.id), "f1", order)));
    }
    for (const auto& o : orders) {
        SCOPED_TRACE(o.type);
        mfg::ProductDetailPage page(container, "f1", QString::fromLatin1(o.id));
        page.show();
        // The order must have been read before the button is looked at, since whether it is
        // offered depends on the order's type.
        ASSERT_TRUE(waitUntil([&] { return page.metricText("Bags to produce") == "2 bags"; }));
        auto* bags = page.findChild<QPushButton*>(QStringLiteral("editBags"));
        ASSERT_NE(bags, nullptr);
        // The button exists on all three details and is merely hidden on two. isVisibleTo asks
        // about the button within the page, so the answer does not hang on the window being on
        // screen.
        EXPECT_EQ(bags->isVisibleTo(&page), o.offered);
    }
}

TEST_F(MfgWorkspaceScreensTest, TheProductDialogRefusesBadNumbersAndSaysWhyASaveFailed) {
    finished("f1", "Bread", QStringLiteral("BR-1"));
    mfg::ProductsPage page(container, {}, {});
    page.show();
    mfg::ProductDialog* dialog = page.openDialog();
    dialog->nameField()->setText("Cake");
    dialog->priceField()->setText("abc");
    // Both fields are wrong at once, so the test also shows that the first error does not stop the
    // second field from being read.
    dialog->quantityField()->setText("2.5");
    runTask(dialog->submit());
    // Still the one product inserted at the start: a refused form writes nothing.
    EXPECT_EQ(productCount(), 1);
    QList<FieldError*> errors = dialog->findChildren<FieldError*>();
    QStringList shown;
    for (FieldError* e : errors) {
        // Fields without an error may have an empty error label too, so those with no message are
        // passed over. The two expected texts are equal, which makes the order of the labels
        // unimportant.
        if (e->hasMessage()) shown << e->text();
    }
    EXPECT_EQ(shown, QStringList({"Enter a valid number", "Enter a valid number"}));

    dialog->priceField()->setText("1500");
    dialog->quantityField()->setText("7");
    // Differs from the stored "BR-1" in case and in the spaces around it and must still clash with
    // it. The message quotes the reference trimmed but in the case it was typed.
    dialog->codeField()->setText(" br-1 ");
    runTask(dialog->submit());
    ASSERT_TRUE(waitUntil([&] { return !dialog->addButton()->isBusy(); }));
    MessageBar* bar = MessageBar::find(dialog);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), MessageKind::error);
    EXPECT_EQ(bar->text(), "Failed to save: Product reference “br-1” already exists. References must be unique.");
    // After a failed save the dialog stays open and can be submitted again: the button is free and
    // the "Saving..." text is gone.
    EXPECT_FALSE(dialog->addButton()->isBusy());
    EXPECT_TRUE(test::labelsWithText(*dialog, "Saving...").isEmpty());

    // A successful save closes the dialog and may delete it, after which the plain pointer must
    // not be used. The QPointer turns null in that case, and the wait accepts either a deleted or
    // a hidden dialog.
    QPointer<mfg::ProductDialog> open(dialog);
    dialog->codeField()->setText("CK-1");
    runTask(dialog->submit());
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
    EXPECT_EQ(productCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return page.table()->model()->rowCount() == 2; }));
}

// A search that keeps none of the finished products says so; "No finished
// products yet" is for a business without any.
TEST_F(MfgWorkspaceScreensTest, TheBillsOfMaterialsSayWhenTheSearchMatchesNothing) {
    mfg::ProductsPage page(container, {}, {});
    page.resize(1000, 700);
    page.show();
    // Hidden labels are found by findChildren as well, so visibility is checked; otherwise a
    // message that is present but not shown would count as shown.
    const auto shownTexts = [&page] {
        QStringList texts;
        for (QLabel* label : page.findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
        return texts;
    };
    const QString none = QStringLiteral("No finished products yet");
    const QString noMatch = QStringLiteral("No products match your search");
    ASSERT_TRUE(waitUntil([&] { return shownTexts().contains(none); }));
    EXPECT_FALSE(shownTexts().contains(noMatch));

    finished("f1", "Bread", QStringLiteral("BR-1"));
    finished("f2", "Cake");
    // Waiting for both rows before searching makes sure the message that follows comes from the
    // search and not from a list that has yet to be read.
    ASSERT_TRUE(waitUntil([&] { return page.table()->isVisible() && page.table()->model()->rowCount() == 2; }));
    page.controller()->setSearch(QStringLiteral("zzz"));
    ASSERT_TRUE(waitUntil([&] { return shownTexts().contains(noMatch); })) << shownTexts().join('|').toStdString();
    EXPECT_FALSE(shownTexts().contains(none));
    EXPECT_FALSE(page.table()->isVisible());

    // Finds "BR-1" in spite of the case, and by its reference, since the name "Bread" does not
    // contain "br-1".
    page.controller()->setSearch(QStringLiteral("br-1"));
    ASSERT_TRUE(waitUntil([&] { return page.table()->isVisible() && page.table()->model()->rowCount() == 1; }));
    EXPECT_FALSE(shownTexts().contains(noMatch));
}

TEST_F(MfgWorkspaceScreensTest, TheQuantityDialogStartsFromTheStoredNumberInFull) {
    finished("f1", "Bread");
    // The stock of 30 lies between the two quantities tried: 1500 is more than there is, so the
    // line reads "Shortage", and 0.126 is less, so it turns to "Available".
    rawMaterial("r1", "Flour", 30);
    db::ManufacturingComponentsCompanion line;
    line.quantity = 1500.0;
    runTask(db->insert(db->manufacturingComponents(),
                       db::ManufacturingComponentsCompanion::insert("l1", "b1", "f1", "r1", line)));
    mfg::ProductDetailPage page(container, "f1", std::nullopt);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.table()->model()->rowCount() == 1; }));
    EXPECT_EQ(page.table()->model()->index(0, 4).data().toString(), "Shortage");
    mfg::LineQuantityDialog* dialog = page.openQuantityDialog();
    ASSERT_NE(dialog, nullptr);
    // The plain number, without a grouping comma, so that it can be edited and read back as it
    // stands.
    EXPECT_EQ(dialog->quantityField()->text(), "1500");
    dialog->quantityField()->setText("0.126");
    runTask(dialog->submit());
    // The table rounds to two decimals for display, while the row keeps 0.126 in full. A dialog
    // filled from the table's text would save 0.13 and lose the difference.
    ASSERT_TRUE(waitUntil([&] { return page.table()->model()->index(0, 1).data().toString() == "0.13 Pieces"; }));
    EXPECT_EQ(test::storedRow(*db, db->manufacturingComponents(), "l1").quantity, 0.126);
    EXPECT_EQ(page.table()->model()->index(0, 4).data().toString(), "Available");
}

TEST_F(MfgWorkspaceScreensTest, TheReportShowsItsFiguresAsTextAndCopiesTheExport) {
    finished("f1", "Bread");
    // Taken from the test's clock, not the system's, so the order falls on the day before the
    // report's today whenever the test runs.
    const QDateTime done = clock->now().addDays(-1);
    db::ManufacturingOrdersCompanion order;
    order.quantity = 3.0;
    // The order is written as already completed, with status, stock flag and completion time set
    // by hand, because no completion step runs here.
    order.status = QStringLiteral("done");
    order.stockApplied = true;
    order.completedAt = done;
    runTask(db->insert(db->manufacturingOrders(),
                       db::ManufacturingOrdersCompanion::insert("o1", "b1", "MO/00001", "f1", order)));
    mfg::ReportsScreen page(container, "daily_report");
    page.resize(1000, 900);
    page.show();
    // Figure 1 is the number of completed orders and figure 0 the quantity they produced: one
    // order of 3.
    ASSERT_TRUE(waitUntil([&] { return page.metricValue(1) == "1"; }));
    EXPECT_EQ(page.metricValue(0), "3");
    EXPECT_EQ(page.chartFiguresText(), mfg::dayLabel(done.date()) + ": 3");
    test::saveScreenshot(page, "manufacturing_report");
    runTask(page.exportCsv());
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Date,Reference,Product,Quantity,Status\n"));
    // The confirmation goes out through the window's messages, so it is looked for in the
    // fixture's list and not on the page.
    EXPECT_EQ(messages.back().second, "Production CSV copied. Paste it into Excel or Sheets.");
}

// At 480 wide the two figures and the export sit within the page's width, one
// under another, and nothing makes the page scroll sideways.
TEST_F(MfgWorkspaceScreensTest, TheReportFitsANarrowWindowWithoutSidewaysScrolling) {
    for (const char* feature : {"daily_report", "production_analysis"}) {
        SCOPED_TRACE(feature);
        mfg::ReportsScreen page(container, QString::fromLatin1(feature));
        page.resize(480, 900);
        page.show();
        ASSERT_TRUE(waitUntil([&] { return !page.controller()->loading(); }));
        // Loading may change what the page holds; the layout has to settle before positions are
        // measured.
        test::processEvents();
        auto* scroll = page.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        QWidget* viewport = scroll->viewport();
        // A scroll bar whose maximum is 0 has nowhere to go, so the content is no wider than the
        // viewport.
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        std::vector<QWidget*> shown{page.exportButton(), page.periodChoice()};
        for (QLabel* figure : page.findChildren<QLabel*>()) {
            // The figures are found by the names a screen reader says, so changing either name has
            // to be followed here.
            if (figure->accessibleName() == "Completed output" || figure->accessibleName() == "Completed orders")
                shown.push_back(figure->parentWidget());  // the figure's card
        }
        // The two controls and the two cards. Without this count the loop below would pass quietly
        // when a card was not found.
        ASSERT_EQ(shown.size(), 4u);
        for (QWidget* widget : shown) {
            // Positions are mapped into the viewport's coordinates because the widgets may sit in
            // nested containers, where their own x says nothing about the page's edge.
            const QRect at(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
            EXPECT_GE(at.left(), 0) << widget->objectName().toStdString();
            EXPECT_LE(at.right(), viewport->width()) << widget->objectName().toStdString();
        }
        test::saveScreenshot(page, QStringLiteral("manufacturing_report_narrow_") + QString::fromLatin1(feature));
    }
}

// The shell titles the manufacturing workspace by its own name.
TEST(MfgWorkspacePages, TheShellTitlesTheWorkspaceManufacturing) {
    EXPECT_EQ(shell::sceneTitle(QStringLiteral("/manufacturing")), "Manufacturing");
}

TEST_F(MfgWorkspaceScreensTest, SettingsShowWhatIsStoredAndSaveEachChange) {
    mfg::SettingsScreen page(container);
    page.show();
    // The test has stored no settings, so these are the defaults: the stock switch on and the
    // assignment switch off.
    ASSERT_TRUE(waitUntil([&] { return page.stockSwitch()->isChecked(); }));
    EXPECT_FALSE(page.assignmentSwitch()->isChecked());
    page.assignmentSwitch()->click();
    // The wait is on the controller's settings, since the switch itself flips with the click and
    // would prove nothing about the change being taken up.
    ASSERT_TRUE(waitUntil([&] { return page.controller()->settings().requireAssignment(); }));
    EXPECT_TRUE(page.assignmentSwitch()->isChecked());
    // A click is enough to save, with no separate button, and the change leaves a single settings
    // row behind.
    EXPECT_EQ(runTask(db->count(db->manufacturingSettings())), 1);
}

}  // namespace
}  // namespace vx
