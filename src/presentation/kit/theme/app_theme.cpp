/*
 * Holds the application's colours as two fixed AppTheme values and turns a theme into the forms
 * Qt's controls understand. makeLight() fills in every colour, makeDark() starts from that result
 * and overrides part of it, and each value is built once, on first request. From a theme,
 * palette() derives a QPalette, while styleSheet() fills the named placeholders of one long
 * template, writing colours through cssColor(). applyAppTheme() installs the light theme on the
 * application. Widgets then pick their rules through dynamic properties such as vxRole and
 * textStyle, which themedLabel() sets on new labels and setStyleProperty() changes on widgets that
 * are already styled.
 */
#include "presentation/kit/theme/app_theme.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace vx {

namespace {

// Takes the value as 0xAARRGGBB and keeps its alpha byte. The QColor constructor that takes a QRgb
// ignores alpha, so 0x33FFFFFF would turn into solid white there instead of white at 51 of 255.
QColor argb(quint32 value) { return QColor::fromRgba(value); }

// Sets every colour field of the struct, which matters twice: makeDark() builds on this result,
// and a field left out would stay an invalid QColor that cssColor() writes as opaque black. A new
// field in AppTheme therefore needs a value here, even if only the dark theme is meant to differ.
AppTheme makeLight() {
    AppTheme t;
    t.dark = false;
    // The same indigo is written out again for the input focus border, the focus ring, the filled
    // button and the text of outlined buttons, text buttons and the selected tab. Nothing links
    // these fields, so a new accent has to be entered in each of them. They are separate because
    // the dark theme changes some and keeps others.
    t.primary = argb(0xFF6366F1);
    t.onPrimary = Qt::white;
    t.secondary = argb(0xFF8B5CF6);
    t.onSecondary = Qt::black;
    t.error = argb(0xFFB00020);
    t.onError = Qt::white;
    t.surface = Qt::white;
    t.onSurface = argb(0xFF0F172A);
    t.background = Qt::white;
    t.onBackground = Qt::black;
    t.pageBackground = argb(0xFFF8F9FF);

    t.titleBarBackground = argb(0xFFF8F9FF);
    t.titleBarForeground = argb(0xFF0F172A);
    t.cardBackground = Qt::white;
    t.cardBorder = argb(0xFFE2E8F0);
    t.inputFill = argb(0xFFF1F5F9);
    t.inputBorder = argb(0xFFE2E8F0);
    t.inputFocusBorder = argb(0xFF6366F1);
    t.inputLabel = argb(0xFF64748B);
    t.inputHint = argb(0xFF94A3B8);
    t.focusRing = argb(0xFF6366F1);
    // Filled buttons have the same indigo as focusRing, so a ring in that colour would vanish into
    // the fill. This dark slate stays visible on it.
    t.focusRingOnFill = argb(0xFF0F172A);
    t.filledButtonBackground = argb(0xFF6366F1);
    t.filledButtonText = Qt::white;
    t.outlinedButtonBorder = argb(0xFFE2E8F0);
    t.outlinedButtonText = argb(0xFF6366F1);
    t.textButtonText = argb(0xFF6366F1);
    t.chipBackground = argb(0xFFF1F5F9);
    t.chipBorder = argb(0xFFE2E8F0);
    t.chipText = argb(0xFF0F172A);
    t.tabSelected = argb(0xFF6366F1);
    t.tabUnselected = argb(0xFF94A3B8);
    t.tabDivider = argb(0xFFE2E8F0);
    t.divider = argb(0xFFE2E8F0);
    // styleSheet() has no placeholder for this colour, so a change reaches only code that reads
    // the field itself.
    t.listIcon = argb(0xFF64748B);
    t.listText = argb(0xFF0F172A);
    t.titleText = argb(0xFF0F172A);
    t.mutedText = argb(0xFF64748B);
    t.bodyText = argb(0xFF0F172A);
    t.menuBackground = Qt::white;
    t.menuText = argb(0xFF0F172A);
    t.dialogBackground = Qt::white;
    t.dialogTitle = argb(0xFF0F172A);
    t.dialogContent = argb(0xFF64748B);
    t.messageBackground = argb(0xFF0F172A);
    t.messageText = Qt::white;

    t.messageError = argb(0xFFF44336);
    t.messageSuccess = argb(0xFF4CAF50);
    t.messageWarning = argb(0xFFFF9800);
    // The four status colours have no placeholder in the style sheet either. Green and orange
    // repeat the values of messageSuccess and messageWarning, but they are independent fields and
    // can drift apart if only one is edited.
    t.statusBlue = argb(0xFF2196F3);
    t.statusGreen = argb(0xFF4CAF50);
    t.statusOrange = argb(0xFFFF9800);
    t.statusGrey = argb(0xFF9E9E9E);
    // Darker than the message colours above because these two are used as letters on a light page,
    // whereas the message colours are fills behind white text.
    t.successText = argb(0xFF15803D);
    t.errorText = argb(0xFFB91C1C);

    // Start and end colour of both the header and the navigation gradient. The start value recurs
    // in tourAccent, brandBadgeText and avatarText, so a change of brand tone touches all four.
    t.headerGradientStart = argb(0xFF4F46E5);
    t.tourAccent = argb(0xFF4F46E5);
    t.brandBadgeBackground = argb(0xFFEEF2FF);
    t.brandBadgeBorder = argb(0xFFC7D2FE);
    t.brandBadgeText = argb(0xFF4F46E5);
    t.headerGradientEnd = argb(0xFF7C3AED);
    t.onGradientText = Qt::white;
    t.onGradientMutedText = argb(0xCCFFFFFF);
    // White at alpha 0x2E, or 46 of 255, about 18 percent. The tile takes its tint from the
    // gradient behind it, so it needs no colour of its own for each band.
    t.glassFill = argb(0x2EFFFFFF);
    t.avatarBackground = Qt::white;
    t.avatarText = argb(0xFF4F46E5);
    t.navUnselectedText = argb(0x99FFFFFF);
    t.navIndicator = argb(0x26FFFFFF);

    t.logoCardBackground = Qt::white;
    // Black at alpha 6 of 255. At this strength a single layer is barely visible, so even a small
    // rise in the alpha byte changes the look clearly.
    t.logoCardShadow = argb(0x06000000);

    // From here on the fields serve the sign-in and registration pages. makeDark() assigns none of
    // them, so an edit here shows in both themes.
    t.authPageBackground = argb(0xFFF4F6FB);
    t.authCardBackground = Qt::white;
    t.authAccent = argb(0xFF1E5BD8);
    t.authAccentDisabled = argb(0xFF8AA6E6);
    t.authAccentDeep = argb(0xFF123A8F);
    t.authOnAccent = Qt::white;
    t.authTitle = argb(0xFF14213D);
    t.authMuted = argb(0xFF5C6784);
    t.authFieldBackground = Qt::white;
    t.authFieldBorder = argb(0xFFCFD6E4);
    t.authDivider = argb(0xFFDDE3EF);
    // Read directly by code that paints the icon, as the style sheet has no placeholder for it.
    t.authIcon = argb(0xFF757575);
    t.authError = argb(0xFFC62828);
    t.authWarning = argb(0xFFEF6C00);
    t.offlineBackground = argb(0xFFFFF3E0);
    t.offlineBorder = argb(0xFFFFB74D);
    t.offlineText = argb(0xFFE65100);
    return t;
}

// Derives the dark theme as a set of differences. Whatever is not assigned below keeps its light
// value, including the input borders, label and hint, both focus rings and the message and status
// colours. A light colour that is unsuitable on a dark page must be overridden here explicitly.
AppTheme makeDark() {
    AppTheme t = makeLight();
    t.dark = true;
    t.primary = argb(0xFF4F46E5);
    t.onPrimary = Qt::black;
    t.secondary = argb(0xFF7C3AED);
    t.onSecondary = Qt::black;
    t.error = argb(0xFFCF6679);
    t.onError = Qt::black;
    t.surface = argb(0xFF5B6FD4);
    t.onSurface = Qt::white;
    t.background = argb(0xFF121212);
    t.onBackground = Qt::white;
    // Fully transparent, so that whatever lies behind the page shows through. cssColor() writes it
    // as rgba(0, 0, 0, 0), and palette() replaces it with the opaque background colour above,
    // because it tests for alpha 0.
    t.pageBackground = Qt::transparent;

    t.titleBarBackground = Qt::transparent;
    t.titleBarForeground = Qt::white;
    // Cards, borders and dividers are white at alpha 0x33, or 51 of 255, which is 20 percent. They
    // lighten the surface below instead of covering it, so their final shade depends on what is
    // behind them.
    t.cardBackground = argb(0x33FFFFFF);
    t.cardBorder = argb(0x33FFFFFF);
    t.inputFill = argb(0xFFF8FAFC);
    // Reverses the light scheme: a white button with indigo letters instead of an indigo button
    // with white ones. Fill and text have to change together to stay readable. The inherited dark
    // focusRingOnFill also stands out on white.
    t.filledButtonBackground = Qt::white;
    t.filledButtonText = argb(0xFF4F46E5);
    t.outlinedButtonBorder = argb(0x33FFFFFF);
    t.outlinedButtonText = Qt::white;
    t.textButtonText = argb(0xCCFFFFFF);
    t.chipBackground = argb(0x22FFFFFF);
    t.chipBorder = argb(0x33FFFFFF);
    t.chipText = Qt::white;
    t.tabSelected = Qt::white;
    t.tabUnselected = argb(0x99FFFFFF);
    t.tabDivider = argb(0x33FFFFFF);
    t.divider = argb(0x33FFFFFF);
    t.listIcon = argb(0xCCFFFFFF);
    t.listText = Qt::white;
    t.titleText = Qt::white;
    t.mutedText = argb(0xCCFFFFFF);
    t.bodyText = Qt::white;
    // Menus and dialogs stay white with dark text in both themes, and so do
    // the gradient bands and the sign-in pages, which bring their own backgrounds.
    return t;
}

}  // namespace

