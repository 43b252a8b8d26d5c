/*
 * Fills the database with what a branch orders test needs and reads back what the screen did to
 * it. SetUp prepares two branches and two users; a test then signs in, stores products, orders and
 * their items, and opens the screen. The helpers run their task to its end before returning, so
 * the next line can rely on the row. Values that a table requires go straight to insert, and the
 * others through a companion.
 */
#pragma once

// Branches, users and branch orders of business "b1" for the tests of the
// branch orders screen, over the application's container.

#include "core/providers/session_provider.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/users_table.h"

#include "../../services/pos/pos_rows.h"
#include "app_test.h"
#include "session_builder.h"

#include <optional>

namespace vx::test {

class BranchOrdersTest : public AppContainerTest {
protected:
    // The base class comes first, since the helpers use its database and container. The session's
    // own first load is waited for before a test can call signIn, so that the two do not overlap.
    void SetUp() override {
        AppContainerTest::SetUp();
        storeTokens();
        waitForSessionLoaded();
        storeBranch(QStringLiteral("br-1"), QStringLiteral("Main Branch"), true);
        storeBranch(QStringLiteral("br-2"), QStringLiteral("Kampala Road"), false);
        storeUser(QStringLiteral("u1"), QStringLiteral("Ann Okello"));
        storeUser(QStringLiteral("u2"), QStringLiteral("Grace Nakato"));
    }

    // Goes through the session notifier, so whatever watches the session sees the change; signing
    // in again replaces the user.
    void signIn(AppSession session) { runTask(container.read(sessionNotifierProvider).save(std::move(session))); }

    void storeBranch(const QString& id, const QString& name, bool isMain) {
        db::BranchesCompanion optional;
        optional.isMain = isMain;
        runTask(db->insert(db->branches(), db::BranchesCompanion::insert(id, QStringLiteral("b1"), name, optional)));
    }
    void storeUser(const QString& id, const QString& name) {
        runTask(db->insert(db->users(), db::UsersCompanion::insert(id, QStringLiteral("b1"), name,
                                                                   id + QStringLiteral("@acme.test"),
                                                                   QStringLiteral("hash"))));
    }
    // Orders fall on one fixed day at nine o'clock, and minute, from 0 to 59, sets which is newer.
    // The reserved flag is only stored: the product must already be stored with the reduced stock,
    // such as 90 for ten reserved out of 100.
    void storeOrder(const QString& id, const QString& number, const QString& status, bool isReturn,
                    std::optional<QString> branch, std::optional<QString> user, int minute, bool reserved = false) {
        db::OrdersCompanion optional;
        optional.branchId = std::move(branch);
        optional.userId = std::move(user);
        optional.status = status;
        optional.isReturn = isReturn;
        optional.stockReserved = reserved;
        optional.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, minute));
        runTask(db->insert(db->orders(), db::OrdersCompanion::insert(id, QStringLiteral("b1"), number, optional)));
    }
    // The line carries its own copy of the product's name and no price, so an amount shown for it
    // has to come from elsewhere, such as the product's tier.
    void storeItem(const QString& id, const QString& orderId, const QString& productId, const QString& name,
                   qint64 quantity) {
        db::OrderItemsCompanion optional;
        optional.quantity = quantity;
        runTask(db->insert(db->orderItems(), db::OrderItemsCompanion::insert(id, orderId, productId, name, optional)));
    }
    // Read afresh from the database, so that a test can tell what was saved from what the screen
    // merely shows.
    db::Order orderRow(const QString& id) {
        db::Query byId;
        byId.where = db->orders().id().equals(id);
        return runTask(db->getSingle(db->orders(), byId));
    }
    qint64 stockOf(const QString& id) {
        db::Query byId;
        byId.where = db->products().id().equals(id);
        return runTask(db->getSingle(db->products(), byId)).quantity;
    }
};

}  // namespace vx::test
