#pragma once

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/providers/value_notifier.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vx {

// Where a screen argument comes from.
enum class RouteArgSource {
    PathParameter,   // the path segment named by `from` (":id" gives "id")
    QueryParameter,  // the query parameter named by `from`; absent when the query lacks it
    Fixed,           // the text in `from` itself
};

// One argument that a route hands to its screen.
struct RouteArg {
    const char* name;  // the screen's name for the argument, e.g. "orderId"
    RouteArgSource source;
    const char* from;
};

// One row of the route table: which screen a path pattern shows, with what,
// and behind which permission key.
struct RouteDef {
    const char* pattern;                 // "/orders/:id"
    const char* screen;                  // "OrderDetailScreen"
    std::vector<RouteArg> args;
    const char* permissionKey = nullptr; // none: the page is not guarded
    bool mainBranchOnly = false;
    bool inShell = true;
};

struct RouteMatch;

// The routes of an application, in matching order. The router reads it; the
// presentation builds it from its page definitions.
class RouteTable {
public:
    explicit RouteTable(std::vector<RouteDef> routes) : routes_(std::move(routes)) {}

    std::span<const RouteDef> routes() const { return routes_; }
    std::size_t size() const { return routes_.size(); }
    // The row's position in the table; none for a row of another table.
    std::optional<std::size_t> indexOf(const RouteDef* route) const;

    // Resolves a location ("/receipts?invoiceId=7"); the first route in table
    // order whose pattern matches the whole path wins.
    RouteMatch match(const QString& location) const;

private:
    std::vector<RouteDef> routes_;
};

// A location resolved against the route table.
struct RouteMatch {
    QString location;                 // as opened, with its query
    QString path;                     // without the query
    const RouteDef* route = nullptr;  // none: no route matches the path
    QMap<QString, QString> pathParameters;
    QMap<QString, QString> queryParameters;
    // The screen's arguments by the screen's names; an optional argument
    // that the location lacks is absent.
    QMap<QString, QString> arguments;

    bool found() const { return route != nullptr; }
    // The screen's class name; empty when nothing matched.
    QString screen() const { return route ? QString::fromLatin1(route->screen) : QString(); }
    // The key of the page's gate; empty when the page is not guarded.
    QString permissionKey() const { return route && route->permissionKey ? QString::fromLatin1(route->permissionKey) : QString(); }
    bool guarded() const { return route && route->permissionKey; }
    bool mainBranchOnly() const { return route && route->mainBranchOnly; }
    bool inShell() const { return route && route->inShell; }
    std::optional<QString> argument(const QString& name) const {
        auto it = arguments.find(name);
        return it == arguments.end() ? std::nullopt : std::optional<QString>(*it);
    }
};

// Whether the path matches the pattern; fills the ":name" segments.
bool matchPattern(const QString& pattern, const QString& path, QMap<QString, QString>* parameters = nullptr);

using SessionState = AsyncValue<std::optional<AppSession>>;

// The sign-in rule: where a location must go instead, or none. While the
// session is loading every location is shown as asked; a state in error
// counts as signed out.
std::optional<QString> redirectFor(const SessionState& state, const QString& location);

// The application's navigation: the page stack, the redirect and the
// operations the screens navigate with. Holds no widgets: the presentation
// builds a page for each RouteMatch of the stack.
//
// The stack is flat; a run of consecutive shell pages is what the shell's
// own navigator holds, so pushing a shell page on a shell page stays inside
// the shell, and pushing an entry page puts it over the shell.
class AppRouter : public QObject {
    Q_OBJECT
public:
    static constexpr int kRedirectLimit = 5;

    // `routes` is the table the locations resolve against. `readSession`
    // gives the session holder's current state at each redirect.
    // `platformLocation` is what the platform asks to open; "/" and an empty
    // text start at "/splash".
    AppRouter(std::shared_ptr<const RouteTable> routes, std::function<SessionState()> readSession,
              const QString& platformLocation = {}, QObject* parent = nullptr);

    // A router over the session holder of the container, which refreshes at
    // every change of the holder's state.
    static std::shared_ptr<AppRouter> followingSession(ProviderContainer& container,
                                                       std::shared_ptr<const RouteTable> routes);

    static QString initialLocationFor(const QString& platformLocation);

    const RouteTable& routes() const { return *routes_; }

    // The whole stack, bottom first; never empty.
    const std::vector<RouteMatch>& pages() const { return pages_; }
    const RouteMatch& current() const { return pages_.back(); }
    QString location() const { return pages_.back().location; }
    // The pages of the top-most shell (empty when the top page is outside the shell).
    std::vector<RouteMatch> shellPages() const;
    // Counts the refreshes: one per change of the session holder's state.
    int refreshCount() const { return refreshCount_; }

    // Replaces the stack with the location's page.
    void go(const QString& location);
    // Puts the location's page on top of the current one.
    void push(const QString& location);
    // Removes the top page; does nothing on the last one.
    void pop();
    bool canPop() const { return pages_.size() > 1; }
    // Goes back a page; on the last one goes to `fallback` instead.
    void popOrGo(const QString& fallback);

public slots:
    // Evaluates the redirect again for the current location.
    void refresh();

signals:
    // The page stack changed (go, push, pop, or a redirect after a refresh).
    void pagesChanged();

private:
    // The location after following the redirects.
    QString resolve(const QString& location) const;

    std::shared_ptr<const RouteTable> routes_;
    std::function<SessionState()> readSession_;
    std::vector<RouteMatch> pages_;
    int refreshCount_ = 0;
};

}  // namespace vx
