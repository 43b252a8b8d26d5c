#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace vx {

// The scroll area that holds a page's content: the content takes its width,
// no frame, and no stop of the Tab key of its own. The fields inside take
// the focus, and the area scrolls to the field that has it.
class PageScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit PageScrollArea(QWidget* parent = nullptr);
};

// Fills `screen` with a page scroll area and returns the column of its page,
// which ends in a stretch that keeps a short content at the top.
QVBoxLayout* fillWithPageColumn(QWidget* screen);

}  // namespace vx