// The function-local static is built on the first call, and the language makes that safe when
// several threads call at once. Callers get a reference to the one const object and may keep it
// while the program runs. It is not built during static initialisation unless something calls it
// then.
const AppTheme& AppTheme::light() {
    static const AppTheme theme = makeLight();
    return theme;
}

// Built on first use like light(), but from its own makeLight() copy, so the two themes share no
// state.
const AppTheme& AppTheme::darkTheme() {
    static const AppTheme theme = makeDark();
    return theme;
}

// The alpha is written as a whole number from 0 to 255, not as a fraction. For example 0xCCFFFFFF
// gives "rgba(255, 255, 255, 204)" and 0xFF6366F1 gives "#6366f1".
QString cssColor(const QColor& color) {
    // The HexRgb form drops the alpha, so it may be used only when the colour is fully opaque.
    if (color.alpha() == 255) return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

// Maps the theme to Qt's colour roles, for controls and custom painting that read the palette
// rather than the style sheet. The result is a new value on each call, and later changes to it do
// not reach the theme.
QPalette AppTheme::palette() const {
    QPalette p;
    // Only alpha exactly 0 triggers the fallback. The dark theme's page background becomes
    // 0xFF121212 here, the light one passes unchanged, and a partly translucent colour would pass
    // through as it is. Without this the Window role of the dark theme would have no colour to
    // fill a window with.
    const QColor window = pageBackground.alpha() == 0 ? background : pageBackground;
    // All three groups get the same colours, so a window does not change its look when it loses
    // the focus. The Disabled group is corrected after the loop.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, bodyText);
        p.setColor(group, QPalette::Base, surface);
        p.setColor(group, QPalette::AlternateBase, inputFill);
        p.setColor(group, QPalette::Text, onSurface);
        p.setColor(group, QPalette::Button, surface);
        p.setColor(group, QPalette::ButtonText, onSurface);
        p.setColor(group, QPalette::BrightText, onError);
        p.setColor(group, QPalette::Highlight, primary);
        p.setColor(group, QPalette::HighlightedText, onPrimary);
        p.setColor(group, QPalette::Link, primary);
        p.setColor(group, QPalette::LinkVisited, secondary);
        p.setColor(group, QPalette::PlaceholderText, inputHint);
        // The QToolTip rule of the style sheet uses the same two fields, so tooltips look alike
        // whichever of the two sources is used.
        p.setColor(group, QPalette::ToolTipBase, messageBackground);
        p.setColor(group, QPalette::ToolTipText, messageText);
        // The roles from Light to Shadow are the shades that styles use for bevels and frames.
        // Midlight and Mid both take the divider colour.
        p.setColor(group, QPalette::Light, surface);
        p.setColor(group, QPalette::Midlight, divider);
        p.setColor(group, QPalette::Mid, divider);
        p.setColor(group, QPalette::Dark, mutedText);
        p.setColor(group, QPalette::Shadow, onSurface);
    }
    // This must follow the loop, which has just given the Disabled group the normal text colours
    // and would overwrite these. Only the three text roles turn to the hint colour; the
    // backgrounds of disabled controls remain those of enabled ones as far as the palette goes.
    p.setColor(QPalette::Disabled, QPalette::WindowText, inputHint);
    p.setColor(QPalette::Disabled, QPalette::Text, inputHint);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, inputHint);
    return p;
}

