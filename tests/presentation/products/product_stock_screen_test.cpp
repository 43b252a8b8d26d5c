// The stock report offscreen: open it, switch the period, search, and adjust
// a product's stock to see its figures move.
#include "presentation/products/product_stock_screen.h"
#include "presentation/products/price_tiers_management_screen.h"
#include "presentation/products/product_list_screen.h"

#include "core/providers/session_provider.h"
#include "core/utils/number_parsers.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/widgets/field_error.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/message_bar.h"

#include "accessibility_support.h"
#include "app_test.h"
#include "session_builder.h"
#include "widget_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vx {
namespace {

using test::runTask;
using test::waitUntil;

// 12:00 in UTC+3 on 11 March 2026.
const QDateTime kReportNow(QDate(2026, 3, 11), QTime(9, 0), Qt::UTC);

// Runs the stock report against a seeded database: two products the report lists, a raw material
// it leaves out, and one completed order for 3 of the widget on the report's day. SetUp fixes the
// clock, signs in an admin and stores those rows, so a screen built afterwards on the shared
// container finds them on its first load. The screen loads and saves asynchronously, so the tests
// poll with waitUntil before they read table cells, labels or the product's row. Window messages
// are collected in a list that can be checked for silence.
class ProductStockScreenTest : public test::AppContainerTest {
protected:
    // The base fixture comes first because the clock, container and database used below belong to
    // it. The session is saved after the stored one has finished loading, so the two do not
    // overlap.
    void SetUp() override {
        AppContainerTest::SetUp();
        // Set before a screen exists, since the report opens on the clock's day: the date button
        // is expected to say 11 Mar 2026 without anything having been picked.
        clock->setNow(kReportNow);
        storeTokens();
        waitForSessionLoaded();
        runTask(container.read(sessionNotifierProvider).save(test::anAdmin()));
        // With `context` as the receiver the connection ends when that object does. It is a member
        // of this fixture, so the lambda's `this` is not called after the fixture's own part is
        // gone.
        QObject::connect(&container.read(windowMessagesProvider), &WindowMessages::messageShown, &context,
                         [this](MessageKind, const QString& text, int) { messages.push_back(text); });
        // The 7 is what is left now, after the order below. The day's opening figure has to be
        // worked back from it: 7 in stock plus 3 sold gives 10.
        storeProduct("p1", "Widget", 7, "WG-1", std::nullopt);
        storeProduct("p2", "Bolt", 0, std::nullopt, std::nullopt);
        // This category keeps Resin out of the report. The tests wait for exactly two rows, Widget
        // and Bolt, and the summary counts 2 as well.
        storeProduct("p3", "Resin", 4, std::nullopt, QStringLiteral("__raw_material__"));
        db::OrdersCompanion order;
        order.status = QStringLiteral("completed");
        // No time zone is given, so this is 10:00 local time. The sale has to fall on 11 March, or
        // the day would show nothing going out and an opening stock of 7.
        order.createdAt = QDateTime(QDate(2026, 3, 11), QTime(10, 0));
        runTask(db->insert(db->orders(), db::OrdersCompanion::insert("o1", "b1", "POS-1", order)));
        db::OrderItemsCompanion item;
        item.quantity = 3;
        runTask(db->insert(db->orderItems(), db::OrderItemsCompanion::insert("i1", "o1", "p1", "Widget", item)));
    }
    // Writes the product's row directly, past the screens and their controllers. The quantity is
    // the present stock, and a product without a SKU or category gets a null there.
    void storeProduct(const QString& id, const QString& name, qint64 quantity, std::optional<QString> sku,
                      std::optional<QString> category) {
        db::ProductsCompanion o;
        o.quantity = quantity;
        o.sku = std::move(sku);
        o.categoryId = std::move(category);
        // The same cost for every product makes the revenue column easy to follow: a closing stock
        // of 7 at 100 shows "UGX 700", and one of 5 shows "UGX 500".
        o.costPrice = Money::fromWhole(100);
        // Created with their stock before the days the screen shows.
        o.createdAt = QDateTime(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC);
        o.updatedAt = o.createdAt;
        runTask(db->insert(db->products(), db::ProductsCompanion::insert(id, "b1", name, o)));
    }
    static QString cell(const QTableView& table, int row, int column) {
        return table.model()->index(row, column).data().toString();
    }
    // Gives the first row with that name, or -1 when there is none. A row number holds only until
    // the next reload, so the tests ask again after a search or a saved adjustment instead of
    // keeping the old one.
    static int rowNamed(const QTableView& table, const QString& name) {
        for (int r = 0; r < table.model()->rowCount(); ++r) {
            if (cell(table, r, ProductStockModel::NameColumn) == name) return r;
        }
        return -1;
    }
    // Looks at the buttons, item views and line edits that can take the focus. Other focusable
    // widgets, such as a plain scroll area, are passed over without a failure.
    static void expectNamedControls(QWidget& screen) {
        for (QWidget* control : screen.findChildren<QWidget*>()) {
            // isVisibleTo asks whether the control would show whenever the screen does, so a
            // control hidden on purpose is skipped, together with those the keyboard cannot reach.
            if (!control->isVisibleTo(&screen) || control->focusPolicy() == Qt::NoFocus) continue;
            if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractItemView*>(control) ||
                qobject_cast<QLineEdit*>(control)) {
                EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
            }
        }
    }
    // Leaves the screen at the width it was given, so a test that goes on clicking has to restore
    // its own size afterwards.
    static void renderAt(QWidget& screen, int width, const QString& name) {
        screen.resize(width, 720);
        // The layout reacts to the resize through events; they have to run before the picture is
        // taken, or it could show the earlier arrangement.
        QApplication::processEvents();
        test::saveScreenshot(screen, name);
    }

