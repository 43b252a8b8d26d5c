#pragma once

#include <QMainWindow>
#include <QPointer>

#include <map>

class QStackedWidget;

namespace vx {

class AppShell;
class ProviderContainer;
class ScreenFactory;

// The application's one window: it shows the router's current page, built
// by the screen factory, and keeps the long-lived services running from
// start-up (the automatic synchronisation, the synchronisation after each
// session change, the update check, the formatter's currency following the
// session, the binding of the permission pages to the synchronisation engine).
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

private:
    void showPages();

    ProviderContainer& container_;
    std::unique_ptr<ScreenFactory> factory_;
    QStackedWidget* stack_ = nullptr;
    QPointer<AppShell> shell_;
    std::map<QString, QPointer<QWidget>> pages_;  // by location, for the pages still on the stack
};

// Binds the permission pages' synchronisation to the engine of the container.
// Call before anything reads the permission providers.
void bindPermissionPagesToSync(ProviderContainer& container);

}  // namespace vx
