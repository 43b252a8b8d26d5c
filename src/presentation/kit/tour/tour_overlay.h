#pragma once

#include "core/providers/provider_container.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace vx {

namespace tour {
class TourController;
}

// The layer the shell puts over its header and pages while a guide runs:
// the window dimmed, and at the bottom a card with the step's title and
// text, its progress, "Skip" and the button that moves on. The pages below
// take no input meanwhile.
//
// Each time a business is seen here for the first time (the shell appearing
// after a sign-in, a change of business) the full guide starts unless that
// business has finished or skipped it.
class AppTourOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxCardWidth = 520;
    static constexpr int kMargin = 16;

    // `parent` is the shell: the layer follows its size and stays on top.
    explicit AppTourOverlay(ProviderContainer& container, QWidget* parent);

    QWidget* card() const { return card_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* bodyLabel() const { return body_; }
    QLabel* progressLabel() const { return progress_; }
    QToolButton* closeButton() const { return close_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* actionButton() const { return action_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The layer takes every click and wheel turn, so the page below stays untouched.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Tab moves between the card's buttons only.
    bool focusNextPrevChild(bool next) override;

private:
    void onSessionChanged();
    void maybeStart();
    void refresh();
    void placeCard();

    ProviderContainer& container_;
    tour::TourController& tour_;
    bool loading_ = true;
    std::optional<QString> lastBusinessId_;
    QWidget* card_;
    QLabel* icon_;
    QLabel* title_;
    QToolButton* close_;
    QLabel* body_;
    QLabel* progress_;
    QPushButton* skip_;
    QPushButton* action_;
};

}  // namespace vx
