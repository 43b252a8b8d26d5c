/*
 * Feeds the branch orders screen with live query results and announces each new state through the
 * one signal changed. A session change leads to followSession, which drops the old watches and
 * starts the branch row, both lists, the pending count and the names afresh. The lists and the
 * branch row then follow the database by themselves, while the count and the names are single
 * reads that have to be asked for again. Callbacks and coroutines can outlive the controller, so
 * they hold a QPointer and stop when it is null; the single reads also carry a run number that
 * discards late answers.
 */
#include "presentation/pos/branch_orders_controller.h"

#include "core/providers/session_provider.h"
#include "core/utils/detached_task.h"
#include "core/utils/exceptions.h"
#include "presentation/kit/router/app_pages.h"
#include "services/auth/permission_keys.h"
#include "services/auth/permissions.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>
#include <QPointer>

#include <exception>
#include <utility>

namespace vx {

namespace {

struct BranchOrdersText {
    Q_DECLARE_TR_FUNCTIONS(BranchOrdersScreen)
};

}  // namespace

BranchOrdersController::BranchOrdersController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    connect(&container_.read(sessionProvider), &ValueNotifier<std::optional<AppSession>>::changed, this,
            &BranchOrdersController::followSession);
    // Rights are looked up on demand in canCreate and canReturn, so new keys need no query, only a
    // redraw.
    connect(&container_.read(currentPermissionKeysProvider), &PermissionKeysNotifier::changed, this,
            &BranchOrdersController::changed);
    // The connection above reports later changes only; the session already present has to be
    // picked up here.
    followSession();
}

BranchOrdersController::~BranchOrdersController() = default;

std::optional<AppSession> BranchOrdersController::session() const { return container_.read(sessionProvider).value(); }

bool BranchOrdersController::isMain() const { return worksAsMainBranch(session(), branch_); }

QString BranchOrdersController::title() const {
    return isMain() ? BranchOrdersText::tr("Branch Orders") : BranchOrdersText::tr("My Orders");
}

std::optional<qint64> BranchOrdersController::badgeCount() const {
    // The last count stays in pending_ whoever the viewer is, so the role is tested here. A count
    // of 0 gives no badge, a count of 3 gives 3.
    if (!isMain() || !pending_ || *pending_ < 1) return std::nullopt;
    return pending_;
}

bool BranchOrdersController::canCreate() const {
    return currentSessionCan(container_, permission_keys::kSalesCreate);
}

bool BranchOrdersController::canReturn() const {
    const std::optional<AppSession> current = session();
    return canCreate() && current && current->branchId && !current->branchId->isEmpty();
}

EmptyListTexts BranchOrdersController::defaultEmptyTexts(bool isMain) {
    if (isMain) {
        return {BranchOrdersText::tr("No branch orders yet"),
                BranchOrdersText::tr("Orders from sub-branches will appear here")};
    }
    // The pieces read: Tap "New Order" to request stock from Main Branch. The spaces at their
    // inner ends belong to the text.
    return {BranchOrdersText::tr("No orders yet"),
            BranchOrdersText::tr("Tap ") + QLatin1Char('"') + BranchOrdersText::tr("New Order") + QLatin1Char('"') +
                BranchOrdersText::tr(" to request stock from Main Branch")};
}

EmptyListTexts BranchOrdersController::requestsEmptyTexts() const { return defaultEmptyTexts(isMain()); }

EmptyListTexts BranchOrdersController::returnsEmptyTexts() const {
    if (isMain())
        return {BranchOrdersText::tr("No returns yet"),
                BranchOrdersText::tr("Returns from sub-branches will appear here")};
    return {BranchOrdersText::tr("No returns yet"), BranchOrdersText::tr("Submitted returns will appear here")};
}

void BranchOrdersController::followSession() {
    // Both go before anything else is read, so that isMain cannot judge the new session by the
    // previous branch's row.
    branchWatch_.reset();
    branch_.reset();
    const std::optional<AppSession> current = session();
    if (current && current->branchId) {
        QPointer<BranchOrdersController> self(this);
        branchWatch_ = watchSessionBranch(
            container_.read(db::dbProvider), current,
            [self](std::optional<db::Branche> row) {
                if (!self) return;
                // Taken before the row is replaced, because isMain reads branch_. Only a change of
                // role calls for a new count; the lists depend on the session alone.
                const bool wasMain = self->isMain();
                self->branch_ = std::move(row);
                if (self->isMain() != wasMain) self->recount();
                emit self->changed();
            },
            [self](std::exception_ptr) {
                if (!self) return;
                self->branch_.reset();
                emit self->changed();
            });
    }
    watchRequests();
    watchReturns();
    recount();
    reloadLookup();
    emit changed();
}