// Works in three steps: a template with @names, a table that gives each name its value from this
// theme, and a replacement pass over the text. Nothing is cached, so every call rebuilds the whole
// sheet, and the result must be set on the application again for a different theme to show.
QString AppTheme::styleSheet() const {
    // Between rules of equal specificity the later one wins, so their order matters: the authCard
    // field rules follow the authPage ones to override them inside a card. Border plus padding
    // must add up to the same sum with and without focus, for example 1 + 5 and 2 + 4 px for input
    // fields, or 0 + 8 and 2 + 6 px for buttons. In a type selector vx--MessageBar stands for the
    // class vx::MessageBar, because a colon already introduces states there. The character pair of
    // closing parenthesis and double quote would end this literal.
    QString css = QStringLiteral(R"(
/* Title bars */
[vxRole="titleBar"] { background: @titleBarBg; }
[vxRole="titleBar"] QLabel, [vxRole="titleBar"] QToolButton { color: @titleBarFg; }
QLabel[vxRole="title"] { color: @titleBarFg; font-size: @titlePx; font-weight: bold; }

/* Pages: the page background behind cards and sheets */
[vxRole="page"] { background: @pageBg; }
[vxRole="titleBar"] QPushButton[vxRole="titleBack"] { background: transparent; color: @titleBarFg; font-size: 20px; border: none; padding: 4px 10px; }

/* Cards */
[vxRole="card"] { background: @cardBg; border: 1px solid @cardBorder; border-radius: @cardRadius; }

/* Input fields: dense, filled, outlined; the focused one in the primary colour */
QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox {
    background: @inputFill; color: @onSurface; border: 1px solid @inputBorder; border-radius: @controlRadius;
    padding: 5px 9px; selection-background-color: @primary; selection-color: @onPrimary;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {
    border: 2px solid @inputFocus; padding: 4px 8px;
}
/* The list opens below (or above) the box, every entry of a short list in view */
QComboBox { combobox-popup: 0; }
/* A drop-down's prompt while nothing is chosen: a placeholder, not a value */
QComboBox[prompting="true"] { color: @hint; }
QComboBox::drop-down { border: none; width: 22px; }
QComboBox QAbstractItemView { background: @menuBg; color: @menuText; selection-background-color: @inputFill; selection-color: @menuText; }
QLabel[vxRole="fieldLabel"] { color: @inputLabel; }

/* Buttons: filled by default, outlined and text buttons by their variant */
QPushButton {
    background: @filledBg; color: @filledText; font-weight: bold; border: none; border-radius: @controlRadius;
    padding: 8px 16px;
}
QPushButton:disabled { background: @divider; color: @hint; }
QPushButton[variant="outlined"] { background: transparent; color: @outlinedText; border: 1px solid @outlinedBorder; }
QPushButton[variant="tourAction"] { background: @tourAccent; }
QLabel[vxRole="brandBadge"] {
    background: @badgeBg; border: 1px solid @badgeBorder; border-radius: 8px; color: @badgeText; font-weight: 800;
}
QPushButton[variant="text"], QPushButton:flat { background: transparent; color: @textButton; border: none; }
QPushButton[variant="outlined"]:disabled, QPushButton[variant="text"]:disabled { color: @hint; }
QToolButton { background: transparent; border: none; border-radius: @controlRadius; padding: 4px; }
QToolButton:hover { background: @inputFill; }

/* Chips */
[vxRole="chip"] {
    background: @chipBg; border: 1px solid @chipBorder; border-radius: @chipRadius; color: @chipText;
    font-size: @chipPx; padding: 2px 8px;
}

/* Tabs */
QTabWidget::pane { border: none; border-top: 1px solid @tabDivider; }
QTabBar::tab { background: transparent; color: @tabUnselected; padding: 8px 16px; border: none; border-bottom: 2px solid transparent; }
QTabBar::tab:selected { color: @tabSelected; border-bottom: 2px solid @tabSelected; }

/* Dividers and list rows */
QFrame[frameShape="4"], QFrame[frameShape="5"] { color: @divider; }
QListView, QTreeView, QTableView { background: @surface; color: @listText; border: none; selection-background-color: @inputFill; selection-color: @listText; }
QHeaderView::section { background: @surface; color: @muted; border: none; border-bottom: 1px solid @divider; padding: 6px; }

/* Text styles */
QLabel[textStyle="titleLarge"] { color: @titleText; font-weight: bold; font-size: 22px; }
QLabel[textStyle="titleMedium"] { color: @titleText; font-weight: 600; font-size: 16px; }
QLabel[textStyle="titleSmall"] { color: @muted; font-size: 14px; }
QLabel[textStyle="bodySmall"] { color: @muted; font-size: 12px; }
QLabel[textStyle="body"] { color: @bodyText; }
QLabel[textStyle="heading"] { color: @titleText; font-weight: bold; font-size: 20px; }
QLabel[textStyle="cardTitle"] { color: @titleText; font-weight: bold; font-size: 15px; }
QLabel[textStyle="cardText"] { color: @muted; font-size: 13px; }
QLabel[textStyle="muted"] { color: @muted; }
QLabel[textStyle="success"] { color: @successText; }
QLabel[textStyle="error"] { color: @errorText; }

/* Bands in a gradient, white text on them and translucent tiles: the main
   menu's header, the narrow navigation bar, the splash page's content and the
   registration page's side panel */
[vxRole="headerGradient"] { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 @gradientStart, stop:1 @gradientEnd); }
[vxRole="navGradient"] { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @gradientStart, stop:1 @gradientEnd); }
[vxRole="authPanel"] { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 @authAccent, stop:1 @authAccentDeep); }
[vxRole="headerGradient"] QLabel, [vxRole="authPanel"] QLabel, [vxRole="onGradient"] QLabel { color: @onGradient; }
[vxRole="headerGradient"] QLabel[textStyle="muted"], [vxRole="authPanel"] QLabel[textStyle="muted"],
[vxRole="onGradient"] QLabel[textStyle="muted"] { color: @onGradientMuted; }
[vxRole="glassTile"] { background: @glass; border-radius: @tileRadius; }
QPushButton[vxRole="avatar"] {
    background: @avatarBg; color: @avatarText; border: none; border-radius: @avatarRadius; padding: 0; font-weight: bold;
}
[vxRole="navGradient"] QToolButton {
    background: transparent; color: @navUnselected; font-size: 10px; font-weight: 500; margin: 6px 4px;
    border-radius: @controlRadius;
}
[vxRole="navGradient"] QToolButton:hover { background: transparent; color: @onGradient; }
[vxRole="navGradient"] QToolButton:checked { background: @navIndicator; color: @onGradient; }
QPushButton[vxRole="backPill"] {
    background: @primary; color: @onPrimary; border: none; border-radius: 14px; padding: 6px 14px;
    font-size: 12px; font-weight: 600;
}

