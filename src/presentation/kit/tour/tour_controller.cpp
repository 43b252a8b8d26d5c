/*
 * Runs the guided tour: it remembers whether a tour is active, which guide it follows and the step
 * index, and sends the router to each step's page. Starting, next() and back() all update that
 * state first, then emit changed(), then navigate; next() on the last step ends in complete(). The
 * step list is computed afresh from the guide and the session, so its length may change during a
 * tour. Completion is stored per business, and only for the full guide.
 */
#include "presentation/kit/tour/tour_controller.h"

#include "presentation/kit/l10n/localisation.h"

#include "core/providers/session_provider.h"
#include "presentation/kit/router/app_pages.h"

#include <QSettings>

namespace vx::tour {

// An empty file name selects the application's default settings store, any other name an INI file
// at that path.
TourController::TourController(ProviderContainer& container, const QString& settingsFile, QObject* parent)
    : QObject(parent),
      container_(container),
      settings_(settingsFile.isEmpty() ? std::make_unique<QSettings>()
                                       : std::make_unique<QSettings>(settingsFile, QSettings::IniFormat)) {}

TourController::~TourController() = default;

QString TourController::completionKey(const QString& businessId) {
    return QStringLiteral("app_tour_completed_") + businessId;
}

bool TourController::isCompleted(const QString& businessId) const {
    return settings_->value(completionKey(businessId), false).toBool();
}

void TourController::resetForBusiness(const QString& businessId) {
    settings_->remove(completionKey(businessId));
    settings_->sync();
}

bool TourController::isMainAdministrator(const std::optional<AppSession>& session) {
    return session && session->isAdmin() && !session->branchId;
}

std::optional<AppSession> TourController::session() const { return container_.read(sessionProvider).value(); }

std::vector<TourStep> TourController::steps() const {
    return activeSteps(guide_, isMainAdministrator(session()));
}

// Gives nothing when no tour runs or the index lies outside the list, for instance after a session
// change has shortened it.
std::optional<TourStep> TourController::currentStep() const {
    if (!active_) return std::nullopt;
    const std::vector<TourStep> list = steps();
    if (stepIndex_ < 0 || stepIndex_ >= static_cast<int>(list.size())) return std::nullopt;
    return list[static_cast<std::size_t>(stepIndex_)];
}

QString TourController::progressText() const {
    return QStringLiteral("%1 of %2").arg(stepIndex_ + 1).arg(steps().size());
}

// For a business that has finished the tour this still resets the state and emits changed(), but
// leaves the tour inactive and does not navigate.
void TourController::startIfNotCompleted() {
    const std::optional<AppSession> current = session();
    if (!current) return;
    const bool completed = isCompleted(current->businessId);
    active_ = !completed;
    stepIndex_ = 0;
    guide_ = AppTourGuide::Full;
    emit changed();
    if (!completed) goToStepRoute();
}

void TourController::start(AppTourGuide guide) {
    const std::optional<AppSession> current = session();
    if (!current) return;
    // Clearing the stored mark means that a restarted full tour which is abandoned counts as not
    // completed.
    if (guide == AppTourGuide::Full) resetForBusiness(current->businessId);
    active_ = true;
    stepIndex_ = 0;
    guide_ = guide;
    emit changed();
    goToStepRoute();
}

void TourController::next() {
    if (!active_) return;
    // The cast comes before the subtraction: an empty list gives -1 and completes the tour, while
    // an unsigned 0 - 1 would wrap round.
    if (stepIndex_ < static_cast<int>(steps().size()) - 1) {
        ++stepIndex_;
        emit changed();
        goToStepRoute();
    } else {
        complete();
    }
}

void TourController::back() {
    if (!active_ || stepIndex_ == 0) return;
    --stepIndex_;
    emit changed();
    goToStepRoute();
}

// Without a session nothing is stored, but the tour still ends.
void TourController::complete() {
    const std::optional<AppSession> current = session();
    if (current && guide_ == AppTourGuide::Full) {
        settings_->setValue(completionKey(current->businessId), true);
        settings_->sync();
    }
    active_ = false;
    emit changed();
}

void TourController::goToStepRoute() {
    const std::optional<TourStep> step = currentStep();
    if (!step) return;
    AppRouter& router = container_.read(appRouterProvider);
    const QString route = QString::fromUtf8(step->route);
    if (router.current().path != route) router.go(route);
}

const Provider<TourController> tourControllerProvider{
    "tourControllerProvider", [](ProviderContainer& c) { return std::make_shared<TourController>(c); }};

}  // namespace vx::tour
