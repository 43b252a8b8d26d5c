// The insert-or-update on an update time that the download writes its rows
// with: which stored row a copy replaces.
#include "database_test.h"

#include "data/local/tables/orders_table.h"

#include <optional>

namespace vx::db {
namespace {

using test::runTask;

class ExecutorUpsertTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        open();
    }
};

// Unconditional, every copy replaces the stored row; "unless later" leaves a
// stored row whose update time is later than the copy's; "if later" replaces
// it only with a later copy, so that a copy of the same time leaves it too.
// Each inserts a row that is not stored yet.
TEST_F(ExecutorUpsertTest, ACopyReplacesTheStoredRowByTheirUpdateTimes) {
    enum class Upsert { always, unlessLater, ifLater };
    struct Case {
        const char* name;
        Upsert upsert;
        std::optional<qint64> storedAfterCopy;  // seconds; none: no stored row
        const char* expected;                   // the payment method that the row ends with
    };
    const Case cases[] = {
        {"unless later, an earlier row", Upsert::unlessLater, -1, "Copy"},
        {"unless later, a row of the same time", Upsert::unlessLater, 0, "Copy"},
        {"unless later, a later row", Upsert::unlessLater, 1, "Stored"},
        {"unless later, no row", Upsert::unlessLater, std::nullopt, "Copy"},
        {"if later, an earlier row", Upsert::ifLater, -1, "Copy"},
        {"if later, a row of the same time", Upsert::ifLater, 0, "Stored"},
        {"if later, a later row", Upsert::ifLater, 1, "Stored"},
        {"if later, no row", Upsert::ifLater, std::nullopt, "Copy"},
        {"always, a later row", Upsert::always, 1, "Copy"},
    };
    const QDateTime copied(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString method = runTask(db->run([&](Executor& ex) {
            const OrdersTable orders;
            ex.execute(QStringLiteral("DELETE FROM orders;"));
            if (c.storedAfterCopy) {
                ex.insert(orders, OrdersCompanion::insert(QStringLiteral("o"), QStringLiteral("b1"),
                                                          QStringLiteral("POS-1"),
                                                          {.paymentMethod = std::optional<QString>(QStringLiteral("Stored")),
                                                           .updatedAt = copied.addSecs(*c.storedAfterCopy)}));
            }
            const OrdersCompanion copy = OrdersCompanion::insert(
                QStringLiteral("o"), QStringLiteral("b1"), QStringLiteral("POS-1"),
                {.paymentMethod = std::optional<QString>(QStringLiteral("Copy")), .updatedAt = copied});
            switch (c.upsert) {
            case Upsert::always: ex.insertOnConflictUpdate(orders, copy); break;
            case Upsert::unlessLater: ex.insertOnConflictUpdateUnlessLater(orders, copy, "updated_at"); break;
            case Upsert::ifLater: ex.insertOnConflictUpdateIfLater(orders, copy, "updated_at"); break;
            }
            return readText(ex.query(QStringLiteral("SELECT payment_method FROM orders WHERE id = 'o';")).front().at(0));
        }));
        EXPECT_EQ(method, QString::fromUtf8(c.expected));
    }
}

}  // namespace
}  // namespace vx::db
