#include "presentation/kit/app/vorlitrex_app.h"

#include "services/sync/startup_sync.h"

#include "data/local/app_database.h"
#include "presentation/kit/app/schema_upgrade_page.h"
#include "presentation/kit/router/app_pages.h"
#include "core/platform/update_notifier.h"
#include "presentation/kit/l10n/localisation.h"
#include "services/auth/permissions.h"
#include "services/sync/sync_notifier.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/router/screen_factory.h"
#include "presentation/kit/shell/app_shell.h"
#include "presentation/kit/widgets/keyboard.h"
#include "presentation/kit/widgets/accessibility.h"
#include "presentation/kit/widgets/message_bar.h"
#include "services/sync/api_client.h"

#include <QEvent>
#include <QMetaObject>
#include <QScreen>
#include <QStackedWidget>
#include <QWindow>

#include <algorithm>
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
    auto follow = [snapshot = snapshot.get(), &engine] {
        const SyncState& s = engine.state();
        snapshot->set(SyncSnapshot{.running = engine.isBusy(),
                                   .lastSyncedAt = s.lastSync,
                                   .failed = s.status == SyncStatus::error,
                                   .error = s.error});
    };
    QObject::connect(&engine, &SyncNotifier::changed, snapshot.get(), follow);
    follow();
}

VorlitrexApp::VorlitrexApp(ProviderContainer& container, QWidget* parent)
    : QMainWindow(parent), container_(container), factory_(std::make_unique<ScreenFactory>(container)) {
    // What a screen reader is told of every screen, before any screen is made.
    installAccessibility();
    setWindowTitle(QStringLiteral("Vorlitrex"));
    setMinimumSize(360, 560);
    // 1200 by 800, or what the screen offers when it is smaller (a small
    // laptop, a tablet): the window opens whole on its screen.
    QSize opening(1200, 800);
    if (const QScreen* shown = screen()) opening = opening.boundedTo(shown->availableGeometry().size());
    resize(opening.expandedTo(minimumSize()));
    installKeyboardActivation(this);  // Enter clicks the focused button on every page
    stack_ = new QStackedWidget(this);
    setCentralWidget(stack_);
    // Messages that outlive the page that showed them go to this window's bar.
    container_.read(windowMessagesProvider).attach(this);

    // The first frame shows the page the router starts at, the splash; the
    // router itself, and with it the stored session, comes after that frame.
    const RouteMatch first = appPages().match(AppRouter::initialLocationFor(QString()));
    QWidget* page = factory_->buildPage(first, stack_);
    pages_[first.location] = page;
    stack_->addWidget(page);
    showOnStack(page);

    // (Reading the database touches no file: the upgrade, if any, comes
    // with its first job.)
    connect(&container_.read(db::dbProvider), &db::AppDatabase::upgradeChanged, this,
            &VorlitrexApp::followSchemaUpgrade);
    followSchemaUpgrade();
}

VorlitrexApp::~VorlitrexApp() = default;

bool VorlitrexApp::event(QEvent* event) {
    // The window's surface exists once it is shown: watch it for its first exposure.
    if (event->type() == QEvent::Show && windowHandle() && !watchingSurface_) {
        watchingSurface_ = true;
        windowHandle()->installEventFilter(this);
        // A window that starts minimised has no frame to wait for.
        if (isMinimized()) QMetaObject::invokeMethod(this, &VorlitrexApp::startServices, Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

bool VorlitrexApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose && !painted_ && windowHandle()->isExposed()) {
        painted_ = true;
        windowHandle()->removeEventFilter(this);
        // The exposure paints and flushes the window before it returns: what
        // is queued now runs with the first frame on screen.
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit firstFrameShown();
                startServices();
            },
            Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void VorlitrexApp::startServices() {
    if (servicesStarted_) return;
    servicesStarted_ = true;
    // The stored session starts loading here (from its file, else from the keychain).
    bindCurrencyToSession(container_);  // before any page formats money
    l10n::followSessionLanguage(container_, this);
    bindPermissionPagesToSync(container_);  // before any page reads them; makes the engine
    container_.read(autoSyncProvider);      // lives from now on; hears the first connectivity reading
    container_.read(startupSyncProvider).start();
    container_.read(updateCheckProvider).start();

    // Told once: a keychain that will not keep the tokens makes this sign-in last until the application closes.
    connect(&container_.read(apiClientProvider), &ApiClient::tokensKeptInMemory, this, [this] {
        showMessage(this, MessageKind::warning, QString::fromLatin1(kTokensInMemoryWarning), kTokensInMemoryWarningMs);
    });

    AppRouter& router = container_.read(appRouterProvider);
    connect(&router, &AppRouter::pagesChanged, this, &VorlitrexApp::showPages);
    showPages();
}

AppShell* VorlitrexApp::shell() const { return shell_.data(); }

SchemaUpgradePage* VorlitrexApp::schemaUpgradePage() const { return upgradePage_.data(); }

void VorlitrexApp::showOnStack(QWidget* page) {
    shown_ = page;
    if (!upgradePage_) stack_->setCurrentWidget(page);
}

void VorlitrexApp::followSchemaUpgrade() {
    const std::optional<int> percent = container_.read(db::dbProvider).upgradePercent();
    if (percent) {
        if (!upgradePage_) {
            upgradePage_ = new SchemaUpgradePage(stack_);
            stack_->addWidget(upgradePage_);
            stack_->setCurrentWidget(upgradePage_);
        }
        upgradePage_->setPercent(*percent);
        return;
    }
    if (!upgradePage_) return;
    delete upgradePage_.data();
    if (shown_) stack_->setCurrentWidget(shown_);
}

QWidget* VorlitrexApp::currentPage() const {
    QWidget* top = stack_->currentWidget();
    if (shell_ && top == shell_) return shell_->content()->currentWidget();
    return top;
}

void VorlitrexApp::showPages() {
    const AppRouter& router = container_.read(appRouterProvider);
    std::set<QString> onStack;
    for (const RouteMatch& page : router.pages()) onStack.insert(page.location);
    // Pages that left the stack are dropped; the others keep their state.
    for (auto it = pages_.begin(); it != pages_.end();) {
        if (!onStack.count(it->first)) {
            if (it->second) it->second->deleteLater();
            it = pages_.erase(it);
        } else {
            ++it;
        }
    }
    // One shell frames all the shell pages; it goes when the last of them has gone.
    const bool anyShellPage = std::any_of(router.pages().begin(), router.pages().end(),
                                          [](const RouteMatch& m) { return m.inShell(); });
    if (!anyShellPage && shell_) {
        shell_->deleteLater();
        shell_ = nullptr;
    }
    const RouteMatch& current = router.current();
    QPointer<QWidget>& page = pages_[current.location];
    if (current.inShell()) {
        if (!shell_) {
            shell_ = new AppShell(container_, stack_);
            stack_->addWidget(shell_);
        }
        if (!page) page = factory_->buildPage(current, shell_->content());
        shell_->showContent(page);
        showOnStack(shell_);
        return;
    }
    if (!page) {
        page = factory_->buildPage(current, stack_);
        stack_->addWidget(page);
    }
    showOnStack(page);
}

}  // namespace vx
