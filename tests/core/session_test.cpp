// The session value, its JSON form, and where it is stored.
#include "core/providers/session_provider.h"

#include "test_support.h"

#include <QFile>

namespace vx {
namespace {

using json = nlohmann::ordered_json;
using test::runTask;

// Lays each case over a base with the required keys and checks the four fields that have
// fallbacks. A value at the top level comes first, then the one inside "business", then the
// default. With a null "currency" and a business currency of "KES" the session gets "KES"; with
// neither it gets "UGX".
TEST(AppSessionJson, FromJsonAppliesTheFallbacks) {
    const json base = {{"user_id", "u1"}, {"business_id", "b1"}, {"name", "Ann"}, {"email", "ann@shop.test"}};
    struct Case {
        const char* name;
        json extra;
        QString role, currency, language, businessName;
    };
    // An empty extra has to be json::object(), since {} would be a null value and update() throws
    // on anything but an object. The name cases also fix two conversions: " Duka " loses its outer
    // spaces, and the number 42 becomes the text "42".
    const Case cases[] = {
        {"nothing optional", json::object(), "employee", "UGX", "en", ""},
        {"null role", {{"role", nullptr}}, "employee", "UGX", "en", ""},
        {"business currency", {{"currency", nullptr}, {"business", {{"currency", "KES"}, {"language", "sw"}}}},
         "employee", "KES", "sw", ""},
        {"camel-case name", {{"businessName", " Duka "}}, "employee", "UGX", "en", "Duka"},
        {"snake case wins", {{"business_name", "A"}, {"businessName", "B"}}, "employee", "UGX", "en", "A"},
        {"business object name", {{"business", {{"name", "Shop"}}}}, "employee", "UGX", "en", "Shop"},
        {"numeric name", {{"business_name", 42}}, "employee", "UGX", "en", "42"},
        {"given values", {{"role", "admin"}, {"currency", "USD"}, {"language", "fr"}}, "admin", "USD", "fr", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json map = base;
        // update() replaces whole top-level values and doesn't merge nested ones, so a null in a
        // case really reaches fromJson() as a null.
        map.update(c.extra);
        const AppSession s = AppSession::fromJson(map);
        EXPECT_EQ(s.role, c.role);
        EXPECT_EQ(s.currency, c.currency);
        EXPECT_EQ(s.language, c.language);
        EXPECT_EQ(s.businessName, c.businessName);
    }
}

TEST(AppSessionJson, AnEmptyBranchIsNoBranch) {
    const json base = {{"user_id", "u1"}, {"business_id", "b1"}, {"name", "Ann"}, {"email", "ann@shop.test"}};
    const struct {
        const char* name;
        json branch;
        std::optional<QString> expected;
    } cases[] = {{"null", nullptr, std::nullopt}, {"empty", "", std::nullopt}, {"a branch", "br1", QString("br1")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json map = base;
        map["branch_id"] = c.branch;
        EXPECT_EQ(AppSession::fromJson(map).branchId, c.expected);
    }
    EXPECT_EQ(AppSession::branchOrNone(QString("")), std::nullopt);
    EXPECT_EQ(AppSession::branchOrNone(std::nullopt), std::nullopt);
    // Only an empty text counts as no branch. The leading space stays, unlike the spaces around a
    // business name, so an id is kept exactly as it was given.
    EXPECT_EQ(AppSession::branchOrNone(QString(" br1")), QString(" br1"));
}

// A missing key, a number where a text belongs and a document that isn't an object all end in the
// same exception type. The optional "branch_id" is just as strict once it is present: 3 is
// refused, not turned into "3".
TEST(AppSessionJson, RequiredKeysMustBeTexts) {
    const json cases[] = {
        {{"business_id", "b1"}, {"name", "Ann"}, {"email", "a@b"}},
        {{"user_id", "u1"}, {"business_id", "b1"}, {"name", "Ann"}, {"email", 5}},
        {{"user_id", "u1"}, {"business_id", "b1"}, {"name", "Ann"}, {"email", "a@b"}, {"branch_id", 3}},
        json::array(),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dump());
        EXPECT_THROW(AppSession::fromJson(c), SessionFormatError);
    }
}

TEST(AppSessionJson, ToJsonHasTheNineKeysInOrder) {
    AppSession s{.userId = "u1", .businessId = "b1", .branchId = std::nullopt, .name = "Ann", .businessName = "Shop",
                 .email = "a@b", .role = "admin", .currency = "UGX", .language = "en"};
    // Comparing the dumped text, not the parsed values, makes the order of the keys count. It also
    // shows that a session without a branch writes "branch_id" as null and doesn't leave the key
    // out.
    EXPECT_EQ(s.toJson().dump(),
              R"({"user_id":"u1","business_id":"b1","branch_id":null,"name":"Ann","business_name":"Shop","email":"a@b","role":"admin","currency":"UGX","language":"en"})");
    EXPECT_TRUE(s.isAdmin());
    // An admin passes the manager check too.
    EXPECT_TRUE(s.isManager());
}

// Gives the storage tests an in-memory keychain whose entries they can set and inspect. Every
// notifier a test makes shares it, so a later notifier finds what an earlier one stored, as after
// a restart of the app.
class SessionStorageTest : public test::TempDocumentsTest {
protected:
    MemorySecureStore keychain;

    AppSession sample() const {
        return AppSession{.userId = "u1", .businessId = "b1", .branchId = QStringLiteral("br1"), .name = "Ann",
                          .businessName = "Shop", .email = "a@b", .role = "admin", .currency = "UGX", .language = "en"};
    }
    QString filePath() const { return DeviceStorage::filePath(QStringLiteral("vx_session")); }
    // Puts raw bytes where the session file belongs, valid or not. The folder may not exist yet,
    // so it is made first. The file is closed when the function returns, so a load after it sees
    // the whole text.
    void writeFile(const QByteArray& text) {
        QDir().mkpath(documentsPath());
        QFile f(filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Starts a new notifier each time, so the result can come only from the file or the keychain,
    // not from a session held in memory. Loading must have ended even when nothing usable was
    // found.
    std::optional<AppSession> load() {
        SessionNotifier notifier(keychain);
        runTask(notifier.build());
        EXPECT_FALSE(notifier.isLoading());
        return notifier.session();
    }
};

TEST_F(SessionStorageTest, SaveWritesTheFileAndAStartResumesIt) {
    EXPECT_TRUE(filePath().endsWith(QStringLiteral("/Documents/vx_vx_session.json")));
    SessionNotifier notifier(keychain);
    int changes = 0;
    QObject::connect(&notifier, &SessionNotifier::changed, [&] { ++changes; });
    runTask(notifier.save(sample()));
    runTask(notifier.save(sample()));
    EXPECT_EQ(changes, 2);  // equal sessions are still two changes
    // The keychain is only the fallback: a save that could write the file leaves nothing there.
    EXPECT_TRUE(keychain.entries.empty());

    auto loaded = load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->toJson(), sample().toJson());
}

// The file decides whenever it exists, and the keychain is read only when there is none. A damaged
// file therefore means signed out, even beside a valid keychain entry.
TEST_F(SessionStorageTest, ReadingFallsBackAndDamageGivesNoSession) {
    const QByteArray valid = QByteArray::fromStdString(sample().toJson().dump());
    struct Case {
        const char* name;
        std::optional<QByteArray> file;
        std::optional<QString> keychainEntry;
        bool signedIn;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, false},
        {"keychain only", std::nullopt, QString::fromUtf8(valid), true},
        {"damaged file wins over a valid keychain entry", QByteArray("{not json"), QString::fromUtf8(valid), false},
        {"file is an array", QByteArray("[1]"), std::nullopt, false},
        {"file misses user_id", QByteArray(R"({"business_id":"b","name":"n","email":"e"})"), std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder and one keychain, so both are emptied first; otherwise the
        // file of one case would decide the next.
        QFile::remove(filePath());
        keychain.entries.clear();
        if (c.file) writeFile(*c.file);
        if (c.keychainEntry) keychain.entries[QStringLiteral("vx_session")] = *c.keychainEntry;
        EXPECT_EQ(load().has_value(), c.signedIn);
        if (c.file) {
            EXPECT_TRUE(QFile::exists(filePath()));  // left alone until the next save
        }
    }
}

TEST_F(SessionStorageTest, UnwritableFileFallsBackToTheKeychainAndStillPublishes) {
    // A folder where the file should be: the file cannot be written.
    QDir().mkpath(filePath());
    SessionNotifier notifier(keychain);
    runTask(notifier.save(sample()));
    EXPECT_TRUE(notifier.session().has_value());
    EXPECT_EQ(keychain.entries.count(QStringLiteral("vx_session")), 1u);

    // Neither store works: still signed in for this run.
    keychain.available = false;
    keychain.entries.clear();
    runTask(notifier.save(sample()));
    EXPECT_TRUE(notifier.session().has_value());
}

TEST_F(SessionStorageTest, ClearRemovesTheFileAndEveryKeychainEntryButTheOutboxPasswords) {
    // The tokens are put in by hand, because saving a session doesn't write them.
    keychain.entries[QStringLiteral("vx_access")] = QStringLiteral("token");
    keychain.entries[QStringLiteral("vx_refresh")] = QStringLiteral("refresh");
    // The password of an unsent change belongs to its queue row, which a
    // sign-in again to the same business still sends.
    keychain.entries[QStringLiteral("vx_pw_7")] = QStringLiteral("secret");
    SessionNotifier notifier(keychain);
    runTask(notifier.save(sample()));
    runTask(notifier.clear());
    EXPECT_FALSE(QFile::exists(filePath()));
    // Comparing the whole map catches any entry left behind as well as a lost password.
    EXPECT_EQ(keychain.entries, (std::map<QString, QString>{{QStringLiteral("vx_pw_7"), QStringLiteral("secret")}}));
    EXPECT_FALSE(notifier.session().has_value());
    EXPECT_FALSE(notifier.isLoading());
}

TEST_F(SessionStorageTest, ProvidersServeTheLoadedSession) {
    // The file has to be there before the provider is first read, since that read starts the
    // loading.
    writeFile(QByteArray::fromStdString(sample().toJson().dump()));
    ProviderContainer container;
    container.overrideWith(secureStoreProvider, std::shared_ptr<SecureStore>(std::make_shared<MemorySecureStore>()));
    auto& session = container.read(sessionProvider);
    // The session may still be loading after the read, so the test waits for it. The assertion
    // stops the test before the next line would dereference an empty value.
    ASSERT_TRUE(test::waitUntil([&] { return session.value().has_value(); }));
    EXPECT_EQ(session.value()->userId, QStringLiteral("u1"));
}

}  // namespace
}  // namespace vx