    QObject context;
    // Holds the texts in the order they were shown, without their kind. A test that ends with this
    // list empty had no window message after SetUp connected to it.
    std::vector<QString> messages;
    test::AppThemeScope theme;
};

// Follows one screen through its whole use, so the steps depend on each other: the search must be
// cleared before the row is clicked, and the figures after the adjustment build on those read at
// the start.
TEST_F(ProductStockScreenTest, ShowsThePeriodSearchesAndFollowsAnAdjustment) {
    ProductStockScreen screen(container);
    screen.resize(1300, 720);
    screen.show();
    // The summary's figures show once every row is counted, never a 0 before.
    const auto totalShown = [&] {
        // The label is found by its accessible name because its text is the figure under test. It
        // is looked up at every call, and an empty string means that no such label exists.
        for (QLabel* l : screen.findChildren<QLabel*>())
            if (l->accessibleName() == "Total Products") return l->text();
        return QString();
    };
    // U+2013 is an en dash, the placeholder for a figure not yet known. It is read straight after
    // show(), before the wait below gives the count a chance to arrive.
    EXPECT_EQ(totalShown(), QString(QChar(0x2013)));
    QTableView* table = screen.table();
    // An assertion rather than an expectation, because the cell reads that follow need both rows
    // to be there.
    ASSERT_TRUE(waitUntil([&] { return table->isVisible() && table->model()->rowCount() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return totalShown() == "2"; }));
    expectNamedControls(screen);
    EXPECT_EQ(screen.dateButton()->text(), "11 Mar 2026");
    EXPECT_TRUE(screen.periodButton(stock::StockPeriodMode::Day)->isChecked());
    // The actions column is the last one, so its index plus one is the full count. A user who may
    // not adjust stock gets a table that ends just before it.
    ASSERT_EQ(table->model()->columnCount(), ProductStockModel::ActionsColumn + 1);
    int widget = rowNamed(*table, "Widget");
    ASSERT_GE(widget, 0);
    // Opening minus out gives closing: 10 - 3 = 7. The opening 10 is stored nowhere; it follows
    // from the present stock and the order's 3.
    EXPECT_EQ(cell(*table, widget, ProductStockModel::OpeningColumn), "10");
    EXPECT_EQ(cell(*table, widget, ProductStockModel::OutColumn), "3");
    EXPECT_EQ(cell(*table, widget, ProductStockModel::ClosingColumn), "7");
    EXPECT_EQ(cell(*table, widget, ProductStockModel::RevenueColumn), "UGX 700");
    const int bolt = rowNamed(*table, "Bolt");
    // Bolt has a stock of 0, and its closing figure is drawn in this red. The colour is read from
    // the model's foreground role, so no painting is involved.
    EXPECT_EQ(table->model()->index(bolt, ProductStockModel::ClosingColumn).data(Qt::ForegroundRole).value<QColor>(),
              QColor(0xc6, 0x28, 0x28));
    renderAt(screen, 1200, QStringLiteral("product-stock-wide"));
    renderAt(screen, 400, QStringLiteral("product-stock-narrow"));
    // Back to the wide size after the narrow picture, so that the actions cell clicked further
    // down is laid out as it was at the start.
    screen.resize(1300, 720);

    // The month of the selected date.
    screen.periodButton(stock::StockPeriodMode::Month)->click();
    // The click puts the dash back at once: the figure of the old period must not stand under the
    // new period's name while the rows are counted again.
    EXPECT_EQ(totalShown(), QString(QChar(0x2013)));
    EXPECT_EQ(screen.dateButton()->text(), "Mar 2026");
    // The controller keeps its own form of the period, "2026-03", while the button shows "Mar
    // 2026"; both come from the selected 11 March.
    EXPECT_EQ(screen.controller().period().label, "2026-03");
    // The day already had two rows, so the row count alone could be satisfied by the old table.
    // The loading flag tells the month's rows from those.
    ASSERT_TRUE(waitUntil([&] { return !screen.controller().loading() && table->model()->rowCount() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return totalShown() == "2"; }));
    screen.periodButton(stock::StockPeriodMode::Day)->click();
    // Going to the month and back keeps the selected day: the button names the 11th again, not the
    // first of the month.
    EXPECT_EQ(screen.dateButton()->text(), "11 Mar 2026");

    // The search keeps a row by its code too; the summary keeps counting every row.
    // The search runs in SQL: its rows arrive after the keystrokes.
    QTest::keyClicks(screen.searchField(), "wg");
    // "wg" is found in the code "WG-1" whatever the case, and in neither name: "Widget" has other
    // letters between its W and its g.
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == 1; }));
    EXPECT_EQ(cell(*table, 0, ProductStockModel::NameColumn), "Widget");
    screen.searchField()->setText("zzz");
    // The labels are gathered once, before the search has answered, and the poll rereads the same
    // pointers. This works as long as the screen changes labels it already has instead of
    // replacing them.
    auto labels = screen.findChildren<QLabel*>();
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
            return l->isVisible() && l->text() == "No products matching \"zzz\"";
        });
    }));
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
        return l->accessibleName() == "Total Products" && l->text() == "2";
    }));
    screen.searchField()->clear();
    // Both rows must be back before the widget's position is taken, or the click would be aimed at
    // a row of the filtered table.
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == 2; }));

    // Add 5 to the widget's stock from its row.
    widget = rowNamed(*table, "Widget");
    const QRect actions = table->visualRect(table->model()->index(widget, ProductStockModel::ActionsColumn));
    // visualRect answers in the viewport's coordinates, so the click goes to the viewport and not
    // to the table around it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, actions.center());
    // The click returns while the dialog is still open, which lets the test work its fields
    // directly from here.
    StockAdjustDialog* dialog = screen.adjustDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Adjust Stock — Widget");
    // The dialog opens with a new quantity to set, filled in with the present stock. Changing to
    // an amount to add empties the field, so the 5 typed below is not joined to the 7.
    EXPECT_EQ(dialog->amountField()->text(), "7");
    dialog->modeButton(stock::AdjustMode::Add)->click();
    EXPECT_EQ(dialog->amountField()->accessibleName(), "Amount to add");
    EXPECT_EQ(dialog->amountField()->text(), "");
    dialog->amountField()->setText("5");
    test::saveScreenshot(*dialog, QStringLiteral("product-stock-adjust"));
    // The dialog deletes itself after closing, so the plain pointer may dangle from then on. The
    // QPointer turns null instead, and the wait takes either gone or hidden as closed.
    QPointer<StockAdjustDialog> open(dialog);
    dialog->saveButton()->click();
    EXPECT_FALSE(dialog->saveButton()->isEnabled());  // no second press while it runs
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
    // The dialog closing does not mean the table has read its rows again. The closing stock is
    // polled until it reaches 7 + 5 = 12, and a moment without the row counts as not ready.
    ASSERT_TRUE(waitUntil([&] {
        const int r = rowNamed(*table, "Widget");
        return r >= 0 && cell(*table, r, ProductStockModel::ClosingColumn) == "12";
    }));
    // The day opened at 10: the 5 added are the day's adjustment.
    widget = rowNamed(*table, "Widget");
    // Adding stock must not move the opening figure: 10 opened, 3 went out and 5 were added, which
    // makes the 12 now in stock.
    EXPECT_EQ(cell(*table, widget, ProductStockModel::OpeningColumn), "10");
    EXPECT_EQ(cell(*table, widget, ProductStockModel::OutColumn), "3");
    EXPECT_EQ(cell(*table, widget, ProductStockModel::AdjustedColumn), "+5");
    EXPECT_EQ(table->model()->headerData(ProductStockModel::AdjustedColumn, Qt::Horizontal).toString(), "Adjusted");
    EXPECT_TRUE(messages.empty());
}

