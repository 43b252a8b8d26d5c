#pragma once

#include "core/providers/provider_container.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>

namespace vx {

// Where an update of the application stands. Only `idle` is used: the
// application does not update itself yet.
enum class UpdateStatus { idle };

// "UpdateStatus.idle".
QString toString(UpdateStatus status);

struct UpdateState {
    UpdateStatus status = UpdateStatus::idle;
    double progress = 0;

    bool operator==(const UpdateState&) const = default;
};

// Holds the update state. The check is a hook for a later update service:
// it finishes at once and leaves the state alone.
class UpdateNotifier : public QObject {
    Q_OBJECT
public:
    const UpdateState& state() const { return state_; }
    QCoro::Task<void> checkForUpdate();

signals:
    void changed();

private:
    UpdateState state_;
};

extern const Provider<UpdateNotifier> updateProvider;

// Runs one update check a while after start-up, so the first screen is not
// slowed by it.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    // How long after start() the check runs, on the application's clock.
    static constexpr std::chrono::milliseconds kDelay{5000};

    explicit UpdateCheck(ProviderContainer& container);

    // Schedules the check; calling it again does nothing.
    void start();

signals:
    // After the check has run.
    void checked();

private:
    QCoro::Task<void> run();

    ProviderContainer& container_;
    bool started_ = false;
};

extern const Provider<UpdateCheck> updateCheckProvider;

}  // namespace vx
