/*
 * Guards a page by switching between three views in one stack: a progress bar, the page itself and
 * a refusal page. The gate's model announces each change and apply() brings the stack in line with
 * its decision. The refusal page can synchronise the device and then invalidates the permission
 * providers, so that permissions are worked out anew. Both sync paths run as screen tasks tied to
 * the refusal page, because that page may be replaced while they wait.
 */
#include "presentation/kit/router/permission_gate.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace vx {

namespace {

// Both values are dropped together, since a gate may depend on the user's keys or on the right to
// manage permissions.
void invalidatePermissions(ProviderContainer& container) {
    container.read(currentPermissionKeysProvider).invalidate();
    container.read(currentUserCanManagePermissionsProvider).invalidate();
}

}  // namespace

// --- Gate -------------------------------------------------------------------------

PermissionGate::PermissionGate(ProviderContainer& container, QString permissionKey, ChildFactory child,
                               bool mainBranchOnly, QWidget* parent)
    : QWidget(parent),
      container_(container),
      model_(new PermissionGateModel(container, std::move(permissionKey), mainBranchOnly, this)),
      makeChild_(std::move(child)),
      stack_(new QStackedLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);

    // The progress view is made once and kept for the gate's life, unlike the other two views,
    // which come and go.
    loading_ = new QWidget(this);
    auto* loadingLayout = new QVBoxLayout(loading_);
    auto* spinner = new QProgressBar(loading_);
    spinner->setRange(0, 0);  // busy, without a known end
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(160);
    spinner->setAccessibleName(tr("Checking permissions"));
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    stack_->addWidget(loading_);

    connect(model_, &PermissionGateModel::changed, this, &PermissionGate::apply);
    // The signal reports later changes only, so the decision that already stands is applied here.
    apply();
}

QWidget* PermissionGate::currentView() const { return stack_->currentWidget(); }

// Can run any number of times for the same decision: a view that exists is reused, and one that no
// longer applies is removed.
void PermissionGate::apply() {
    const GateDecision& d = model_->decision();

    if (d.status == GateStatus::Allowed) {
        // A repeated Allowed keeps the existing page, and with it whatever the user has entered
        // there.
        if (!child_) {
            child_ = makeChild_();
            stack_->addWidget(child_);
        }
        stack_->setCurrentWidget(child_);
    } else if (child_) {
        // Deletion waits for the event loop, as the change may have been set off from inside the
        // page. The page leaves the stack at once, and the pointer is cleared by hand because a
        // QPointer clears itself only on destruction.
        child_->deleteLater();
        stack_->removeWidget(child_);
        child_ = nullptr;
    }

    if (d.showsNoPermission()) {
        if (noPermission_) {
            // Changing just the text keeps the sync feedback on screen and avoids the automatic
            // sync that a new view would start.
            noPermission_->setMessage(d.message);
        } else {
            noPermission_ = new NoPermissionView(container_, d.message, d.canAutoSync, this);
            stack_->addWidget(noPermission_);
        }
        stack_->setCurrentWidget(noPermission_);
    } else if (noPermission_) {
        noPermission_->deleteLater();
        stack_->removeWidget(noPermission_);
        noPermission_ = nullptr;
    }

    // The guarded page has been dropped by now, so a return to Loading hides it, and it is built
    // afresh if access is allowed again.
    if (d.status == GateStatus::Loading) stack_->setCurrentWidget(loading_);
}

// --- No-permission page -------------------------------------------------------------