// The colour most of a widget's pixels have as it draws itself: its fill.
QRgb stockChipFill(QWidget* w) {
    // grab() has the widget paint itself into a picture, so the result depends on its own drawing
    // and not on what may lie over it on the screen. The widget needs a size of at least one
    // pixel.
    const QImage image = w->grab().toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    // The text and the border cover fewer pixels than the background, so the largest count is the
    // fill. Two colours with equal counts would give the one with the lower value, as the map is
    // ordered by colour.
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
               return a.second < b.second;
           })->first;
}

// The chosen period shows plainly, as the dashboard's chips show theirs: its
// fill differs from the others', which share one, whether the choice came
// from a click or from the controller, and with the focus elsewhere (the
// focus ring alone marked it).
TEST_F(ProductStockScreenTest, TheChosenPeriodIsFilledAndFollowsTheMode) {
    ProductStockScreen screen(container);
    screen.resize(1300, 720);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return !screen.controller().loading(); }));
    using Mode = stock::StockPeriodMode;
    const Mode modes[] = {Mode::Day, Mode::Month, Mode::Year};
    // The steps run on one screen, each from the mode the last one left. Month is reached once by
    // a click and once through the controller, so both ways have to move the fill.
    const struct {
        const char* how;
        Mode mode;
        bool click;
    } steps[] = {{"opened", Mode::Day, false},
                 {"Month clicked", Mode::Month, true},
                 {"Year clicked", Mode::Year, true},
                 {"Day set by the controller", Mode::Day, false},
                 {"Month set by the controller", Mode::Month, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.how);
        if (step.click) {
            screen.periodButton(step.mode)->click();
        } else {
            screen.controller().setMode(step.mode);
        }
        // The focus goes to the search field so that no period button carries the focus ring,
        // which would add its own colours to the picture.
        screen.searchField()->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(screen.controller().mode(), step.mode);
        const QRgb chosen = stockChipFill(screen.periodButton(step.mode));
        std::vector<QRgb> others;
        for (const Mode m : modes) {
            // Exactly one button may be checked after each step, including when the mode was set
            // without touching the buttons.
            EXPECT_EQ(screen.periodButton(m)->isChecked(), m == step.mode);
            if (m != step.mode) others.push_back(stockChipFill(screen.periodButton(m)));
        }
        // Checked first because the next two lines index both entries.
        ASSERT_EQ(others.size(), 2u);
        EXPECT_EQ(others[0], others[1]);
        EXPECT_NE(chosen, others[0]) << std::hex << chosen;
    }
}

