// The keychain store against a real keychain service. These tests run only
// through tests/support/with_keyring.sh (the ctest entry "RealKeychain"),
// which gives them a keyring daemon of their own on a private session bus;
// anywhere else they are skipped.
#include "core/platform/keychain_store.h"

#include "test_support.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <signal.h>

namespace vx {
namespace {

using test::runTask;

// The state letter of /proc/<pid>/stat: 'T' for a stopped process.
char processState(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return '?';
    const QByteArray stat = file.readAll();
    const qsizetype end = stat.lastIndexOf(')');  // after the program's name
    return end >= 0 && end + 2 < stat.size() ? stat[end + 2] : '?';
}

// Holds a process stopped (SIGSTOP) while it lives; it goes on (SIGCONT)
// however the scope is left.
class StoppedProcess {
public:
    explicit StoppedProcess(pid_t pid) : pid_(pid), stopped_(::kill(pid, SIGSTOP) == 0) {}
    ~StoppedProcess() {
        if (stopped_) ::kill(pid_, SIGCONT);
    }
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;

    // True once the process has really stopped.
    bool waitStopped() const { return stopped_ && test::waitUntil([this] { return processState(pid_) == 'T'; }); }

private:
    pid_t pid_;
    bool stopped_;
};

class RealKeychain : public test::TempDocumentsTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariable("VX_REAL_KEYCHAIN") != QLatin1String("1")) {
            GTEST_SKIP() << "no keychain service of its own: run through tests/support/with_keyring.sh";
        }
        TempDocumentsTest::SetUp();
        active_ = true;
        // QSettings settles its folders at its first use in the process, so the
        // index of keys is pointed at this test's folder explicitly.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tempPath() + QStringLiteral("/.config"));
        ASSERT_TRUE(QSettings().fileName().startsWith(tempPath())) << QSettings().fileName().toStdString();
    }

    void TearDown() override {
        if (!active_) return;
        runTask(store.removeAll());
        TempDocumentsTest::TearDown();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    std::optional<QString> read(const QString& key) { return runTask(store.read(key)); }
    bool write(const QString& key, const QString& value) { return runTask(store.write(key, value)); }

    KeychainStore store;

private:
    bool active_ = false;
};

TEST_F(RealKeychain, ValuesRoundTrip) {
    QString longValue;
    while (longValue.size() < 64 * 1024) longValue += QStringLiteral("0123456789abcdef");
    struct Case {
        const char* name;
        QString key, value;
    };
    // In order: the second entry overwrites the first.
    const Case cases[] = {
        {"a token", QStringLiteral("vx_access"), QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1MSJ9.c2ln")},
        {"overwrite", QStringLiteral("vx_access"), QStringLiteral("a second token")},
        {"non-ASCII key and value", QStringLiteral("vx_pending_mot_de_passe_é"),
         QStringLiteral("pässwörd – ✓ 日本語 🙂")},
        {"JSON with quotes and line breaks", QStringLiteral("vx_session"),
         QStringLiteral("{\"name\": \"Ann \\\"A\\\"\",\n\t\"role\": \"admin\"}\n")},
        {"64 KB", QStringLiteral("vx_long"), longValue},
        {"empty", QStringLiteral("vx_empty"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write(c.key, c.value));
        EXPECT_TRUE(store.mayHold(c.key));
        const auto back = read(c.key);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->size(), c.value.size());
        EXPECT_TRUE(*back == c.value) << back->left(80).toStdString();
    }
}

TEST_F(RealKeychain, RemoveAndRemoveAll) {
    const QString keys[] = {QStringLiteral("vx_pending_password_7"), QStringLiteral("vx_pending_password_8"),
                            QStringLiteral("vx_refresh")};
    for (const QString& key : keys) ASSERT_TRUE(write(key, QStringLiteral("secret of ") + key));

    // Removing one entry leaves the others.
    runTask(store.remove(keys[0]));
    EXPECT_FALSE(read(keys[0]).has_value());
    EXPECT_FALSE(store.mayHold(keys[0]));
    EXPECT_EQ(read(keys[1]), QStringLiteral("secret of ") + keys[1]);
    // Removing an entry that never existed is no failure.
    runTask(store.remove(QStringLiteral("vx_never_written")));
    EXPECT_FALSE(read(QStringLiteral("vx_never_written")).has_value());

    // removeAll() finds the keys through the preferences, not through the
    // object that wrote them; the session's keys go even when the preferences
    // were lost.
    QSettings().clear();
    ASSERT_TRUE(write(keys[1], QStringLiteral("again")));
    KeychainStore later;
    runTask(later.removeAll());
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(read(key).has_value());
        EXPECT_FALSE(later.mayHold(key));
    }
}

