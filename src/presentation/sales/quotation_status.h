#pragma once

#include <QColor>
#include <QString>

namespace vx {

// The colour of a quotation's status: "accepted" green, "rejected" red,
// "sent" blue, anything else ("draft", "expired", an unexpected text) the
// neutral grey.
QColor quotationStatusColor(const QString& status);
// Whether a status shows in the neutral grey (its pill text is then white).
bool isNeutralQuotationStatus(const QString& status);

}  // namespace vx
