#pragma once

#include "core/platform/clock.h"
#include "core/providers/provider_container.h"
#include "presentation/kit/widgets/message_bar.h"
#include "services/sync/sync_notifier.h"

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace vx {

// The glyphs of the synchronisation indicator.
enum class SyncGlyph {
    progress,      // a turning progress ring
    syncedCheck,   // a check mark in a circle
    syncProblem,   // the sync arrows with an exclamation mark
    sync,          // the sync arrows
    offline,       // a crossed-out cloud
};

// The colours of the indicator; the theme gives their values.
enum class SyncTone { blue, green, orange, grey };

// How the sync button looks and whether it may be tapped, from the state of
// the synchronisation that every screen shows (SyncHealth, of the engine's
// state and the online flag) and whether a tap has just succeeded.
struct SyncButtonLook {
    SyncGlyph glyph;
    SyncTone tone;
    QString toolTip;
    bool enabled;

    static SyncButtonLook of(const SyncState& state, bool online, bool justSynced);
};

// What a finished full resynchronisation reports in the message bar: its
// failure, the changes that the server refused ("Synced; 1 change refused:
// <the server's reason>", which is a warning and shows no check mark), or
// "Synced successfully".
struct SyncTapOutcome {
    MessageKind kind;
    QString text;
    int durationMs;
    bool succeeded;

    static SyncTapOutcome of(const SyncState& state);
};

QColor colorOf(SyncTone tone);

// The small icon button that shows the synchronisation engine's state and
// runs a full resynchronisation on a tap, reporting the outcome in the
// window's message bar.
class SyncIconButton : public QToolButton {
    Q_OBJECT
public:
    explicit SyncIconButton(ProviderContainer& container, QWidget* parent = nullptr);

    // How long the check mark stays after a successful tap has finished.
    static constexpr std::chrono::milliseconds kJustSyncedHold{2000};

    const SyncButtonLook& look() const { return look_; }
    bool justSynced() const { return justSynced_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void onTapped();
    QCoro::Task<void> runFullSync();

    ProviderContainer& container_;
    Clock& clock_;
    SyncNotifier& engine_;
    Connectivity& connectivity_;
    SyncButtonLook look_;
    bool justSynced_ = false;
    QTimer spin_;
    int spinAngle_ = 0;
};

// Offers the sign-in page for the account of a session that the server no
// longer accepts: the session ends (the unsent changes and their passwords
// stay) and the page opens with the account's e-mail address filled in.
QCoro::Task<void> signInAgain(ProviderContainer& container);

// Paints one glyph of the indicator into `box`.
void paintSyncGlyph(QPainter& painter, const QRectF& box, SyncGlyph glyph, const QColor& color, int spinAngle = 0);

}  // namespace vx