// mayHold() answers from the index as it last read it, and reads it again
// once any store of the process has written or removed a key.
TEST_F(RealKeychain, MayHoldFollowsTheKeysThatEveryStoreWritesAndRemoves) {
    const QString key = QStringLiteral("vx_pw_17");
    KeychainStore other;
    EXPECT_FALSE(store.mayHold(key));
    EXPECT_FALSE(other.mayHold(key));

    ASSERT_TRUE(write(key, QStringLiteral("pw")));
    EXPECT_TRUE(store.mayHold(key));
    EXPECT_TRUE(other.mayHold(key));

    runTask(other.remove(key));
    EXPECT_FALSE(store.mayHold(key));
    EXPECT_FALSE(other.mayHold(key));
    // A store made later reads the preferences as they are.
    ASSERT_TRUE(runTask(other.write(key, QStringLiteral("pw"))));
    KeychainStore later;
    EXPECT_TRUE(later.mayHold(key));
    EXPECT_FALSE(later.mayHold(QStringLiteral("vx_pw_18")));
}

// A keychain that answers only after our wait has run out, as one does while
// a prompt waits for the person: the daemon is stopped for the length of the
// calls. The callers get their failure when the wait runs out, and the store
// asks the keychain nothing more in this run; the jobs finish after the daemon
// goes on, and the write lands then, where the next run finds it.
TEST_F(RealKeychain, JobsThatOutliveTheWaitFinishLaterWithoutHarm) {
    const pid_t daemon = qEnvironmentVariableIntValue("VX_KEYRING_PID");
    ASSERT_GT(daemon, 0);
    ASSERT_TRUE(write(QStringLiteral("vx_access"), QStringLiteral("before")));

    // A short wait: the daemon is stopped, so no wait would be long enough.
    KeychainStore impatient(std::chrono::milliseconds(300));
    bool written = true;
    std::optional<QString> value;
    {
        const StoppedProcess stopped(daemon);
        ASSERT_TRUE(stopped.waitStopped());
        // Tasks start at once: both jobs wait on the stopped daemon together.
        auto writing = impatient.write(QStringLiteral("vx_pending_password_9"), QStringLiteral("late"));
        auto reading = impatient.read(QStringLiteral("vx_access"));
        written = runTask(std::move(writing));
        value = runTask(std::move(reading));
    }

    EXPECT_FALSE(written);
    EXPECT_FALSE(value.has_value());
    EXPECT_FALSE(impatient.isAvailable());
    // The late write lands; the store must count the key as possibly held,
    // so that removeAll() finds it.
    EXPECT_TRUE(test::waitUntil([&] { return read(QStringLiteral("vx_pending_password_9")).has_value(); }));
    test::processEvents(20);
    EXPECT_TRUE(impatient.mayHold(QStringLiteral("vx_pending_password_9")));
    // The store that met no answer stays silent for the rest of its run.
    EXPECT_FALSE(runTask(impatient.read(QStringLiteral("vx_access"))).has_value());
    runTask(store.removeAll());
    EXPECT_FALSE(read(QStringLiteral("vx_pending_password_9")).has_value());
}

// --- Without a keychain service: the rules every store follows -----------------------

