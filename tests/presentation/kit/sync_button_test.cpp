// The sync button: its look for each engine state, and taps against the real
// engine talking to the loopback server.
#include "presentation/kit/widgets/sync_button.h"

#include "data/local/tables/customers_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/users_table.h"
#include "services/sync/api_client.h"
#include "services/sync/connectivity.h"
#include "core/providers/session_provider.h"
#include "presentation/kit/widgets/message_bar.h"
#include "presentation/kit/app/vorlitrex_app.h"
#include "presentation/kit/router/app_pages.h"

#include "app_test.h"
#include "database_test.h"
#include "manual_clock.h"
#include "row_builders.h"
#include "session_builder.h"
#include "test_server.h"
#include "widget_support.h"

#include <QCoreApplication>
#include <QPainter>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::waitUntil;

// Sets three fields and leaves the rest at their defaults, so a state made here has signInNeeded
// and refused untouched unless the caller fills them in.
SyncState stateWith(SyncStatus status, qint64 pending = 0, std::optional<QString> error = std::nullopt) {
    SyncState s;
    s.status = status;
    s.pending = pending;
    s.error = std::move(error);
    return s;
}

// A run with refusals still ends as done. The count goes in twice, as pending and as refused,
// because a refused change stays in the queue as unsent.
SyncState refusing(qint64 count, std::optional<QString> firstReason) {
    SyncState s = stateWith(SyncStatus::done, count);
    s.refused = {count, std::move(firstReason)};
    return s;
}

// An error state like a plain failure, but with signInNeeded set. The look table expects its own
// tooltip for it.
SyncState sessionExpired() {
    SyncState s = stateWith(SyncStatus::error, 2, QString::fromLatin1(SyncNotifier::kSessionExpired));
    s.signInNeeded = true;
    return s;
}

// A pure check of the mapping from state, connection and justSynced to a look; no widget or engine
// is involved.
TEST(SyncButtonLook, FirstMatchingRowDecidesIconTooltipAndWhetherItTaps) {
    const QString pending3 = QStringLiteral("3 pending \u2014 tap to sync");
    struct Case {
        const char* name;
        SyncState state;
        bool online;
        bool justSynced;
        SyncGlyph glyph;
        SyncTone tone;
        QString toolTip;
        bool enabled;
    };
    // The rows where conditions overlap fix the precedence. Downloading with justSynced set still
    // shows progress. An error while offline shows the problem glyph, yet the button stays
    // disabled because it is offline. justSynced gives the check mark with status done, but not
    // with idle.
    const Case cases[] = {
        {"offline with three pending", stateWith(SyncStatus::idle, 3), false, false, SyncGlyph::offline,
         SyncTone::grey, pending3, false},
        {"online with nothing pending", stateWith(SyncStatus::idle), true, false, SyncGlyph::sync, SyncTone::blue,
         QStringLiteral("Tap to sync"), true},
        {"one pending", stateWith(SyncStatus::done, 1), true, false, SyncGlyph::sync, SyncTone::blue,
         QStringLiteral("1 pending \u2014 tap to sync"), true},
        {"uploading", stateWith(SyncStatus::uploading, 3), true, false, SyncGlyph::progress, SyncTone::blue,
         QStringLiteral("Syncing\u2026"), false},
        {"downloading after a success", stateWith(SyncStatus::downloading), true, true, SyncGlyph::progress,
         SyncTone::blue, QStringLiteral("Syncing\u2026"), false},
        {"just synced", stateWith(SyncStatus::done), true, true, SyncGlyph::syncedCheck, SyncTone::green,
         QStringLiteral("Tap to sync"), true},
        {"just synced but not done", stateWith(SyncStatus::idle), true, true, SyncGlyph::sync, SyncTone::blue,
         QStringLiteral("Tap to sync"), true},
        {"failed", stateWith(SyncStatus::error, 2, QStringLiteral("boom")), true, false, SyncGlyph::syncProblem,
         SyncTone::orange, QStringLiteral("Sync failed \u2014 tap to retry"), true},
        {"failed while offline", stateWith(SyncStatus::error, 0, QStringLiteral("No internet connection")), false,
         false, SyncGlyph::syncProblem, SyncTone::orange, QStringLiteral("Sync failed \u2014 tap to retry"), false},
        {"session no longer accepted", sessionExpired(), true, false, SyncGlyph::syncProblem, SyncTone::orange,
         QStringLiteral("Session expired \u2014 tap to sign in again"), true},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, since all rows share the same expectations
        // below.
        SCOPED_TRACE(c.name);
        const SyncButtonLook look = SyncButtonLook::of(c.state, c.online, c.justSynced);
        EXPECT_EQ(look.glyph, c.glyph);
        EXPECT_EQ(look.tone, c.tone);
        EXPECT_EQ(look.toolTip, c.toolTip);
        EXPECT_EQ(look.enabled, c.enabled);
    }
}

