#pragma once

// The printer of the sales screens that print a document.

#include "services/print/print_service.h"

#include <memory>

class QWidget;

namespace vx {

// The target a screen prints through: `given` when there is one (it must
// outlive the screen's print runs and is not owned), else the system's
// printers with their dialog over `screen`. A run that prints keeps a copy,
// so a print still running when the screen goes keeps its target.
std::shared_ptr<PrintTarget> screenPrintTarget(PrintTarget* given, QWidget* screen);

}  // namespace vx
