#include "presentation/kit/widgets/money_figures.h"

#include "presentation/kit/widgets/message_bar.h"

#include <QCoreApplication>

namespace vx {

QString beyondRangeText() { return QStringLiteral("\u2014"); }

QString figuresTooLargeMessage() {
    return QCoreApplication::translate("MoneyFigures", "Some figures are too large to show.");
}

QString figureText(const kit::MoneyFigure& figure, const std::function<QString(Money)>& format) {
    return figure.inRange() ? format(*figure.amount()) : beyondRangeText();
}

QString figureMoney(const Fmt& fmt, const kit::MoneyFigure& figure) {
    return figureText(figure, [&fmt](Money amount) { return fmt.money(amount); });
}

void FiguresNotice::follow(QWidget* page, bool anyBeyondRange) {
    if (anyBeyondRange && !told_) showMessage(page, MessageKind::warning, figuresTooLargeMessage());
    told_ = anyBeyondRange;
}

}  // namespace vx