// The report's date picker by the keyboard alone: from the days Tab goes
// round the buttons to the month arrows, Shift+Tab the other way; an arrow
// turns the month, an arrow key picks a day, Enter takes it.
TEST_F(ProductStockScreenTest, TheDatePickerIsWorkedByTheKeyboardWithItsMonthArrowsNamed) {
    ProductStockScreen screen(container);
    screen.resize(1300, 720);
    screen.show();
    // Keyboard focus is given to widgets of the active window, so the window is made active by
    // hand here, and the picker likewise once it is open.
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(waitUntil([&] { return !screen.controller().loading(); }));
    std::vector<QString> forwards;
    std::vector<QString> backwards;
    bool opened = false;
    // Queued before the key press because the picker runs its own event loop: the Space below does
    // not return until the picker closes. This function runs inside that loop and does all the
    // work there.
    QTimer::singleShot(0, &screen, [&] {
        auto* picker = qobject_cast<DatePickerDialog*>(QApplication::activeModalWidget());
        if (!picker) return;
        opened = true;
        QApplication::setActiveWindow(picker);
        // Every way out of this function after the picker was found closes it. Leaving it open
        // would keep the test inside the picker's loop.
        if (!waitUntil([&] { return picker->isAncestorOf(QApplication::focusWidget()); })) return picker->reject();
        // There are five stops, so five Tabs go once round and end on the calendar again. The
        // Shift+Tab round after it therefore starts from the same place.
        forwards = test::namesAlongTab(5);
        backwards = test::namesAlongTab(5, true);
        // Three Tabs from the calendar pass OK and Cancel and reach "Previous month". The name is
        // checked before Space is pressed, so a changed order cannot press another button.
        test::namesAlongTab(3);
        if (test::accessibleView(QApplication::focusWidget()).name != QLatin1String("Previous month"))
            return picker->reject();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // Two more Tabs pass "Next month" and return to the calendar, where the arrow key moves
        // the day instead of the focus.
        test::namesAlongTab(2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    screen.dateButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(screen.dateButton(), Qt::Key_Space);
    // Stays false when no picker was active as the timer fired, so an empty result is not mistaken
    // for a wrong Tab order.
    ASSERT_TRUE(opened);
    EXPECT_EQ(forwards, (std::vector<QString>{"OK", "Cancel", "Previous month", "Next month", "Calendar"}));
    EXPECT_EQ(backwards, (std::vector<QString>{"Next month", "Previous month", "Cancel", "OK", "Calendar"}));
    // From 11 March the month arrow leads to 11 February, and the Right key to the 12th.
    EXPECT_EQ(screen.controller().selectedDate(), QDate(2026, 2, 12));
}

// In Arabic the page runs right to left; its date, its signed adjustments
// and the adjustment's "Remove (-)" still read as in English. What a screen
// reader is told stays the plain text.
TEST_F(ProductStockScreenTest, InARightToLeftPageDatesSignsAndModesReadAsInEnglish) {
    // Set up before the screen is built and kept to the end of the test, so that the screen and
    // the dialog it opens are both made in the right to left direction.
    const test::RightToLeftScope rightToLeft;
    ProductStockScreen screen(container);
    screen.resize(1300, 720);
    screen.show();
    QTableView* table = screen.table();
    ASSERT_TRUE(waitUntil([&] { return table->isVisible() && table->model()->rowCount() == 2; }));
    // Asks how the text comes out in a right to left paragraph. What is shown is compared through
    // this helper, what a screen reader gets is compared as it is.
    const auto drawn = [](const QString& text) { return test::drawnLeftToRight(text, Qt::RightToLeft); };
    EXPECT_EQ(drawn(screen.dateButton()->text()), "11 Mar 2026");
    EXPECT_EQ(screen.dateButton()->accessibleName(), "Date: 11 Mar 2026");
    screen.periodButton(stock::StockPeriodMode::Month)->click();
    EXPECT_EQ(drawn(screen.dateButton()->text()), "Mar 2026");
    screen.periodButton(stock::StockPeriodMode::Day)->click();
    ASSERT_TRUE(waitUntil([&] { return !screen.controller().loading() && table->model()->rowCount() == 2; }));

    // Remove 2 of the widget's 7: the day's adjustment reads "-2".
    screen.openAdjust(rowNamed(*table, "Widget"));
    StockAdjustDialog* dialog = screen.adjustDialog();
    ASSERT_NE(dialog, nullptr);
    const struct {
        stock::AdjustMode mode;
        const char* label;
    } modes[] = {{stock::AdjustMode::Add, "Add (+)"}, {stock::AdjustMode::Subtract, "Remove (-)"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.label);
        EXPECT_EQ(drawn(dialog->modeButton(m.mode)->text()), m.label);
        EXPECT_EQ(dialog->modeButton(m.mode)->accessibleName(), m.label);
    }
    dialog->modeButton(stock::AdjustMode::Subtract)->click();
    dialog->amountField()->setText("2");
    QPointer<StockAdjustDialog> open(dialog);
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
    // 7 - 2 = 5. The table is read again after the save, so the adjusted cell is looked up only
    // once this figure has arrived.
    ASSERT_TRUE(waitUntil([&] {
        const int r = rowNamed(*table, "Widget");
        return r >= 0 && cell(*table, r, ProductStockModel::ClosingColumn) == "5";
    }));
    const QModelIndex adjusted = table->model()->index(rowNamed(*table, "Widget"), ProductStockModel::AdjustedColumn);
    EXPECT_EQ(drawn(adjusted.data().toString()), "-2");
    // The accessible role has to hold the bare "-2", without any direction marks the displayed
    // text may carry.
    EXPECT_EQ(adjusted.data(Qt::AccessibleTextRole).toString(), "-2");
    const QModelIndex revenue = table->model()->index(rowNamed(*table, "Widget"), ProductStockModel::RevenueColumn);
    EXPECT_EQ(drawn(revenue.data().toString()), "UGX 500");
    test::saveScreenshot(screen, QStringLiteral("product-stock-rtl"));
}

// Every header shows whole ("Branch Deliveries" was cut at 1280): a column
// is never narrower than its header needs, whether the columns share the
// window's width or the table scrolls sideways, for an admin (with the
// adjust column) and for a branch's user.
TEST_F(ProductStockScreenTest, EveryColumnIsWideEnoughForItsHeader) {
    const struct {
        const char* who;
        AppSession session;
    } users[] = {{"admin", test::anAdmin()}, {"employee", test::anEmployee()}};
    for (const auto& u : users) {
        SCOPED_TRACE(u.who);
        // Saved before the screen is built, since the rights of the user decide how many columns
        // the table gets.
        runTask(container.read(sessionNotifierProvider).save(u.session));
        ProductStockScreen screen(container);
        screen.resize(1300, 720);
        screen.show();
        ASSERT_TRUE(waitUntil([&] { return !screen.controller().loading(); }));
        QTableView* table = screen.table();
        QHeaderView* header = table->horizontalHeader();
        for (const int width : {1000, 1200, 1280, 1650, 1920}) {
            SCOPED_TRACE(width);
            screen.resize(width, 720);
            // The columns take their new widths while the resize is handled, so they are measured
            // after the events have run.
            test::processEvents();
            int total = 0;
            for (int c = 0; c < table->model()->columnCount(); ++c) {
                SCOPED_TRACE(table->model()->headerData(c, Qt::Horizontal).toString().toStdString());
                EXPECT_GE(table->columnWidth(c), header->sectionSizeHint(c));
                total += table->columnWidth(c);
            }
            // The columns fill the window's width when it is wide enough for the table.
            if (width >= 1650) {
                // The tolerance is one pixel for each column, which leaves room for the rounding
                // when the width is shared out.
                EXPECT_NEAR(total, width - 24, table->model()->columnCount());
            }
        }
    }
}

// Only a new quantity starts at the stock: an amount to add or to remove
// starts empty, so that Save alone never empties or doubles a product.
TEST_F(ProductStockScreenTest, EachModeStartsItsAmountAfresh) {
    ProductStockScreen screen(container);
    screen.resize(1300, 720);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.table()->model()->rowCount() == 2; }));
    screen.openAdjust(rowNamed(*screen.table(), "Widget"));
    StockAdjustDialog* dialog = screen.adjustDialog();
    ASSERT_NE(dialog, nullptr);
    // The list comes back to Set and Subtract on purpose: the 7 has to return after an emptied
    // field, and it must not be carried over into the next mode.
    const struct {
        stock::AdjustMode mode;
        const char* text;
    } modes[] = {{stock::AdjustMode::Set, "7"},
                 {stock::AdjustMode::Subtract, ""},
                 {stock::AdjustMode::Add, ""},
                 {stock::AdjustMode::Set, "7"},
                 {stock::AdjustMode::Subtract, ""}};
    for (const auto& m : modes) {
        dialog->modeButton(m.mode)->click();
        EXPECT_EQ(dialog->amountField()->text(), m.text) << int(m.mode);
    }
    // "Remove (-)" and Save at once: refused, the stock stays whole.
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->amountError()->isVisibleTo(dialog); }));
    EXPECT_EQ(dialog->amountError()->text(), "Enter a quantity");
    // Reads the widget's row from the database. The same query serves twice, once to see the stock
    // untouched and once to see it changed.
    db::Query q;
    q.where = db->products().id().equals("p1");
    EXPECT_EQ(runTask(db->getSingle(db->products(), q)).quantity, 7);
    // A number typed into "Remove (-)" is taken away.
    dialog->amountField()->setText(QStringLiteral("2"));
    QPointer<StockAdjustDialog> open(dialog);
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
    // The mode is still Subtract from the last step of the list, so 7 - 2 leaves 5.
    EXPECT_EQ(runTask(db->getSingle(db->products(), q)).quantity, 5);
}

