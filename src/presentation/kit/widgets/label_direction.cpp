/*
 * Keeps a label's text on the side its layout direction calls for, whatever direction the text
 * itself has. A follower object, child of the label and filter of its events, stores the logical
 * alignment and turns it into an absolute one at once and again at each direction change.
 */
#include "presentation/kit/widgets/label_direction.h"

#include <QEvent>
#include <QLabel>

namespace vx {

namespace {

// Puts the label's logical alignment on the sides of its layout direction.
class LabelDirectionFollower : public QObject {
public:
    LabelDirectionFollower(QLabel* label, Qt::Alignment alignment) : QObject(label), alignment_(alignment) {
        label->installEventFilter(this);
        apply(label);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutDirectionChange) apply(static_cast<QLabel*>(watched));
        return false;
    }

private:
    void apply(QLabel* label) const {
        // In Qt leading and left share one value, as do trailing and right, so AlignAbsolute is
        // dropped before comparing.
        const Qt::Alignment horizontal = alignment_ & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
        Qt::Alignment side = horizontal;
        const bool rightToLeft = label->layoutDirection() == Qt::RightToLeft;
        if (horizontal == Qt::AlignLeading) side = rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        if (horizontal == Qt::AlignTrailing) side = rightToLeft ? Qt::AlignLeft : Qt::AlignRight;
        // AlignAbsolute stops Qt from mirroring the chosen side a second time.
        label->setAlignment(side | Qt::AlignAbsolute | (alignment_ & Qt::AlignVertical_Mask));
    }

    Qt::Alignment alignment_;
};

}  // namespace

void alignWithLayoutDirection(QLabel* label, Qt::Alignment alignment) {
    const QObjectList children = label->children();
    // Loops over a copy, since deleting a follower alters the label's own child list. A follower
    // left behind would go on applying its old alignment.
    for (QObject* child : children)
        if (auto* earlier = dynamic_cast<LabelDirectionFollower*>(child)) delete earlier;
    new LabelDirectionFollower(label, alignment);
}

}  // namespace vx