/* The sign-in and registration pages: their own blue scheme */
[vxRole="authPage"] { background: @authPageBg; }
[vxRole="authPage"] QScrollArea { background: transparent; }
[vxRole="authPage"] QLineEdit, [vxRole="authPage"] QComboBox {
    background: @authFieldBg; border: 1px solid @authFieldBorder; border-radius: @authRadius; padding: 7px;
}
[vxRole="authCard"] { background: @authCardBg; border-radius: @authCardRadius; }
[vxRole="authCard"] QLineEdit { background: @inputFill; padding: 8px; }
[vxRole="authPage"] QLineEdit:focus, [vxRole="authPage"] QComboBox:focus { border: 2px solid @authAccent; padding: 6px; }
[vxRole="authCard"] QLineEdit:focus { padding: 7px; }
QPushButton[vxRole="authButton"] { background: @authAccent; color: @authOnAccent; border-radius: @authRadius; }
QPushButton[vxRole="authButton"]:disabled { background: @authAccentDisabled; color: @authOnAccent; }
QPushButton[vxRole="authLink"] { background: transparent; color: @authAccent; border: none; }
QLabel[vxRole="authBadge"] { background: @authAccent; border-radius: 40px; }
QLabel[vxRole="authTitle"] { color: @authTitle; font-size: 28px; font-weight: bold; }
QLabel[vxRole="authMuted"] { color: @authMuted; }
QLabel[vxRole="authCaption"] { color: @authMuted; font-size: 12px; font-weight: 600; }
QLabel[vxRole="authNote"] { color: @authMuted; font-size: 12px; }
[vxRole="authOption"] { background: @authCardBg; border: 1px solid @authDivider; border-radius: 8px; }
QLabel[vxRole="fieldError"] { color: @authError; font-size: 11px; }
[vxRole="offlineNotice"] { background: @offlineBg; border: 1px solid @offlineBorder; border-radius: @authRadius; }
[vxRole="offlineNotice"] QLabel { color: @offlineText; }

