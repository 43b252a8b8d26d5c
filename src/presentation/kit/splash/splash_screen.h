#pragma once

#include "core/providers/provider_container.h"

#include <QGraphicsEffect>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>

class QLabel;

namespace vx {

class NetworkImage;

namespace splash {

// Draws its widget faded and scaled about the widget's centre.
class FadeScaleEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setOpacity(qreal opacity);
    void setScale(qreal scale);
    qreal opacity() const { return opacity_; }
    qreal scale() const { return scale_; }

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    qreal opacity_ = 1.0;
    qreal scale_ = 1.0;
};

// A small turning progress ring.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(const QColor& color, int side, qreal lineWidth, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor color_;
    qreal lineWidth_;
    QVariantAnimation turn_;
};

// The first page of the application, at "/splash": the product's name over
// the brand gradient while the stored session loads. After two seconds it
// moves on to the sign-in page, or to the main menu when a session is there.
// The entrance starts from nothing: the application's first frame is the
// gradient alone, and the content (whose texts and their fonts cost a good
// part of a start) is laid out after that frame, as it begins to fade in.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kNavigateDelay{2000};
    static constexpr int kAnimationMs = 1200;
    static constexpr int kCardSide = 100;

    explicit SplashScreen(ProviderContainer& container, QWidget* parent = nullptr);

    // The entrance animation's current values.
    qreal fade() const { return effect_->opacity(); }
    qreal scale() const { return effect_->scale(); }
    bool entranceFinished() const { return controller_.state() == QAbstractAnimation::Stopped; }
    // The animation of the entrance; a test sets its time instead of waiting.
    QVariantAnimation& entrance() { return controller_; }

    NetworkImage* logo() const { return logo_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void navigate();
    void onProgress(qreal t);
    // Shows the content once the page's first frame is out and the entrance
    // has begun (at once when it has ended).
    void revealContent();

    ProviderContainer& container_;
    QVariantAnimation controller_;
    QEasingCurve fadeCurve_;
    QEasingCurve scaleCurve_;
    FadeScaleEffect* effect_ = nullptr;
    QWidget* content_ = nullptr;
    qreal progress_ = 0;
    bool painted_ = false;
    NetworkImage* logo_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
};

}  // namespace splash
}  // namespace vx
