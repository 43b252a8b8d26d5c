// What a screen reader says of a text with an ampersand: a label shows its
// "&"s and is read with them, unless it has a buddy, whose shortcut a single
// "&" marks; a button's single "&" always marks its shortcut.
#include "presentation/kit/widgets/accessibility.h"

#include "accessibility_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace vx {
namespace {

TEST(AccessibleNames, ALabelIsReadWithItsAmpersandsUnlessItsBuddyTakesOneForItsShortcut) {
    installAccessibility();
    const struct {
        const char* text;
        bool buddy;
        const char* read;
    } cases[] = {
        {"Profit & Loss", false, "Profit & Loss"},
        {"SUPPLIER INVOICE & PRODUCT CREATION", false, "SUPPLIER INVOICE & PRODUCT CREATION"},
        {"R&D", false, "R&D"},
        {"Salt && Pepper", false, "Salt && Pepper"},  // shown as typed: two ampersands
        {"Ends with &", false, "Ends with &"},
        {"<b>Customer &amp; Date</b>", false, "Customer & Date"},  // rich text, read as plain text
        {"&Name", true, "Name"},                                   // the shortcut's mark alone goes
        {"Profit && Loss", true, "Profit & Loss"},
        {"Customer &Date && Time", true, "Customer Date & Time"},
    };
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto* label = new QLabel(QString::fromUtf8(c.text), &page);
        column->addWidget(label);
        if (c.buddy) {
            auto* field = new QLineEdit(&page);
            column->addWidget(field);
            label->setBuddy(field);
        }
        EXPECT_EQ(test::accessibleView(label).name, QString::fromUtf8(c.read));
        EXPECT_EQ(test::accessibleView(label).role, QAccessible::StaticText);
    }
}

TEST(AccessibleNames, AFieldIsNamedByItsCaptionAsTheCaptionReads) {
    installAccessibility();
    QWidget page;
    auto* caption = new QLabel(QStringLiteral("Terms && Conditions"), &page);
    auto* field = new QLineEdit(&page);
    nameByCaption(field, caption);
    EXPECT_EQ(test::accessibleView(field).name, QStringLiteral("Terms & Conditions"));
    EXPECT_EQ(test::accessibleView(caption).name, QStringLiteral("Terms & Conditions"));
}

TEST(AccessibleNames, AButtonsSingleAmpersandMarksItsShortcutWhateverItsRole) {
    installAccessibility();
    QWidget page;
    const struct {
        const char* text;
        const char* read;
    } cases[] = {{"Save && Print", "Save & Print"}, {"&Approve", "Approve"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto* plain = new QPushButton(QString::fromUtf8(c.text), &page);
        EXPECT_EQ(test::accessibleView(plain).name, QString::fromUtf8(c.read));
        auto* tab = new QPushButton(&page);
        tab->setCheckable(true);
        setAccessibleRole(tab, QAccessible::PageTab);
        tab->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(test::accessibleView(tab).name, QString::fromUtf8(c.read));
    }
}

}  // namespace
}  // namespace vx