// The message after a tap depends on the state alone. Done is green for 2000 ms if nothing was
// refused; with refusals it becomes a warning that stays for 8000 ms, as long as an error.
TEST(SyncTapOutcome, ErrorsAreRedForEightSecondsAndSuccessGreenForTwo) {
    struct Case {
        const char* name;
        SyncState state;
        MessageKind kind;
        QString text;
        int durationMs;
    };
    // The rows cover the wording too: "1 change" against "3 changes", and a fallback text where
    // the error or the refusal reason is missing, so that the message does not end after its
    // colon.
    const Case cases[] = {
        {"error with text", stateWith(SyncStatus::error, 0, QStringLiteral("Server down")),
         MessageKind::error, QStringLiteral("Sync failed: Server down"), 8000},
        {"error without text", stateWith(SyncStatus::error), MessageKind::error,
         QStringLiteral("Sync failed: Unknown error"), 8000},
        {"done", stateWith(SyncStatus::done), MessageKind::success, QStringLiteral("Synced successfully"), 2000},
        {"done with a refused change", refusing(1, QStringLiteral("Duplicate SKU")), MessageKind::warning,
         QStringLiteral("Synced; 1 change refused: Duplicate SKU"), 8000},
        {"done with refused changes", refusing(3, QStringLiteral("Credit limit reached")), MessageKind::warning,
         QStringLiteral("Synced; 3 changes refused: Credit limit reached"), 8000},
        {"done with refusals that name no reason", refusing(2, std::nullopt), MessageKind::warning,
         QStringLiteral("Synced; 2 changes refused: the server gave no reason"), 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SyncTapOutcome outcome = SyncTapOutcome::of(c.state);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.text, c.text);
        EXPECT_EQ(outcome.durationMs, c.durationMs);
    }
}

TEST(SyncGlyphs, EachGlyphIsDrawnInItsTone) {
    struct Case {
        const char* name;
        SyncGlyph glyph;
        SyncTone tone;
    };
    // The same pairs of glyph and tone as in the look table above.
    const Case cases[] = {{"progress", SyncGlyph::progress, SyncTone::blue},
                          {"synced", SyncGlyph::syncedCheck, SyncTone::green},
                          {"problem", SyncGlyph::syncProblem, SyncTone::orange},
                          {"sync", SyncGlyph::sync, SyncTone::blue},
                          {"offline", SyncGlyph::offline, SyncTone::grey}};
    // One 48 pixel cell for each of the five glyphs, 240 by 48 in all; the saved picture is four
    // times that, 960 by 192.
    QImage strip(48 * 5, 48, QImage::Format_ARGB32);
    strip.fill(Qt::white);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each glyph gets a fresh white cell, so the count below cannot include pixels of a
        // neighbour.
        QImage cell(48, 48, QImage::Format_ARGB32);
        cell.fill(Qt::white);
        {
            // The inner block ends the painter before the cell's pixels are read and before the
            // cell is drawn into the strip.
            QPainter p(&cell);
            p.setRenderHint(QPainter::Antialiasing);
            // The 24 pixel square leaves a margin of 12 on every side of the 48 pixel cell.
            paintSyncGlyph(p, QRectF(12, 12, 24, 24), c.glyph, colorOf(c.tone), 90);
        }
        // Counts pixels that have exactly the tone's colour. Antialiased edges are blended with
        // white and do not match, so more than 12 hits means that the glyph has solid parts in
        // that tone and is not just a faint outline.
        int inTone = 0;
        const QColor tone = colorOf(c.tone);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                if (cell.pixelColor(x, y).rgb() == tone.rgb()) ++inTone;
        EXPECT_GT(inTone, 12);
        // The temporary painter ends with this statement. index is raised after its use, so the
        // cells land at x = 0, 48, 96, 144 and 192.
        QPainter(&strip).drawImage(48 * index++, 0, cell);
    }
    ASSERT_TRUE(test::saveScreenshot(strip.scaled(strip.size() * 4), QStringLiteral("sync_glyphs")));
}

