// The choice chips offscreen, under the application's theme: the chosen
// chip's fill differs from the others' and the focused chip has a ring.
#include "presentation/kit/widgets/choice_chip.h"

#include "widget_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <map>

namespace vx {
namespace {

// The colour most of the button's pixels have: its fill.
QColor choiceChipFill(QPushButton* chip) {
    const QImage image = chip->grab().toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    return QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                      return a.second < b.second;
                  })->first);
}

TEST(ChoiceChip, TheChosenChipIsFilledAndTheFocusedOneRinged) {
    test::AppThemeScope theme;
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* chosen = new QPushButton(QStringLiteral("Month"), &row);
    auto* other = new QPushButton(QStringLiteral("Year"), &row);
    for (QPushButton* chip : {chosen, other}) {
        makeChoiceChip(chip);
        layout->addWidget(chip);
    }
    row.show();
    EXPECT_TRUE(chosen->isCheckable());
    chosen->setChecked(true);
    QApplication::processEvents();
    EXPECT_TRUE(test::colorsNear(choiceChipFill(chosen), QColor(0x6366F1), 2)) << choiceChipFill(chosen).name().toStdString();
    EXPECT_TRUE(test::colorsNear(choiceChipFill(other), QColor(0xF1F5F9), 2)) << choiceChipFill(other).name().toStdString();

    // The focus draws a ring of its own on the edge; the fill stays.
    const QImage before = other->grab().toImage();
    row.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&row));
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage focused = other->grab().toImage();
    EXPECT_EQ(focused.size(), before.size());
    EXPECT_NE(focused, before);
    EXPECT_TRUE(test::colorsNear(choiceChipFill(other), QColor(0xF1F5F9), 2));
}

}  // namespace
}  // namespace vx
