/*
 * Turns an order's status text into a tone and the tone into a colour, so both lookups rest on one
 * case-sensitive match.
 */
#include "presentation/pos/order_status.h"

namespace vx {

OrderStatusTone orderStatusTone(const QString& status) {
    if (status == QLatin1String("completed")) return OrderStatusTone::Completed;
    if (status == QLatin1String("pending")) return OrderStatusTone::Pending;
    if (status == QLatin1String("cancelled")) return OrderStatusTone::Cancelled;
    return OrderStatusTone::Other;
}

QColor orderStatusColor(const QString& status) {
    switch (orderStatusTone(status)) {
    case OrderStatusTone::Completed: return QColor(0x2e, 0x7d, 0x32);
    case OrderStatusTone::Pending: return QColor(0xef, 0x6c, 0x00);
    case OrderStatusTone::Cancelled: return QColor(0xc6, 0x28, 0x28);
    // No return here: "Completed" with a capital, or an empty text, goes on to the grey below.
    case OrderStatusTone::Other: break;
    }
    return QColor(0x75, 0x75, 0x75);
}

}  // namespace vx
