#pragma once

// The colours of an order's status, shared by every list and sheet of orders.

#include <QColor>
#include <QString>

namespace vx {

// How a status is shown: "completed" green, "pending" orange, "cancelled"
// red, any other text grey (compared exactly).
enum class OrderStatusTone { Completed, Pending, Cancelled, Other };
OrderStatusTone orderStatusTone(const QString& status);
QColor orderStatusColor(const QString& status);

}  // namespace vx
