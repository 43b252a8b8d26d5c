/*
 * Draws a sync button and runs what a tap on it asks for. The engine's state and the connectivity
 * are turned into a SyncButtonLook, which refresh() stores and applies and paintEvent() draws;
 * both sources call refresh() when they change. A tap either leads to the login page or starts a
 * full sync, whose result is read from the engine's state and shown as a message. justSynced_ ties
 * the two paths together: a tap clears it, a successful run sets it, and a timed call clears it
 * again, so the check mark shows only for a while after a tapped sync.
 */
#include "presentation/kit/widgets/sync_button.h"

#include "core/utils/detached_task.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "services/sync/sync_health.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QUrl>

namespace vx {

SyncButtonLook SyncButtonLook::of(const SyncState& state, bool online, bool justSynced) {
    const bool busy = state.status == SyncStatus::uploading || state.status == SyncStatus::downloading;
    const SyncHealth health = SyncHealth::of(state, online);
    // Starts as the offline look, so that case below only adds its tool tip. The button can be
    // pressed only when online with no upload or download running, whichever condition is found.
    SyncButtonLook look{SyncGlyph::offline, SyncTone::grey, {}, online && !busy};
    // With 3 pending this reads "3 pending", a dash and "tap to sync"; with none, just the
    // invitation.
    const QString tapToSync = state.pending < 1
                                  ? QStringLiteral("Tap to sync")
                                  : QString::number(state.pending) + QStringLiteral(" pending \u2014 tap to sync");
    switch (health.condition) {
    case SyncCondition::signInNeeded:
        look.glyph = SyncGlyph::syncProblem;
        look.tone = SyncTone::orange;
        look.toolTip = QStringLiteral("Session expired \u2014 tap to sign in again");
        break;
    case SyncCondition::failed:
        look.glyph = SyncGlyph::syncProblem;
        look.tone = SyncTone::orange;
        look.toolTip = QStringLiteral("Sync failed \u2014 tap to retry");
        break;
    case SyncCondition::offline: look.toolTip = tapToSync; break;
    case SyncCondition::syncing:
        look.glyph = SyncGlyph::progress;
        look.tone = SyncTone::blue;
        look.toolTip = QStringLiteral("Syncing\u2026");
        break;
    case SyncCondition::connected: {
        // Both are needed: a finished run that wasn't started by a tap here keeps the plain blue
        // arrows.
        const bool checked = justSynced && state.status == SyncStatus::done;
        look.glyph = checked ? SyncGlyph::syncedCheck : SyncGlyph::sync;
        look.tone = checked ? SyncTone::green : SyncTone::blue;
        look.toolTip = tapToSync;
        break;
    }
    }
    return look;
}

SyncTapOutcome SyncTapOutcome::of(const SyncState& state) {
    // The order matters: an error outranks refused changes, and success is what remains when there
    // is neither. The last value says whether the check mark may show, and failures and refusals
    // stay up for 8000 ms against 2000 for success.
    if (state.status == SyncStatus::error) {
        // The reason is the same whether or not the device is online.
        return {MessageKind::error, QStringLiteral("Sync failed: ") + SyncHealth::of(state, true).error, 8000, false};
    }
    if (state.refused.count > 0) {
        // The run reached the server, but changes wait in the outbox: say so,
        // with the server's reason, and keep the check mark back.
        return {MessageKind::warning, state.refused.text(), 8000, false};
    }
    return {MessageKind::success, QStringLiteral("Synced successfully"), 2000, true};
}

QColor colorOf(SyncTone tone) {
    const AppTheme& theme = AppTheme::light();
    switch (tone) {
    case SyncTone::blue: return theme.statusBlue;
    case SyncTone::green: return theme.statusGreen;
    case SyncTone::orange: return theme.statusOrange;
    case SyncTone::grey: return theme.statusGrey;
    }
    // Reached only by a value outside the enumerators.
    return theme.statusGrey;
}

// The first look is worked out from engine_ and connectivity_, so the class has to declare those
// two before look_: members are initialised in order of declaration.
SyncIconButton::SyncIconButton(ProviderContainer& container, QWidget* parent)
    : QToolButton(parent),
      container_(container),
      clock_(container.read(clockProvider)),
      engine_(container.read(syncProvider)),
      connectivity_(container.read(isOnlineProvider)),
      look_(SyncButtonLook::of(engine_.state(), connectivity_.isOnline(), false)) {
    setAccessibleName(QStringLiteral("Sync"));
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    spin_.setInterval(30);
    connect(&spin_, &QTimer::timeout, this, [this] {
        // Twelve degrees every 30 ms make a full turn in 30 ticks, about 0.9 seconds.
        spinAngle_ = (spinAngle_ + 12) % 360;
        update();
    });
    connect(&engine_, &SyncNotifier::changed, this, &SyncIconButton::refresh);
    connect(&connectivity_, &Connectivity::onlineChanged, this, &SyncIconButton::refresh);
    connect(this, &QToolButton::clicked, this, &SyncIconButton::onTapped);
    // Applies the state found at construction, so a button created during a running sync spins at
    // once instead of waiting for the next change.
    refresh();
}

QSize SyncIconButton::sizeHint() const { return {40, 40}; }

void SyncIconButton::refresh() {
    const SyncState& state = engine_.state();
    if (justSynced_ && state.status == SyncStatus::done) {
        // Ends the check mark after the hold. The flag is cleared before refresh() is called
        // again; otherwise that call would schedule the next one without end.
        clock_.callLater(kJustSyncedHold, this, [this] {
            justSynced_ = false;
            refresh();
        });
    }
    look_ = SyncButtonLook::of(state, connectivity_.isOnline(), justSynced_);
    setToolTip(look_.toolTip);
    setAccessibleDescription(look_.toolTip);
    setEnabled(look_.enabled);
    if (look_.glyph == SyncGlyph::progress) {
        // Starting an active QTimer restarts its interval, so refreshes in quick succession would
        // hold the animation back.
        if (!spin_.isActive()) spin_.start();
    } else {
        spin_.stop();
    }
    update();
}

void SyncIconButton::onTapped() {
    if (!look_.enabled) return;
    if (SyncHealth::of(engine_.state(), connectivity_.isOnline()).condition == SyncCondition::signInNeeded) {
        // signInAgain() works on the container alone and doesn't touch this button.
        runDetached(signInAgain(container_), QStringLiteral("The sign-in again"));
        return;
    }
    // Cleared before the run, so the check mark of an earlier sync can't stand for this one; only
    // a successful outcome sets it again.
    justSynced_ = false;
    refresh();
    runFullSync();
}

// The full synchronisation reports through the engine's state; only a
// failure of its own preparation (the database) ends the run early, and
// shows in the message bar.
QCoro::Task<void> SyncIconButton::runFullSync() {
    return runScreenTask(
        this,
        [this, engine = &engine_](ScreenScope& scope) -> QCoro::Task<void> {
            co_await scope.step(engine->fullSync());
            // The result is taken from the state the engine is left in, so it has to be read after
            // the awaited run.
            const SyncTapOutcome outcome = SyncTapOutcome::of(engine->state());
            if (outcome.succeeded) {
                // The engine's own change to done was drawn while the flag was still false, so
                // refresh() has to be called by hand here; it brings up the check mark and starts
                // its hold.
                justSynced_ = true;
                refresh();
            }
            showMessage(this, outcome.kind, outcome.text, outcome.durationMs);
        },
        {.failurePrefix = QStringLiteral("Sync failed: ")});
}

// Clears the session and opens the login page with the same email filled into its query; without a
// session it does nothing. The coroutine keeps only a reference to the container, which must
// therefore outlive the wait for clear().
QCoro::Task<void> signInAgain(ProviderContainer& container) {
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    if (!session) co_return;
    // Taken before the session is cleared, as it is needed afterwards for the route.
    const QString email = session->email;
    // The queue and the passwords of its unsent rows stay: signing in again
    // to the same business sends them.
    co_await container.read(sessionNotifierProvider).clear();
    // Characters with a meaning in a query are escaped: "+" becomes %2B, "@" becomes %40 and "&"
    // becomes %26. The result is pure ASCII, so the Latin-1 conversion loses nothing.
    const QString address = QString::fromLatin1(QUrl::toPercentEncoding(email));
    container.read(appRouterProvider).go(QStringLiteral("/login?email=") + address);
}

void SyncIconButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws only the button's background and its hover and pressed states; icon and text
    // are emptied because the glyph is painted over it below.
    option.icon = QIcon();
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the glyph: in a button 40 wide, a side of 24 starts at 8 and the smaller progress
    // ring of 20 at 10.
    const qreal side = look_.glyph == SyncGlyph::progress ? 20 : 24;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    paintSyncGlyph(painter, box, look_.glyph, colorOf(look_.tone), spinAngle_);
}

