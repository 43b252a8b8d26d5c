#pragma once

// The application's own line icons, drawn with QPainter on a 24-unit grid
// and scaled to any size: outline style, round caps and joins, a stroke of
// two units, in one colour that the caller gives. No image files.

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QRectF>
#include <QStringView>

#include <optional>

namespace vx {

enum class AppIcon {
    Dashboard,       // four rounded tiles
    RobotArm,        // an industrial arm on its base, with a gripper
    InventoryBox,    // a box with its lid
    Money,           // a banknote with its medallion
    Office,          // an office building with windows
    ShieldPerson,    // a shield with a person on it
    Till,            // a point-of-sale till
    Bank,            // a bank building: pediment, columns, steps
    BarChart,
    MoneyOff,        // the banknote, struck through
    Compass,
    Logout,          // an arrow leaving a door
    People,          // two persons
    Home,            // a house
    Receipt,         // a long receipt with a torn bottom edge
    Settings,        // a gear
    Route,           // two points joined by a winding road
    ClipboardCheck,  // a clipboard with a tick
    GroupAdd,        // two persons and a plus
    Play,            // a play triangle in a circle
    Bell,
    Calculator,      // solid, its display and keys cut out: the product's stand-in logo
    Eye,
    EyeOff,          // the eye, struck through
    NoNetwork,       // signal arcs, struck through
    Growth,          // a rising line with an arrow head
    Factory,         // solid: saw-tooth roofs and a chimney
    Briefcase,
    ArrowBack,
    ArrowForward,
    Close,           // a cross
    Store,           // a shop front under a scalloped awning
    Person,          // one person
    Search,          // a magnifying glass
    Add,             // a plus
    DeleteSweep,     // a bin with the lines of a sweep beside it
    List,            // three rounded bullets with their lines
    Cart,            // a shopping cart on two wheels
    Mosaic,          // tiles of unequal sizes
    Truck,           // a delivery lorry
    Info,            // an "i" in a circle
};

// Draws the icon centred in the box, as large as the box's shorter side,
// keeping its square shape. The painter's state is left as it was.
void paintAppIcon(QPainter& painter, AppIcon icon, const QRectF& box, const QColor& color);

// The icon as a QIcon of size × size, with pixmaps for device pixel ratios 1 and 2.
QIcon appIcon(AppIcon icon, const QColor& color, int size = 24);
// For checkable buttons: one colour when checked, another when not.
QIcon appIcon(AppIcon icon, const QColor& checkedColor, const QColor& uncheckedColor, int size);

// The arrow that points back (or forward) in a reading direction: right to
// left, back points right and forward left.
AppIcon readingArrow(bool back, Qt::LayoutDirection direction);

// The icon that a data table names, e.g. "inventory" or "money_off"; a hyphen
// may stand for the underscore ("money-off"). None for a name it does not know.
std::optional<AppIcon> appIconByName(QStringView name);

}  // namespace vx
