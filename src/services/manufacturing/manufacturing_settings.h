#pragma once

// The business's manufacturing settings: the unit proposed on new production
// records, whether a new record needs a responsible team member, and the flag
// for automatic stock movement. They are rows of "manufacturing_settings",
// one per business and key on this device. The stock flag is stored and sent
// to the server, and nothing on this device reads it: the completion of an
// order applies its stock effect whatever its value.

#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "data/local/tables/manufacturing_settings_table.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace vx::mfg {

inline constexpr const char* kDefaultUnitKey = "default_unit";
inline constexpr const char* kRequireAssignmentKey = "require_assignment";
inline constexpr const char* kAutomaticStockKey = "automatic_stock";

struct ManufacturingSettings {
    // The stored value of each key; of two rows of one key (two devices that
    // first saved it before synchronising) the one changed last.
    QHash<QString, QString> values;

    // "Pieces" without a row.
    QString defaultUnit() const;
    // On only for the text "true".
    bool requireAssignment() const;
    // Off only for the text "false".
    bool automaticStock() const;
};

ManufacturingSettings settingsOf(db::Executor& ex, const QString& businessId);
db::QueryWatch watchSettings(db::AppDatabase& database, const QString& businessId,
                             std::function<void(ManufacturingSettings)> onData,
                             std::function<void(std::exception_ptr)> onError);

// The units of production records: "Pieces", "Kg", "Litres", "Bags".
QStringList recordUnits();

class ManufacturingSettingsService {
public:
    explicit ManufacturingSettingsService(ProviderContainer& container) : container_(container) {}

    // Stores the value of the key for the session's business with its queue
    // row, in one transaction: the row of that business and key is updated
    // ("update" queued), or made when there is none ("create"). Of two rows
    // of the key, the one the page shows (changed last) is updated. Refuses
    // an unknown key or a value the key does not take.
    QCoro::Task<void> save(QString key, QString value, QDateTime now);

private:
    ProviderContainer& container_;
};

}  // namespace vx::mfg
