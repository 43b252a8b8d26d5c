/*
 * Supplies two names for a session in different ways: the business's name through a watch that
 * calls back with each result, the branch's name through a single read. Both look up one row by an
 * id the session holds, and a missing row gives the fallback text in the first case and nullopt in
 * the second.
 */
#include "services/kit/session_names.h"

#include "core/utils/business_name.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/businesses_table.h"

namespace vx {

db::QueryWatch watchBusinessName(db::AppDatabase& database, const AppSession& session, QString fallback,
                                 std::function<void(QString)> onName) {
    const auto& businesses = database.businesses();
    db::Query q;
    q.where = businesses.id().equals(session.businessId);
    return database.watchSingleOrNull(
        businesses, q,
        [onName, fallback](std::optional<db::BusinessesData> row) {
            // A missing row becomes an empty name here, so one usability check covers it together
            // with a blank one.
            const QString name = row ? row->name.trimmed() : QString();
            onName(isUsableBusinessName(name) ? name : fallback);
        },
        [onName, fallback](std::exception_ptr) { onName(fallback); });
}

QCoro::Task<std::optional<QString>> sessionBranchName(db::AppDatabase& database, AppSession session) {
    // The query below dereferences the branch id, so a session without one has to leave first.
    if (!session.branchId) co_return std::nullopt;
    const auto branches = database.branches();
    db::Query q;
    q.where = branches.id().equals(*session.branchId);
    QCoro::Task<std::optional<db::Branche>> reading = database.getSingleOrNull(branches, std::move(q));
    const std::optional<db::Branche> row = co_await std::move(reading);
    if (!row) co_return std::nullopt;
    co_return row->name;
}

}  // namespace vx
