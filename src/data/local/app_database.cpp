#include "data/local/app_database.h"

#include "data/local/unsent_counts.h"

#include <QMetaObject>

#include <algorithm>

namespace vx::db {

const Provider<AppDatabase> dbProvider{"dbProvider", overrideInMain<AppDatabase>};

AppDatabase::AppDatabase(std::shared_ptr<DatabaseConnection> connection) : connection_(std::move(connection)) {
    // The tables are plain descriptions held by value: nothing here touches the file.
    const SchemaTables& tables = *this;
    // Once the schema is whole, the connection keeps the outbox's unsent
    // counts. How far the work on the schema is, told on the worker's
    // thread, reaches this object on its own; the worker runs no longer
    // than this object (its destructor ends the connection first).
    connection_->setOpener([this, &tables](Executor& ex) {
        int told = -1;
        const auto tell = [this, &told](std::optional<int> percent) {
            if (percent.value_or(-1) == told) return;
            told = percent.value_or(-1);
            QMetaObject::invokeMethod(
                this, [this, percent] { noteUpgrade(percent); }, Qt::QueuedConnection);
        };
        const UpgradeProgress progress = [&tell](int thousandths) { tell(thousandths * 100 / kUpgradeDone); };
        try {
            openSchema(ex, tables, progress);
        } catch (...) {
            if (told >= 0) tell(std::nullopt);
            throw;
        }
        if (told >= 0) tell(std::nullopt);
        keepUnsentCounts(ex);
    });
}

AppDatabase::~AppDatabase() {
    // The worker first: nothing it tells may reach this object once it is gone.
    connection_.reset();
}

void AppDatabase::noteUpgrade(std::optional<int> percent) {
    if (upgradePercent_ == percent) return;
    upgradePercent_ = percent;
    emit upgradeChanged();
}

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