/* Menus and dialogs */
QMenu { background: @menuBg; color: @menuText; border: 1px solid @divider; border-radius: 6px; padding: 4px; }
QMenu::item { padding: 6px 20px; border-radius: 4px; }
QMenu::item:selected { background: @inputFill; }
QDialog { background: @dialogBg; }
QDialog QLabel[vxRole="dialogTitle"] { color: @dialogTitle; font-size: @titlePx; font-weight: bold; }
QDialog QLabel[vxRole="dialogContent"] { color: @dialogContent; }
[vxRole="bottomSheet"] { background: @dialogBg; border-top-left-radius: @sheetRadius; border-top-right-radius: @sheetRadius; }

/* Tooltips */
QToolTip { background: @messageBg; color: @messageText; border: none; padding: 4px 8px; }

/* Transient message bars: floating, rounded; the colour follows the kind */
vx--MessageBar { background: @messageBg; border: none; border-radius: @controlRadius; }
vx--MessageBar[kind="error"] { background: @messageError; }
vx--MessageBar[kind="success"] { background: @messageSuccess; }
vx--MessageBar[kind="warning"] { background: @messageWarning; }
vx--MessageBar QLabel { color: @messageText; background: transparent; }

/* Keyboard focus: every control that takes the focus shows a ring. The border
   grows to 2 px on focus and the padding shrinks by as much, so nothing moves.
   The ring replaces the style's own dotted focus frame. */
