/*
 * Lays out the frame that manufacturing pages share: a column, an optional header and a stack that
 * begins with a status line. A derived page calls makeBody and places the stack, then asks
 * showStatus on each change before it shows its own rows.
 */
#include "presentation/manufacturing/manufacturing_page.h"

#include "presentation/kit/theme/app_theme.h"
#include "presentation/manufacturing/manufacturing_page_controllers.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStackedWidget>

namespace vx::mfg {

ManufacturingPage::ManufacturingPage(ProviderContainer& container, const QString& objectName, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(objectName);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
}

void ManufacturingPage::addHeader(const QString& title, const QString& subtitle, const QString& actionLabel) {
    header_ = new PageHeader(title, subtitle, actionLabel, this);
    column_->addWidget(header_);
}

// The first widget added to a QStackedWidget becomes the current one, so a new page opens on
// "Loading…".
QStackedWidget* ManufacturingPage::makeBody(QWidget* parent) {
    body_ = new QStackedWidget(parent);
    status_ = themedLabel(tr("Loading…"), "muted", body_);
    status_->setAlignment(Qt::AlignCenter);
    body_->addWidget(status_);
    return body_;
}

// Needs makeBody to have run, since body_ and status_ are null until then. A true result means
// that the caller should stop there.
bool ManufacturingPage::showStatus(const WatchingController& controller) {
    if (!controller.loading() && controller.error().isEmpty()) return false;
    const bool failed = !controller.error().isEmpty();
    status_->setText(failed ? controller.error() : tr("Loading…"));
    setTextStyle(status_, failed ? "error" : "muted");
    body_->setCurrentWidget(status_);
    return true;
}

}  // namespace vx::mfg
