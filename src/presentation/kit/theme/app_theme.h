#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QVariant>

class QApplication;
class QWidget;

class QLabel;

namespace vx {

// The application's visual themes as read-only values. The standard
// controls take their look from the palette and the one style sheet built
// here; pages that paint colours of their own read them from the theme, too.
struct AppTheme {
    bool dark = false;

    QColor primary, onPrimary;
    QColor secondary, onSecondary;
    QColor error, onError;
    QColor surface, onSurface;
    QColor background, onBackground;
    QColor pageBackground;

    QColor titleBarBackground, titleBarForeground;
    QColor cardBackground, cardBorder;
    QColor inputFill, inputBorder, inputFocusBorder, inputLabel, inputHint;
    QColor filledButtonBackground, filledButtonText;
    QColor outlinedButtonBorder, outlinedButtonText;
    QColor textButtonText;
    QColor chipBackground, chipBorder, chipText;
    QColor tabSelected, tabUnselected, tabDivider;
    QColor divider;
    QColor listIcon, listText;
    QColor titleText, mutedText, bodyText;
    QColor menuBackground, menuText;
    QColor dialogBackground, dialogTitle, dialogContent;
    QColor messageBackground, messageText;

    // Colours that carry a meaning: the transient messages (red for refusals
    // and errors, green for success, orange for warnings) and the states of
    // the synchronisation indicator.
    QColor messageError, messageSuccess, messageWarning;
    QColor statusBlue, statusGreen, statusOrange, statusGrey;
    // The same meanings as text on a light page.
    QColor successText, errorText;

    // Bands in a diagonal gradient (the main menu's header, the narrow
    // navigation bar), the text and the translucent tiles on them.
    QColor headerGradientStart, headerGradientEnd;
    QColor onGradientText, onGradientMutedText;
    QColor glassFill;
    QColor avatarBackground, avatarText;
    QColor navUnselectedText, navIndicator;

    // The keyboard focus ring: in the focus colour of the input fields around
    // controls on light surfaces, dark around filled buttons.
    QColor focusRing, focusRingOnFill;

    // The shell's badge with the business's initials: indigo on pale indigo.
    QColor brandBadgeBackground, brandBadgeBorder, brandBadgeText;

    // The guided tour's card: its compass and the button that moves on.
    QColor tourAccent;

    // The splash page's white logo card and its soft shadow.
    QColor logoCardBackground, logoCardShadow;

    // The sign-in and registration pages keep a blue scheme of their own.
    QColor authPageBackground, authCardBackground;
    QColor authAccent, authAccentDisabled, authAccentDeep;  // buttons and links; the side panel's gradient
    QColor authOnAccent;
    QColor authTitle, authMuted;
    QColor authFieldBackground, authFieldBorder, authDivider;
    QColor authIcon;  // the password field's eye
    QColor authError, authWarning;
    QColor offlineBackground, offlineBorder, offlineText;

    // Sizes in logical pixels.
    static constexpr int kCardRadius = 14;
    static constexpr int kControlRadius = 10;  // input fields, buttons, message bars
    static constexpr int kChipRadius = 6;
    static constexpr int kSheetRadius = 24;
    static constexpr int kTitleTextPx = 18;
    static constexpr int kChipTextPx = 12;
    static constexpr int kAuthRadius = 6;      // the sign-in pages' fields, buttons and messages
    static constexpr int kAuthCardRadius = 12;
    static constexpr int kTileRadius = 12;     // the translucent tiles on gradients
    static constexpr int kAvatarSide = 40;     // the round avatar button

    static const AppTheme& light();
    static const AppTheme& darkTheme();

    QPalette palette() const;
    // The one application style sheet of the standard controls.
    QString styleSheet() const;
};

// A colour as style-sheet text: "#rrggbb", or "rgba(r, g, b, a)" when translucent.
QString cssColor(const QColor& color);

// Sets a property that the style sheet selects on and polishes the widget
// again, so that a changed value shows at once.
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value);

// A label in one of the theme's text styles ("titleLarge", "titleMedium",
// "titleSmall", "bodySmall", "body", …).
QLabel* themedLabel(const QString& text, const char* style, QWidget* parent = nullptr);

// Puts the light theme on the application: the Fusion style, the palette and
// the style sheet. The light theme is used whatever the operating system's
// appearance.
void applyAppTheme(QApplication& app);

}  // namespace vx
