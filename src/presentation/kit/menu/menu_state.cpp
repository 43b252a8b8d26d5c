/*
 * Decides which menu entries a user sees and supplies the texts of the home page. Two fixed lists,
 * one for main-branch and one for branch users, are filtered by the page definition behind each
 * path. MainMenuState reads the session, permissions and business name afresh in its getters and
 * merges their change signals into one, so a listener only has to read again. The branch name is
 * the exception: it is read from the database once and then kept.
 */
#include "presentation/kit/menu/menu_state.h"

#include "core/providers/session_provider.h"
#include "core/router/app_router.h"
#include "core/utils/business_name.h"
#include "core/utils/names.h"
#include "data/local/app_database.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/router/app_pages.h"
#include "services/kit/branch_scope.h"
#include "services/kit/session_names.h"

namespace vx {

namespace menu {

namespace {

// The colour is 0xAARRGGBB with its alpha kept, so the leading FF makes it opaque. Icon names and
// paths must be Latin-1; label and subtitle may hold any UTF-8.
MenuEntry entry(QRgb color, const char* icon, const char* label, const char* path, const char* sub) {
    return MenuEntry{QColor::fromRgba(color), QString::fromLatin1(icon), QString::fromUtf8(label),
                     QString::fromLatin1(path), QString::fromUtf8(sub)};
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. The order
// here is the order of the tiles.
const std::vector<MenuEntry>& mainBranchEntries() {
    static const std::vector<MenuEntry> entries{
        entry(0xFF6366F1, "dashboard", "Dashboard", "/dashboard/stats", "Stats & analytics"),
        entry(0xFFA855F7, "robot_arm", "Manufacturing", "/manufacturing", "Raw materials"),
        entry(0xFF14B8A6, "inventory", "Inventory", "/products", "Products & stock"),
        entry(0xFF22C55E, "money", "Prices", "/prices", "Price lists & tiers"),
        entry(0xFFEC4899, "office", "Business Management", "/branches", "Branches, users & departments"),
        entry(0xFF8B5CF6, "shield_person", "User Permissions", "/permissions", "Access by user or department"),
        entry(0xFF3B82F6, "till", "Sales", "/financials", "POS & invoices"),
        entry(0xFF8B5CF6, "bank", "Finance", "/finance", "Payables, ledgers & cash"),
        entry(0xFFF97316, "bar_chart", "Reports", "/analytics", "Sales & expenses"),
        entry(0xFFEF4444, "money_off", "Expenses", "/expenses", "Track expenses"),
        entry(0xFF0EA5E9, "compass", "Tour Guide", "/tour-guide", "Learn workflows"),
        entry(0xFFEF4444, "logout", "Logout", "/settings", "Sign out"),
    };
    return entries;
}

// Takes six entries from the main list by path, so their label, icon and colour are kept in one
// place; Customers exists only here. The "/settings" entry is the Logout tile.
const std::vector<MenuEntry>& branchEntries() {
    static const std::vector<MenuEntry> entries = [] {
        const auto& all = mainBranchEntries();
        auto byPath = [&all](const char* path) {
            for (const MenuEntry& e : all)
                if (e.path == QLatin1String(path)) return e;
            // A path absent from the main list yields a blank entry, so a path changed there has
            // to be changed in the calls below as well.
            return MenuEntry{};
        };
        return std::vector<MenuEntry>{
            byPath("/products"),
            byPath("/financials"),
            byPath("/analytics"),
            byPath("/expenses"),
            entry(0xFF8B5CF6, "people", "Customers", "/customers", "Manage customers"),
            byPath("/tour-guide"),
            byPath("/settings"),
        };
    }();
    return entries;
}

// False without a session, so visibleEntries then starts from the main-branch list.
bool isBranchUser(const std::optional<AppSession>& session) {
    return session && !kit::seesEveryBranch(*session);
}

// The order of the checks matters: a main-branch page is settled by canManagePermissions alone,
// and a permission key it may also carry is not looked at. A path without a page definition is
// offered.
bool canSeeMenuItem(const std::optional<AppSession>& session, const PermissionKeys& keys, bool canManagePermissions,
                    const QString& path) {
    const PageDefinition* page = appPages().find(path);
    if (!page) return true;
    if (page->mainBranchOnly) return canManagePermissions;
    if (!page->permissionKey) return true;
    return sessionCan(session, keys, QString::fromLatin1(page->permissionKey));
}

std::vector<MenuEntry> visibleEntries(const std::optional<AppSession>& session, const PermissionKeys& keys,
                                      bool canManagePermissions) {
    std::vector<MenuEntry> shown;
    // Filtering keeps the order of the chosen list, and the entries are copied, so the caller's
    // vector is independent of the static one.
    for (const MenuEntry& e : isBranchUser(session) ? branchEntries() : mainBranchEntries())
        if (canSeeMenuItem(session, keys, canManagePermissions, e.path)) shown.push_back(e);
    return shown;
}

// Both limits are exclusive: 1350 gives 3 columns and 1351 gives 4; 900 gives 2 and 901 gives 3.
int desktopColumns(int windowWidth) { return windowWidth > 1350 ? 4 : windowWidth > 900 ? 3 : 2; }

// The limits belong to the wider side: 599 gives 0, 600 gives 1, 650 gives 2 and 1050 gives 4.
// There is no three-column step.
int hubGridColumns(int windowWidth) {
    if (windowWidth < 600) return 0;
    if (windowWidth < 650) return 1;
    if (windowWidth < 1050) return 2;
    return 4;
}

}  // namespace menu

// --- State -------------------------------------------------------------------------

MainMenuState::MainMenuState(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container), name_(container) {
    // Covers the sources the getters read, so a listener needs just the one signal. The container
    // is held by reference and must outlive this object.
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, &MainMenuState::changed);
    connect(&container_.read(currentPermissionKeysProvider), &PermissionKeysNotifier::changed, this,
            &MainMenuState::changed);
    connect(&container_.read(currentUserCanManagePermissionsProvider), &PermissionManagementNotifier::changed, this,
            &MainMenuState::changed);
    connect(&name_, &BusinessNameFollower::changed, this, &MainMenuState::changed);
}

std::optional<AppSession> MainMenuState::session() const { return container_.read(sessionProvider).value(); }

std::vector<MenuEntry> MainMenuState::entries() const {
    const PermissionKeys keys = currentPermissionKeys(container_);
    // While the answer is not available it counts as no, so main-branch pages stay off the menu
    // until it is; the change signal then brings them in.
    const bool canManage = container_.read(currentUserCanManagePermissionsProvider).state().valueOrNull().value_or(false);
    return menu::visibleEntries(session(), keys, canManage);
}

// The followed name wins, then a usable name from the session, then the fixed fallback, so the
// header always has a name to show.
QString MainMenuState::businessName() const {
    if (name_.value()) return *name_.value();
    return usableSessionBusinessName(session()).value_or(kFallbackBusinessName);
}

QString MainMenuState::email() const {
    const auto s = session();
    return s ? s->email : QString();
}

// A missing session and a name without initials both end in "U".
QString MainMenuState::avatarLetter() const {
    const auto s = session();
    const QString letter = s ? nameInitials(s->name, 1) : QString();
    return letter.isEmpty() ? QStringLiteral("U") : letter;
}

// Uses the part of the name before the first space: "Mary Ann" is greeted as "Mary". Without a
// session the greeting says "there".
QString MainMenuState::greeting() const {
    const auto s = session();
    const QString who = s ? s->name.section(QLatin1Char(' '), 0, 0) : QStringLiteral("there");
    return QStringLiteral("Hello, ") + who + QString::fromUtf8(" \xF0\x9F\x91\x8B");
}

// Once read, the branch name replaces the question in both layouts.
QString MainMenuState::headline(bool narrow) const {
    if (branchName_) return *branchName_;
    return narrow ? QStringLiteral("What would you like to do?") : QStringLiteral("What would you like to do today?");
}

QCoro::Task<void> MainMenuState::loadBranchName() {
    if (branchRequested_) co_return;
    // Set before anything is awaited, so a second show during the read does not start another. It
    // is not reset, so neither a failed read nor a session without a branch leads to a new
    // attempt.
    branchRequested_ = true;
    // A coroutine lambda reaches its captures through the lambda object, which must therefore live
    // until the coroutine ends; that is why it is handed over to runScreenTask by move.
    ScreenRun run = [this](ScreenScope& scope) -> QCoro::Task<void> {
        ProviderContainer& container = container_;
        // A local copy, because the read below works on the session across a wait, during which
        // the provider's value may change.
        const std::optional<AppSession> session = container.read(sessionProvider).value();
        if (!session || !session->branchId) co_return;
        db::AppDatabase& database = container.read(db::dbProvider);
        std::optional<QString> name;
        try {
            QCoro::Task<std::optional<QString>> reading = sessionBranchName(database, *session);
            name = co_await std::move(reading);
        } catch (...) {
            co_return;  // the default headline stays
        }
        // Comes after the wait and before any member is written. It stands outside the try, so
        // whatever it throws goes on to runScreenTask and is not swallowed by the catch.
        scope.ensureShown();
        if (!name) co_return;
        branchName_ = *name;
        // Tells the home page to rebuild, which then picks up the new headline.
        emit changed();
    };
    QCoro::Task<void> screenTask = runScreenTask(this, std::move(run));
    co_await std::move(screenTask);
}

void MainMenuState::open(const QString& path) { container_.read(appRouterProvider).go(path); }

}  // namespace vx
