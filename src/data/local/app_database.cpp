#include "data/local/app_database.h"

#include "data/local/unsent_counts.h"

#include <algorithm>

namespace vx::db {

const Provider<AppDatabase> dbProvider{"dbProvider", overrideInMain<AppDatabase>};

AppDatabase::AppDatabase(std::shared_ptr<DatabaseConnection> connection) : connection_(std::move(connection)) {
    // The tables are plain descriptions held by value: nothing here touches the file.
    const SchemaTables& tables = *this;
    // Once the schema is whole, the connection keeps the outbox's unsent counts.
    connection_->setOpener([&tables](Executor& ex) {
        openSchema(ex, tables);
        keepUnsentCounts(ex);
    });
}

AppDatabase::~AppDatabase() = default;

void AppDatabase::announce(const QSet<QString>& tables) {
    if (tables.isEmpty()) return;
    // Forget the watches that have stopped.
    watches_.erase(std::remove_if(watches_.begin(), watches_.end(), [](const auto& w) { return w.expired(); }),
                   watches_.end());
    emit tablesChanged(tables);
    // Copy first: a delivery may start or stop watches.
    const auto watches = watches_;
    for (const auto& weak : watches) {
        auto state = weak.lock();
        if (!state || !state->tables.intersects(tables)) continue;
        if (state->running) {
            state->dirty = true;
        } else {
            state->start();
        }
    }
}

}  // namespace vx::db
