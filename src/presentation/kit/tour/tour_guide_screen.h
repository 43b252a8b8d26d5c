#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/tour/tour_steps.h"

#include <QColor>
#include <QPushButton>
#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;

namespace vx {

namespace tour {

// One guide of the guide page: its icon in a tinted box, the translated
// title and description, and a play mark. Clicking starts the guide. The
// card's look comes from the theme; the accent, the guide's own colour, also
// outlines the card while it is hovered or has the focus.
class GuideCard : public QPushButton {
    Q_OBJECT
public:
    explicit GuideCard(const AppTourGuideInfo& info, QWidget* parent = nullptr);

    AppTourGuide guide() const { return info_.guide; }
    QString titleText() const;
    QString descriptionText() const;
    void retranslate();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppTourGuideInfo info_;
    QLabel* title_;
    QLabel* description_;
    QWidget* play_;
};

// Grid columns of the guide page for its width: 2 from 720 logical pixels, else 1.
int guideColumnsForWidth(int width);
// The cards' width-to-height ratio for a column count.
double guideCardAspect(int columns);

}  // namespace tour

// The page at "/tour-guide": lists the guides the user may take and starts
// the chosen one on its first page. Texts follow the application's language.
class TourGuideScreen : public QWidget {
    Q_OBJECT
public:
    explicit TourGuideScreen(ProviderContainer& container, QWidget* parent = nullptr);

    int columns() const { return columns_; }
    const std::vector<tour::GuideCard*>& cards() const { return cards_; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildCards();
    void relayout();
    void retranslate();
    void choose(tour::AppTourGuide guide);

    ProviderContainer& container_;
    QLabel* title_;
    QPushButton* back_;
    QLabel* heading_;
    QLabel* hint_;
    QWidget* body_;
    QGridLayout* grid_;
    std::vector<tour::GuideCard*> cards_;
    int columns_ = 0;
};

}  // namespace vx
