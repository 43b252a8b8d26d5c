/*
 * Builds a frameless scrolling page whose content follows the available width.
 */
#include "presentation/kit/widgets/page_scroll_area.h"

#include <QVBoxLayout>

namespace vx {

PageScrollArea::PageScrollArea(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
}

QVBoxLayout* fillWithPageColumn(QWidget* screen) {
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new PageScrollArea(screen);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    // The stretch is already the last item, so content has to be inserted before it; appended
    // widgets would land below the stretch.
    column->addStretch(1);
    scroll->setWidget(page);
    outer->addWidget(scroll);
    return column;
}

}  // namespace vx
