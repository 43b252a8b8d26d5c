// Names and descriptions from people and the server are shown as the
// characters they are: "<h1>Big</h1>" never reads as markup.
#include "presentation/kit/widgets/plain_text.h"

#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/elided_label.h"
#include "widget_support.h"

#include "test_support.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

namespace vx {
namespace {

// Holds a complete tag pair, so a QLabel left on Qt::AutoText would take it for rich text; a
// string without tags would pass these tests either way.
const QString kMarkup = QStringLiteral("<h1>Big</h1>");

class PlainTextTest : public ::testing::Test {
protected:
    // A failed ASSERT here leaves only this helper, so the calling test still runs on.
    void show() {
        window.resize(600, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Declared before the layout, which is built on its address; as the parent it also deletes the
    // layout and the labels, so no test frees them.
    QWidget window;
    QVBoxLayout* column = new QVBoxLayout(&window);
};

TEST_F(PlainTextTest, AKitLabelShowsAMarkedUpNameAsItsCharacters) {
    auto* name = new ElidedLabel(&window);
    name->setFullText(kMarkup);
    column->addWidget(name);
    QLabel* themed = themedLabel(kMarkup, "body", &window);
    column->addWidget(themed);
    show();
    // The cast gives both list entries one type, without which the loop's list would not compile.
    for (QLabel* label : {static_cast<QLabel*>(name), themed}) {
        EXPECT_TRUE(test::showsTextLiterally(*label));
        EXPECT_EQ(label->text(), kMarkup);
        // All twelve characters take their room: no heading of three letters.
        EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(kMarkup));
    }
}

TEST_F(PlainTextTest, EveryLabelLeftToQtsGuessIsPlainAndRichTextIsAskedFor) {
    auto* guessed = new QLabel(kMarkup, &window);
    // Once escaped, the inner tags are plain characters and only the outer bold pair is markup.
    auto* rich = new QLabel(QStringLiteral("<b>") + kMarkup.toHtmlEscaped() + QStringLiteral("</b>"), &window);
    rich->setTextFormat(Qt::RichText);
    column->addWidget(guessed);
    column->addWidget(rich);
    show();
    EXPECT_TRUE(test::showsTextLiterally(*guessed));
    EXPECT_EQ(rich->textFormat(), Qt::RichText) << "a label that asks for rich text keeps it";

    // A label made after the window is on screen too.
    auto* later = new QLabel(kMarkup, &window);
    column->addWidget(later);
    // A child added to a visible parent starts hidden; this shows it at once, with no event loop
    // run before the check.
    later->show();
    EXPECT_TRUE(test::showsTextLiterally(*later));
}

TEST_F(PlainTextTest, ATooltipShowsAMarkedUpNameAsItsCharacters) {
    auto* name = new ElidedLabel(&window);
    name->setFullText(kMarkup);
    column->addWidget(name);
    show();
    QToolTip::showText(name->mapToGlobal(QPoint(2, 2)), name->toolTip(), name);
    QLabel* tip = nullptr;
    // Qt's tooltip class is private, so its window is found by class name; an empty tooltip would
    // show none and leave the pointer null.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible()) tip = qobject_cast<QLabel*>(top);
    }
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text(), kMarkup);
    EXPECT_TRUE(test::showsTextLiterally(*tip));
    QToolTip::hideText();
}

}  // namespace
}  // namespace vx