QPushButton, QToolButton, QCheckBox, QRadioButton { outline: none; }
QPushButton:focus { border: 2px solid @focusOnFill; padding: 6px 14px; }
QPushButton[variant="outlined"]:focus { border: 2px solid @focusRing; padding: 7px 15px; }
QPushButton[variant="text"]:focus, QPushButton:flat:focus { border: 2px solid @focusRing; padding: 6px 14px; }
[vxRole="titleBar"] QPushButton[vxRole="titleBack"]:focus { border: 2px solid @focusRing; padding: 2px 8px; }
QPushButton[vxRole="backPill"]:focus { border: 2px solid @focusOnFill; padding: 4px 12px; }
QPushButton[vxRole="avatar"]:focus { border: 2px solid @focusOnFill; }
QToolButton:focus { border: 2px solid @focusRing; padding: 2px; }
[vxRole="navGradient"] QToolButton:focus { border: 2px solid @onGradient; padding: 2px; }
QCheckBox, QRadioButton { border: 2px solid transparent; border-radius: 4px; padding: 2px; }
QCheckBox:focus, QRadioButton:focus { border: 2px solid @focusRing; }
vx--AppMenuCard:focus { border: 2px solid @focusRing; }
QPushButton[vxRole="authButton"]:focus { border: 2px solid @authTitle; }
QPushButton[vxRole="authLink"]:focus { border: 2px solid @authAccent; padding: 6px 14px; }
[vxRole="authPage"] QToolButton:focus { border: 2px solid @authAccent; padding: 2px; }
[vxRole="authPage"] QCheckBox:focus { border: 2px solid @authAccent; }
)");
    // Every @name in the template needs a row here, otherwise it stays in the sheet as raw text.
    // Sizes carry their px unit in the value, so the template must not add one. The avatar's
    // radius is half its side, 40 / 2 = 20 px, which makes a square button of that side round.
    const std::pair<const char*, QString> values[] = {
        {"@titleBarBg", cssColor(titleBarBackground)},
        {"@titleBarFg", cssColor(titleBarForeground)},
        {"@titlePx", QStringLiteral("%1px").arg(kTitleTextPx)},
        {"@cardBg", cssColor(cardBackground)},
        {"@cardBorder", cssColor(cardBorder)},
        {"@cardRadius", QStringLiteral("%1px").arg(kCardRadius)},
        {"@controlRadius", QStringLiteral("%1px").arg(kControlRadius)},
        {"@chipRadius", QStringLiteral("%1px").arg(kChipRadius)},
        {"@sheetRadius", QStringLiteral("%1px").arg(kSheetRadius)},
        {"@chipPx", QStringLiteral("%1px").arg(kChipTextPx)},
        {"@inputFill", cssColor(inputFill)},
        {"@inputBorder", cssColor(inputBorder)},
        {"@inputFocus", cssColor(inputFocusBorder)},
        {"@focusRing", cssColor(focusRing)},
        {"@focusOnFill", cssColor(focusRingOnFill)},
        {"@inputLabel", cssColor(inputLabel)},
        {"@hint", cssColor(inputHint)},
        {"@onSurface", cssColor(onSurface)},
        {"@onPrimary", cssColor(onPrimary)},
        {"@primary", cssColor(primary)},
        {"@surface", cssColor(surface)},
        {"@filledBg", cssColor(filledButtonBackground)},
        {"@filledText", cssColor(filledButtonText)},
        {"@outlinedBorder", cssColor(outlinedButtonBorder)},
        {"@outlinedText", cssColor(outlinedButtonText)},
        {"@textButton", cssColor(textButtonText)},
        {"@chipBg", cssColor(chipBackground)},
        {"@chipBorder", cssColor(chipBorder)},
        {"@chipText", cssColor(chipText)},
        {"@tabSelected", cssColor(tabSelected)},
        {"@tabUnselected", cssColor(tabUnselected)},
        {"@tabDivider", cssColor(tabDivider)},
        {"@divider", cssColor(divider)},
        {"@listText", cssColor(listText)},
        {"@muted", cssColor(mutedText)},
        {"@titleText", cssColor(titleText)},
        {"@bodyText", cssColor(bodyText)},
        {"@menuBg", cssColor(menuBackground)},
        {"@menuText", cssColor(menuText)},
        {"@dialogBg", cssColor(dialogBackground)},
        {"@dialogTitle", cssColor(dialogTitle)},
        {"@dialogContent", cssColor(dialogContent)},
        {"@messageBg", cssColor(messageBackground)},
        {"@messageText", cssColor(messageText)},
        {"@messageError", cssColor(messageError)},
        {"@messageSuccess", cssColor(messageSuccess)},
        {"@messageWarning", cssColor(messageWarning)},
        {"@pageBg", cssColor(pageBackground)},
        {"@successText", cssColor(successText)},
        {"@errorText", cssColor(errorText)},
        {"@gradientStart", cssColor(headerGradientStart)},
        {"@tourAccent", cssColor(tourAccent)},
        {"@badgeBg", cssColor(brandBadgeBackground)},
        {"@badgeBorder", cssColor(brandBadgeBorder)},
        {"@badgeText", cssColor(brandBadgeText)},
        {"@gradientEnd", cssColor(headerGradientEnd)},
        {"@onGradient", cssColor(onGradientText)},
        {"@onGradientMuted", cssColor(onGradientMutedText)},
        {"@glass", cssColor(glassFill)},
        {"@tileRadius", QStringLiteral("%1px").arg(kTileRadius)},
        {"@avatarBg", cssColor(avatarBackground)},
        {"@avatarText", cssColor(avatarText)},
        {"@avatarRadius", QStringLiteral("%1px").arg(kAvatarSide / 2)},
        {"@navUnselected", cssColor(navUnselectedText)},
        {"@navIndicator", cssColor(navIndicator)},
        {"@authPageBg", cssColor(authPageBackground)},
        {"@authCardBg", cssColor(authCardBackground)},
        {"@authCardRadius", QStringLiteral("%1px").arg(kAuthCardRadius)},
        {"@authRadius", QStringLiteral("%1px").arg(kAuthRadius)},
        {"@authAccent", cssColor(authAccent)},
        {"@authAccentDisabled", cssColor(authAccentDisabled)},
        {"@authAccentDeep", cssColor(authAccentDeep)},
        {"@authOnAccent", cssColor(authOnAccent)},
        {"@authTitle", cssColor(authTitle)},
        {"@authMuted", cssColor(authMuted)},
        {"@authFieldBg", cssColor(authFieldBackground)},
        {"@authFieldBorder", cssColor(authFieldBorder)},
        {"@authDivider", cssColor(authDivider)},
        {"@authError", cssColor(authError)},
        {"@authWarning", cssColor(authWarning)},
        {"@offlineBg", cssColor(offlineBackground)},
        {"@offlineBorder", cssColor(offlineBorder)},
        {"@offlineText", cssColor(offlineText)},
    };
    // Longer names first, so that no name replaces the start of a longer one.
    std::vector<std::pair<QString, QString>> ordered;
    // The table itself is const and cannot be sorted, so its rows are copied, with the names
    // turned into QString for the replacement.
    for (const auto& [name, value] : values) ordered.emplace_back(QString::fromLatin1(name), value);
    // With "@authAccent" first, "@authAccentDisabled" would turn into "#1e5bd8Disabled" in the
    // light theme. By length, the 19 characters of the longer name come before the 11 of the
    // shorter one. Names of equal length may land in either order, since neither can be the start
    // of the other.
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    // Each pass replaces all occurrences of one name. No value contains an @ sign, so text that
    // has been filled in is never matched by a later pass.
    for (const auto& [name, value] : ordered) css.replace(name, value);
    return css;
}