// A window holding one sync button over a real engine.
class SyncButtonTest : public test::DatabaseTest {
protected:
    // The order matters: the database must be open before the engine is built on it, and the
    // overrides must be in the container before the button is made from it. Nobody is signed in
    // yet, so a test that needs an account calls signIn() itself.
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
        keychain = std::make_shared<MemorySecureStore>();
        // The client talks to the loopback server of this fixture, so the tests can read the
        // requests that arrived and inject faults.
        api = std::make_shared<ApiClient>(*keychain, server.baseUrl());
        connectivity = std::make_shared<Connectivity>();
        connectivity->setOnline(true);
        session = std::make_shared<SessionNotifier>(*keychain);
        engine = std::make_shared<SyncNotifier>(*db, *api, *connectivity, *session, *keychain);
        // The engine and the container's clock provider get the same manual clock, so time for
        // both moves when a test advances it.
        engine->clock = clock.get();
        container = std::make_unique<ProviderContainer>();
        container->overrideWith(syncProvider, engine);
        container->overrideWith(isOnlineProvider, connectivity);
        container->overrideWith(clockProvider, std::shared_ptr<Clock>(clock));

        window = std::make_unique<QWidget>();
        window->resize(480, 320);
        auto* layout = new QHBoxLayout(window.get());
        // Made without a parent; adding it to the window's layout makes it a child of the window,
        // which then owns it.
        button = new SyncIconButton(*container);
        layout->addWidget(button, 0, Qt::AlignTop | Qt::AlignRight);
        window->show();
    }
    // Takes things down from user to used. The window goes first, as its button works with the
    // container. The container shares ownership of the engine, so it must go before engine.reset()
    // can drop the last reference held here. The database is closed down last, after the engine
    // built on it.
    void TearDown() override {
        window.reset();
        container.reset();
        engine.reset();
        DatabaseTest::TearDown();
    }

    // Stores both halves of a signed-in device: the session row of the user and the server's token
    // pair. They are separate, and a later test saves a session without tokens.
    void signIn() {
        runTask(session->save(test::anAdmin()));
        auto [access, refresh] = server.issueTokens();
        runTask(api->saveTokens(access, refresh));
    }
    // Inserts rows p0, p1 and so on straight into the table, behind the engine's back.
    // publishPending() then makes the engine's state, and with it the button, show the new count.
    void queueRows(int n) {
        for (int i = 0; i < n; ++i) test::aQueueRow().record(QStringLiteral("p%1").arg(i)).insertInto(*db);
        runTask(engine->publishPending());
    }
    // Gives null while the window has no bar. Tests use that as proof that no message was shown.
    MessageBar* bar() { return MessageBar::find(window.get()); }
    // The window's bar on the test's clock, so that its display times can be checked.
    MessageBar* barOnTheClock() { return new MessageBar(window.get(), *clock); }

    // Shared because the container override takes a shared pointer, while the engine gets the raw
    // one. Declared first, so it is destroyed after the members below that use it.
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    test::TestServer server;
    std::shared_ptr<MemorySecureStore> keychain;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<Connectivity> connectivity;
    std::shared_ptr<SessionNotifier> session;
    std::shared_ptr<SyncNotifier> engine;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QWidget> window;
    // Owned by the window, so the fixture does not delete it. A test that deletes the button early
    // must set this to null.
    SyncIconButton* button = nullptr;
};

