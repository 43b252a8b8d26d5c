#include "presentation/kit/widgets/page_scroll_area.h"

namespace vx {

PageScrollArea::PageScrollArea(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
}

}  // namespace vx
