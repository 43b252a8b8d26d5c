// The suggestion field: filtering an owner's list through a callback, the
// popup's limit, and the keys Up, Down, Enter and Escape.
#include "presentation/kit/widgets/suggestion_field.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

namespace vx {
namespace {

// Fixture for a field inside a shown dialog. The field asks its owner two things: which entries
// match a text, as indexes into fruits, and what text an entry has. Indexes 0 to 11 are "Fruit 0"
// to "Fruit 11", then Apple is 12, Apricot 13 and Banana 14.
class SuggestionFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 12; ++i) fruits << QStringLiteral("Fruit %1").arg(i);
        fruits << QStringLiteral("Apple") << QStringLiteral("Apricot") << QStringLiteral("Banana");
        field = new SuggestionField(&dialog);
        auto* column = new QVBoxLayout(&dialog);
        column->addWidget(field);
        ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        column->addWidget(ok);
        field->setLabel(QStringLiteral("Fruit"));
        field->setMaxOptions(5);
        // Returns positions in fruits, not texts, and stops once limit is reached. An empty text
        // is contained in every string, so an empty field gets the first five entries.
        field->setFilter([this](const QString& text, int limit) {
            ++filterCalls;
            std::vector<int> out;
            for (int i = 0; i < fruits.size() && int(out.size()) < limit; ++i) {
                if (fruits[i].contains(text.trimmed(), Qt::CaseInsensitive)) out.push_back(i);
            }
            return out;
        });
        // Answers the display role alone and gives an invalid QVariant for other roles. The
        // accessible text that the first test reads must therefore come from the field itself.
        field->setDescribe([this](int entry, int role) -> QVariant {
            if (role == Qt::DisplayRole) return fruits[entry];
            return {};
        });
        dialog.resize(300, 120);
        dialog.show();
        field->lineEdit()->setFocus();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no keys are sent to a
        // window that did not appear.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    // Looks entries up in fruits as it is now, so options filtered before a change to fruits would
    // yield the wrong names until refresh() runs.
    QStringList shown() const {
        QStringList out;
        for (int entry : field->options()) out << fruits[entry];
        return out;
    }
    QString current() const { return field->popup()->currentIndex().data().toString(); }

    // The callbacks read this list through this. It is declared before dialog and so is destroyed
    // after the dialog and its child field.
    QStringList fruits;
    QDialog dialog;
    SuggestionField* field = nullptr;
    QPushButton* ok = nullptr;
    int filterCalls = 0;
};

TEST_F(SuggestionFieldTest, TypingFiltersTheOwnersListAndKeepsToTheLimit) {
    QTest::keyClicks(field->lineEdit(), QStringLiteral("AP"));
    EXPECT_TRUE(field->popupShown());
    EXPECT_EQ(shown(), (QStringList{"Apple", "Apricot"}));
    EXPECT_EQ(field->popup()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Apple"));
    EXPECT_EQ(field->lineEdit()->accessibleName(), QStringLiteral("Fruit"));
    EXPECT_EQ(field->popup()->accessibleName(), QStringLiteral("Fruit options"));

    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("fruit"));
    // All twelve "Fruit n" entries match, but the filter stops at the limit of 5.
    EXPECT_EQ(shown().size(), 5);

    // These keys are appended, so the text is now "fruitzzz".
    QTest::keyClicks(field->lineEdit(), QStringLiteral("zzz"));
    EXPECT_FALSE(field->popupShown()) << "no match, no list";
}

TEST_F(SuggestionFieldTest, ArrowsMoveEnterChoosesAndTheDialogKeepsTheKey) {
    QSignalSpy chosen(field, &SuggestionField::chosen);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // The text is empty here. The first Down opens the list with row 0 current instead of stepping
    // on to row 1.
    QTest::keyClick(field->lineEdit(), Qt::Key_Down);
    ASSERT_TRUE(field->popupShown()) << "Down opens the list";
    EXPECT_EQ(current(), QStringLiteral("Fruit 0"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Down);
    QTest::keyClick(field->lineEdit(), Qt::Key_Down);
    QTest::keyClick(field->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(current(), QStringLiteral("Fruit 1"));
    // Row 1 plus ten steps would be row 11. The current row stays at 4, the last of five, and does
    // not wrap to the top.
    for (int i = 0; i < 10; ++i) QTest::keyClick(field->lineEdit(), Qt::Key_Down);
    EXPECT_EQ(current(), QStringLiteral("Fruit 4")) << "stops at the last option";

    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 4);
    EXPECT_EQ(field->text(), QStringLiteral("Fruit 4"));
    EXPECT_FALSE(field->popupShown());
    EXPECT_EQ(accepted.size(), 0) << "Enter on an open list chooses, it does not press the default button";
}

TEST_F(SuggestionFieldTest, EscapeClosesTheListOnlyAndKeepsTheText) {
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("Ban"));
    ASSERT_TRUE(field->popupShown());
    QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(field->popupShown());
    EXPECT_TRUE(dialog.isVisible());
    // A QDialog rejects itself when Escape reaches it, so no signal here means that the field
    // consumed the key.
    EXPECT_EQ(rejected.size(), 0);
    EXPECT_EQ(field->text(), QStringLiteral("Ban"));
}

TEST_F(SuggestionFieldTest, AClickChoosesAndANewListIsFilteredAgain) {
    QSignalSpy chosen(field, &SuggestionField::chosen);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("apr"));
    ASSERT_TRUE(field->popupShown());
    QListView* popup = field->popup();
    // Item views take mouse events on their viewport, and visualRect() is in the viewport's
    // coordinates.
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(popup->model()->index(0, 0)).center());
    ASSERT_EQ(chosen.size(), 1);
    // The signal carries the entry, not the row: row 0 was clicked, and the entry is 13.
    EXPECT_EQ(fruits[chosen[0][0].toInt()], QStringLiteral("Apricot"));

    QTest::keyClick(field->lineEdit(), Qt::Key_Down);
    // Prepending moves every index up by one, so Apricot goes from 13 to 14 and the old 13 now
    // means Apple. refresh() has to run the filter again.
    fruits.prepend(QStringLiteral("Apricot jam"));
    field->refresh();
    EXPECT_EQ(shown(), (QStringList{"Apricot jam", "Apricot"}));
}

}  // namespace
}  // namespace vx