TEST_F(SyncButtonTest, FollowsTheEngineAndTheConnection) {
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Sync"));
    // The connection goes before the rows are queued, so the button has to combine two separate
    // changes: offline gives the glyph, and the queue gives the count in the tooltip.
    connectivity->setOnline(false);
    queueRows(3);
    EXPECT_EQ(button->look().glyph, SyncGlyph::offline);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), QStringLiteral("3 pending \u2014 tap to sync"));

    button->click();  // disabled: nothing runs
    test::processEvents();
    // Qt ignores click() on a disabled button. An empty request list and no bar show that neither
    // the engine nor the message code ran.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(bar(), nullptr);

    connectivity->setOnline(true);
    // The connection change alone updates the look; nothing is published again.
    EXPECT_EQ(button->look().glyph, SyncGlyph::sync);
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(SyncButtonTest, ASuccessfulTapReportsInGreenAndShowsTheCheckMarkForTwoSeconds) {
    signIn();
    queueRows(1);
    // The bar is placed in the window before the tap, so that the button's message appears on a
    // bar that runs on the manual clock.
    MessageBar* messages = barOnTheClock();
    button->click();
    // The run goes on in the event loop after click() returns. Waiting for the progress glyph
    // first catches the state in between, which would be gone once the message is up.
    ASSERT_TRUE(waitUntil([&] { return button->look().glyph == SyncGlyph::progress; }));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Syncing\u2026"));

    ASSERT_TRUE(waitUntil([&] { return messages->isShowingMessage(); }));
    EXPECT_EQ(messages->kind(), MessageKind::success);
    EXPECT_EQ(messages->text(), QStringLiteral("Synced successfully"));
    EXPECT_EQ(messages->durationMs(), 2000);
    EXPECT_EQ(button->look().glyph, SyncGlyph::syncedCheck);
    EXPECT_TRUE(button->justSynced());
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/sync/download")).size(), 1u);
    // The first run of this fresh database asks for everything, so the download carries no since
    // parameter.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/sync/download"))[0].query.count(QStringLiteral("since")), 0u);

    test::processEvents();  // the engine's last changes after the run schedule nothing later
    // Stops one millisecond before the hold ends, then takes the last one. The check mark and the
    // message must both last until then and both be gone after it, which ties the hold to the
    // message's 2000 ms.
    clock->advance(SyncIconButton::kJustSyncedHold - 1ms);
    EXPECT_EQ(button->look().glyph, SyncGlyph::syncedCheck);
    EXPECT_TRUE(messages->isShowingMessage());
    clock->advance(1ms);
    // The engine's state is still done. With justSynced gone, the same state falls back to the
    // plain sync glyph.
    EXPECT_EQ(button->look().glyph, SyncGlyph::sync);
    EXPECT_FALSE(button->justSynced());
    EXPECT_FALSE(messages->isShowingMessage()) << "the message's two seconds are over too";
}

TEST_F(SyncButtonTest, ATapWhoseChangesTheServerRefusedSaysSoWithTheReason) {
    signIn();
    queueRows(3);
    // Of p0, p1 and p2 the server refuses the middle one. Two are sent and one stays, which is the
    // "1 pending" in the tooltip below.
    server.rejectIds[QStringLiteral("p1")] = "Duplicate SKU";
    MessageBar* messages = barOnTheClock();
    button->click();
    ASSERT_TRUE(waitUntil([&] { return messages->isShowingMessage(); }));
    EXPECT_EQ(messages->kind(), MessageKind::warning);
    EXPECT_EQ(messages->text(), QStringLiteral("Synced; 1 change refused: Duplicate SKU"));
    // The run ended as done, but a refusal keeps the check mark away, since something is still
    // unsent.
    EXPECT_FALSE(button->justSynced());
    EXPECT_EQ(button->toolTip(), QStringLiteral("1 pending \u2014 tap to sync"));
}