TEST_F(ProductStockScreenTest, AFailedAdjustmentKeepsTheDialogAndSaysWhy) {
    // The trigger makes any insert into sync_queue fail with "disk full". It is created before the
    // save, so the adjustment fails while it is being written and not when its input is checked.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    }));
    ProductStockScreen screen(container);
    screen.resize(1300, 720);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.table()->model()->rowCount() == 2; }));
    screen.openAdjust(rowNamed(*screen.table(), "Widget"));
    StockAdjustDialog* dialog = screen.adjustDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog is still in the mode it opened with, so this 2 would be the new stock. Had it
    // been stored, the read at the end would give 2 instead of 7.
    dialog->amountField()->setText("2");
    dialog->saveButton()->click();
    // The save button is off while the save runs. Waiting for it to come back as well makes sure
    // that the failed save has finished.
    ASSERT_TRUE(waitUntil([&] {
        return MessageBar::find(&screen) && MessageBar::find(&screen)->isShowingMessage() &&
               dialog->saveButton()->isEnabled();
    }));
    const MessageBar& bar = *MessageBar::find(&screen);
    EXPECT_EQ(bar.kind(), MessageKind::error);
    EXPECT_TRUE(bar.text().contains("disk full")) << bar.text().toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->amountField()->text(), "2");
    db::Query q;
    q.where = db->products().id().equals("p1");
    // The stock is unchanged although it was the queue's row that failed: an adjustment is not
    // kept without its entry in the queue.
    EXPECT_EQ(runTask(db->getSingle(db->products(), q)).quantity, 7);
}

