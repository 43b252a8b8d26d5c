#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace vx::tour {

// The guides, in the order of the guide page.
enum class AppTourGuide { Full, Stock, Sales, Orders, Expenses, Reports, Team, Users };

// "AppTourGuide.full" and so on.
QString guideName(AppTourGuide guide);

// One step: the page it explains and its English texts. The texts are
// translation sources; show them through l10n::AppTourText::tr.
struct TourStep {
    const char* route;
    const char* title;
    const char* body;
    const char* action;  // the label of the button that moves on

    TourStep withAction(const char* newAction) const { return {route, title, body, newAction}; }
};

// The fixed steps of a guide.
const std::vector<TourStep>& stepsOf(AppTourGuide guide);

// The pages of the team set-up; only the main administrator walks them in the full guide.
bool isTeamRoute(const QString& route);

// The steps a user walks: the full guide without the team pages for anyone
// but the main administrator, its last remaining step then finishing.
std::vector<TourStep> activeSteps(AppTourGuide guide, bool mainAdministrator);

// One card of the guide page.
struct AppTourGuideInfo {
    AppTourGuide guide;
    const char* icon;  // the name of one of the application's drawn icons
    QColor color;
    const char* titleText;
    const char* descriptionText;
    bool adminOnly;
    const char* firstRoute;  // where choosing the guide goes
};

// The guide page's list, in order.
const std::vector<AppTourGuideInfo>& guideInfos();
// The guides a user is offered: the admin-only ones for the main administrator only.
std::vector<AppTourGuideInfo> visibleGuides(bool mainAdministrator);

// The page's own texts, and texts the card shows besides the steps'.
inline constexpr const char* kTourGuideTitle = "Tour Guide";
inline constexpr const char* kChooseGuide = "Choose a guide";
inline constexpr const char* kChooseGuideHint = "Replay the full walkthrough, or jump straight into a specific workflow.";
inline constexpr const char* kSkip = "Skip";
inline constexpr const char* kFinish = "Finish";
// The card's close button: its tooltip (kept in English) and, translated, its name.
inline constexpr const char* kSkipTour = "Skip tour";

}  // namespace vx::tour