NoPermissionView::NoPermissionView(ProviderContainer& container, QString message, bool canAutoSync, QWidget* parent)
    : QWidget(parent), container_(container), canAutoSync_(canAutoSync) {
    setAccessibleName(tr("No Permission"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* title = new QLabel(tr("No Permission"), this);
    title->setObjectName(QStringLiteral("noPermissionTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    title->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(title);
    layout->addStretch(1);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("noPermissionCard"));
    card->setFrameShape(QFrame::StyledPanel);
    card->setMaximumWidth(460);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(24, 24, 24, 24);
    cardLayout->setSpacing(12);

    auto* lock = new QLabel(card);
    lock->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    lock->setAccessibleName(tr("Locked"));
    cardLayout->addWidget(lock, 0, Qt::AlignHCenter);

    message_ = new QLabel(message, card);
    message_->setObjectName(QStringLiteral("noPermissionMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    QFont bold = message_->font();
    bold.setBold(true);
    message_->setFont(bold);
    cardLayout->addWidget(message_);

    auto* hint = new QLabel(QString::fromLatin1(kHint), card);
    hint->setObjectName(QStringLiteral("noPermissionHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setProperty("textStyle", "muted");
    cardLayout->addWidget(hint);

    button_ = new QPushButton(card);
    button_->setObjectName(QStringLiteral("syncPermissionsButton"));
    cardLayout->addWidget(button_, 0, Qt::AlignHCenter);
    // The returned task is not kept: a QCoro task starts at once and carries on without its Task
    // object.
    connect(button_, &QPushButton::clicked, this, [this] { manualSync(); });

    lastSync_ = new QLabel(card);
    lastSync_->setObjectName(QStringLiteral("lastSyncLabel"));
    lastSync_->setAlignment(Qt::AlignCenter);
    cardLayout->addWidget(lastSync_);

    feedback_ = new QLabel(card);
    feedback_->setObjectName(QStringLiteral("syncFeedback"));
    feedback_->setAlignment(Qt::AlignCenter);
    feedback_->setWordWrap(true);
    feedback_->hide();
    cardLayout->addWidget(feedback_);

    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addStretch(2);

    auto& status = container_.read(permissionSyncStatusProvider);
    // The status is shared through the container, so a sync started elsewhere also updates this
    // page. The direct call that follows shows the state already reached.
    connect(&status, &ValueNotifierBase::changed, this, &NoPermissionView::showStatus);
    showStatus();

    // After the page is first shown.
    QTimer::singleShot(0, this, [this] { autoSync(); });
}

QString NoPermissionView::message() const { return message_->text(); }
void NoPermissionView::setMessage(const QString& message) { message_->setText(message); }
// Tests isHidden() rather than isVisible(), which would also be false while the page itself is not
// on screen.
QString NoPermissionView::feedback() const { return feedback_->isHidden() ? QString() : feedback_->text(); }

// Converts to the computer's time zone first: 06:05 UTC reads "09:05" where local time is three
// hours ahead.
QString NoPermissionView::formatSyncTime(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

// While a sync runs the button is disabled, so it cannot be pressed a second time.
void NoPermissionView::showStatus() {
    const SyncSnapshot& status = container_.read(permissionSyncStatusProvider).value();
    if (status.running) {
        button_->setEnabled(false);
        button_->setIcon(QIcon());
        button_->setText(tr("Syncing..."));
    } else {
        button_->setEnabled(true);
        button_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        button_->setText(tr("Sync permissions"));
    }
    button_->setAccessibleName(button_->text());
    // The label stays hidden until a sync time is known.
    lastSync_->setVisible(status.lastSyncedAt.has_value());
    if (status.lastSyncedAt) lastSync_->setText(tr("Last sync: ") + formatSyncTime(*status.lastSyncedAt));
}

// Does nothing on a page made without automatic sync. The throttle's answer tells whether a sync
// ran; if none did, the permissions are left as they are.
QCoro::Task<void> NoPermissionView::autoSync() {
    if (!canAutoSync_) co_return;
    // Captures the container's address instead of this, so the steps after the wait do not touch
    // the page's members.
    ScreenRun run = [container = &container_](ScreenScope& scope) -> QCoro::Task<void> {
        const bool ran = co_await scope.step(container->read(permissionSyncThrottleProvider).autoSync());
        // A page already replaced (the grant arrived, or the user left) does nothing more.
        if (ran) invalidatePermissions(*container);
    };
    QCoro::Task<void> screenTask = runScreenTask(this, std::move(run));
    co_await std::move(screenTask);
}

QCoro::Task<void> NoPermissionView::manualSync() {
    return runScreenTask(this, [this, container = &container_](ScreenScope& scope) -> QCoro::Task<void> {
        const SyncRunResult result = co_await scope.step(container->read(permissionSyncThrottleProvider).manualSync());
        // Comes before the check that the page is still shown, so the permissions are refreshed
        // whatever that check finds. Refreshing may itself lead the gate to remove this page.
        invalidatePermissions(*container);
        scope.ensureShown();
        // Writes to the page's labels, so it has to stay behind ensureShown().
        showOutcome(result.failure);
    });
}

// An exception from the sync run takes precedence over a failure recorded in the shared status.
// Success is reported only when there is neither, and a recorded failure without a text reads
// "Unknown error".
void NoPermissionView::showOutcome(const std::exception_ptr& failure) {
    const SyncSnapshot& status = container_.read(permissionSyncStatusProvider).value();
    QString text;
    bool ok = false;
    if (failure) {
        text = tr("Sync failed: ") + userMessageOf(failure);
    } else if (status.failed) {
        text = tr("Sync failed: ") + status.error.value_or(tr("Unknown error"));
    } else {
        text = tr("Permissions synced");
        ok = true;
    }
    feedback_->setText(text);
    setStyleProperty(feedback_, "textStyle", ok ? QStringLiteral("success") : QStringLiteral("error"));
    feedback_->setAccessibleName(text);
    feedback_->show();
}

}  // namespace vx