TEST_F(ProductStockScreenTest, TheAdjustmentsAmountIsReadByTheQuantityReaderAndMarkedWhenRefused) {
    ProductStockScreen screen(container);
    screen.resize(1300, 720);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.table()->model()->rowCount() == 2; }));
    screen.openAdjust(rowNamed(*screen.table(), "Widget"));
    StockAdjustDialog* dialog = screen.adjustDialog();
    ASSERT_NE(dialog, nullptr);
    // Between them the cases cover text, a negative number, a number beyond the accepted range, a
    // zero where something must be added, and a fraction. Each names its mode, because the lower
    // limit differs between them.
    const struct {
        stock::AdjustMode mode;
        const char* text;
        QString message;
    } cases[] = {
        {stock::AdjustMode::Set, "abc", QStringLiteral("Enter a whole number, such as 12")},
        {stock::AdjustMode::Set, "-3", QStringLiteral("The quantity cannot be negative")},
        {stock::AdjustMode::Set, "4006381333931", quantityTooLargeMessage()},
        {stock::AdjustMode::Add, "0", QStringLiteral("The quantity must be at least 1")},
        {stock::AdjustMode::Subtract, "1.5", QStringLiteral("Enter a whole number, such as 12")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        dialog->modeButton(c.mode)->click();
        dialog->amountField()->setText(QString::fromLatin1(c.text));
        dialog->saveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return dialog->amountError()->isVisibleTo(dialog); }));
        EXPECT_EQ(dialog->amountError()->text(), c.message);
        // The message is also set as the field's accessible description, so it is tied to the
        // field and not just shown near it.
        EXPECT_EQ(dialog->amountField()->accessibleDescription(), c.message);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->saveButton()->isEnabled());
    }
    db::Query q;
    q.where = db->products().id().equals("p1");
    // Five refused saves later the stock is still 7.
    EXPECT_EQ(runTask(db->getSingle(db->products(), q)).quantity, 7);
    dialog->modeButton(stock::AdjustMode::Add)->click();
    dialog->amountField()->setText(QStringLiteral("1,000"));
    QPointer<StockAdjustDialog> open(dialog);
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
    // The comma is read as a thousands separator: "1,000" is 1000, and 7 + 1000 = 1007. Taken as a
    // decimal comma it would have added 1.
    EXPECT_EQ(runTask(db->getSingle(db->products(), q)).quantity, 1007);
}

