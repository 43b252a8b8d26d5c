// The paged table and the date picker shared by the lists and filters.
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/paged_table.h"

#include "widget_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace vx {
namespace {

// A source of `rows` rows of two columns: "r<i>" and i.
void fill(QStandardItemModel& model, int rows) {
    // clear() drops the headers as well as the rows, so the labels are set again after it.
    model.clear();
    model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Number")});
    for (int i = 0; i < rows; ++i) {
        // The model takes ownership of the items. Both columns hold strings, the number included.
        model.appendRow({new QStandardItem(QStringLiteral("r%1").arg(i)), new QStandardItem(QString::number(i))});
    }
}

TEST(PageProxyModelTest, CountsPagesAndShowsTheRowsOfOne) {
    struct Case {
        int rows;
        int pageSize;
        int page;
        int expectedPages;
        int expectedPage;
        int shown;
        // Null when the page has no rows, and the cell check is then skipped.
        const char* firstShown;
    };
    // Pages count from 0. 25 rows by 10 make pages of 10, 10 and 5, so page 2 starts at r20. With
    // 10001 rows by 1 the cap leaves 9998 as the last page, showing r9998 alone; the two rows
    // after it are on no page.
    const Case cases[] = {
        {0, 10, 0, 1, 0, 0, nullptr},          // no rows: still one page
        {25, 10, 0, 3, 0, 10, "r0"},
        {25, 10, 2, 3, 2, 5, "r20"},           // the last page holds the rest
        {25, 10, 7, 3, 2, 5, "r20"},           // past the end: the last page
        {30, 10, 2, 3, 2, 10, "r20"},
        {10001, 1, 9998, 9999, 9998, 1, "r9998"},  // at most 9999 pages
        {10001, 1, 10000, 9999, 9998, 1, "r9998"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows by " << c.pageSize << ", page " << c.page);
        QStandardItemModel source;
        fill(source, c.rows);
        PageProxyModel pages;
        pages.setSourceModel(&source);
        pages.setPageSize(c.pageSize);
        // Comes last because the page is limited to those that exist for the current source and
        // size, and a new size returns to the first page.
        pages.setPage(c.page);
        EXPECT_EQ(pages.pageCount(), c.expectedPages);
        EXPECT_EQ(pages.page(), c.expectedPage);
        EXPECT_EQ(pages.rowCount(), c.shown);
        EXPECT_EQ(pages.columnCount(), 2);
        if (c.firstShown) { EXPECT_EQ(pages.index(0, 0).data().toString(), QString::fromLatin1(c.firstShown)); }
        // Headers come through from the source even when there are no rows.
        EXPECT_EQ(pages.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Number"));
    }
}

TEST(PageProxyModelTest, FollowsTheSourceAndReturnsToTheFirstPageOnANewSize) {
    QStandardItemModel source;
    fill(source, 45);
    PageProxyModel pages;
    pages.setSourceModel(&source);
    // No size has been set, so the default applies. Page 4 starting at r40 means ten rows a page,
    // and this last page holds rows 40 to 44.
    pages.setPage(4);
    EXPECT_EQ(pages.index(0, 0).data().toString(), QStringLiteral("r40"));
    // On page 4 the mapping adds or takes away 40: row 2 is source row 42, and source row 43 is
    // row 3.
    EXPECT_EQ(pages.mapToSource(pages.index(2, 1)), source.index(42, 1));
    EXPECT_EQ(pages.mapFromSource(source.index(43, 0)), pages.index(3, 0));
    EXPECT_FALSE(pages.mapFromSource(source.index(3, 0)).isValid()) << "not on this page";

    // Rows going away take the page with them to the new last page.
    source.removeRows(12, 30);
    EXPECT_EQ(pages.page(), 1);
    EXPECT_EQ(pages.rowCount(), 5);

    // A changed cell on the page is announced at its place on the page.
    std::vector<int> changedRows;
    QObject::connect(&pages, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex&) { changedRows.push_back(from.row()); });
    source.setData(source.index(11, 0), QStringLiteral("changed"));
    source.setData(source.index(3, 0), QStringLiteral("elsewhere"));
    // Source row 11 is row 11 - 10 = 1 of page 1. Row 3 belongs to page 0, so its change is not
    // announced.
    EXPECT_EQ(changedRows, std::vector<int>{1});

    pages.setPageSize(50);
    EXPECT_EQ(pages.page(), 0);
    // All 15 remaining rows fit on one page of 50.
    EXPECT_EQ(pages.rowCount(), 15);
}

TEST(PagedTableTest, ControlsMoveBetweenPagesAndChooseTheSize) {
    // Declared before the table, so that it is destroyed after it.
    test::AppThemeScope theme;
    QStandardItemModel source;
    fill(source, 23);
    // The sizes on offer; the table starts with the first, as the range 1–10 shows.
    PagedTable table({10, 50, 100});
    table.setSourceModel(&source);
    table.resize(700, 420);
    table.show();

    EXPECT_EQ(table.rangeLabel()->text(), QStringLiteral("1–10 of 23"));
    EXPECT_FALSE(table.previousButton()->isEnabled());
    table.nextButton()->click();
    // 23 rows by 10 make three pages, so the second click reaches the last one and the next button
    // goes off.
    table.nextButton()->click();
    // The label counts from 1 and includes both ends: source rows 20 to 22 read as 21–23.
    EXPECT_EQ(table.rangeLabel()->text(), QStringLiteral("21–23 of 23"));
    EXPECT_FALSE(table.nextButton()->isEnabled());
    EXPECT_EQ(table.view()->model()->index(0, 0).data().toString(), QStringLiteral("r20"));
    test::saveScreenshot(table, QStringLiteral("paged_table"));

    int chosen = 0;
    QObject::connect(&table, &PagedTable::pageSizeChosen, [&](int size) { chosen = size; });
    table.pageSizeBox()->setCurrentIndex(1);
    // QComboBox emits activated only when the user picks an entry, not on setCurrentIndex, so the
    // test emits it by hand to stand in for the user.
    emit table.pageSizeBox()->activated(1);
    EXPECT_EQ(chosen, 50);
    // The table was on page 2, and choosing a size takes it back to the first page.
    EXPECT_EQ(table.page(), 0);
    EXPECT_EQ(table.rangeLabel()->text(), QStringLiteral("1–23 of 23"));
    // The casts give the list a single element type, which the loop needs to deduce it.
    for (QWidget* control : {static_cast<QWidget*>(table.pageSizeBox()), static_cast<QWidget*>(table.nextButton()),
                             static_cast<QWidget*>(table.previousButton()), static_cast<QWidget*>(table.view())}) {
        EXPECT_FALSE(control->accessibleName().isEmpty());
    }
}

TEST(DatePickerTest, StartsWithinItsRangeAndPicksOrCancels) {
    const QDate first(2020, 1, 1);
    const QDate last(2026, 12, 31);
    // The dialog is built but not shown here. A starting date before the range moves to its first
    // day, and one after it to its last.
    EXPECT_EQ(DatePickerDialog(QDate(2019, 5, 5), first, last).selectedDate(), first);
    EXPECT_EQ(DatePickerDialog(QDate(2030, 5, 5), first, last).selectedDate(), last);
    EXPECT_EQ(DatePickerDialog(QDate(2024, 2, 29), first, last).calendar()->minimumDate(), first);

    // The person picks a day and confirms; then opens it again and cancels.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<DatePickerDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->calendar()->setSelectedDate(QDate(2024, 3, 9));
        dialog->accept();
    });
    // Differs from the starting date, so the result must come from the day picked in the calendar.
    EXPECT_EQ(pickDate(nullptr, QDate(2024, 2, 29), first, last), QDate(2024, 3, 9));
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<DatePickerDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->reject();
    });
    // Cancelling gives no date, not the starting one, so callers can tell it from a choice.
    EXPECT_EQ(pickDate(nullptr, QDate(2024, 2, 29), first, last), std::nullopt);
}

}  // namespace
}  // namespace vx
