/*
 * Keeps labels from guessing at markup: an event filter on the application object turns a QLabel
 * still set to Qt::AutoText into a plain text one on its polish event, which comes before the
 * label is first shown.
 */
#include "presentation/kit/widgets/plain_text.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace vx {

QLabel* showPlain(QLabel* label) {
    if (label) label->setTextFormat(Qt::PlainText);
    return label;
}

namespace {

class PlainTextLabels : public QObject {
public:
    explicit PlainTextLabels(QObject* owner) : QObject(owner) { qApp->installEventFilter(this); }

    static QPointer<PlainTextLabels>& current() {
        static QPointer<PlainTextLabels> instance;
        return instance;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Polish) return false;
        auto* label = qobject_cast<QLabel*>(watched);
        if (label && label->textFormat() == Qt::AutoText) label->setTextFormat(Qt::PlainText);
        return false;
    }
};

}  // namespace

void installPlainTextLabels(QObject* owner) {
    QPointer<PlainTextLabels>& current = PlainTextLabels::current();
    // The QPointer clears itself when the guard is deleted with its owner, so a later call
    // installs a new one.
    if (!current) current = new PlainTextLabels(owner);
}

}  // namespace vx