TEST_F(ProductStockScreenTest, ABranchUserWithoutABranchSeesNoRowsAndNoAdjustColumn) {
    runTask(container.read(sessionNotifierProvider).save(test::anEmployee()));
    ProductStockScreen screen(container);
    screen.resize(1300, 720);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return !screen.controller().loading(); }));
    EXPECT_EQ(screen.table()->model()->rowCount(), 0);
    // The actions column is missing here, so its index equals the number of columns before it.
    EXPECT_EQ(screen.table()->model()->columnCount(), ProductStockModel::ActionsColumn);
    auto labels = screen.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
        return l->isVisible() && l->text() == "No branch assigned - please sync";
    }));
    // Both texts are visible together: one gives the reason, the other stands for the empty table.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->isVisible() && l->text() == "No products"; }));
}

// A screen that keeps the dialog it opened, or hands it out, never holds one
// that has gone: each dialog of the products screens opens again after it
// closed (and deleted itself), and the stock report's adjustment opens over
// one still open in its place.
TEST_F(ProductStockScreenTest, EachDialogOfTheProductScreensOpensAgainAfterItCloses) {
    // Each case knows how to build its screen, when its rows are ready and how to open its dialog.
    // The casts inside are sound because a case's functions are handed just the screen its own
    // `make` built.
    const struct {
        const char* name;
        std::function<std::unique_ptr<QWidget>(ProviderContainer&)> make;
        std::function<bool(QWidget&)> ready;
        std::function<QDialog*(QWidget&)> open;
    } cases[] = {
        {"stock adjustment",
         [](ProviderContainer& c) { return std::make_unique<ProductStockScreen>(c); },
         [](QWidget& w) { return static_cast<ProductStockScreen&>(w).table()->model()->rowCount() == 2; },
         [](QWidget& w) -> QDialog* {
             auto& screen = static_cast<ProductStockScreen&>(w);
             screen.openAdjust(rowNamed(*screen.table(), "Widget"));
             return screen.adjustDialog();
         }},
        {"product rename",
         [](ProviderContainer& c) { return std::make_unique<ProductListScreen>(c); },
         [](QWidget& w) { return static_cast<ProductListScreen&>(w).table()->model()->rowCount() > 0; },
         [](QWidget& w) { return static_cast<ProductListScreen&>(w).openEdit(0); }},
        {"price tier",
         [](ProviderContainer& c) { return std::make_unique<PriceTiersManagementScreen>(c); },
         [](QWidget&) { return true; },
         [](QWidget& w) -> QDialog* { return static_cast<PriceTiersManagementScreen&>(w).showDialog(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> screen = c.make(container);
        screen->resize(1300, 720);
        screen->show();
        ASSERT_TRUE(waitUntil([&] { return c.ready(*screen); }));
        // The second round is the one that matters: a screen still holding the first round's
        // deleted dialog would fail here.
        for (int round = 0; round < 2; ++round) {
            QPointer<QDialog> dialog = c.open(*screen);
            ASSERT_TRUE(dialog);
            EXPECT_TRUE(dialog->isVisible());
            dialog->reject();
            // The closed dialog deletes itself.
            ASSERT_TRUE(waitUntil([&] {
                // A dialog's deleteLater is carried out by the event loop, and may wait while a
                // test is polling. Sending the posted deletions by hand makes them happen during
                // the wait.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return dialog.isNull();
            }));
        }
    }

    // An adjustment opened over another takes its place.
    ProductStockScreen screen(container);
    screen.resize(1300, 720);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.table()->model()->rowCount() == 2; }));
    screen.openAdjust(rowNamed(*screen.table(), "Widget"));
    QPointer<StockAdjustDialog> first(screen.adjustDialog());
    // Opened while the first dialog has not been closed. The first must then go by itself, and the
    // screen must hand out the second.
    screen.openAdjust(rowNamed(*screen.table(), "Bolt"));
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return first.isNull();
    }));
    ASSERT_NE(screen.adjustDialog(), nullptr);
    EXPECT_EQ(screen.adjustDialog()->windowTitle(), "Adjust Stock — Bolt");
}

}  // namespace
}  // namespace vx
