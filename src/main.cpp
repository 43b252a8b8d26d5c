#include "presentation/kit/theme/app_theme.h"
#include "data/local/app_database.h"
#include "presentation/kit/app/vorlitrex_app.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorlitrex"));
    QApplication::setOrganizationName(QStringLiteral("Vorlitrex"));
    vx::applyAppTheme(app);

    // The file is opened, and its schema brought to date, at the first query:
    // the window shows without waiting for it.
    auto database = std::make_shared<vx::db::AppDatabase>(vx::db::DatabaseConnection::deferred());

    vx::ProviderContainer container;
    container.overrideWith(vx::db::dbProvider, database);

    vx::VorlitrexApp root(container);
    root.show();
    return app.exec();
}
