#include "presentation/manufacturing/manufacturing_operations_slot.h"

#include "presentation/kit/theme/app_theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QWidget>

namespace vx::mfg {

QWidget* makeOperationsPage(ProviderContainer& /*container*/, const OperationsPageContext& context, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("operationsPage"));
    page->setProperty("operationType", context.operationType);
    auto* column = new QVBoxLayout(page);
    QLabel* text = themedLabel(QObject::tr("Manufacturing orders are not available yet."), "muted", page);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    return page;
}

void openBagQuantityDialog(ProviderContainer& /*container*/, const QString& /*orderId*/, QWidget* /*parent*/) {}

}  // namespace vx::mfg
