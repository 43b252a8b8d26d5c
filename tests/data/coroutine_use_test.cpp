// The ways callers write database calls inside their own coroutines. GCC 12
// destroys some temporaries of a co_await expression twice; these are the
// forms the code base uses, each checked under AddressSanitizer.
#include "database_test.h"

#include "data/local/tables/users_table.h"

namespace vx::db {
namespace {

using test::runTask;

class CoroutineUseTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }
};

const QString kName = QStringLiteral("a name long enough to live on the heap");

QCoro::Task<qsizetype> lambdaTemporary(AppDatabase* db) {
    const QString name = kName;
    const auto users = db->users();
    co_return co_await db->run([name, users](Executor& ex) { return name.size() + ex.count(users); });
}

QCoro::Task<qsizetype> namedQuery(AppDatabase* db) {
    const Query q{.where = db->users().name().equals(kName)};
    auto rows = co_await db->select(db->users(), q);
    co_return qsizetype(rows.size());
}

QCoro::Task<qsizetype> namedLambda(AppDatabase* db) {
    const QString name = kName;
    auto job = [name](Executor&) { return name.size(); };
    co_return co_await db->run(job);
}

TEST_F(CoroutineUseTest, FormsUsedInsideCoroutinesAreSafe) {
    EXPECT_EQ(runTask(lambdaTemporary(db.get())), kName.size());
    EXPECT_EQ(runTask(namedQuery(db.get())), 0);
    EXPECT_EQ(runTask(namedLambda(db.get())), kName.size());
}

}  // namespace
}  // namespace vx::db
