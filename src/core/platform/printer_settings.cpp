/*
 * Maps five preference keys to a PrinterSettings and back over one QSettings, owned or borrowed.
 * load() checks the store's status, then reads through helpers that replace a missing or unusable
 * number or flag with its default and a missing text with none. save() sets or removes the keys,
 * syncs, and checks the status last, so a failed write reaches the caller as a PreferencesError.
 */
#include "core/platform/printer_settings.h"

#include <QSettings>

namespace vx {

namespace {

QString key(const char* name) { return QString::fromLatin1(name); }

void check(const QSettings& store) {
    if (store.status() == QSettings::AccessError)
        throw PreferencesError(QStringLiteral("The preferences file cannot be accessed: ") + store.fileName());
    if (store.status() == QSettings::FormatError)
        throw PreferencesError(QStringLiteral("The preferences file is damaged: ") + store.fileName());
}

// A stored number; an absent key, or a text that is not a number, takes the default.
double number(const QSettings& store, const char* name, double fallback) {
    bool ok = false;
    const double value = store.value(key(name)).toDouble(&ok);
    return ok ? value : fallback;
}

std::optional<QString> text(const QSettings& store, const char* name) {
    const QVariant value = store.value(key(name));
    if (!value.isValid()) return std::nullopt;
    return value.toString();
}

// A stored flag: "true" or "1", "false" or "0" (as an ini file keeps them);
// anything else takes the default.
bool flag(const QSettings& store, const char* name, bool fallback) {
    const QVariant value = store.value(key(name));
    // A value set in this process may still be a bool; one read from an ini file arrives as text.
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    const QString stored = value.toString().trimmed().toLower();
    if (stored == QLatin1String("true") || stored == QLatin1String("1")) return true;
    if (stored == QLatin1String("false") || stored == QLatin1String("0")) return false;
    return fallback;
}

}  // namespace

// store_ takes its pointer from owned_, so owned_ must stay declared before it.
PrinterSettingsService::PrinterSettingsService() : owned_(std::make_unique<QSettings>()), store_(owned_.get()) {}

PrinterSettingsService::PrinterSettingsService(QSettings& store) : store_(&store) {}

PrinterSettingsService::~PrinterSettingsService() = default;

PrinterSettings PrinterSettingsService::load() const {
    // Checked before reading, or an inaccessible file would look like one without keys and load as
    // defaults.
    check(*store_);
    const PrinterSettings defaults;
    PrinterSettings s;
    s.paperWidthMm = number(*store_, kPaperWidthKey, defaults.paperWidthMm);
    s.marginMm = number(*store_, kMarginKey, defaults.marginMm);
    s.printerUrl = text(*store_, kUrlKey);
    s.printerName = text(*store_, kNameKey);
    s.directPrint = flag(*store_, kDirectPrintKey, defaults.directPrint);
    return s;
}

void PrinterSettingsService::save(const PrinterSettings& settings) {
    store_->setValue(key(kPaperWidthKey), settings.paperWidthMm);
    store_->setValue(key(kMarginKey), settings.marginMm);
    store_->setValue(key(kDirectPrintKey), settings.directPrint);
    // The keys are removed, not emptied: text() returns none only for an absent key, and an empty
    // text would load as a chosen printer.
    if (!settings.printerUrl) {
        store_->remove(key(kUrlKey));
        store_->remove(key(kNameKey));
    } else {
        store_->setValue(key(kUrlKey), *settings.printerUrl);
        store_->setValue(key(kNameKey), settings.printerName.value_or(*settings.printerUrl));
    }
    // setValue() may only change the copy in memory; a write error shows in the status after the
    // sync.
    store_->sync();
    check(*store_);
}

}  // namespace vx
