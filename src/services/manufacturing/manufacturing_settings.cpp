/*
 * Reads and saves a business's manufacturing settings as text rows, one key and value each.
 * Reading folds the rows into a map in which the latest change wins, and the typed getters supply
 * a default for a key without a row. Saving accepts only known keys with listed values, then
 * updates the row that reading would show, or creates one, inside a transaction that also checks
 * the permission.
 */
#include "services/manufacturing/manufacturing_settings.h"

#include "core/utils/exceptions.h"
#include "services/auth/permission_keys.h"
#include "services/kit/service_kit.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <optional>
#include <utility>

namespace vx::mfg {

namespace {

struct SettingsMfgText {
    Q_DECLARE_TR_FUNCTIONS(ManufacturingSettings)
};

// Oldest change first, so that the value changed last stands.
const QString kMfgSettingsSql = QStringLiteral(
    "SELECT * FROM manufacturing_settings WHERE business_id = ?1 ORDER BY updated_at ASC, rowid ASC");

// The match is exact and case-sensitive, so "True" or "kg" is refused. A new setting needs a
// branch here, since an unknown key falls through to false.
bool mfgAcceptedValue(const QString& key, const QString& value) {
    if (key == QLatin1String(kDefaultUnitKey)) return recordUnits().contains(value);
    if (key == QLatin1String(kRequireAssignmentKey) || key == QLatin1String(kAutomaticStockKey)) {
        return value == QLatin1String("true") || value == QLatin1String("false");
    }
    return false;
}

}  // namespace

QString ManufacturingSettings::defaultUnit() const {
    return values.value(QString::fromLatin1(kDefaultUnitKey), QStringLiteral("Pieces"));
}

bool ManufacturingSettings::requireAssignment() const {
    // A missing row reads as an empty text, which is not "true", so the requirement starts off.
    return values.value(QString::fromLatin1(kRequireAssignmentKey)) == QLatin1String("true");
}

bool ManufacturingSettings::automaticStock() const {
    // Compared with "false" so that a missing row, read as an empty text, leaves the flag on.
    return values.value(QString::fromLatin1(kAutomaticStockKey)) != QLatin1String("false");
}

ManufacturingSettings settingsOf(db::Executor& ex, const QString& businessId) {
    ManufacturingSettings settings;
    const db::ManufacturingSettingsTable table;
    ex.forEachRow(kMfgSettingsSql, {businessId}, [&](db::ResultRow&& r) {
        const db::ManufacturingSetting row = table.map(r);
        // insert() replaces an earlier value of the same key, so the ascending order of the query
        // decides the winner: "Kg" saved first and "Bags" later leaves "Bags".
        settings.values.insert(row.settingKey, row.settingValue);
    });
    return settings;
}

db::QueryWatch watchSettings(db::AppDatabase& database, const QString& businessId,
                             std::function<void(ManufacturingSettings)> onData,
                             std::function<void(std::exception_ptr)> onError) {
    return database.watch<ManufacturingSettings>([businessId](db::Executor& ex) { return settingsOf(ex, businessId); },
                                                 std::move(onData), std::move(onError));
}

QStringList recordUnits() {
    return {QStringLiteral("Pieces"), QStringLiteral("Kg"), QStringLiteral("Litres"), QStringLiteral("Bags")};
}

QCoro::Task<void> ManufacturingSettingsService::save(QString key, QString value, QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    // Refused before a transaction is opened; the exception reaches the caller through the awaited
    // task.
    if (!mfgAcceptedValue(key, value)) throw Exception(SettingsMfgText::tr("This setting does not take that value."));

    auto body = [session, key, value, now](db::Executor& ex) {
        kit::requirePermission(ex, session, permission_keys::kProductsCreate,
                               SettingsMfgText::tr("You do not have permission to manage manufacturing."));
        const db::ManufacturingSettingsTable table;
        // The exact reverse of the order used for reading, rowid tie included, so the row picked
        // is the one whose value settingsOf returns. Changing one order without the other could
        // update a row whose value stays hidden.
        const auto found = ex.query(QStringLiteral("SELECT id FROM manufacturing_settings WHERE business_id = ?1 AND "
                                                   "setting_key = ?2 ORDER BY updated_at DESC, rowid DESC LIMIT 1"),
                                    {session.businessId, key});
        const bool exists = !found.empty();
        // Reusing the id keeps the change on the existing row; the same test picks the queued
        // action below, so the two must agree.
        const QString id = exists ? db::readText(found.front().at(0)) : kit::newId();
        db::ManufacturingSettingsCompanion optional;
        // Needed on updates too: with duplicate rows of a key, this time decides which value
        // counts as the latest.
        optional.updatedAt = now;
        kit::saveQueued(ex, session, table,
                        db::ManufacturingSettingsCompanion::insert(id, session.businessId, key, value, optional),
                        {table.id(), table.businessId(), table.settingKey(), table.settingValue(), table.updatedAt()},
                        id, exists ? SyncAction::Update : SyncAction::Create);
    };
    db::AppDatabase& database = container.read(db::dbProvider);
    QCoro::Task<void> writing = database.transaction(std::move(body));
    co_await std::move(writing);
}

}  // namespace vx::mfg
