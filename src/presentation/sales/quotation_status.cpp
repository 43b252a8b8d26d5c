/*
 * Maps a status, matched by its exact lower-case text, to a colour; both functions must name the
 * same three statuses, or a coloured one could count as neutral.
 */
#include "presentation/sales/quotation_status.h"

namespace vx {

QColor quotationStatusColor(const QString& status) {
    if (status == QLatin1String("accepted")) return QColor(0x22, 0xc5, 0x5e);
    if (status == QLatin1String("rejected")) return QColor(0xef, 0x44, 0x44);
    if (status == QLatin1String("sent")) return QColor(0x3b, 0x82, 0xf6);
    return QColor(0x94, 0xa3, 0xb8);
}

bool isNeutralQuotationStatus(const QString& status) {
    return status != QLatin1String("accepted") && status != QLatin1String("rejected") &&
           status != QLatin1String("sent");
}

}  // namespace vx
