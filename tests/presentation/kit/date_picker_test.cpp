// The date picker offscreen: its month arrows have names a screen reader
// says and a place in the Tab order before the days, and Tab onto an arrow
// then Space turns the month.
#include "presentation/kit/widgets/date_picker.h"

#include "accessibility_support.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QTest>
#include <QToolButton>

#include <vector>

namespace vx {
namespace {

qsizetype placeOf(const std::vector<QWidget*>& stops, const QWidget* w) {
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (stops[i] == w) return qsizetype(i);
    return -1;
}

// The picker on 11 March 2026, of 2020 to 2027, in an active window.
void showActive(DatePickerDialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

TEST(DatePicker, TheMonthArrowsAreNamedAndReachedWithTabBeforeTheDays) {
    DatePickerDialog dialog(QDate(2026, 3, 11), QDate(2020, 1, 1), QDate(2027, 12, 31));
    showActive(dialog);
    auto* previous = dialog.calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
    auto* next = dialog.calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
    auto* days = dialog.calendar()->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(previous, nullptr);
    ASSERT_NE(next, nullptr);
    ASSERT_NE(days, nullptr);

    const struct {
        QToolButton* arrow;
        const char* name;
    } arrows[] = {{previous, "Previous month"}, {next, "Next month"}};
    for (const auto& a : arrows) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(a.arrow->accessibleName(), QString::fromLatin1(a.name));
        EXPECT_EQ(test::accessibleView(a.arrow).name, QString::fromLatin1(a.name));
        EXPECT_TRUE(a.arrow->focusPolicy() & Qt::TabFocus);
    }
    const std::vector<QWidget*> stops = test::tabStops(&dialog);
    const qsizetype p = placeOf(stops, previous);
    const qsizetype n = placeOf(stops, next);
    ASSERT_GE(p, 0);
    EXPECT_EQ(n, p + 1);
    EXPECT_LT(n, placeOf(stops, days));
    // Tab from the first arrow: the second, then the days.
    previous->setFocus(Qt::TabFocusReason);
    QTest::keyClick(previous, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
    QTest::keyClick(next, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), days);

    // The keyboard alone: Tab onto the next month's arrow, Space.
    next->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(next->hasFocus());
    QTest::keyClick(next, Qt::Key_Space);
    EXPECT_EQ(dialog.calendar()->monthShown(), 4);
    previous->setFocus(Qt::TabFocusReason);
    QTest::keyClick(previous, Qt::Key_Space);
    QTest::keyClick(previous, Qt::Key_Space);
    EXPECT_EQ(dialog.calendar()->monthShown(), 2);
}


TEST(DatePicker, TabAndShiftTabGoRoundTheArrowsTheDaysAndTheButtons) {
    DatePickerDialog dialog(QDate(2026, 3, 11), QDate(2020, 1, 1), QDate(2027, 12, 31));
    showActive(dialog);
    auto* days = dialog.calendar()->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    // The picker opens on the days.
    EXPECT_EQ(QApplication::focusWidget(), days);

    // Round once from the days, either way, with no day changed on the way.
    EXPECT_EQ(test::namesAlongTab(5), (std::vector<QString>{"OK", "Cancel", "Previous month", "Next month", "Calendar"}));
    EXPECT_EQ(QApplication::focusWidget(), days);
    EXPECT_EQ(test::namesAlongTab(5, true),
              (std::vector<QString>{"Next month", "Previous month", "Cancel", "OK", "Calendar"}));
    EXPECT_EQ(QApplication::focusWidget(), days);
    EXPECT_EQ(dialog.selectedDate(), QDate(2026, 3, 11));
}

}  // namespace
}  // namespace vx
