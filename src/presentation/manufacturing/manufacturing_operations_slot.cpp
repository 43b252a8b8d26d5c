/*
 * Builds the operations page and opens the bag quantity dialog for the workspace, which passes in
 * its callbacks and an order id. The page's signals are connected to those callbacks with the page
 * itself as context, so the connections end with the page. The dialog is created only after a
 * screen task has read the order.
 */
#include "presentation/manufacturing/manufacturing_operations_slot.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/manufacturing/operations_page.h"
#include "presentation/manufacturing/order_dialogs.h"
#include "services/manufacturing/manufacturing_orders.h"

#include <QPointer>
#include <QWidget>

namespace vx::mfg {

QWidget* makeOperationsPage(ProviderContainer& container, const OperationsPageContext& context, QWidget* parent) {
    auto* page = new OperationsPage(container, context.operationType, context.search, parent);
    page->setObjectName(QStringLiteral("operationsPage"));
    page->setProperty("operationType", context.operationType);
    if (context.onSearch) QObject::connect(page, &OperationsPage::searchChanged, page, context.onSearch);
    if (context.openProductDetail) {
        const OpenProductDetail open = context.openProductDetail;
        QObject::connect(page, &OperationsPage::viewRequested, page,
                         [open](const QString& productId, const QString& orderId) {
                             // An empty order id from the page means a view without an order,
                             // which the callback takes as nullopt.
                             open(productId, orderId.isEmpty() ? std::nullopt : std::optional<QString>(orderId));
                         });
    }
    return page;
}

// The order is read first (it may have changed since the detail showed it);
// a failed read shows in the window's message bar.
void openBagQuantityDialog(ProviderContainer& container, const QString& orderId, QWidget* parent) {
    if (!parent) return;
    QPointer<QWidget> owner(parent);
    QCoro::Task<void> screenTask = runScreenTask(
        parent, [&container, orderId, owner](ScreenScope& scope) -> QCoro::Task<void> {
            manufacturing::ManufacturingOrders orders(container);
            const db::ManufacturingOrder order = co_await scope.step(orders.order(orderId));
            // The parent can be destroyed while the read is suspended, so it is checked again
            // before it becomes the dialog's parent.
            if (!owner) co_return;
            auto* dialog = new BagQuantityDialog(container, order, owner);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        });
    // Nothing awaits the task here, so the function can return before the dialog is open.
    Q_UNUSED(screenTask);
}

}  // namespace vx::mfg
