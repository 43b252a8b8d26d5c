#pragma once

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "presentation/kit/shell/business_name_follower.h"
#include "services/auth/permissions.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// One tile of the main menu or of a hub page.
struct MenuEntry {
    QColor color;  // the accent of the icon box
    QString icon;  // the icon's name, e.g. "inventory"
    QString label;
    QString path;
    QString sub;
};

namespace menu {

// The twelve entries of a main-branch user, in menu order.
const std::vector<MenuEntry>& mainBranchEntries();
// The seven entries of a branch user, in menu order.
const std::vector<MenuEntry>& branchEntries();
// A branch user: signed in and held to one branch by the branch scope
// (kit/branch_scope.h), that is not "admin" and with a non-empty branch.
bool isBranchUser(const std::optional<AppSession>& session);
// Whether a tile leading to `path` is offered: the definition of the page it
// opens decides, so the menu asks what the page's gate asks (the key, or for
// a main-branch page whether the user may manage permissions); a page
// without a gate is always offered.
bool canSeeMenuItem(const std::optional<AppSession>& session, const PermissionKeys& keys, bool canManagePermissions,
                    const QString& path);
// The entries the user sees, in menu order.
std::vector<MenuEntry> visibleEntries(const std::optional<AppSession>& session, const PermissionKeys& keys,
                                      bool canManagePermissions);
// Columns of the main menu's wide grid for a window width: 4 above 1350, 3 above 900, else 2.
int desktopColumns(int windowWidth);
// Columns of a hub grid for a window width; 0 means a single column of rows.
int hubGridColumns(int windowWidth);

}  // namespace menu

// What the main menu shows: the entries the user may open, the header's
// texts and the branch name (read once, after the page is first shown).
class MainMenuState : public QObject {
    Q_OBJECT
public:
    explicit MainMenuState(ProviderContainer& container, QObject* parent = nullptr);

    std::vector<MenuEntry> entries() const;
    QString businessName() const;
    QString email() const;
    QString avatarLetter() const;
    QString greeting() const;
    QString headline(bool narrow) const;
    const std::optional<QString>& branchName() const { return branchName_; }

    // Reads the name of the session's branch once; a failed read keeps the
    // default headline. The task never fails.
    QCoro::Task<void> loadBranchName();
    // Replaces the location with `path`.
    void open(const QString& path);

    ProviderContainer& container() const { return container_; }

signals:
    void changed();

private:
    std::optional<AppSession> session() const;

    ProviderContainer& container_;
    BusinessNameFollower name_;
    std::optional<QString> branchName_;
    bool branchRequested_ = false;
};

}  // namespace vx
