/*
 * Dims the shell and shows the current step of the running guide on a card at the bottom. The
 * buttons call the tour controller and change nothing here; the controller answers with changed(),
 * and refresh() then rereads the step and shows, updates or hides the layer. Session changes also
 * lead to refresh(), and a different business queues maybeStart(), which may start the full guide.
 * Until the first such start check or the first changed(), loading_ keeps the layer hidden.
 */
#include "presentation/kit/tour/tour_overlay.h"

#include "core/providers/session_provider.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/label_direction.h"
#include "presentation/kit/l10n/localisation.h"
#include "presentation/kit/tour/tour_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {

namespace {

// Black at 35 %.
constexpr QColor kDim{0, 0, 0, 89};

// No session gives nullopt, so signing out counts as a change of business, and signing in again to
// the same business does too.
std::optional<QString> businessIdOf(const std::optional<AppSession>& session) {
    if (!session) return std::nullopt;
    return session->businessId;
}

}  // namespace

// `parent` must not be null: its size is read and an event filter is installed on it. The
// controller is held by reference and has to outlive the layer.
AppTourOverlay::AppTourOverlay(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), tour_(container.read(tour::tourControllerProvider)) {
    setObjectName(QStringLiteral("tourOverlay"));
    setAccessibleName(QStringLiteral("Guided tour"));
    setFocusPolicy(Qt::StrongFocus);

    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("tourCard"));
    card_->setProperty("vxRole", "card");
    card_->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(18, 16, 18, 14);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    icon_ = new QLabel(card_);
    icon_->setObjectName(QStringLiteral("tourIcon"));
    icon_->setFixedSize(32, 32);
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setPixmap(appIcon(AppIcon::Compass, AppTheme::light().tourAccent, 26).pixmap(26, 26));
    top->addWidget(icon_);
    title_ = new QLabel(card_);
    title_->setProperty("textStyle", "titleMedium");
    title_->setWordWrap(true);
    alignWithLayoutDirection(title_);
    top->addWidget(title_, 1);
    close_ = new QToolButton(card_);
    close_->setIcon(appIcon(AppIcon::Close, AppTheme::light().mutedText, 18));
    close_->setIconSize(QSize(18, 18));
    close_->setCursor(Qt::PointingHandCursor);
    top->addWidget(close_, 0, Qt::AlignTop);
    column->addLayout(top);

    body_ = new QLabel(card_);
    body_->setProperty("textStyle", "body");
    body_->setWordWrap(true);
    alignWithLayoutDirection(body_);
    column->addWidget(body_);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    progress_ = new QLabel(card_);
    progress_->setProperty("textStyle", "bodySmall");
    alignWithLayoutDirection(progress_);
    bottom->addWidget(progress_);
    bottom->addStretch(1);
    skip_ = new QPushButton(card_);
    skip_->setProperty("variant", "text");
    skip_->setCursor(Qt::PointingHandCursor);
    bottom->addWidget(skip_);
    action_ = new QPushButton(card_);
    action_->setProperty("variant", "tourAction");
    action_->setCursor(Qt::PointingHandCursor);
    action_->setDefault(true);
    bottom->addWidget(action_);
    column->addLayout(bottom);

    // Close and "Skip" do the same: both end the guide, and the layer disappears through the
    // changed() that follows.
    connect(close_, &QToolButton::clicked, &tour_, &tour::TourController::complete);
    connect(skip_, &QPushButton::clicked, &tour_, &tour::TourController::complete);
    connect(action_, &QPushButton::clicked, &tour_, &tour::TourController::next);
    connect(&tour_, &tour::TourController::changed, this, [this] {
        loading_ = false;  // a guide was started, moved on or ended
        refresh();
    });
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, &AppTourOverlay::onSessionChanged);

    // Lets eventFilter() see the shell's resizes and new children without the shell having to know
    // about the layer.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    hide();

    // Recorded before any session signal can arrive, so that a later change of another session
    // field is not taken for a new business.
    lastBusinessId_ = businessIdOf(container_.read(sessionProvider).value());
    // After the shell's first frame.
    QTimer::singleShot(0, this, &AppTourOverlay::maybeStart);
}

// Queues the start check for the event loop instead of running it inside the session's
// notification. The refresh() at the end runs for the same business too and hides the layer as
// soon as the session is gone.
void AppTourOverlay::onSessionChanged() {
    const std::optional<QString> id = businessIdOf(container_.read(sessionProvider).value());
    if (id != lastBusinessId_) {
        lastBusinessId_ = id;
        QTimer::singleShot(0, this, &AppTourOverlay::maybeStart);
    }
    refresh();
}

