// Figures, signs and dates in a right-to-left page: as the formatters write
// them they read the wrong way round there ("-96" as "96-"); as widgets are
// given them they read as in English, and left to right nothing changes.
#include "presentation/kit/widgets/reading_order.h"

#include "widget_support.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTimeZone>

namespace vx {
namespace {

struct ReadingCase {
    const char* what;
    QString text;
    QString drawnWithoutIsolates;  // how the formatter's text reads right to left
};

TEST(ReadingOrder, FiguresSignsAndDatesReadAsInEnglishInARightToLeftPage) {
    const Fmt fmt(AppCurrency::of(QStringLiteral("USD")));
    const QDateTime at(QDate(2026, 12, 9), QTime(1, 30), QTimeZone::systemTimeZone());
    const ReadingCase cases[] = {
        {"a negative count", QStringLiteral("-96"), QStringLiteral("96-")},
        {"a signed gain", QStringLiteral("+2"), QStringLiteral("2+")},
        {"a date", Fmt::date(at), QStringLiteral("Dec 2026 09")},
        {"a date and time", Fmt::dateTime(at), QStringLiteral("Dec 2026 01:30 09")},
        {"a negative amount in dollars", fmt.money(-1500.0), QStringLiteral("1,500- $")},
        {"a short negative amount", fmt.compact(-1500.0), QStringLiteral("1.5K-$")},
        {"a negative number", Fmt::num(-0.5), QStringLiteral("0.5-")},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The fault itself: the formatter's text, right to left.
        EXPECT_EQ(test::drawnLeftToRight(c.text, Qt::RightToLeft), c.drawnWithoutIsolates);
        // As shown: its English order, on its own and after an Arabic word.
        const QString shown = shownFigure(c.text, Qt::RightToLeft);
        EXPECT_EQ(test::drawnLeftToRight(shown, Qt::RightToLeft), c.text);
        const QString total = QString::fromUtf8("المجموع ");
        const QString drawnTotal = test::drawnLeftToRight(total, Qt::RightToLeft);
        EXPECT_EQ(test::drawnLeftToRight(total + shown, Qt::RightToLeft), c.text + drawnTotal);
        EXPECT_EQ(withoutIsolates(shown), c.text);
        // Left to right the text is the formatter's own.
        EXPECT_EQ(shownFigure(c.text, Qt::LeftToRight), c.text);
    }
}

TEST(ReadingOrder, TextsThatReadTheSameBothWaysAndLabelsInTheirOwnDirection) {
    for (const char* same : {"", "96", "1,234.5", "0"}) {
        SCOPED_TRACE(same);
        EXPECT_EQ(shownFigure(QString::fromLatin1(same), Qt::RightToLeft), QString::fromLatin1(same));
    }
    // "Remove (-)" keeps its sign after its word; an Arabic label reads as Arabic.
    const QString remove = QStringLiteral("Remove (-)");
    EXPECT_EQ(test::drawnLeftToRight(remove, Qt::RightToLeft), QStringLiteral("(-) Remove"));
    EXPECT_EQ(test::drawnLeftToRight(shownLabel(remove, Qt::RightToLeft), Qt::RightToLeft), remove);
    EXPECT_EQ(shownLabel(remove, Qt::LeftToRight), remove);
    const QString arabic = QString::fromUtf8("إزالة (-)");
    EXPECT_EQ(test::drawnLeftToRight(shownLabel(arabic, Qt::RightToLeft), Qt::RightToLeft),
              test::drawnLeftToRight(arabic, Qt::RightToLeft));

    // Without a direction given, the application's.
    const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(shownFigure(QStringLiteral("-96")), QStringLiteral("\u2066-96\u2069"));
    EXPECT_EQ(ShownFmt::num(-96), QStringLiteral("\u2066-96\u2069"));
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(shownFigure(QStringLiteral("-96")), QStringLiteral("-96"));
    EXPECT_EQ(ShownFmt::date(QDateTime(QDate(2024, 3, 5), QTime(12, 0))), QStringLiteral("05 Mar 2024"));
    QGuiApplication::setLayoutDirection(before);
}

}  // namespace
}  // namespace vx
