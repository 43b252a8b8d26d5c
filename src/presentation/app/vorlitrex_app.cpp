/*
 * Builds the main window, feeds the sync engine's state to the permission providers, and keeps one
 * widget per router location in a stack. Each router change runs showPages, which drops widgets
 * whose location has left and builds the current one if it has none. The permission providers are
 * bound before the first page is built.
 */
#include "presentation/app/vorlitrex_app.h"

#include "core/router/app_router.h"
#include "data/services/permissions.h"
#include "data/services/sync_notifier.h"
#include "presentation/router/screen_factory.h"

#include <QStackedWidget>

#include <set>

namespace vx {

void bindPermissionPagesToSync(ProviderContainer& container) {
    container.overrideWith(permissionSyncRunnerProvider,
                           std::make_shared<SyncRunner>([&container]() -> QCoro::Task<void> {
                               return container.read(syncProvider).sync();
                           }));
    auto snapshot = std::make_shared<ValueNotifier<SyncSnapshot>>();
    container.overrideWith(permissionSyncStatusProvider, snapshot);
    // Follow the engine once it exists; it is made on the first read.
    SyncNotifier& engine = container.read(syncProvider);
    // The raw pointer is enough because the snapshot is also the connection's context object, so
    // the connection ends with it. A shared_ptr captured here would keep the snapshot alive
    // through that connection.
    auto follow = [snapshot = snapshot.get(), &engine] {
        const SyncState& s = engine.state();
        snapshot->set(SyncSnapshot{.running = engine.isBusy(),
                                   .lastSyncedAt = s.lastSync,
                                   .failed = s.status == SyncStatus::error,
                                   .error = s.error});
    };
    QObject::connect(&engine, &SyncNotifier::changed, snapshot.get(), follow);
    // The signal reports later changes only, so the state at start-up is copied by hand.
    follow();
}

VorlitrexApp::VorlitrexApp(ProviderContainer& container, QWidget* parent)
    : QMainWindow(parent), container_(container), factory_(std::make_unique<ScreenFactory>(container)) {
    setWindowTitle(QStringLiteral("Vorlitrex"));
    resize(1200, 800);
    setMinimumSize(360, 560);
    stack_ = new QStackedWidget(this);
    setCentralWidget(stack_);

    bindPermissionPagesToSync(container_);
    container_.read(autoSyncProvider);  // lives from start-up on

    AppRouter& router = container_.read(appRouterProvider);
    connect(&router, &AppRouter::pagesChanged, this, &VorlitrexApp::showPages);
    showPages();
}

VorlitrexApp::~VorlitrexApp() = default;

QWidget* VorlitrexApp::currentPage() const { return stack_->currentWidget(); }

void VorlitrexApp::showPages() {
    const AppRouter& router = container_.read(appRouterProvider);
    std::set<QString> onStack;
    for (const RouteMatch& page : router.pages()) onStack.insert(page.location);
    // Pages that left the stack are dropped; the others keep their state.
    for (auto it = pages_.begin(); it != pages_.end();) {
        if (!onStack.count(it->first)) {
            // The change may come from a click inside this very page, so deletion waits for the
            // event loop.
            if (it->second) it->second->deleteLater();
            it = pages_.erase(it);
        } else {
            ++it;
        }
    }
    const RouteMatch& current = router.current();
    // A first visit inserts a null QPointer, and a widget destroyed elsewhere also reads as null;
    // both get built below.
    QPointer<QWidget>& page = pages_[current.location];
    if (!page) {
        page = factory_->buildPage(current, stack_);
        stack_->addWidget(page);
    }
    stack_->setCurrentWidget(page);
}

}  // namespace vx
