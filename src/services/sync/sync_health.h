#pragma once

#include "services/sync/sync_notifier.h"

#include <QString>

namespace vx {

// Where the synchronisation stands, as every screen tells it (the header's
// sync button, the settings page's sync card): one reading of the engine's
// state and the connectivity, so that no screen says "Connected" while
// another says the session has expired. The first that holds decides:
//   1. signInNeeded  the server no longer accepts the session (the last run
//                    said so); only a new sign-in lets the device sync again;
//   2. failed        the last run failed; `error` says why;
//   3. offline       no network: changes wait in the outbox;
//   4. syncing       a run uploads or downloads;
//   5. connected     online, and the last run, if any, got through.
enum class SyncCondition { signInNeeded, failed, offline, syncing, connected };

struct SyncHealth {
    SyncCondition condition = SyncCondition::connected;
    // Why the last run failed, for signInNeeded and failed: the engine's own
    // text, or "Unknown error" only when the engine named none. Empty otherwise.
    QString error;
    qint64 pending = 0;

    static SyncHealth of(const SyncState& state, bool online);

    // Whether the last run failed, for whatever reason.
    bool failing() const { return condition == SyncCondition::signInNeeded || condition == SyncCondition::failed; }

    // The line that tells the device's link with the server:
    //   signInNeeded  "Session expired"  "Tap to sign in again"
    //   failed        "Not synced"       "Changes saved locally"
    //   offline       "Offline"          "Changes saved locally"
    //   otherwise     "Connected"        "Data syncs automatically"
    QString headline() const;
    QString detail() const;
};

}  // namespace vx
