#pragma once

#include "presentation/kit/widgets/app_icons.h"

#include <QString>

#include <array>

namespace vx::shell {

// Below this window width the shell and the main menu use their narrow layout.
inline constexpr int kNarrowBelowPx = 600;
inline bool isNarrowWidth(int width) { return width < kNarrowBelowPx; }

// One destination of the narrow layout's bottom navigation.
struct MobileDestination {
    const char* label;
    const char* path;
    AppIcon icon;
};

inline constexpr std::array<MobileDestination, 5> kMobileDestinations{{
    {"Home", "/dashboard", AppIcon::Home},
    {"POS", "/pos", AppIcon::Till},
    {"Sales", "/financials", AppIcon::Receipt},
    {"Reports", "/analytics", AppIcon::BarChart},
    {"Settings", "/settings", AppIcon::Settings},
}};

// What the shell shows for a path comes from the definition of the page the
// path opens (appPages()).
// The area title shown under the business name ("Sales" for /invoices/7);
// "Dashboard" for a path of no page.
QString sceneTitle(const QString& path);
// The text of the back control: the page's own ("Invoices" for
// /invoices/new), else the second-to-last piece of the path with its first
// character in upper case ("Orders" for /orders/abc), else "Back". A piece
// that the page's pattern takes as a parameter is a row's id and never a
// label: the parent page's title stands instead ("Inventory" for
// /products/P-soap/edit), or "Back" when the parent has none.
QString backLabel(const QString& path);
// What a screen reader calls the back control: "Back to " and the back
// label, or, where that label is the plain "Back", the parent page's title;
// "Back" alone when neither says more.
QString backName(const QString& path);
// Where the back control leads when nothing can be popped: the page's
// parent; for a path of no page, one level up, the menu at the top.
QString parentRoute(const QString& path);
// The selected bottom destination: the first whose path prefixes `path`; 0 otherwise.
int mobileIndex(const QString& path);

}  // namespace vx::shell