namespace {

// Two arcs with arrow heads, each travelling anticlockwise.
void paintArrows(QPainter& p, const QRectF& box, const QColor& color) {
    const qreal w = box.width();
    QPen pen(color, w / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The inset leaves room for the arrow heads, which reach outside the ring. In a box of 24 the
    // ring is 15.36 across.
    const QRectF ring = box.adjusted(w * 0.18, w * 0.18, -w * 0.18, -w * 0.18);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arcs
    // run from 30 to 170 and from 210 to 350 degrees, leaving two gaps of 40 for the heads at
    // their ends.
    p.drawArc(ring, 30 * 16, 140 * 16);
    p.drawArc(ring, 210 * 16, 140 * 16);
    auto head = [&](qreal angleDeg) {
        const qreal r = ring.width() / 2.0;
        const qreal a = qDegreesToRadians(angleDeg);
        const QPointF tip(ring.center().x() + r * std::cos(a), ring.center().y() - r * std::sin(a));
        const qreal len = w * 0.16;
        // The tangent of the arc in the direction of travel (y grows downwards).
        const QPointF tangent(-std::sin(a), -std::cos(a));
        // Points outwards from the centre, at right angles to the tangent. At 90 degrees, the top
        // of the ring, the tangent is (-1, 0), to the left, and the normal (0, -1), upwards.
        const QPointF normal(std::cos(a), -std::sin(a));
        QPainterPath path;
        // The head is a triangle around the arc's end: its base lies 0.2 lengths behind and
        // reaches 0.7 to each side, and its point lies 0.8 ahead.
        path.moveTo(tip + normal * len * 0.7 - tangent * len * 0.2);
        path.lineTo(tip + tangent * len * 0.8);
        path.lineTo(tip - normal * len * 0.7 - tangent * len * 0.2);
        p.setBrush(color);
        p.drawPath(path);
        p.setBrush(Qt::NoBrush);
    };
    head(170);
    head(350);
}

void paintCloud(QPainter& p, const QRectF& box, const QColor& color) {
    const qreal w = box.width();
    QPen pen(color, w / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath cloud;
    const QPointF o = box.topLeft();
    cloud.moveTo(o + QPointF(w * 0.25, w * 0.78));
    // A negative sweep runs clockwise: this arc goes from the bottom of its rectangle round the
    // left side to the top. arcTo() joins each arc to the one before with a straight line.
    cloud.arcTo(QRectF(o + QPointF(w * 0.06, w * 0.46), QSizeF(w * 0.36, w * 0.32)), 270, -180);
    cloud.arcTo(QRectF(o + QPointF(w * 0.22, w * 0.22), QSizeF(w * 0.46, w * 0.46)), 160, -150);
    cloud.arcTo(QRectF(o + QPointF(w * 0.60, w * 0.44), QSizeF(w * 0.34, w * 0.34)), 100, -190);
    // The last arc ends at the bottom of its rectangle, at 0.78 of the width like the start, so
    // closing the path draws a flat base. The measures use the width alone and expect a square
    // box.
    cloud.closeSubpath();
    p.drawPath(cloud);
}

}  // namespace

void paintSyncGlyph(QPainter& p, const QRectF& box, SyncGlyph glyph, const QColor& color, int spinAngle) {
    // Paired with restore() at the end, so the caller's pen and brush survive; a case that
    // returned early would skip it.
    p.save();
    const qreal w = box.width();
    switch (glyph) {
    case SyncGlyph::progress: {
        p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // The start angle is negated, so a growing spinAngle turns the ring clockwise; the 270
        // degree arc leaves a quarter open to make the turning visible. The inset of 1 is half the
        // pen's width and keeps the stroke inside the box.
        p.drawArc(box.adjusted(1, 1, -1, -1), -spinAngle * 16, 270 * 16);
        break;
    }
    case SyncGlyph::syncedCheck: {
        p.setPen(QPen(color, w / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(w * 0.1, w * 0.1, -w * 0.1, -w * 0.1));
        QPainterPath check;
        check.moveTo(box.topLeft() + QPointF(w * 0.32, w * 0.52));
        check.lineTo(box.topLeft() + QPointF(w * 0.45, w * 0.65));
        check.lineTo(box.topLeft() + QPointF(w * 0.69, w * 0.38));
        p.drawPath(check);
        break;
    }
    case SyncGlyph::syncProblem: {
        paintArrows(p, box, color);
        p.setPen(QPen(color, w / 10.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(box.topLeft() + QPointF(w * 0.5, w * 0.36), box.topLeft() + QPointF(w * 0.5, w * 0.54));
        // With the round cap a single point is drawn as a round dot, the lower part of the
        // exclamation mark.
        p.drawPoint(box.topLeft() + QPointF(w * 0.5, w * 0.66));
        break;
    }
    case SyncGlyph::sync: paintArrows(p, box, color); break;
    case SyncGlyph::offline: {
        paintCloud(p, box, color);
        p.setPen(QPen(color, w / 12.0, Qt::SolidLine, Qt::RoundCap));
        // Drawn after the cloud, so that the stroke crosses over its outline.
        p.drawLine(box.topLeft() + QPointF(w * 0.12, w * 0.12), box.topLeft() + QPointF(w * 0.88, w * 0.88));
        break;
    }
    }
    p.restore();
}

}  // namespace vx