TEST_F(SyncButtonTest, AFailedTapReportsTheEngineErrorInRedForEightSeconds) {
    signIn();
    // The server does answer here, with status 500 on the download. That is a different failure
    // from the unreachable server in the next test.
    server.addFault({.path = QStringLiteral("/api/sync/download"), .status = 500});
    MessageBar* messages = barOnTheClock();
    button->click();
    ASSERT_TRUE(waitUntil([&] { return messages->isShowingMessage(); }));
    ASSERT_TRUE(engine->state().error.has_value());
    EXPECT_EQ(messages->kind(), MessageKind::error);
    // Compared with the engine's own text, so the test holds whatever wording the engine chooses
    // for a 500.
    EXPECT_EQ(messages->text(), QStringLiteral("Sync failed: ") + *engine->state().error);
    EXPECT_EQ(messages->durationMs(), 8000);
    EXPECT_EQ(button->look().glyph, SyncGlyph::syncProblem);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Sync failed \u2014 tap to retry"));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->justSynced());

    // 7999 ms and then 1 ms more add up to the 8000 ms limit. The message is still up after the
    // first step and gone after the second.
    clock->advance(7999ms);
    EXPECT_TRUE(messages->isShowingMessage());
    clock->advance(1ms);
    EXPECT_FALSE(messages->isShowingMessage());
    EXPECT_EQ(button->look().glyph, SyncGlyph::syncProblem) << "the state's error stays on the button";
}

TEST_F(SyncButtonTest, ATapThatCouldNotReachTheServerReportsItInsteadOfASuccess) {
    struct Case {
        const char* name;
        bool signedIn;  // else as an offline registration leaves the device: its row, no tokens
    };
    const Case cases[] = {{"signed in", true}, {"registration waiting, no token", false}};
    // Stopped once for both cases, so each tap fails at the connection and not on a status code.
    server.stop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture, so the rows left by the first are removed. Otherwise the
        // second would count three unsent rows instead of one.
        runTask(db->run([](db::Executor& ex) { ex.execute(QStringLiteral("DELETE FROM sync_queue;")); }));
        // The first case saves tokens, and the second must run without any.
        runTask(api->clearTokens());
        if (c.signedIn) {
            runTask(session->save(test::anAdmin()));
            // Any text will do as a token, because the stopped server cannot check it.
            runTask(api->saveTokens(QStringLiteral("access"), QStringLiteral("refresh")));
            queueRows(2);
        } else {
            runTask(session->save(test::anAdmin()));
            // One waiting registration and no token. The tap must still report the missing answer
            // and must not pass as a success for want of something it could send.
            test::aQueueRow().table(QStringLiteral("registrations")).action(QStringLiteral("register")).insertInto(*db);
            runTask(engine->publishPending());
        }
        // Read from the table before the tap, 2 in the first case and 1 in the second. The failed
        // run must leave the state's count equal to it.
        const qint64 unsent = runTask(db->count(db->syncQueue(), db->syncQueue().synced().equals(false)));
        MessageBar* messages = barOnTheClock();
        button->click();
        ASSERT_TRUE(waitUntil([&] { return messages->isShowingMessage(); }));
        EXPECT_EQ(messages->kind(), MessageKind::error);
        // Only the start is compared, as the rest is the network error's own text, which can
        // differ between systems.
        EXPECT_TRUE(messages->text().startsWith(QStringLiteral("Sync failed: No answer from the server: ")))
            << messages->text().toStdString();
        EXPECT_EQ(messages->durationMs(), 8000);
        EXPECT_EQ(button->look().glyph, SyncGlyph::syncProblem);
        EXPECT_FALSE(button->justSynced());
        EXPECT_EQ(button->toolTip(), QStringLiteral("Sync failed \u2014 tap to retry"));
        EXPECT_EQ(engine->state().pending, unsent) << "the count that goes with the error is the true one";
        // The clock stands still in this loop, so this message would not time out. Deleting the
        // bar leaves the next pass with its own bar, and a message there can only come from its
        // own tap.
        delete messages;
    }
}

