// The users screen and the permission matrix on the shared business fixture
// (500 users over five branches, 25 business roles, 20 departments, 2,460
// grants). Opening the users screen reads the list with branch names and role
// texts and the choice lists; opening the matrix reads the targets of each
// type and the granted keys of each type's first target. Each is measured
// through its service against hand-written SQL of the same figures; before the
// first timed run the hand-written rows are checked to be the service's.
#include "services/admin/permission_matrix.h"
#include "services/admin/users_service.h"

#include "signed_in_shop.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using namespace vx;
using bench::await;
using bench::SignedInShop;

// --- The users screen -------------------------------------------------------------

// Each active user with its branch's name and its role's text, by name: the
// business role's name, "Administrator" for "admin", otherwise the stored role
// with a capital first letter.
const char* const kUsersSql =
    "SELECT u.*, COALESCE(b.name, ''), COALESCE(r.name, CASE WHEN u.role = 'admin' THEN 'Administrator' "
    "ELSE upper(substr(u.role, 1, 1)) || substr(u.role, 2) END) FROM users u "
    "LEFT JOIN branches b ON b.id = u.branch_id AND b.business_id = ?1 AND b.is_active = 1 "
    "LEFT JOIN business_roles r ON r.id = u.role AND r.business_id = ?1 AND r.is_active = 1 "
    "WHERE u.business_id = ?1 AND u.is_active = 1 ORDER BY u.name, u.id";

// The choice lists: the active branches (the main one first), departments and roles.
const std::array<const char*, 3> kChoicesSql = {
    "SELECT * FROM branches WHERE business_id = ?1 AND is_active = 1 ORDER BY is_main DESC",
    "SELECT * FROM departments WHERE business_id = ?1 AND is_active = 1 ORDER BY name",
    "SELECT * FROM business_roles WHERE business_id = ?1 AND is_active = 1 ORDER BY name",
};

sqlite3_stmt* preparedFor(db::Executor& ex, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(ex.handle(), sql, -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, "b1", -1, SQLITE_STATIC);
    return stmt;
}

QString textAt(sqlite3_stmt* stmt, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
}

// A user's row as both sides give it: id, branch name, role text.
using UserRow = std::array<QString, 3>;

std::vector<UserRow> handWrittenUsers(SignedInShop& shop) {
    return await(shop.db->run([](db::Executor& ex) {
        std::vector<UserRow> rows;
        sqlite3_stmt* stmt = preparedFor(ex, kUsersSql);
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            rows.push_back({textAt(stmt, 0), textAt(stmt, columns - 2), textAt(stmt, columns - 1)});
        sqlite3_finalize(stmt);
        return rows;
    }));
}

bool usersAgree(SignedInShop& shop) {
    std::vector<UserRow> service;
    const admin::UsersOverview overview = await(admin::UsersService(shop.container).overview());
    for (const admin::UserListEntry& e : overview.users) service.push_back({e.user.id, e.branchName, e.roleText});
    const admin::UserChoices& choices = overview.choices;
    return !service.empty() && service == handWrittenUsers(shop) &&
           choices.roles.size() == std::size_t(bench::BusinessFixture::kRoles) &&
           choices.departments.size() == std::size_t(bench::BusinessFixture::kDepartments);
}

// What the screen awaits when it opens: the list with its choices.
void BM_UsersScreenOpen(benchmark::State& state) {
    SignedInShop shop;
    bench::mustAgree(usersAgree(shop), "users");
    std::size_t users = 0;
    for (auto _ : state) {
        admin::UsersService service(shop.container);
        const admin::UsersOverview overview = await(service.overview());
        users = overview.users.size();
        benchmark::DoNotOptimize(overview.users.data());
        benchmark::DoNotOptimize(overview.choices.roles.data());
    }
    state.counters["users"] = double(users);
}
BENCHMARK(BM_UsersScreenOpen)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(200));

void BM_HandWrittenUsersScreenOpen(benchmark::State& state) {
    SignedInShop shop;
    std::size_t users = 0;
    for (auto _ : state) {
        users = await(shop.db->run([](db::Executor& ex) {
            return ex.reading([&] {
                const std::size_t listed = bench::readAllRows(preparedFor(ex, kUsersSql));
                for (const char* sql : kChoicesSql) bench::readAllRows(preparedFor(ex, sql));
                return listed;
            });
        }));
    }
    state.counters["users"] = double(users);
}
BENCHMARK(BM_HandWrittenUsersScreenOpen)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(200));

// --- The permission matrix --------------------------------------------------------

constexpr std::array<admin::PermissionTargetType, 3> kTypes = {
    admin::PermissionTargetType::Role, admin::PermissionTargetType::User, admin::PermissionTargetType::Department};

