#include "core/platform/local_time_zone.h"

#include <QByteArray>
#include <QFileInfo>
#include <QtGlobal>

#include <ctime>

namespace vx {

void pinLocalTimeZone() {
    if (qEnvironmentVariableIsSet("TZ")) return;
    // The C library's own default when TZ is unset.
    static const char* const kZoneFile = "/etc/localtime";
    if (!QFileInfo::exists(QString::fromLatin1(kZoneFile))) return;
    qputenv("TZ", QByteArray(":") + kZoneFile);
    tzset();
}

}  // namespace vx
