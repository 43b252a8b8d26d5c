#pragma once

#include <QScrollArea>

namespace vx {

// The scroll area that holds a page's content: the content takes its width,
// no frame, and no stop of the Tab key of its own. The fields inside take
// the focus, and the area scrolls to the field that has it.
class PageScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit PageScrollArea(QWidget* parent = nullptr);
};

}  // namespace vx