// The targets of each type by name with their subtitles, as the matrix lists
// them: a user's role by its name (the business role's, else the built-in
// role's, else "Custom role" for a role this device does not hold), never by
// the identifier the row stores, then " • " and the department when it has one.
const std::array<const char*, 3> kTargetsSql = {
    "SELECT id, name, COALESCE(description, 'Custom business role') FROM business_roles "
    "WHERE business_id = ?1 AND is_active = 1 ORDER BY name, id",
    "SELECT u.id, u.name, COALESCE(r.name, CASE u.role WHEN 'admin' THEN 'Admin' WHEN 'manager' THEN 'Manager' "
    "WHEN 'employee' THEN 'Employee' ELSE 'Custom role' END) || CASE WHEN trim(COALESCE(u.department, '')) = '' "
    "THEN '' ELSE ' • ' || u.department END FROM users u "
    "LEFT JOIN business_roles r ON r.id = u.role AND r.business_id = ?1 "
    "WHERE u.business_id = ?1 AND u.is_active = 1 ORDER BY u.name, u.id",
    "SELECT id, name, 'Department permissions' FROM departments WHERE business_id = ?1 AND is_active = 1 "
    "ORDER BY name, id",
};
const std::array<const char*, 3> kStoredTypes = {"role", "user", "department"};
const char* const kGrantedSql =
    "SELECT action_key FROM permission_grants WHERE business_id = ?1 AND target_type = ?2 AND target_id = ?3 "
    "AND is_allowed = 1";

// Per type: the targets' rows, then the first target's granted keys, sorted.
using MatrixRows = std::vector<std::vector<QString>>;

MatrixRows handWrittenMatrix(db::Executor& ex) {
    MatrixRows out;
    for (std::size_t t = 0; t < kTypes.size(); ++t) {
        std::vector<QString> targets;
        QByteArray first;
        sqlite3_stmt* stmt = preparedFor(ex, kTargetsSql[t]);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            if (first.isEmpty()) first = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            for (int c = 0; c < 3; ++c) targets.push_back(textAt(stmt, c));
        }
        sqlite3_finalize(stmt);
        std::vector<QString> granted;
        stmt = preparedFor(ex, kGrantedSql);
        sqlite3_bind_text(stmt, 2, kStoredTypes[t], -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, first.constData(), int(first.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) granted.push_back(textAt(stmt, 0));
        sqlite3_finalize(stmt);
        std::sort(granted.begin(), granted.end());
        out.push_back(std::move(targets));
        out.push_back(std::move(granted));
    }
    return out;
}

std::vector<admin::PermissionMatrixView> serviceMatrix(db::Executor& ex) {
    std::vector<admin::PermissionMatrixView> views;
    for (admin::PermissionTargetType type : kTypes)
        views.push_back(admin::readPermissionMatrix(ex, QStringLiteral("b1"), type, QString(), std::nullopt));
    return views;
}

bool matrixAgrees(SignedInShop& shop) {
    MatrixRows service;
    for (const admin::PermissionMatrixView& view : await(shop.db->run(serviceMatrix))) {
        std::vector<QString> targets;
        for (const admin::PermissionTarget& t : view.targets) targets.insert(targets.end(), {t.id, t.title, t.subtitle});
        std::vector<QString> granted(view.granted.begin(), view.granted.end());
        std::sort(granted.begin(), granted.end());
        service.push_back(std::move(targets));
        service.push_back(std::move(granted));
    }
    return !service.front().empty() && service == await(shop.db->run(handWrittenMatrix));
}

void BM_PermissionMatrixOpen(benchmark::State& state) {
    SignedInShop shop;
    bench::mustAgree(matrixAgrees(shop), "permission matrix's rows");
    for (auto _ : state) {
        const std::vector<admin::PermissionMatrixView> views =
            await(shop.db->run([](db::Executor& ex) { return ex.reading([&] { return serviceMatrix(ex); }); }));
        benchmark::DoNotOptimize(views.data());
    }
}
BENCHMARK(BM_PermissionMatrixOpen)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(200));

void BM_HandWrittenPermissionMatrixOpen(benchmark::State& state) {
    SignedInShop shop;
    for (auto _ : state) {
        const MatrixRows rows =
            await(shop.db->run([](db::Executor& ex) { return ex.reading([&] { return handWrittenMatrix(ex); }); }));
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_HandWrittenPermissionMatrixOpen)->Unit(benchmark::kMillisecond)->Iterations(vx::bench::iterations(200));

}  // namespace

int main(int argc, char** argv) { return vx::bench::runBenchmarks(argc, argv); }
