/*
 * Reduces a SyncState and the connectivity flag to one condition, from which the translated
 * headline and detail texts are then chosen without looking at the state again.
 */
#include "services/sync/sync_health.h"

#include <QCoreApplication>

namespace vx {

namespace {

// Gives the plain struct a tr() whose translation context is the string "SyncHealth"; existing
// translations are looked up under that context, so changing it loses them.
class SyncHealthText {
    Q_DECLARE_TR_FUNCTIONS(SyncHealth)
};

}  // namespace

SyncHealth SyncHealth::of(const SyncState& state, bool online) {
    SyncHealth health;
    health.pending = state.pending;
    // A run that finds no network ends in the error status with "No internet connection", so it
    // reads as failed here, even after the network returns, until the status changes.
    if (state.status == SyncStatus::error) {
        health.condition = state.signInNeeded ? SyncCondition::signInNeeded : SyncCondition::failed;
        // An error that is present but empty counts as unnamed too.
        const bool named = state.error && !state.error->isEmpty();
        health.error = named ? *state.error : SyncHealthText::tr("Unknown error");
    } else if (!online) {
        health.condition = SyncCondition::offline;
    } else if (state.status == SyncStatus::uploading || state.status == SyncStatus::downloading) {
        health.condition = SyncCondition::syncing;
    } else {
        // Both idle and done end here, so a device that has not synced yet also reads as
        // connected.
        health.condition = SyncCondition::connected;
    }
    return health;
}

QString SyncHealth::headline() const {
    switch (condition) {
    case SyncCondition::signInNeeded: return SyncHealthText::tr("Session expired");
    case SyncCondition::failed: return SyncHealthText::tr("Not synced");
    case SyncCondition::offline: return SyncHealthText::tr("Offline");
    // Shares the connected text, so the line stays the same when a run starts or ends well.
    case SyncCondition::syncing:
    case SyncCondition::connected: return SyncHealthText::tr("Connected");
    }
    return {};
}

QString SyncHealth::detail() const {
    switch (condition) {
    case SyncCondition::signInNeeded: return SyncHealthText::tr("Tap to sign in again");
    case SyncCondition::failed:
    case SyncCondition::offline: return SyncHealthText::tr("Changes saved locally");
    case SyncCondition::syncing:
    case SyncCondition::connected: return SyncHealthText::tr("Data syncs automatically");
    }
    // Reached only if the condition holds a value outside the enumerators; the text is then empty.
    return {};
}

}  // namespace vx