void BranchOrdersController::watchRequests() {
    // The old watch ends before the state goes back to loading, so its rows cannot land in the new
    // state. The list stays in loading until the first delivery.
    requestsWatch_.reset();
    requests_ = BranchOrderListState();
    QPointer<BranchOrdersController> self(this);
    requestsWatch_ = watchBranchRequests(
        container_.read(db::dbProvider), session(),
        [self](std::vector<db::Order> rows) {
            if (!self) return;
            self->requests_ = BranchOrderListState{false, QString(), std::move(rows)};
            // New rows may refer to names that were not read before, so each delivery loads the
            // names again.
            self->reloadLookup();
            emit self->changed();
        },
        [self](std::exception_ptr error) {
            if (!self) return;
            // A failure also drops the orders shown so far; the error text takes their place.
            self->requests_ = BranchOrderListState{false, userMessageOf(error), {}};
            emit self->changed();
        });
}

void BranchOrdersController::watchReturns() {
    returnsWatch_.reset();
    returns_ = BranchOrderListState();
    QPointer<BranchOrdersController> self(this);
    returnsWatch_ = watchBranchReturns(
        container_.read(db::dbProvider), session(),
        [self](std::vector<db::Order> rows) {
            if (!self) return;
            self->returns_ = BranchOrderListState{false, QString(), std::move(rows)};
            self->reloadLookup();
            emit self->changed();
        },
        [self](std::exception_ptr error) {
            if (!self) return;
            self->returns_ = BranchOrderListState{false, userMessageOf(error), {}};
            emit self->changed();
        });
}

void BranchOrdersController::recount() {
    // Numbers this read. If runs 4 and 5 overlap and 4 answers last, countRun_ is already 5 and
    // the older result is dropped.
    const int run = ++countRun_;
    // Captures nothing on purpose: the lambda object is gone once recount returns, while its
    // coroutine may still be suspended. Parameters are copied into the coroutine's frame and stay
    // valid.
    auto count = [](QPointer<BranchOrdersController> self, db::AppDatabase* database, std::optional<AppSession> session,
                    int run) -> QCoro::Task<void> {
        std::optional<qint64> value;
        try {
            value = co_await pendingRequestCount(*database, session);
        } catch (...) {
            value.reset();  // a failed count shows nothing
        }
        if (!self || self->countRun_ != run) co_return;
        self->pending_ = value;
        emit self->changed();
    };
    runDetached(count(QPointer<BranchOrdersController>(this), &container_.read(db::dbProvider), session(), run),
                QStringLiteral("The pending branch orders' count"));
}

void BranchOrdersController::reloadLookup() {
    const std::optional<AppSession> current = session();
    // Raised before the session is tested, so that a load still running for the previous session
    // cannot refill the lookup cleared below.
    const int run = ++lookupRun_;
    if (!current) {
        lookup_ = BranchLookup();
        return;
    }
    // The last names stay in use until the new ones arrive, and after a failure.
    auto load = [](QPointer<BranchOrdersController> self, db::AppDatabase* database, AppSession session,
                   int run) -> QCoro::Task<void> {
        // An exception leaves the coroutine here, before lookup_ is touched.
        BranchLookup lookup = co_await loadBranchLookup(*database, session);
        if (!self || self->lookupRun_ != run) co_return;
        self->lookup_ = std::move(lookup);
        emit self->changed();
    };
    runDetached(load(QPointer<BranchOrdersController>(this), &container_.read(db::dbProvider), *current, run),
                QStringLiteral("The branch orders' names"));
}

void BranchOrdersController::goHome() {
    AppRouter& router = container_.read(appRouterProvider);
    if (router.canPop()) {
        router.pop();
    } else {
        router.go(QStringLiteral("/dashboard"));
    }
}

void BranchOrdersController::startSync() {
    runDetached(container_.read(syncProvider).sync(), QStringLiteral("The branch orders' synchronisation"));
}

QCoro::Task<void> BranchOrdersController::refreshAll() {
    // Taken before the wait, since the screen and its controller may be destroyed while the
    // synchronisation runs. If that throws, nothing below happens and the caller receives the
    // exception.
    QPointer<BranchOrdersController> self(this);
    co_await container_.read(syncProvider).sync();
    if (!self) co_return;
    watchRequests();
    watchReturns();
    recount();
    emit changed();
}

QCoro::Task<void> BranchOrdersController::refreshReturns() {
    QPointer<BranchOrdersController> self(this);
    co_await container_.read(syncProvider).sync();
    if (!self) co_return;
    watchReturns();
    emit changed();
}

void BranchOrdersController::orderReviewed() {
    recount();
    // The container is passed separately, so the synchronisation itself does not need the
    // controller; only the second count does.
    auto follow = [](QPointer<BranchOrdersController> self, ProviderContainer* container) -> QCoro::Task<void> {
        co_await container->read(syncProvider).sync();
        if (self) self->recount();
    };
    runDetached(follow(QPointer<BranchOrdersController>(this), &container_),
                QStringLiteral("The synchronisation after a branch order's review"));
}

void BranchOrdersController::requestSubmitted() {
    // Starting the watch again puts the list back to loading, which the signal then makes visible.
    watchRequests();
    emit changed();
}

void BranchOrdersController::returnSubmitted() {
    watchReturns();
    emit changed();
}

}  // namespace vx