// Reads the session afresh, because it may have ended between queuing and running; in that case
// loading_ stays as it was.
void AppTourOverlay::maybeStart() {
    if (!container_.read(sessionProvider).value()) return;
    // Must precede the start: changed() may call refresh() from within it, and that would hide the
    // layer while loading_ is set.
    loading_ = false;
    if (tour_.autoStartEnabled()) {
        tour_.startIfNotCompleted();  // refreshes through changed()
    } else {
        refresh();
    }
}

// Brings the whole layer in line with the controller and the session. It can be called at any time
// and repeatedly, since it sets each text again and keeps nothing from the previous step.
void AppTourOverlay::refresh() {
    const std::optional<tour::TourStep> step = tour_.currentStep();
    const bool shown = !loading_ && step && container_.read(sessionProvider).value().has_value();
    if (!shown) {
        hide();
        return;
    }
    title_->setText(l10n::AppTourText::tr(step->title));
    body_->setText(l10n::AppTourText::tr(step->body));
    progress_->setText(tour_.progressText());
    skip_->setText(l10n::AppTourText::tr(tour::kSkip));
    // The tooltip stays in English, as it always has; a screen reader is told
    // the translated name.
    close_->setToolTip(QString::fromLatin1(tour::kSkipTour));
    close_->setAccessibleName(l10n::AppTourText::tr(tour::kSkipTour));
    action_->setText(l10n::AppTourText::tr(step->action));
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(skip_), static_cast<QAbstractButton*>(action_)})
        b->setAccessibleName(b->text());
    card_->setAccessibleName(title_->text());
    card_->setAccessibleDescription(body_->text());
    if (parentWidget()) setGeometry(parentWidget()->rect());
    // Called explicitly because setGeometry() with an unchanged size sends no resize event, yet
    // the new texts may need a different card height.
    placeCard();
    raise();
    show();
    // Comes after show() so that the button can take the focus at once. Focus inside the layer is
    // also what brings Escape to keyPressEvent().
    action_->setFocus(Qt::OtherFocusReason);
}

// Centres the card and keeps it kMargin above the bottom edge. In a layer 1000 by 600, a card 180
// high is 520 wide and sits at x = 240, y = 404; in a layer 400 wide it shrinks to 368.
void AppTourOverlay::placeCard() {
    const int cardWidth = std::max(0, std::min(kMaxCardWidth, width() - 2 * kMargin));
    QLayout* layout = card_->layout();
    // Applies pending layout changes first, or the height could still be computed from the
    // previous step's texts.
    layout->activate();
    const int cardHeight =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(cardWidth) : layout->totalSizeHint().height();
    // A card taller than the layer starts at the top edge, so its title and close button stay in
    // view.
    card_->setGeometry((width() - cardWidth) / 2, std::max(0, height() - cardHeight - kMargin), cardWidth, cardHeight);
}

bool AppTourOverlay::eventFilter(QObject* watched, QEvent* event) {
    // The new geometry leads to resizeEvent(), which places the card again.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // Pages added to the shell later must stay below the layer.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible()) raise();
    return QWidget::eventFilter(watched, event);
}

void AppTourOverlay::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A hidden layer can wait, as refresh() sets the texts again before showing it.
    if (event->type() == QEvent::LanguageChange && isVisible()) refresh();
}

void AppTourOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kDim);
}

void AppTourOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCard();
}

// Keys that the focused button does not use travel up the parents to here, so Escape works from
// each of the card's buttons.
void AppTourOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        tour_.complete();
        return;
    }
    event->accept();  // keys do not reach the page below
}

// Clicks on the card's plain areas and labels also arrive here, because those widgets leave them
// unhandled. Accepting stops them from going on to the shell.
void AppTourOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }
void AppTourOverlay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void AppTourOverlay::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void AppTourOverlay::wheelEvent(QWheelEvent* event) { event->accept(); }

// Qt passes Tab from the focused button up through its parents, which is how this override gets
// the call. The order wraps: forward from the action button, (2 + 1) % 3 gives the close button,
// and backward from the close button, (0 + 2) % 3 gives the action button.
bool AppTourOverlay::focusNextPrevChild(bool next) {
    QList<QWidget*> chain{close_, skip_, action_};
    int index = int(chain.indexOf(focusWidget()));
    // With the focus on none of the three, indexOf() gives -1 and the close button is taken.
    index = index < 0 ? 0 : (index + (next ? 1 : int(chain.size()) - 1)) % int(chain.size());
    chain[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Reporting the move as done keeps Qt from looking for a next widget in the page below.
    return true;
}

}  // namespace vx
