/*
 * Creates, edits and deactivates branches along one path: the public coroutine trims the input,
 * takes the session, packs both into a value struct and gives kit::writeAndAnnounce a job holding
 * a copy of it. Inside the job the permission is checked first, an existing branch is then looked
 * up within the session's business, and only after that is a row changed. Failures inside a job
 * are exceptions, while a blank required field ends the coroutine early with an empty or false
 * result. Reading takes other ways: watchList subscribes to a query and usersOf selects directly.
 */
#include "services/admin/branches.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "services/auth/permission_keys.h"
#include "services/kit/service_kit.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <utility>

namespace vx::admin {

namespace {

// Supplies tr() in the context BranchService to code that is no QObject; the context is part of
// the key under which translations are found.
struct BranchText {
    Q_DECLARE_TR_FUNCTIONS(BranchService)
};

// Called first in each write job, on the job's own executor, so a refused user causes neither a
// lookup nor a write.
void requireBranchesKey(db::Executor& ex, const AppSession& session) {
    kit::requirePermission(ex, session, permission_keys::kAdminBranches, BranchService::permissionMessage());
}

// Turns the lookup's empty result into an exception, so the write jobs can use the row without a
// check of their own.
db::Branche branchOfBusiness(db::Executor& ex, const QString& businessId, const QString& id) {
    std::optional<db::Branche> branch = findBranchOfBusiness(ex, businessId, id);
    if (!branch) throw Exception(BranchService::notFound());
    return *std::move(branch);
}

// Holds values rather than references, because the job carrying it may run after the caller's
// arguments are gone. create() puts a fresh id in it, edit() the id of the branch to change.
struct BranchWrite {
    AppSession session;
    QString id;
    QString name;
    std::optional<QString> address;
    std::optional<QString> phone;
    QDateTime now;
};

db::Branche writeNewBranch(db::Executor& ex, const BranchWrite& w) {
    requireBranchesKey(ex, w.session);
    const db::BranchesTable branches;
    db::BranchesCompanion row = db::BranchesCompanion::insert(w.id, w.session.businessId, w.name);
    row.address = w.address;
    row.phone = w.phone;
    row.createdAt = w.now;
    row.updatedAt = w.now;
    // createdAt and updatedAt are set on the row but are not in this column list. A further form
    // field has to be set on the row and named here as well.
    kit::insertQueued(ex, w.session, branches, row,
                      {branches.id(), branches.businessId(), branches.name(), branches.address(), branches.phone()},
                      w.id);
    // Reads the row back instead of building it from the input, so the caller gets what the table
    // holds, columns not set here included. It has to follow the insert, or the lookup throws.
    return branchOfBusiness(ex, w.session.businessId, w.id);
}

// An inactive branch can be edited too, since the lookup does not look at isActive, and the edit
// leaves that flag alone.
void writeBranchEdit(db::Executor& ex, const BranchWrite& w) {
    requireBranchesKey(ex, w.session);
    const db::BranchesTable branches;
    const db::Branche stored = branchOfBusiness(ex, w.session.businessId, w.id);
    db::BranchesCompanion changed;
    // Only these three fields are set. An address or phone without a value is still an assignment:
    // it writes null and clears the stored text, unlike a field left untouched.
    changed.name = w.name;
    changed.address = w.address;
    changed.phone = w.phone;
    kit::updateQueued(ex, w.session, branches, stored.id, changed, w.now);
}

struct BranchDeactivation {
    AppSession session;
    QString id;
    QDateTime now;
};

void writeBranchDeactivation(db::Executor& ex, const BranchDeactivation& w) {
    requireBranchesKey(ex, w.session);
    const db::BranchesTable branches;
    const db::Branche stored = branchOfBusiness(ex, w.session.businessId, w.id);
    // The flag comes from the stored row, not from the caller, and is tested before the update. A
    // branch already inactive is not refused.
    if (stored.isMain) throw Exception(BranchService::mainBranchRefusal());
    db::BranchesCompanion changed;
    changed.isActive = false;
    kit::updateQueued(ex, w.session, branches, stored.id, changed, w.now);
}

}  // namespace

std::optional<db::Branche> findBranchOfBusiness(db::Executor& ex, const QString& businessId, const QString& id) {
    const db::BranchesTable branches;
    db::Query byId;
    // Both conditions are needed: by id alone, a branch of another business would be found. With
    // them, such an id gives none, exactly as an unknown one does.
    byId.where = branches.id().equals(id) && branches.businessId().equals(businessId);
    return ex.getSingleOrNull(branches, byId);
}

QString BranchService::notFound() { return BranchText::tr("Branch not found"); }

QString BranchService::mainBranchRefusal() { return BranchText::tr("Cannot delete the Main Branch"); }

QString BranchService::permissionMessage() { return BranchText::tr("You do not have permission to manage branches."); }

db::QueryWatch BranchService::watchList(db::AppDatabase& database, const AppSession& session,
                                        std::function<void(std::vector<db::Branche>)> onData,
                                        std::function<void(std::exception_ptr)> onError) {
    const db::BranchesTable branches;
    db::Query q;
    // The business id is taken from the session when the watch is set up, so a watch started under
    // one session keeps to that business. The id in the order below keeps branches of equal name
    // in a steady sequence.
    q.where = branches.businessId().equals(session.businessId) && branches.isActive().equals(true);
    q.orderBy = {branches.name().asc(), branches.id().asc()};
    return database.watchRows(branches, q, std::move(onData), std::move(onError));
}

QCoro::Task<std::optional<db::Branche>> BranchService::create(BranchInput input, QDateTime now) {
    ProviderContainer& container = container_;
    const QString name = input.name.trimmed();
    const QString address = input.address.trimmed();
    // Tested before the session is required, so a blank form gives none rather than an exception
    // even when nobody is signed in. An address of only spaces counts as blank; edit(), by
    // contrast, accepts that and stores null.
    if (name.isEmpty() || address.isEmpty()) co_return std::optional<db::Branche>();
    // The id is made here, outside the job, so the insert, the queue entry and the read-back all
    // use the same one.
    BranchWrite write{.session = kit::requireSession(container),
                      .id = kit::newId(),
                      .name = name,
                      .address = address,
                      .phone = kit::trimmedOrNone(input.phone),
                      .now = std::move(now)};
    // Captures the whole struct by value; the job then depends on neither this coroutine's
    // parameters nor the service object.
    auto job = [write](db::Executor& ex) { return writeNewBranch(ex, write); };
    QCoro::Task<db::Branche> writing = kit::writeAndAnnounce(
        container, std::move(job), kit::Announcement::sync(QStringLiteral("The synchronisation after a new branch")));
    std::optional<db::Branche> created = co_await std::move(writing);
    co_return created;
}

QCoro::Task<bool> BranchService::edit(QString branchId, BranchInput input, QDateTime now) {
    ProviderContainer& container = container_;
    const QString name = input.name.trimmed();
    // Only the name is required in an edit. False means nothing was attempted; a missing branch or
    // permission surfaces as an exception from the awaited job instead.
    if (name.isEmpty()) co_return false;
    BranchWrite write{.session = kit::requireSession(container),
                      .id = std::move(branchId),
                      .name = name,
                      .address = kit::trimmedOrNone(input.address),
                      .phone = kit::trimmedOrNone(input.phone),
                      .now = std::move(now)};
    auto job = [write](db::Executor& ex) { writeBranchEdit(ex, write); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(job), kit::Announcement::sync(QStringLiteral("The synchronisation after a branch's edit")));
    co_await std::move(writing);
    co_return true;
}

// Gives no result to test: normal completion means the job ran through, and the main branch, an
// unknown id or a missing permission reach the caller as exceptions.
QCoro::Task<void> BranchService::deactivate(QString branchId, QDateTime now) {
    ProviderContainer& container = container_;
    BranchDeactivation write{.session = kit::requireSession(container), .id = std::move(branchId), .now = std::move(now)};
    auto job = [write](db::Executor& ex) { writeBranchDeactivation(ex, write); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(job),
        kit::Announcement::sync(QStringLiteral("The synchronisation after a branch's deactivation")));
    co_await std::move(writing);
}

QCoro::Task<std::vector<db::User>> BranchService::usersOf(QString branchId) {
    ProviderContainer& container = container_;
    // Reads the session as an optional instead of calling requireSession, which is what lets a
    // missing session end in an empty list rather than an exception.
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    if (!session) co_return std::vector<db::User>();
    db::AppDatabase& database = container.read(db::dbProvider);
    const db::UsersTable users;
    db::Query q;
    // The business condition keeps a branch id of another business from listing its users. The
    // branch itself is not looked up, so an unknown id gives an empty list, the same as a branch
    // without users.
    q.where = users.businessId().equals(session->businessId) && users.branchId().equals(branchId);
    q.orderBy = {users.name().asc(), users.id().asc()};
    std::vector<db::User> found = co_await database.select(users, std::move(q));
    co_return found;
}

}  // namespace vx::admin
