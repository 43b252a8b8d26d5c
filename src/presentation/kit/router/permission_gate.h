#pragma once

#include "services/auth/permissions.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;

namespace vx {

class NoPermissionView;

// Shows a guarded page to a user who holds its key (or, for a main-branch
// page, who may manage permissions on the main branch); otherwise a
// no-permission page; a progress indicator while that is not known yet.
// The page is built when it becomes allowed and dropped when it no longer
// is, so that a refused page never runs.
class PermissionGate : public QWidget {
    Q_OBJECT
public:
    using ChildFactory = std::function<QWidget*()>;

    PermissionGate(ProviderContainer& container, QString permissionKey, ChildFactory child, bool mainBranchOnly = false,
                   QWidget* parent = nullptr);

    const QString& permissionKey() const { return model_->permissionKey(); }
    bool mainBranchOnly() const { return model_->mainBranchOnly(); }
    const GateDecision& decision() const { return model_->decision(); }

    // The guarded page while it is shown; none otherwise.
    QWidget* child() const { return child_; }
    // The no-permission page while it is shown; none otherwise.
    NoPermissionView* noPermissionView() const { return noPermission_; }
    QWidget* progressIndicator() const { return loading_; }
    QWidget* currentView() const;

private:
    void apply();

    ProviderContainer& container_;
    PermissionGateModel* model_;
    ChildFactory makeChild_;
    QStackedLayout* stack_;
    QWidget* loading_;
    QPointer<QWidget> child_;
    QPointer<NoPermissionView> noPermission_;
};

// The page shown in place of a refused one: the reason, a hint, and a button
// that synchronises the device so that grants given elsewhere arrive. When
// `canAutoSync` is set it also synchronises on opening, at most once in 45
// seconds across all such pages.
class NoPermissionView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kHint = "Ask a main-branch administrator to grant access, then sync this device.";

    NoPermissionView(ProviderContainer& container, QString message, bool canAutoSync, QWidget* parent = nullptr);

    QString message() const;
    void setMessage(const QString& message);
    bool canAutoSync() const { return canAutoSync_; }

    QPushButton* syncButton() const { return button_; }
    // The last synchronisation's time, as hours and minutes ("09:05").
    static QString formatSyncTime(const QDateTime& time);
    // The outcome message of the last button press; empty before one.
    QString feedback() const;

private:
    QCoro::Task<void> autoSync();
    QCoro::Task<void> manualSync();
    void showStatus();
    void showOutcome(const std::exception_ptr& failure);

    ProviderContainer& container_;
    bool canAutoSync_;
    QLabel* message_;
    QPushButton* button_;
    QLabel* lastSync_;
    QLabel* feedback_;
};

}  // namespace vx
