/*
 * Lays out a centred column of message, progress bar and explanation, and keeps it in step with
 * one percentage. setPercent is the single path by which that share reaches the widgets: it writes
 * the message, the bar and the accessible names together, so they agree. The constructor calls it
 * once with 0, so showEvent has a text in place to announce.
 */
#include "presentation/kit/app/schema_upgrade_page.h"

#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/accessibility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vx {

SchemaUpgradePage::SchemaUpgradePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SchemaUpgradePage"));
    setAutoFillBackground(true);
    // One column of at most 480 across, in the middle of the window.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* middle = new QWidget(this);
    middle->setMaximumWidth(480);
    middle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The stretch of 100 against 1 on either side gives the column nearly all the width until it
    // reaches its maximum: with 408 to share it gets about 400 and each side about 4. Beyond that
    // the sides take the rest equally.
    row->addWidget(middle, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    auto* column = new QVBoxLayout(middle);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    message_ = themedLabel(QString(), "titleMedium", this);
    message_->setObjectName(QStringLiteral("schemaUpgradeMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    setAccessibleRole(message_, QAccessible::AlertMessage);
    column->addWidget(message_);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("schemaUpgradeProgress"));
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    bar_->setAccessibleDescription(explanation());
    column->addWidget(bar_);
    auto* why = themedLabel(explanation(), "bodySmall", this);
    why->setObjectName(QStringLiteral("schemaUpgradeExplanation"));
    why->setAlignment(Qt::AlignCenter);
    why->setWordWrap(true);
    column->addWidget(why);
    setAccessibleDescription(explanation());
    // Comes last because it writes to message_ and bar_. percent_ starts at -1, so 0 counts as a
    // change and fills in the texts.
    setPercent(0);
}

QString SchemaUpgradePage::message(int percent) {
    return tr("Updating your data for this version… %1%").arg(percent);
}

QString SchemaUpgradePage::explanation() {
    return tr("This happens once after an update and may take a minute or two for a large business. Keep Vorlitrex "
              "open: if it closes, the update starts again at the next start, with nothing lost.");
}

void SchemaUpgradePage::setPercent(int percent) {
    // Clamped before the comparison: 130 after 100 becomes 100 and returns with no widget touched.
    percent = std::clamp(percent, 0, 100);
    if (percent == percent_) return;
    percent_ = percent;
    const QString text = message(percent);
    message_->setText(text);
    message_->setAccessibleName(text);
    bar_->setValue(percent);
    bar_->setAccessibleName(tr("Updating your data for this version"));
    setAccessibleName(text);
}

void SchemaUpgradePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Said once as it appears; the share done is the bar's value from then on.
    QAccessibleEvent announce(message_, QAccessible::Alert);
    notifyAccessibility(announce);
}

}  // namespace vx
