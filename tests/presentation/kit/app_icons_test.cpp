// The drawn icons: each draws, in its colour, inside the square it is given;
// the names of the menu's and the tour guide's tables find their icons. The
// table test also leaves a contact sheet of every icon, app_icons.png, with
// the other screenshots, for looking at them.
#include "presentation/kit/widgets/app_icons.h"

#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/tour/tour_steps.h"

#include "test_support.h"
#include "widget_support.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace vx {
namespace {

struct IconCase {
    AppIcon icon;
    const char* name;
};

constexpr IconCase kIcons[] = {
    {AppIcon::Dashboard, "dashboard"},
    {AppIcon::RobotArm, "robot_arm"},
    {AppIcon::InventoryBox, "inventory"},
    {AppIcon::Money, "money"},
    {AppIcon::Office, "office"},
    {AppIcon::ShieldPerson, "shield_person"},
    {AppIcon::Till, "till"},
    {AppIcon::Bank, "bank"},
    {AppIcon::BarChart, "bar_chart"},
    {AppIcon::MoneyOff, "money_off"},
    {AppIcon::Compass, "compass"},
    {AppIcon::Logout, "logout"},
    {AppIcon::People, "people"},
    {AppIcon::Home, "home"},
    {AppIcon::Receipt, "receipt"},
    {AppIcon::Settings, "settings"},
    {AppIcon::Route, "route"},
    {AppIcon::ClipboardCheck, "clipboard_check"},
    {AppIcon::GroupAdd, "group_add"},
    {AppIcon::Play, "play"},
    {AppIcon::Bell, "bell"},
    {AppIcon::Calculator, "calculator"},
    {AppIcon::Eye, "eye"},
    {AppIcon::EyeOff, "eye_off"},
    {AppIcon::NoNetwork, "no_network"},
    {AppIcon::Growth, "growth"},
    {AppIcon::Factory, "factory"},
    {AppIcon::Briefcase, "briefcase"},
    {AppIcon::ArrowBack, "arrow_back"},
    {AppIcon::ArrowForward, "arrow_forward"},
    {AppIcon::Close, "close"},
    {AppIcon::Store, "store"},
    {AppIcon::Person, "person"},
    {AppIcon::Search, "search"},
    {AppIcon::Add, "add"},
    {AppIcon::DeleteSweep, "delete_sweep"},
    {AppIcon::List, "list"},
    {AppIcon::Cart, "cart"},
    {AppIcon::Mosaic, "mosaic"},
    {AppIcon::Truck, "truck"},
    {AppIcon::Info, "info"},
};
static_assert(std::size(kIcons) == static_cast<std::size_t>(AppIcon::Info) + 1, "every icon has a row");

QImage blank(int width, int height, const QColor& fill = Qt::transparent) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// Every icon at 24 and 48 pixels with its name under it, dark on white.
QImage contactSheet() {
    constexpr int kColumns = 6, kCellWidth = 130, kCellHeight = 96;
    const int rows = (int(std::size(kIcons)) + kColumns - 1) / kColumns;
    QImage sheet = blank(kColumns * kCellWidth, rows * kCellHeight, Qt::white);
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QColor ink(0x1f, 0x29, 0x37);
    for (int i = 0; i < int(std::size(kIcons)); ++i) {
        const QPoint cell((i % kColumns) * kCellWidth, (i / kColumns) * kCellHeight);
        paintAppIcon(painter, kIcons[i].icon, QRectF(cell + QPoint(24, 22), QSizeF(24, 24)), ink);
        paintAppIcon(painter, kIcons[i].icon, QRectF(cell + QPoint(62, 10), QSizeF(48, 48)), ink);
        painter.setPen(ink);
        painter.drawText(QRect(cell + QPoint(0, 66), QSize(kCellWidth, 20)), Qt::AlignCenter,
                         QString::fromLatin1(kIcons[i].name));
    }
    return sheet;
}

// Each icon, given a wide box, draws in its colour inside the centred square
// of the box's height and nowhere else; the painter is left as it was, the
// QIcon carries a sharp pixmap for double density, and no two icons look alike.
TEST(AppIconTest, EachIconDrawsInsideItsSquare) {
    const QColor color(0x12, 0x7a, 0xc8);
    const QRectF box(2, 10, 44, 28);
    const QRect square(10, 10, 28, 28);  // the box's centred square
    std::vector<QImage> drawn;
    for (const IconCase& c : kIcons) {
        SCOPED_TRACE(c.name);
        QImage image = blank(48, 48);
        {
            QPainter painter(&image);
            const QPen pen(Qt::red, 5);
            painter.setPen(pen);
            painter.setBrush(Qt::green);
            paintAppIcon(painter, c.icon, box, color);
            EXPECT_EQ(painter.pen(), pen);
            EXPECT_EQ(painter.brush(), QBrush(Qt::green));
            EXPECT_TRUE(painter.worldTransform().isIdentity());
        }
        int inColor = 0, outside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 0) continue;
                if (!square.contains(x, y)) ++outside;
                if (pixel.alpha() == 255) {
                    EXPECT_EQ(pixel.rgb(), color.rgb()) << x << "," << y;
                    ++inColor;
                }
            }
        }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(inColor, 20);  // strokes, not a speck

        // The 2x pixmap is drawn at 48 pixels, not the 24-pixel one enlarged.
        const QPixmap sharp = appIcon(c.icon, color, 24).pixmap(QSize(24, 24), 2.0);
        EXPECT_EQ(sharp.size(), QSize(48, 48));
        QImage direct = blank(48, 48);
        {
            QPainter painter(&direct);
            paintAppIcon(painter, c.icon, QRectF(0, 0, 48, 48), color);
        }
        EXPECT_EQ(sharp.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), direct);
        drawn.push_back(direct);
    }
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        for (std::size_t j = i + 1; j < drawn.size(); ++j)
            EXPECT_NE(drawn[i], drawn[j]) << kIcons[i].name << " and " << kIcons[j].name;
    }
    EXPECT_TRUE(test::saveScreenshot(contactSheet(), QStringLiteral("app_icons")));
}

// Every icon's own name, the names the tour guide's table writes differently,
// and every name the menu and the guide use find an icon; others find none.
TEST(AppIconTest, NamesFindTheirIcons) {
    for (const IconCase& c : kIcons) {
        EXPECT_EQ(appIconByName(QString::fromLatin1(c.name)), c.icon) << c.name;
    }
    const IconCase aliases[] = {
        {AppIcon::ClipboardCheck, "clipboard"}, {AppIcon::MoneyOff, "money-off"}, {AppIcon::BarChart, "bar-chart"},
        {AppIcon::ShieldPerson, "admin"},       {AppIcon::GroupAdd, "group-add"},
    };
    for (const IconCase& c : aliases) EXPECT_EQ(appIconByName(QString::fromLatin1(c.name)), c.icon) << c.name;

    QStringList used;
    for (const auto& info : tour::guideInfos()) used << QString::fromLatin1(info.icon);
    for (const auto& entry : menu::mainBranchEntries()) used << entry.icon;
    for (const auto& entry : menu::branchEntries()) used << entry.icon;
    for (const QString& name : used) EXPECT_TRUE(appIconByName(name).has_value()) << name.toStdString();

    for (const char* unknown : {"", "rocket", "dash", "dashboards", "money__off", "home "}) {
        EXPECT_EQ(appIconByName(QString::fromLatin1(unknown)), std::nullopt) << '"' << unknown << '"';
    }
}

}  // namespace
}  // namespace vx
