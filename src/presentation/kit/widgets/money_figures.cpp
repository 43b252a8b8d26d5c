/*
 * Warns about figures beyond range only when that state begins: for true, true, false, true the
 * message shows on the first and last calls.
 */
#include "presentation/kit/widgets/money_figures.h"

#include "presentation/kit/widgets/message_bar.h"

#include <QCoreApplication>

namespace vx {

QString figuresTooLargeMessage() {
    return QCoreApplication::translate("MoneyFigures", "Some figures are too large to show.");
}

void FiguresNotice::follow(QWidget* page, bool anyBeyondRange) {
    if (anyBeyondRange && !told_) showMessage(page, MessageKind::warning, figuresTooLargeMessage());
    told_ = anyBeyondRange;
}

}  // namespace vx
