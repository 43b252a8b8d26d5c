#pragma once

// What every service does the same way: find the signed-in session, check a
// right inside the transaction that writes, make a new id, take a typed text
// trimmed, write a row with its queue row, and keep stock under the ceiling.
// A service uses these instead of its own copies, so that a refusal reads the
// same on every screen.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "data/local/app_database.h"
#include "services/sync/sync_notifier.h"

#include <QString>

#include <optional>

namespace vx::kit {

// "Not logged in. Please log in again."
QString notLoggedInMessage();

// The signed-in session; throws the not-logged-in message without one.
AppSession requireSession(ProviderContainer& container);
// The same for a session that may be absent.
AppSession requireSession(const std::optional<AppSession>& session);

// Refuses (throws `refusal`) unless the session's role is "admin".
void requireAdmin(const AppSession& session, const QString& refusal);

// Refuses (throws `refusal`) unless the session holds the permission key:
// the role "admin" passes; anyone else by the keys their grants give, read
// in the transaction that writes, so a right withdrawn meanwhile counts.
void requirePermission(db::Executor& ex, const AppSession& session, const char* key, const QString& refusal);

// A new row id: a random UUID without braces.
QString newId();

// The text trimmed; none when nothing is left (a column left NULL).
std::optional<QString> trimmedOrNone(const QString& text);

// Inserts the row and queues its creation with the payload's columns, in the
// caller's transaction: the row and its queue row commit together or not at all.
template <class Table>
void insertQueued(db::Executor& ex, const AppSession& session, const Table& table,
                  const typename Table::Companion& row, db::PayloadColumns payloadColumns, const QString& id) {
    ex.insert(table, row);
    SyncNotifier::queueIn(ex, SyncContext::of(session), table, SyncAction::Create, table.payloadOf(row, payloadColumns),
                          id);
}

// Refuses an amount given to a write that a person could not have typed
// under the rules: throws the amount reader's own words (negative, past
// kMaxEnteredAmount, 0 where it is refused), so that a service says what
// the form would have said.
void checkEnteredAmount(Money amount, AmountRules rules = {});

// The stock ceiling: the highest stock a product row holds (999,999).
inline constexpr qint64 kStockCeiling = kMaxQuantity;

// "<name> would have <stock> in stock, more than the 999,999 a product can hold."
QString stockCeilingMessage(const QString& productName, qint64 wouldBe);

// A stock a change leads to: refused (throws the message above) past the
// ceiling, never cut to it; a stock below 0 is refused by the caller's own
// check of what is available.
qint64 checkedStock(const QString& productName, qint64 wouldBe);

}  // namespace vx::kit