TEST(SecureStorePolicy, AKeychainThatDoesNotAnswerIsAskedOnceInARun) {
    MemorySecureStore store;
    store.entries[QStringLiteral("vx_access")] = QStringLiteral("token");
    store.answers = false;  // each call reports its time-out at once

    EXPECT_FALSE(runTask(store.read(QStringLiteral("vx_access"))).has_value());
    EXPECT_EQ(store.calls, 1);
    EXPECT_FALSE(store.isAvailable());

    // Even once it would answer again, this run does not ask it any more.
    store.answers = true;
    EXPECT_FALSE(runTask(store.write(QStringLiteral("vx_refresh"), QStringLiteral("r"))));
    EXPECT_FALSE(runTask(store.read(QStringLiteral("vx_access"))).has_value());
    runTask(store.remove(QStringLiteral("vx_access")));
    runTask(store.removeAll());
    EXPECT_EQ(store.calls, 1);
    EXPECT_EQ(store.entries.count(QStringLiteral("vx_access")), 1u);
}

TEST(SecureStorePolicy, ARefusalIsAnAnswer) {
    MemorySecureStore store;
    store.available = false;  // answers, but will not store
    EXPECT_FALSE(runTask(store.write(QStringLiteral("vx_access"), QStringLiteral("a"))));
    EXPECT_TRUE(store.isAvailable());
    store.available = true;
    EXPECT_TRUE(runTask(store.write(QStringLiteral("vx_access"), QStringLiteral("a"))));
    EXPECT_EQ(runTask(store.read(QStringLiteral("vx_access"))), QStringLiteral("a"));
    EXPECT_FALSE(runTask(store.read(QStringLiteral("vx_never"))).has_value());
    EXPECT_TRUE(store.isAvailable());
}

// A keychain that has answered once is there: a later slow call is a prompt in
// front of the person (creating or unlocking a keyring), not silence, and it
// is waited for as long as a person takes. Until then, calls wait briefly.
TEST(SecureStorePolicy, OnceTheKeychainHasAnsweredASlowCallIsWaitedForLikeAPerson) {
    using Wait = SecureStore::Wait;
    MemorySecureStore store;
    EXPECT_FALSE(store.hasAnswered());
    EXPECT_FALSE(runTask(store.read(QStringLiteral("vx_session"))).has_value());  // not found is an answer
    EXPECT_TRUE(store.hasAnswered());
    EXPECT_TRUE(runTask(store.write(QStringLiteral("vx_pw_1"), QStringLiteral("typed at registration"))));
    runTask(store.remove(QStringLiteral("vx_pw_1")));
    EXPECT_EQ(store.waits, (std::vector<Wait>{Wait::brief, Wait::forPerson, Wait::forPerson}));

    // A person who leaves the prompt unanswered for that long: silence after all.
    store.answers = false;
    EXPECT_FALSE(runTask(store.write(QStringLiteral("vx_pw_2"), QStringLiteral("x"))));
    EXPECT_FALSE(store.isAvailable());

    // A keychain that never answered gets the brief wait only.
    MemorySecureStore silent;
    silent.answers = false;
    EXPECT_FALSE(runTask(silent.write(QStringLiteral("vx_pw_1"), QStringLiteral("x"))));
    EXPECT_EQ(silent.waits, std::vector<Wait>{Wait::brief});
    EXPECT_FALSE(silent.hasAnswered());
}

TEST(SecureStorePolicy, RemoveAllCanSpareTheEntriesOfAPrefix) {
    MemorySecureStore store;
    for (const char* key : {"vx_session", "vx_access", "vx_refresh", "vx_pw_3", "vx_pw_12"})
        store.entries[QString::fromLatin1(key)] = QStringLiteral("x");
    runTask(store.removeAllExcept(QStringLiteral("vx_pw_")));
    QStringList left;
    for (const auto& [key, value] : store.entries) left << key;
    EXPECT_EQ(left, (QStringList{QStringLiteral("vx_pw_12"), QStringLiteral("vx_pw_3")}));
    runTask(store.removeAll());
    EXPECT_TRUE(store.entries.empty());
}

}  // namespace
}  // namespace vx
