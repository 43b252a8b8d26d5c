/*
 * Paints a gradient page whose content fades and grows in, then moves on when a timer fires. One
 * animation drives the entrance: each tick maps its progress through two curves into the graphics
 * effect, then checks whether the hidden content may appear. Until the animation ends, that takes
 * both a painted first frame and progress above zero, so the paint and the tick each trigger the
 * check. The timer doesn't wait for the animation; it simply runs longer, 2000 ms against 1200 ms.
 */
#include "presentation/kit/splash/splash_screen.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/network_image.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vx::splash {

// --- FadeScaleEffect -------------------------------------------------------------

void FadeScaleEffect::setOpacity(qreal opacity) {
    opacity_ = opacity;
    update();
}

void FadeScaleEffect::setScale(qreal scale) {
    scale_ = scale;
    // The bounds depend on the scale, so Qt has to ask boundingRectFor() again; with the old
    // rectangle an overshoot could be cut off or leave traces. Opacity needs no such call.
    updateBoundingRect();
    update();
}

QRectF FadeScaleEffect::boundingRectFor(const QRectF& rect) const {
    // The elastic entrance overshoots the full size a little.
    const qreal grow = std::max(1.0, scale_);
    // Half the growth goes to each side: at scale 1.1 a width of 200 gains 10 left and 10 right.
    // Scales below 1 count as 1, so the rectangle is never smaller than the source.
    const qreal dx = rect.width() * (grow - 1) / 2, dy = rect.height() * (grow - 1) / 2;
    return rect.adjusted(-dx, -dy, dx, dy);
}

void FadeScaleEffect::draw(QPainter* painter) {
    // Leaves before sourcePixmap(), which would render the whole content for nothing.
    if (opacity_ <= 0) return;
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    painter->setOpacity(opacity_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = bounds.center();
    // Scaling between the two translations keeps the centre fixed: at 0.7 a point 100 px from the
    // centre is drawn 70 px from it.
    painter->translate(centre);
    painter->scale(scale_, scale_);
    painter->translate(-centre);
    painter->drawPixmap(offset, source);
    painter->restore();
}

// --- ProgressRing ------------------------------------------------------------------

ProgressRing::ProgressRing(const QColor& color, int side, qreal lineWidth, QWidget* parent)
    : QWidget(parent), color_(color), lineWidth_(lineWidth) {
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("Loading"));
    turn_.setStartValue(0);
    // 360 degrees is the same position as 0, so the endless loop restarts without a jump.
    turn_.setEndValue(360);
    turn_.setDuration(1000);
    turn_.setLoopCount(-1);
    connect(&turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

// The animation runs only between show and hide, so a hidden ring requests no repaints.
void ProgressRing::showEvent(QShowEvent*) { turn_.start(); }
void ProgressRing::hideEvent(QHideEvent*) { turn_.stop(); }

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color_, lineWidth_, Qt::SolidLine, Qt::RoundCap));
    // Half the pen's width keeps the stroke inside the widget, with one pixel to spare for
    // smoothed edges: a line of 2.5 gives an inset of 2.25.
    const qreal inset = lineWidth_ / 2 + 1;
    const int angle = turn_.currentValue().toInt();
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. The minus sign
    // turns the ring clockwise: 90 degrees becomes -1440. The span of 270 degrees leaves a quarter
    // open.
    p.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -angle * 16, 270 * 16);
}

namespace {

// The white rounded card of the logo, with a soft shadow around it.
class LogoCard : public QWidget {
public:
    static constexpr int kShadow = 12;

    LogoCard(QWidget* content, QWidget* parent) : QWidget(parent) {
        const int side = SplashScreen::kCardSide + 2 * kShadow;
        setFixedSize(side, side);
        auto* layout = new QVBoxLayout(this);
        // The margin covers the shadow and 20 px of padding: 12 + 20 = 32 on each side of the 124
        // px widget leaves 60 px for the content.
        const int inset = kShadow + 20;
        layout->setContentsMargins(inset, inset, inset, inset);
        // The layout makes the content a child of the card, which is how the logo, created without
        // a parent, gets its owner.
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = AppTheme::light();
        const QRectF card(kShadow, kShadow, SplashScreen::kCardSide, SplashScreen::kCardSide);
        p.setPen(Qt::NoPen);
        // Six overlapping layers, largest first, with i from 12 down to 2. The corner radius grows
        // along with i, so the outlines keep an even distance from the card's corners.
        for (int i = kShadow; i > 0; i -= 2) {
            p.setBrush(theme.logoCardShadow);
            p.drawRoundedRect(card.adjusted(-i, -i + 4, i, i + 4), 24 + i, 24 + i);
        }
        p.setBrush(theme.logoCardBackground);
        p.drawRoundedRect(card, 24, 24);
    }
};

}  // namespace

// --- SplashScreen ------------------------------------------------------------------

