#include "core/platform/local_time_zone.h"
#include "core/platform/memory_reuse.h"
#include "data/local/app_database.h"
#include "presentation/kit/app/application.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/app/vorlitrex_app.h"

#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

// With VX_FIRST_FRAME set, the application prints "first-frame " and the
// time of its first painted frame in nanoseconds since the epoch; with the
// value "exit" it then quits. bench/first_window measures the start with it.
void reportFirstFrame(vx::VorlitrexApp& root) {
    const QByteArray mode = qgetenv("VX_FIRST_FRAME");
    if (mode.isEmpty()) return;
    QObject::connect(&root, &vx::VorlitrexApp::firstFrameShown, &root, [quit = mode == "exit"] {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::printf("first-frame %lld\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stdout);
        if (quit) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
}

}  // namespace

int main(int argc, char** argv) {
    vx::pinLocalTimeZone();
    // Every event is delivered behind the application's guard: a failure
    // shows in the window's message bar and never ends the application.
    vx::keepFreedMemoryForReuse();
    vx::Application app(argc, argv);
    vx::Application::setApplicationName(QStringLiteral("Vorlitrex"));
    vx::Application::setOrganizationName(QStringLiteral("Vorlitrex"));
    vx::applyAppTheme(app);

    // The file is opened, and its schema brought to date, at the first query:
    // the window shows without waiting for it.
    auto database = std::make_shared<vx::db::AppDatabase>(vx::db::DatabaseConnection::deferred());

    vx::ProviderContainer container;
    container.overrideWith(vx::db::dbProvider, database);

    // The window first; it starts the services after its first frame.
    vx::VorlitrexApp root(container);
    reportFirstFrame(root);
    root.show();
    return app.exec();
}
