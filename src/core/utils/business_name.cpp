/*
 * Tells real business names from placeholders by comparing a normalised key; the key serves
 * comparison only, and callers get the trimmed original.
 */
#include "core/utils/business_name.h"

#include <QStringList>

namespace vx {

QString businessNameKey(const QString& name) {
    return name.trimmed().toLower().remove(QLatin1Char(' '));
}

bool isUsableBusinessName(const QString& name) {
    // Entries must be in key form, lower-case and without spaces, or they would never match.
    static const QStringList kPlaceholders = {
        QStringLiteral("company"),  QStringLiteral("companyname"), QStringLiteral("business"),
        QStringLiteral("businessname"), QStringLiteral("businessx"), QStringLiteral("vorlitrex"),
    };
    const QString key = businessNameKey(name);
    return !key.isEmpty() && !kPlaceholders.contains(key);
}

std::optional<QString> usableBusinessName(const QString& name) {
    if (!isUsableBusinessName(name)) return std::nullopt;
    return name.trimmed();
}

}  // namespace vx
