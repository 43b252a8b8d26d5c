/*
 * Switches between three pages: a busy bar, a message and a scroll area. Where the body is built
 * anew on each load, holdBodies has to run before the first showBody(body), which inserts into the
 * column made there.
 */
#include "presentation/kit/widgets/detail_page_stack.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vx {

DetailPageStack::DetailPageStack(const QString& loadingName, QWidget* parent) : QStackedWidget(parent) {
    loading_ = new QProgressBar(this);
    // An empty range makes the bar run without a percentage.
    loading_->setRange(0, 0);
    loading_->setAccessibleName(loadingName);
    message_ = new QLabel(this);
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    addWidget(loading_);
    addWidget(message_);
    addWidget(scroll_);
}

void DetailPageStack::showLoading() { setCurrentWidget(loading_); }

void DetailPageStack::showMessage(const QString& text) {
    message_->setText(text);
    setCurrentWidget(message_);
}

void DetailPageStack::showBody() { setCurrentWidget(scroll_); }

void DetailPageStack::holdBodies(const QMargins& margins, bool topAligned) {
    auto* holder = new QWidget(scroll_);
    bodyColumn_ = new QVBoxLayout(holder);
    bodyColumn_->setContentsMargins(margins);
    // Bodies go in at index 0, so this stretch stays below them and takes the spare height.
    if (topAligned) bodyColumn_->addStretch(1);
    scroll_->setWidget(holder);
}

// Needs a new widget each time: the body already shown would be deleted.
void DetailPageStack::showBody(QWidget* body) {
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    body_ = body;
    bodyColumn_->insertWidget(0, body);
    showBody();
}

}  // namespace vx
