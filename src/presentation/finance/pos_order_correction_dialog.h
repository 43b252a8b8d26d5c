#pragma once

// The correction of a point-of-sale sale: "Edit <number>", the payment
// method and the discount, one row per item (name, quantity, unit price, the
// line's total and "Cancel item"), the subtotal and the total, "Cancel" and
// "Save Changes". A failed save keeps the dialog open with every value as
// typed and shows why in red.

#include "core/providers/provider_container.h"

#include <QString>

class QWidget;

namespace vx {

// Reads the sale of the session's business and opens its correction over
// `screen` (window-modal, deleted when closed). When the sale cannot be read
// or corrected, nothing opens and the screen's message bar says why.
void openPosOrderCorrection(QWidget* screen, ProviderContainer& container, QString orderId);

}  // namespace vx
