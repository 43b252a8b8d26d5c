#pragma once

#include <QMainWindow>
#include <QPointer>

#include <map>

class QStackedWidget;

namespace vx {

class AppShell;
class ProviderContainer;
class SchemaUpgradePage;
class ScreenFactory;

// The application's one window: it shows the router's current page, built
// by the screen factory, and keeps the long-lived services running from
// start-up.
//
// The window comes first: made, it shows the page the router starts at, the
// splash, which needs nothing but the window. Everything else starts once
// that first frame has been painted: the stored session (read from its file,
// else from the keychain) with the formatter's currency and the language
// following it, the synchronisation engine with its database work, the
// binding of the permission pages to it, the connectivity backend with the
// automatic synchronisation, the synchronisation after each session change,
// the update check, and then the router, which takes over the splash page.
//
// While the database brings its file up to this version's schema, the window
// shows what it is doing and how far it is (SchemaUpgradePage) instead of the
// pages, which cannot read anything until then; the router's page comes back
// when the upgrade has ended.
class VorlitrexApp : public QMainWindow {
    Q_OBJECT
public:
    // The warning shown when the keychain will not keep the sign-in's tokens.
    static constexpr const char* kTokensInMemoryWarning =
        "The system keychain is not answering: you will need to sign in again after the application restarts.";
    static constexpr int kTokensInMemoryWarningMs = 10000;

    explicit VorlitrexApp(ProviderContainer& container, QWidget* parent = nullptr);
    ~VorlitrexApp() override;

    // The widget of the current page (inside the shell for a shell page).
    QWidget* currentPage() const;
    // The frame around the shell pages; none while no shell page is on the stack.
    AppShell* shell() const;
    // What shows while the database's file is upgraded; none otherwise.
    SchemaUpgradePage* schemaUpgradePage() const;

    // Starts the background services; the window calls it once its first
    // frame is on screen. Calling it again does nothing.
    void startServices();
    bool servicesStarted() const { return servicesStarted_; }

signals:
    // Once, when the first frame has been painted, before the services start.
    void firstFrameShown();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPages();
    // Shows `page` on the stack, unless an upgrade shows instead (then it
    // comes when the upgrade has ended).
    void showOnStack(QWidget* page);
    void followSchemaUpgrade();

    ProviderContainer& container_;
    std::unique_ptr<ScreenFactory> factory_;
    QStackedWidget* stack_ = nullptr;
    QPointer<AppShell> shell_;
    QPointer<QWidget> shown_;  // the page the stack shows, or shows once an upgrade has ended
    QPointer<SchemaUpgradePage> upgradePage_;
    std::map<QString, QPointer<QWidget>> pages_;  // by location, for the pages still on the stack
    bool watchingSurface_ = false;
    bool painted_ = false;
    bool servicesStarted_ = false;
};

// Binds the permission pages' synchronisation to the engine of the container.
// Call before anything reads the permission providers.
void bindPermissionPagesToSync(ProviderContainer& container);

}  // namespace vx