TEST_F(SyncButtonTest, AFullSynchronisationThatCannotBePreparedShowsItsFailure) {
    signIn();
    queueRows(1);
    // SQLite runs this trigger for each row that an UPDATE touches and aborts the statement. The
    // row queued above is therefore needed: with an empty queue no row would be touched and
    // nothing would fail. The insert itself came before the trigger and is not affected by it.
    runTask(db->run([](db::Executor& ex) {
        ex.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON sync_queue "
                                  "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END;"));
    }));
    MessageBar* messages = barOnTheClock();
    button->click();
    ASSERT_TRUE(waitUntil([&] { return messages->isShowingMessage(); }));
    EXPECT_EQ(messages->kind(), MessageKind::error);
    EXPECT_TRUE(messages->text().startsWith(QStringLiteral("Sync failed: "))) << messages->text().toStdString();
    EXPECT_TRUE(messages->text().contains(QStringLiteral("the disk is full"))) << messages->text().toStdString();
    // The failure happens in the local database, before the first request, yet it reaches the user
    // through the same message as a server error.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(SyncButtonTest, AButtonRemovedDuringTheRunShowsNoMessage) {
    signIn();
    button->click();
    // Gone before the run has reached its first answer.
    delete button;
    button = nullptr;
    // The fixture holds the engine, so the run goes on to its end without the button. Whatever the
    // button left waiting for the result must cope with the widget being gone.
    ASSERT_TRUE(waitUntil([&] { return engine->state().status == SyncStatus::done; }));
    test::processEvents();
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/sync/download")).size(), 1u);
    // Events are processed once more before this check, so that a late message would have had its
    // chance to appear.
    EXPECT_EQ(bar(), nullptr);
}

