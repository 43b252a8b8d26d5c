#include "presentation/sales/sales_printing.h"

#include "presentation/kit/print/system_print_target.h"

namespace vx {

std::shared_ptr<PrintTarget> screenPrintTarget(PrintTarget* given, QWidget* screen) {
    if (given) return std::shared_ptr<PrintTarget>(given, [](PrintTarget*) {});
    return std::make_shared<SystemPrintTarget>(screen);
}

}  // namespace vx
