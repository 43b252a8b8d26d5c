/*
 * Turns locations into pages and keeps the stack of them. A location given to go() or push() first
 * passes through resolve(), which applies the sign-in rule to the session state read at that
 * moment, and the result is matched against the route table. Changes of the session come in
 * through refresh(), which applies the same rule to the top page. Stack changes after construction
 * are announced by pagesChanged().
 */
#include "core/router/app_router.h"

#include "core/providers/session_provider.h"

#include <QUrl>
#include <QUrlQuery>

namespace vx {

namespace {

using enum RouteArgSource;

// Sign-in and registration match by prefix, so pages below them, such as "/register/verify", also
// open without a session.
bool isEntryPage(const QString& path) {
    return path.startsWith(QLatin1String("/login")) || path.startsWith(QLatin1String("/register")) ||
           path == QLatin1String("/splash");
}

}  // namespace

bool matchPattern(const QString& pattern, const QString& path, QMap<QString, QString>* parameters) {
    // A leading slash gives an empty first segment on both sides: "/orders/:id" becomes "",
    // "orders", ":id".
    const QStringList want = pattern.split(QLatin1Char('/'));
    QString trimmed = path;
    // "/orders/" is "/orders".
    if (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
    const QStringList have = trimmed.split(QLatin1Char('/'));
    if (want.size() != have.size()) return false;
    QMap<QString, QString> found;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i].startsWith(QLatin1Char(':'))) {
            // "/orders//" loses one slash above and still has an empty last segment, which must
            // not pass as an id.
            if (have[i].isEmpty()) return false;
            // Decoded only after the split, so "a%2Fb" stays one segment and arrives as "a/b".
            // Fixed segments are compared undecoded.
            found.insert(want[i].mid(1), QUrl::fromPercentEncoding(have[i].toUtf8()));
        } else if (want[i] != have[i]) {
            return false;
        }
    }
    // Written only on a full match; a failed attempt leaves the caller's map untouched.
    if (parameters) *parameters = std::move(found);
    return true;
}

std::optional<std::size_t> RouteTable::indexOf(const RouteDef* route) const {
    for (std::size_t i = 0; i < routes_.size(); ++i) {
        // Compares addresses, not contents: a copy of a row is not found.
        if (&routes_[i] == route) return i;
    }
    return std::nullopt;
}

RouteMatch RouteTable::match(const QString& location) const {
    RouteMatch m;
    m.location = location;
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    m.path = q < 0 ? location : location.left(q);
    // "?tab=1" has nothing before the query and counts as the root.
    if (m.path.isEmpty()) m.path = QStringLiteral("/");
    if (q >= 0) {
        const QUrlQuery query(location.mid(q + 1));
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
            // The first of a repeated name counts.
            if (!m.queryParameters.contains(key)) m.queryParameters.insert(key, value);
        }
    }
    for (const RouteDef& route : routes_) {
        QMap<QString, QString> params;
        if (!matchPattern(QString::fromLatin1(route.pattern), m.path, &params)) continue;
        // Points into routes_, so a match must not outlive its table; the router shares ownership
        // of the table for that reason.
        m.route = &route;
        m.pathParameters = std::move(params);
        for (const RouteArg& arg : route.args) {
            const QString from = QString::fromLatin1(arg.from);
            const QString name = QString::fromLatin1(arg.name);
            switch (arg.source) {
            case PathParameter:
                // A name the pattern lacks gives an empty text here, whereas a missing query
                // parameter leaves its argument out altogether.
                m.arguments.insert(name, m.pathParameters.value(from));
                break;
            case QueryParameter:
                if (m.queryParameters.contains(from)) m.arguments.insert(name, m.queryParameters.value(from));
                break;
            case Fixed:
                m.arguments.insert(name, from);
                break;
            }
        }
        break;
    }
    return m;
}

std::optional<QString> redirectFor(const SessionState& state, const QString& location) {
    if (state.isLoading()) return std::nullopt;
    // Two levels are tested: the outer one says that loading succeeded, the inner one that there
    // is a session. An error fails the first.
    const bool signedIn = state.hasValue() && state.value().has_value();
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    QString path = q < 0 ? location : location.left(q);
    if (path.isEmpty()) path = QStringLiteral("/");
    if (!signedIn && !isEntryPage(path)) return QStringLiteral("/login");
    // Compared exactly, unlike in isEntryPage(): a signed-in person at "/register" goes to the
    // dashboard but may stay on "/register/verify".
    if (signedIn && (path == QLatin1String("/login") || path == QLatin1String("/register") ||
                     path == QLatin1String("/splash"))) {
        return QStringLiteral("/dashboard");
    }
    return std::nullopt;
}

AppRouter::AppRouter(std::shared_ptr<const RouteTable> routes, std::function<SessionState()> readSession,
                     const QString& platformLocation, QObject* parent)
    : QObject(parent), routes_(std::move(routes)), readSession_(std::move(readSession)) {
    // resolve() uses readSession_ and match() needs routes_, so both must be set by now. This
    // first page makes the stack non-empty, which current() and location() rely on.
    pages_.push_back(routes_->match(resolve(initialLocationFor(platformLocation))));
}

std::shared_ptr<AppRouter> AppRouter::followingSession(ProviderContainer& container,
                                                       std::shared_ptr<const RouteTable> routes) {
    SessionNotifier& notifier = container.read(sessionNotifierProvider);
    // The reader keeps a reference to the notifier, which must therefore outlive the router.
    auto router = std::make_shared<AppRouter>(std::move(routes), [&notifier] { return notifier.state(); });
    QObject::connect(&notifier, &SessionNotifier::changed, router.get(), &AppRouter::refresh);
    return router;
}

QString AppRouter::initialLocationFor(const QString& platformLocation) {
    if (platformLocation.isEmpty() || platformLocation == QLatin1String("/")) return QStringLiteral("/splash");
    return platformLocation;
}

QString AppRouter::resolve(const QString& location) const {
    QString at = location;
    // The redirect rules cannot loop, but a bound keeps a bad rule from hanging the window.
    for (int i = 0; i < kRedirectLimit; ++i) {
        auto next = redirectFor(readSession_(), at);
        if (!next || *next == at) break;
        at = *next;
    }
    return at;
}

std::vector<RouteMatch> AppRouter::shellPages() const {
    std::vector<RouteMatch> shell;
    // Walks down from the top and stops at the first page outside the shell: with shell page A,
    // "/login" and shell page B stacked in that order, only B is returned. Inserting at the front
    // restores bottom-first order.
    for (auto it = pages_.rbegin(); it != pages_.rend() && it->inShell(); ++it) shell.insert(shell.begin(), *it);
    return shell;
}

void AppRouter::go(const QString& location) {
    pages_.assign(1, routes_->match(resolve(location)));
    emit pagesChanged();
}

void AppRouter::push(const QString& location) {
    // A redirect applies here too: pushing "/orders" while signed out puts "/login" on top and
    // keeps the pages below.
    pages_.push_back(routes_->match(resolve(location)));
    emit pagesChanged();
}

void AppRouter::popOrGo(const QString& fallback) {
    if (canPop()) {
        pop();
    } else {
        go(fallback);
    }
}

void AppRouter::pop() {
    if (!canPop()) return;
    pages_.pop_back();
    emit pagesChanged();
}

void AppRouter::refresh() {
    ++refreshCount_;
    const QString at = location();
    const QString target = resolve(at);
    // Only the top page is tested, but a redirect replaces the whole stack, so after a sign-out no
    // page of the old session remains underneath. An unchanged target leaves the stack alone and
    // emits nothing.
    if (target != at) go(target);
}

}  // namespace vx
