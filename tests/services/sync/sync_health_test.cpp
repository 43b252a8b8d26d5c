// The one state of the synchronisation that every screen shows, read from the
// engine's state (after the changes the engine makes to it) and the
// connectivity, in its order of precedence.
#include "services/sync/sync_health.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

using Change = SyncState::Change;

// Built from the engine's own constant, so input and expectation stay equal if the wording
// changes.
const QString kExpired = QString::fromLatin1(SyncNotifier::kSessionExpired);

// The reason is optional so that the cases can pass no reason (nullopt) as well as an empty
// string; both must come out as "Unknown error".
Change failedWith(std::optional<QString> error) { return {.status = SyncStatus::error, .error = std::move(error)}; }
// The status is the same as for any failed run; the flag and the text set an expired session
// apart.
Change expired() { return {.status = SyncStatus::error, .error = kExpired, .signInNeeded = true}; }
// Names no status, so a failure set before it keeps its reason and its sign-in flag.
Change recount(qint64 pending) { return {.pending = pending}; }
// A status without an error drops the reason and the sign-in flag of an earlier failure.
Change status(SyncStatus s) { return {.status = s}; }

TEST(SyncHealth, OneStateByPrecedenceOverTheEnginesChanges) {
    struct Case {
        const char* name;
        std::vector<Change> changes;  // applied in turn to a fresh state
        bool online;
        SyncCondition condition;
        // Empty means that no failure is expected; the check of failing() is derived from this
        // too.
        QString error;
        QString headline;
        QString detail;
    };
    const QString boom = QStringLiteral("No answer from the server: connection refused");
    // Used with online false: a failed run outranks the missing connection, so the condition is
    // failed and not offline.
    const QString linkDown = QStringLiteral("No internet connection");
    // Each row shows which fact wins when several hold. For example expired, uploading, then
    // failedWith(boom): the expiry sets the flag, uploading clears it, and the last change leaves
    // an error without it, so the result is failed with boom and no longer signInNeeded.
    const Case cases[] = {
        // The session: before every other failure and before the connection.
        {"session expired", {expired()}, true, SyncCondition::signInNeeded, kExpired, "Session expired",
         "Tap to sign in again"},
        {"session expired, offline", {expired()}, false, SyncCondition::signInNeeded, kExpired, "Session expired",
         "Tap to sign in again"},
        {"session expired, then a write recounts the outbox", {expired(), recount(4)}, true,
         SyncCondition::signInNeeded, kExpired, "Session expired", "Tap to sign in again"},
        {"session expired, then a run fails for another reason", {expired(), status(SyncStatus::uploading),
         failedWith(boom)}, true, SyncCondition::failed, boom, "Not synced", "Changes saved locally"},
        // A failed run: its own reason, never "Connected".
        {"failed with a message", {failedWith(boom)}, true, SyncCondition::failed, boom, "Not synced",
         "Changes saved locally"},
        {"failed with a message, then a recount", {failedWith(boom), recount(2)}, true, SyncCondition::failed, boom,
         "Not synced", "Changes saved locally"},
        {"failed with a message, then the last sync forgotten", {failedWith(boom), {.clearLastSync = true}}, true,
         SyncCondition::failed, boom, "Not synced", "Changes saved locally"},
        {"failed offline", {failedWith(linkDown)}, false, SyncCondition::failed, linkDown, "Not synced",
         "Changes saved locally"},
        {"failed without a message", {failedWith(std::nullopt)}, true, SyncCondition::failed, "Unknown error",
         "Not synced", "Changes saved locally"},
        {"failed with an empty message", {failedWith(QString())}, true, SyncCondition::failed, "Unknown error",
         "Not synced", "Changes saved locally"},
        // No failure: the connection, then a run going.
        {"offline, never synced", {}, false, SyncCondition::offline, "", "Offline", "Changes saved locally"},
        {"offline while a run uploads", {status(SyncStatus::uploading)}, false, SyncCondition::offline, "",
         "Offline", "Changes saved locally"},
        {"uploading", {status(SyncStatus::uploading)}, true, SyncCondition::syncing, "", "Connected",
         "Data syncs automatically"},
        {"downloading after a failure", {failedWith(boom), status(SyncStatus::uploading),
         status(SyncStatus::downloading)}, true, SyncCondition::syncing, "", "Connected", "Data syncs automatically"},
        {"synced after a failure", {failedWith(boom), status(SyncStatus::uploading), status(SyncStatus::done)}, true,
         SyncCondition::connected, "", "Connected", "Data syncs automatically"},
        {"synced after an expired session", {expired(), status(SyncStatus::uploading), status(SyncStatus::done),
         recount(0)}, true, SyncCondition::connected, "", "Connected", "Data syncs automatically"},
        {"online, never synced", {}, true, SyncCondition::connected, "", "Connected", "Data syncs automatically"},
    };
    for (const Case& c : cases) {
        // The checks below are shared by all the rows, so the name tells which one failed.
        SCOPED_TRACE(c.name);
        SyncState state;
        // The order matters, since each change works on the result of the one before: expired()
        // then recount(4) ends with status error, the flag still set and 4 pending. An empty list
        // leaves the default state, which stands for never synced.
        for (const Change& change : c.changes) state = state.copyWith(change);
        const SyncHealth health = SyncHealth::of(state, c.online);
        EXPECT_EQ(health.condition, c.condition);
        EXPECT_EQ(health.error, c.error);
        // True for signInNeeded and failed alike, and also when the run gave no reason, because
        // "Unknown error" is not empty.
        EXPECT_EQ(health.failing(), !c.error.isEmpty());
        EXPECT_EQ(health.headline(), c.headline);
        EXPECT_EQ(health.detail(), c.detail);
    }
}

TEST(SyncHealth, CarriesThePendingCount) {
    SyncState state;
    // The failure comes first, so the count has to arrive through a recount that leaves the error
    // standing.
    state = state.copyWith(failedWith(QStringLiteral("boom"))).copyWith(recount(7));
    EXPECT_EQ(SyncHealth::of(state, true).pending, 7);
    // Being offline changes nothing here: the failure comes before the connection, and the count
    // is passed on either way.
    EXPECT_EQ(SyncHealth::of(state, false).pending, 7);
}

}  // namespace
}  // namespace vx