SplashScreen::SplashScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setAccessibleName(QStringLiteral("Vorlitrex"));
    setAccessibleDescription(QStringLiteral("Business Management, Simplified"));
    const AppTheme& theme = AppTheme::light();

    // White text on the gradient, from the style sheet.
    auto* content = new QWidget(this);
    content_ = content;
    content->setProperty("vxRole", "onGradient");

    const QColor logoColor = theme.primary;
    logo_ = new NetworkImage(container_.read(productLogoUrlProvider),
                             [logoColor](QPainter& p, const QRectF& box) { paintAppIcon(p, AppIcon::Calculator, box, logoColor); });
    logo_->setAccessibleName(QStringLiteral("Vorlitrex logo"));
    auto* card = new LogoCard(logo_, content);

    title_ = new QLabel(QStringLiteral("Vorlitrex"), content);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(36);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    title_->setAlignment(Qt::AlignCenter);

    subtitle_ = new QLabel(QStringLiteral("Business Management, Simplified"), content);
    QFont subtitleFont = subtitle_->font();
    subtitleFont.setPixelSize(16);
    subtitle_->setFont(subtitleFont);
    subtitle_->setAlignment(Qt::AlignCenter);
    subtitle_->setProperty("textStyle", "muted");

    auto* ring = new ProgressRing(theme.onGradientText, 28, 2.5, content);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addWidget(card, 0, Qt::AlignHCenter);
    // The card's widget already ends 12 px below the visible card, so 12 px more make a gap of 24.
    column->addSpacing(24 - LogoCard::kShadow);
    column->addWidget(title_);
    column->addSpacing(8);
    column->addWidget(subtitle_);
    column->addSpacing(48);
    column->addWidget(ring, 0, Qt::AlignHCenter);

    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addWidget(content, 0, Qt::AlignHCenter);
    outer->addStretch();

    effect_ = new FadeScaleEffect(content);
    content->setGraphicsEffect(effect_);
    // Nothing of it shows at the entrance's start: it is laid out later.
    content->hide();

    // A fade on an ease-in curve and a growth from 70 % on an elastic curve,
    // both driven by one controller.
    fadeCurve_ = QEasingCurve(QEasingCurve::BezierSpline);
    fadeCurve_.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
    scaleCurve_ = QEasingCurve(QEasingCurve::OutElastic);
    scaleCurve_.setAmplitude(1.0);
    scaleCurve_.setPeriod(0.4);
    controller_.setStartValue(0.0);
    controller_.setEndValue(1.0);
    controller_.setDuration(kAnimationMs);
    connect(&controller_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { onProgress(value.toReal()); });
    // Applies the end state explicitly, so the effect is switched off and the content shown
    // whatever value the last tick carried.
    connect(&controller_, &QVariantAnimation::finished, this, [this] { onProgress(1.0); });
    // Sets opacity 0 and scale 0.7 before the animation starts.
    onProgress(0.0);
    controller_.start();

    // Bound to this page: a page that is gone by then navigates nowhere.
    container_.read(clockProvider).callLater(kNavigateDelay, this, [this] { navigate(); });
}

void SplashScreen::onProgress(qreal t) {
    progress_ = t;
    effect_->setOpacity(fadeCurve_.valueForProgress(t));
    // Curve values 0 and 1 give 0.7 and 1.0; an overshoot to 1.2 gives 1.06, the case
    // boundingRectFor() makes room for.
    effect_->setScale(0.7 + 0.3 * scaleCurve_.valueForProgress(t));
    // Once in place the content is drawn directly again.
    effect_->setEnabled(t < 1.0);
    revealContent();
}

void SplashScreen::revealContent() {
    // isHidden() reports the content's own flag, whereas isVisible() would also be false while the
    // page itself isn't shown.
    if (!content_->isHidden()) return;
    if (progress_ >= 1.0 || (painted_ && progress_ > 0)) content_->show();
}

void SplashScreen::navigate() {
    // A session that is still missing at this moment counts as signed out.
    const bool signedIn = container_.read(sessionProvider).value().has_value();
    container_.read(appRouterProvider).go(signedIn ? QStringLiteral("/dashboard") : QStringLiteral("/login"));
}

void SplashScreen::paintEvent(QPaintEvent*) {
    if (!painted_) {
        // Set before the call is queued, because revealContent() reads it; later paints queue
        // nothing more.
        painted_ = true;
        // After this frame has been shown.
        QMetaObject::invokeMethod(this, &SplashScreen::revealContent, Qt::QueuedConnection);
    }
    const AppTheme& theme = AppTheme::light();
    QPainter p(this);
    // Built from the current size on each paint, so the gradient still runs corner to corner after
    // a resize.
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0.0, theme.primary);
    gradient.setColorAt(1.0, theme.secondary);
    p.fillRect(rect(), gradient);
}

}  // namespace vx::splash
