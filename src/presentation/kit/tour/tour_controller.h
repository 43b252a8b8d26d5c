#pragma once

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "presentation/kit/tour/tour_steps.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSettings;

namespace vx::tour {

// The running guide: which one, at which step, and the per-business flag
// that the full guide has been finished or skipped. Navigates to each step's
// page through the router. Shared by the guide page and the card over the
// shell through tourControllerProvider.
class TourController : public QObject {
    Q_OBJECT
public:
    // `settingsFile` empty: the application's preferences; else an INI file
    // (tests keep their flags apart this way).
    explicit TourController(ProviderContainer& container, const QString& settingsFile = {},
                            QObject* parent = nullptr);
    ~TourController() override;

    // The preference key of a business's flag: "app_tour_completed_" + id.
    static QString completionKey(const QString& businessId);
    bool isCompleted(const QString& businessId) const;
    // Removes the flag, so the full guide starts again for that business.
    void resetForBusiness(const QString& businessId);

    // Starts the full guide when the session's business has not finished or
    // skipped it; otherwise stays idle. Nothing without a session.
    void startIfNotCompleted();

    // Whether the shell starts the full guide by itself for a business that
    // has not taken it. On by default; tests of other screens turn it off.
    bool autoStartEnabled() const { return autoStart_; }
    void setAutoStartEnabled(bool enabled) { autoStart_ = enabled; }
    // Starts a guide at its first step; the full guide clears the flag first.
    // Restarts when another guide is running. Nothing without a session.
    void start(AppTourGuide guide);

    // The action button: the next step, or the end on the last one.
    void next();
    // One step back; nothing on the first.
    void back();
    // "Skip", the close button, and the last step's action: ends the guide;
    // ending the full guide sets the flag of the session's business.
    void complete();

    bool isActive() const { return active_; }
    AppTourGuide guide() const { return guide_; }
    int stepIndex() const { return stepIndex_; }
    // The active guide's steps for the session's user.
    std::vector<TourStep> steps() const;
    // The current step; none while idle.
    std::optional<TourStep> currentStep() const;
    // "3 of 9".
    QString progressText() const;

    // The main administrator: role "admin" and no branch.
    static bool isMainAdministrator(const std::optional<AppSession>& session);

signals:
    void changed();

private:
    std::optional<AppSession> session() const;
    void goToStepRoute();

    ProviderContainer& container_;
    std::unique_ptr<QSettings> settings_;
    bool autoStart_ = true;
    bool active_ = false;
    int stepIndex_ = 0;
    AppTourGuide guide_ = AppTourGuide::Full;
};

// The application's tour; lives as long as the container.
extern const Provider<TourController> tourControllerProvider;

}  // namespace vx::tour
