// Figures, signs and dates in a right-to-left page: as the formatters write
// them they read the wrong way round there ("-96" as "96-"); as widgets are
// given them they read as in English, and left to right nothing changes.
#include "presentation/kit/widgets/reading_order.h"

#include "presentation/kit/widgets/paged_table.h"

#include "widget_support.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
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

// A caption before its figure, on a right-to-left page: as a plain label
// draws it, its colon stands at its left end, beside the figure on its left,
// as an Arabic caption's does; its words keep their English order, and a
// screen reader reads it as it is written. Left to right nothing changes.
TEST(ReadingOrder, ACaptionsColonStandsBesideItsFigureInARightToLeftPage) {
    const struct {
        QString caption;
        QString drawnRightToLeft;
    } cases[] = {
        {QStringLiteral("Subtotal:"), QStringLiteral(":Subtotal")},
        {QStringLiteral("Total:"), QStringLiteral(":Total")},
        {QStringLiteral("Balance:"), QStringLiteral(":Balance")},
        {QStringLiteral("After Discount:"), QStringLiteral(":After Discount")},
        {QStringLiteral("Discount (UGX):"), QStringLiteral(":Discount (UGX)")},
        {QStringLiteral("Amount Paid (KES):"), QStringLiteral(":Amount Paid (KES)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        QLabel plain(c.caption);
        // The fault itself: the English caption keeps its colon at its right end.
        EXPECT_EQ(test::drawnLeftToRight(plain), c.caption);
        QLabel shown(shownCaption(c.caption, Qt::RightToLeft));
        EXPECT_EQ(test::drawnLeftToRight(shown), c.drawnRightToLeft);
        EXPECT_EQ(withoutIsolates(shown.text()), c.caption);
        EXPECT_EQ(shownCaption(c.caption, Qt::LeftToRight), c.caption);
    }
    EXPECT_EQ(shownCaption(QString(), Qt::RightToLeft), QString());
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

namespace vx {
namespace {

// A paged table of names and figures in a right-to-left application: its
// figures (a negative amount, a date, a signed count, a reference) are drawn
// in their English order while a name in Arabic keeps its own; a screen
// reader reads the source's plain texts; left to right the texts are the
// source's own.
TEST(ReadingOrder, APagedTableShowsItsFiguresInEnglishOrderRightToLeft) {
    const Fmt fmt(AppCurrency::of(QStringLiteral("USD")));
    const QDateTime at(QDate(2026, 3, 11), QTime(9, 5), QTimeZone::systemTimeZone());
    const QString arabicName = QString::fromUtf8("صابون ٢");
    const QStringList cells{fmt.money(Money::fromWhole(-1500)), Fmt::date(at), QStringLiteral("-96"),
                            QStringLiteral("+2"), QStringLiteral("INV-0001"), arabicName, QStringLiteral("Soap")};
    QStandardItemModel source(1, int(cells.size()));
    for (int c = 0; c < cells.size(); ++c) source.setItem(0, c, new QStandardItem(cells[c]));
    PagedTable table({10});
    table.setSourceModel(&source);
    QAbstractItemModel* shown = table.view()->model();

    const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    for (int c = 0; c < cells.size(); ++c) {
        SCOPED_TRACE(cells[c].toStdString());
        const QString display = shown->index(0, c).data(Qt::DisplayRole).toString();
        if (cells[c] == arabicName || cells[c] == QStringLiteral("Soap")) {
            EXPECT_EQ(display, cells[c]);
        } else {
            EXPECT_EQ(test::drawnLeftToRight(display, Qt::RightToLeft), cells[c]);
        }
        EXPECT_EQ(withoutIsolates(display), cells[c]);
    }
    // The faults themselves, as the source gives them.
    EXPECT_EQ(test::drawnLeftToRight(cells[0], Qt::RightToLeft), QStringLiteral("1,500- $"));
    EXPECT_EQ(test::drawnLeftToRight(cells[1], Qt::RightToLeft), QStringLiteral("Mar 2026 11"));
    EXPECT_EQ(test::drawnLeftToRight(cells[3], Qt::RightToLeft), QStringLiteral("2+"));
    QGuiApplication::setLayoutDirection(before);

    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    for (int c = 0; c < cells.size(); ++c) EXPECT_EQ(shown->index(0, c).data().toString(), cells[c]);
    QGuiApplication::setLayoutDirection(before);
}

TEST(ReadingOrder, ACellIsShownAsAFigureWhenItHoldsDigitsAndNoRightToLeftLetter) {
    const struct {
        const char* text;
        bool asFigure;
    } cases[] = {{"-96", true},          {"UGX -1,500", true}, {"11 Mar 2026", true}, {"Soap", false},
                 {"", false},            {"96", false},        {"صابون 2", false},   {"\u2066-96\u2069", false}};
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        const QString shown = shownCell(text, Qt::RightToLeft);
        EXPECT_EQ(shown, c.asFigure ? shownFigure(text, Qt::RightToLeft) : text);
        EXPECT_EQ(shownCell(text, Qt::LeftToRight), text);
    }
}

}  // namespace
}  // namespace vx