// Qt evaluates property selectors when a widget is polished, so setting the property alone would
// leave the old look in place. The widget must not be null, and only this widget is polished again
// here, not its children.
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value) {
    // Polishing again is costly, so an unchanged value ends here. A dynamic property that was
    // never set reads as an invalid QVariant, which differs from any valid value, so a first
    // assignment goes through.
    if (widget->property(name) == value) return;
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// The style name must match one of the textStyle selectors in styleSheet(); an unknown name raises
// no error and the label simply gets none of those rules. With a parent, the parent deletes the
// label, otherwise the caller owns it.
QLabel* themedLabel(const QString& text, const char* style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and text that happens to contain tags would be
    // rendered as rich text instead of being shown literally.
    label->setTextFormat(Qt::PlainText);
    // A plain setProperty() is enough because the label is new and has not been shown yet. To
    // change the style later, use setStyleProperty().
    label->setProperty("textStyle", QString::fromLatin1(style));
    return label;
}

// The application takes ownership of the style object. If the factory does not know the name it
// returns null; the current style then stays, and the palette and sheet are still applied.
void applyAppTheme(QApplication& app) {
    // Fusion draws from the palette on every platform, so the operating
    // system's dark appearance cannot leak into the controls.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    // Palette and sheet must come from the same theme, since controls combine colours from both.
    const AppTheme& theme = AppTheme::light();
    app.setPalette(theme.palette());
    app.setStyleSheet(theme.styleSheet());
}

}  // namespace vx
