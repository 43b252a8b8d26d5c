/*
 * Chooses the print target of a sales screen and prints a document through it as a screen task:
 * the session gives the business header, the header goes to the caller's builder, and the result
 * goes to the print dialog.
 */
#include "presentation/sales/sales_printing.h"

#include "core/providers/session_provider.h"
#include "data/local/app_database.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/print/system_print_target.h"
#include "services/print/dialog_printing.h"

#include <optional>
#include <utility>

namespace vx {

std::shared_ptr<PrintTarget> screenPrintTarget(PrintTarget* given, QWidget* screen) {
    // The empty deleter lets an object owned elsewhere travel as a shared_ptr without being
    // deleted.
    if (given) return std::shared_ptr<PrintTarget>(given, [](PrintTarget*) {});
    return std::make_shared<SystemPrintTarget>(screen);
}

QCoro::Task<void> printSalesDocument(QWidget* screen, ProviderContainer& container,
                                     std::shared_ptr<PrintTarget> target, SalesDocumentBuilder build,
                                     QString jobName) {
    ProviderContainer* shared = &container;
    return runScreenTask(screen, [shared, target, build = std::move(build),
                                    jobName = std::move(jobName)](ScreenScope& scope) -> QCoro::Task<void> {
        // A copy, so the session can change during the wait below.
        const std::optional<AppSession> session = shared->read(sessionProvider).value();
        if (!session) co_return;
        const PrintableHeader header = co_await scope.step(loadPrintableHeader(shared->read(db::dbProvider), *session));
        printWithDialog(*target, build(header), jobName);
    });
}

}  // namespace vx
