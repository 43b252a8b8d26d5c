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

// The area title shown under the business name ("Sales" for /invoices/7).
QString sceneTitle(const QString& path);
// The text of the back control ("Invoices" for /invoices/new).
QString backLabel(const QString& path);
// Where the back control leads when nothing can be popped.
QString parentRoute(const QString& path);
// The selected bottom destination: the first whose path prefixes `path`; 0 otherwise.
int mobileIndex(const QString& path);
// The badge text of a business name: "AC" for "Acme" and for "acme trading co".
QString businessInitials(const QString& name);

}  // namespace vx::shell