// The whole application: a session that the server stopped accepting, and
// the way back through the sign-in page without losing the unsent changes.
class SignInAgainTest : public test::AppContainerTest {
protected:
    // The application is built on the container, so it goes before the base class takes the
    // container down.
    void TearDown() override {
        app.reset();
        AppContainerTest::TearDown();
    }
    // Reads the router afresh on each call, so it can be polled while navigation is under way.
    QString location() { return container.read(appRouterProvider).location(); }
    template <class T>
    T* field(const char* name) {
        // Searches the page that is current now, by type and object name. It gives null when there
        // is no page or no such child, so a wait can treat null as "not there yet". Do not keep
        // the pointer across a navigation.
        return app->currentPage() ? app->currentPage()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    std::unique_ptr<VorlitrexApp> app;
};

TEST_F(SignInAgainTest, TheSyncButtonOpensTheSignInPageOfTheAccountAndTheOutboxIsSentAfterwards) {
    // The plus sign in the address is deliberate test data: the address travels in the query of
    // the sign-in page's location, where a plus may be read as a space. Ann's address must arrive
    // there unchanged.
    server.addAccount({.userId = "u1", .businessId = "b1", .name = "Ann", .email = "ann+shop@acme.test",
                       .password = "secret-1", .businessName = "Acme"});
    connectivity->setOnline(true);
    app = std::make_unique<VorlitrexApp>(container);
    app->show();
    // The load at start has to be over before the test saves its own session below, so that the
    // two do not cross.
    waitForSessionLoaded();
    SessionNotifier& session = container.read(sessionNotifierProvider);
    // The ids are those of the server account above. Saving the session is enough to bring the
    // application to the dashboard.
    runTask(session.save(AppSession{.userId = "u1", .businessId = "b1", .name = "Ann", .businessName = "Acme",
                                    .email = "ann+shop@acme.test", .role = "admin"}));
    ASSERT_TRUE(waitUntil([&] { return location() == QLatin1String("/dashboard"); }));
    storeTokens();

    // Unsent changes, one of them a new user whose password waits in the keychain.
    SyncNotifier& engine = container.read(syncProvider);
    const auto users = db->users();
    const auto customers = db->customers();
    const SyncContext context{QStringLiteral("b1"), QStringLiteral("u1")};
    // Queues two changes in one write. The password is handed over apart from them, and the
    // callback gets held to tie it to a row. The user's change passes held on; the customer's does
    // not, so just one of the two has a password waiting.
    runTask(engine.passwords().writeWithPassword(
        QStringLiteral("their pw"), [users, customers, context](db::Executor& ex, const OutboxPasswords::Held& held) {
            // The payload is limited to the two id columns, so it contains no password. The one
            // the server receives at the end must have been added from the keychain.
            const db::UsersCompanion user{.id = QStringLiteral("u-new"), .businessId = QStringLiteral("b1")};
            SyncNotifier::queueIn(ex, context, users, SyncAction::Create,
                                  users.payloadOf(user, {users.id(), users.businessId()}), QStringLiteral("u-new"),
                                  held);
            const db::CustomersCompanion customer{.id = QStringLiteral("c1"), .businessId = QStringLiteral("b1")};
            SyncNotifier::queueIn(ex, context, customers, SyncAction::Create,
                                  customers.payloadOf(customer, {customers.id(), customers.businessId()}),
                                  QStringLiteral("c1"));
        }));

    // The server refuses the refresh.
    server.expireAccessToken();
    server.revokeRefreshToken();
    // A run already under way may have begun with tokens that were still good. Waiting for it to
    // end makes the next sync() a run of its own.
    ASSERT_TRUE(waitUntil([&] { return !engine.isBusy(); }));
    runTask(engine.sync());
    ASSERT_TRUE(engine.state().signInNeeded);

    auto* button = app->findChild<SyncIconButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Session expired \u2014 tap to sign in again"));
    ASSERT_TRUE(button->isEnabled());
    // In this state a tap leads to the sign-in page instead of starting another run.
    button->click();

    // The sign-in page of the same account; nothing of the outbox went.
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QLatin1String("/login?email=")) && field<QLineEdit>("email"); }));
    EXPECT_EQ(field<QLineEdit>("email")->text(), QStringLiteral("ann+shop@acme.test"));
    EXPECT_FALSE(session.session().has_value());
    bool passwordKept = false;
    // Searches the stored values, so the test does not depend on the key under which the password
    // is kept.
    for (const auto& [key, value] : keychain->entries) passwordKept = passwordKept || value == QLatin1String("their pw");
    EXPECT_TRUE(passwordKept);
    // The user and the customer are both still unsent: ending the session did not empty the
    // outbox.
    EXPECT_EQ(runTask(db->count(db->syncQueue(), db->syncQueue().synced().equals(false))), 2);

    field<QLineEdit>("password")->setText(QStringLiteral("secret-1"));
    field<QPushButton>("loginButton")->click();
    // No tap on the sync button here: signing in must lead to a run by itself. The last run ended
    // in an error, so done means that a new one has finished.
    ASSERT_TRUE(waitUntil([&] {
        return location() == QLatin1String("/dashboard") && engine.state().status == SyncStatus::done;
    }));
    EXPECT_EQ(runTask(db->count(db->syncQueue(), db->syncQueue().synced().equals(false))), 0);
    // Stays empty if no change for u-new arrived, which differs from a change that arrived without
    // a password: that would give an empty string.
    std::optional<std::string> sentPassword;
    for (const auto& change : server.appliedChanges) {
        if (change["payload"].value("id", "") == "u-new") sentPassword = change["payload"].value("password", "");
    }
    EXPECT_EQ(sentPassword, "their pw");
}

}  // namespace
}  // namespace vx
