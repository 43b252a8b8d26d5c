#pragma once

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "services/auth/permissions.h"
#include "presentation/kit/shell/business_name_follower.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QGridLayout;
class QVBoxLayout;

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
// A branch user: signed in, not "admin", with a branch.
bool isBranchUser(const std::optional<AppSession>& session);
// Whether a tile leading to `path` is offered; asks for the same key as the page's guard.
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

    // Reads the name of the session's branch once; a failed read keeps the default headline.
    void loadBranchName();
    // Replaces the location with `path`.
    void open(const QString& path);

    ProviderContainer& container() const { return container_; }

signals:
    void changed();

private:
    static QCoro::Task<void> readBranchName(ProviderContainer& container, QPointer<MainMenuState> state);
    std::optional<AppSession> session() const;

    ProviderContainer& container_;
    BusinessNameFollower name_;
    std::optional<QString> branchName_;
    bool branchRequested_ = false;
};

// A flat white card with a tinted icon box, a title and a subtitle; a click
// runs the action. Compact cards (narrow windows) are rows, others columns.
class AppMenuCard : public QAbstractButton {
    Q_OBJECT
public:
    AppMenuCard(const MenuEntry& entry, bool compact, std::function<void()> onTap, QWidget* parent = nullptr);

    const MenuEntry& entry() const { return entry_; }
    bool isCompact() const { return compact_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MenuEntry entry_;
    bool compact_;
};

// The tiles of a hub page: rows below 600 px of window width, else a grid of
// 1, 2 or 4 columns. A click calls onTap with the entry's path.
class AppMenuGrid : public QWidget {
    Q_OBJECT
public:
    AppMenuGrid(std::vector<MenuEntry> items, std::function<void(const QString&)> onTap, QWidget* parent = nullptr);

    int columns() const { return columns_; }
    QList<AppMenuCard*> cards() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout();

    std::vector<MenuEntry> items_;
    std::function<void(const QString&)> onTap_;
    QGridLayout* grid_ = nullptr;
    int columns_ = -1;
};

// The home page of a signed-in user: greeting, business and branch, and one
// tile per work area the user may open.
class DashboardMenuScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardMenuScreen(ProviderContainer& container, QWidget* parent = nullptr);

    MainMenuState& state() { return state_; }
    bool isNarrow() const { return narrow_; }
    int columns() const { return columns_; }
    QList<AppMenuCard*> cards() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* buildHeader(bool narrow);
    int windowWidth() const;

    MainMenuState state_;
    QVBoxLayout* root_ = nullptr;
    QPointer<QWidget> body_;
    bool narrow_ = false;
    int columns_ = 0;
};

}  // namespace vx
