/*
 * Shows the tour guides as a grid of cards and starts the one that is clicked. rebuildCards()
 * makes a card for each guide visible to the current session, relayout() sizes them and spreads
 * them over one or two columns, and retranslate() writes the texts, arrows and accessible names.
 * The constructor runs all three once; after that a session change rebuilds, a resize lays out
 * again, and a change of language or direction retranslates. columns_ remembers the grid in place,
 * with 0 meaning that the cards are not placed yet.
 */
#include "presentation/tour/tour_guide_screen.h"

#include "core/providers/session_provider.h"
#include "core/router/app_router.h"
#include "core/theme/app_theme.h"
#include "l10n/localisation.h"
#include "presentation/tour/tour_controller.h"

#include <QEvent>
#include <algorithm>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vx {

namespace tour {

namespace {

constexpr int kMaxBodyWidth = 980;
constexpr int kCardSpacing = 14;
constexpr int kBodyMargin = 16;

// A glyph for each of the guides' icons that the default fonts draw.
QString glyphFor(const char* icon) {
    // A name without a branch below falls through to the bullet at the end.
    const QString name = QString::fromLatin1(icon);
    if (name == QLatin1String("route")) return QStringLiteral("\u279C");
    if (name == QLatin1String("inventory")) return QStringLiteral("\u25A6");
    if (name == QLatin1String("till")) return QStringLiteral("\u25A4");
    if (name == QLatin1String("clipboard")) return QStringLiteral("\u2714");
    if (name == QLatin1String("money-off")) return QStringLiteral("\u00A4");
    if (name == QLatin1String("bar-chart")) return QStringLiteral("\u2587");
    if (name == QLatin1String("admin")) return QStringLiteral("\u2691");
    if (name == QLatin1String("group-add")) return QStringLiteral("\u271A");
    return QStringLiteral("\u2022");
}

// These labels lie over the card's button; transparent to the mouse, they let clicks and hovering
// reach the button under them.
QLabel* passThroughLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

// The width is the whole screen's: 719 gives one column, 720 gives two.
int guideColumnsForWidth(int width) { return width >= 720 ? 2 : 1; }

// Width divided by height, so a larger value makes a flatter card.
double guideCardAspect(int columns) { return columns >= 2 ? 3.1 : 3.0; }

// The card is a button without a text of its own, with labels laid over it. A button's size hint
// takes no account of such labels, so the height has to come from TourGuideScreen::relayout().
GuideCard::GuideCard(const AppTourGuideInfo& info, QWidget* parent) : QPushButton(parent), info_(info) {
    const AppTheme& theme = AppTheme::light();
    setObjectName(QStringLiteral("tourGuideCard"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The two-string arg() fills %1 and %2 in one go; the calls after it each take the lowest
    // marker left, the radius %3 and the guide's colour %4.
    setStyleSheet(QStringLiteral("QPushButton#tourGuideCard { background: %1; border: 1px solid %2; border-radius: %3px; "
                                 "text-align: left; }"
                                 "QPushButton#tourGuideCard:hover, QPushButton#tourGuideCard:focus { border: 1px solid %4; }")
                      .arg(cssColor(theme.cardBackground), cssColor(theme.cardBorder))
                      .arg(AppTheme::kCardRadius)
                      .arg(cssColor(info.color)));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);

    auto* icon = passThroughLabel(this);
    icon->setText(glyphFor(info.icon));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(48, 48);
    QColor tint = info.color;
    tint.setAlpha(30);
    icon->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px; font-size: 22px;")
                            .arg(cssColor(tint), cssColor(info.color)));
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = passThroughLabel(this);
    title_->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 15px; background: transparent;")
                              .arg(cssColor(theme.titleText)));
    description_ = passThroughLabel(this);
    description_->setWordWrap(true);
    description_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px; background: transparent;").arg(cssColor(theme.mutedText)));
    texts->addStretch();
    texts->addWidget(title_);
    texts->addWidget(description_);
    texts->addStretch();
    row->addLayout(texts, 1);

    play_ = passThroughLabel(this);
    play_->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; background: transparent;").arg(cssColor(info.color)));
    row->addWidget(play_, 0, Qt::AlignVCenter);

    retranslate();
}

QString GuideCard::titleText() const { return l10n::tourText(info_.titleText); }

QString GuideCard::descriptionText() const { return l10n::tourText(info_.descriptionText); }

void GuideCard::retranslate() {
    const QString title = titleText();
    const QString description = descriptionText();
    title_->setText(title);
    description_->setText(description);
    // The triangle points the way the text runs, so it is mirrored for right-to-left.
    play_->setText(layoutDirection() == Qt::RightToLeft ? QStringLiteral("\u25C0") : QStringLiteral("\u25B6"));
    // The button itself has no text, so a screen reader depends on this name.
    setAccessibleName(title);
    setAccessibleDescription(description);
    setToolTip(description);
}

}  // namespace tour

TourGuideScreen::TourGuideScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    const AppTheme& theme = AppTheme::light();
    setObjectName(QStringLiteral("tourGuideScreen"));
    // A QWidget subclass paints the background of its style sheet only with this attribute or a
    // paintEvent() of its own.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#tourGuideScreen { background: %1; }").arg(cssColor(theme.pageBackground)));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("tourGuideTitleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#tourGuideTitleBar { background: %1; }").arg(cssColor(theme.titleBarBackground)));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 16, 8);
    back_ = new QPushButton(bar);
    back_->setFlat(true);
    back_->setAccessibleName(QStringLiteral("Back"));
    back_->setToolTip(QStringLiteral("Back"));
    back_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 20px; border: none; padding: 4px 10px; }")
                             .arg(cssColor(theme.titleBarForeground)));
    connect(back_, &QPushButton::clicked, this, [this] {
        AppRouter& router = container_.read(appRouterProvider);
        // With no page to return to, as when this screen was the first one opened, back leads to
        // the dashboard.
        if (router.canPop()) {
            router.pop();
        } else {
            router.go(QStringLiteral("/dashboard"));
        }
    });
    title_ = new QLabel(bar);
    title_->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: bold;")
                              .arg(cssColor(theme.titleBarForeground))
                              .arg(AppTheme::kTitleTextPx));
    barRow->addWidget(back_);
    barRow->addWidget(title_, 1);
    outer->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAccessibleName(QStringLiteral("Guides"));
    auto* canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("tourGuideCanvas"));
    canvas->setStyleSheet(QStringLiteral("QWidget#tourGuideCanvas { background: %1; }").arg(cssColor(theme.pageBackground)));
    auto* centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(tour::kBodyMargin, tour::kBodyMargin, tour::kBodyMargin, tour::kBodyMargin);
    body_ = new QWidget(canvas);
    body_->setMaximumWidth(tour::kMaxBodyWidth);
    // The body takes the full width up to its maximum of 980; beyond that the two side stretches
    // share the rest and centre it.
    centre->addStretch();
    centre->addWidget(body_, 100);
    centre->addStretch();

    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    heading_ = new QLabel(body_);
    heading_->setStyleSheet(QStringLiteral("color: %1; font-size: 20px; font-weight: bold;").arg(cssColor(theme.titleText)));
    heading_->setWordWrap(true);
    hint_ = new QLabel(body_);
    hint_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(cssColor(theme.mutedText)));
    hint_->setWordWrap(true);
    column->addWidget(heading_);
    column->addWidget(hint_);
    column->addSpacing(12);
    grid_ = new QGridLayout;
    grid_->setSpacing(tour::kCardSpacing);
    column->addLayout(grid_);
    column->addStretch();
    scroll->setWidget(canvas);
    outer->addWidget(scroll, 1);

    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, [this] { rebuildCards(); });
    rebuildCards();
    retranslate();
}

void TourGuideScreen::rebuildCards() {
    // Deleting a card also takes it out of grid_, so only the list of pointers is left to clear.
    for (tour::GuideCard* card : cards_) delete card;
    cards_.clear();
    const bool mainAdministrator = tour::TourController::isMainAdministrator(container_.read(sessionProvider).value());
    for (const tour::AppTourGuideInfo& info : tour::visibleGuides(mainAdministrator)) {
        auto* card = new tour::GuideCard(info, body_);
        // Copied, since the click handler outlives the loop's reference.
        const tour::AppTourGuide guide = info.guide;
        connect(card, &QPushButton::clicked, this, [this, guide] { choose(guide); });
        cards_.push_back(card);
    }
    // 0 matches no column count, so relayout() can't return early and the new cards get placed
    // even at an unchanged width.
    columns_ = 0;
    relayout();
}

// Works out the card size from the screen's width. At 800 the space is 800 - 2 * 16 = 768, below
// the cap of 980; two columns give (768 - 14) / 2 = 377 wide and 377 / 3.1 = 121 high after
// truncation. At 400 one column gives 368 wide and 122 high. Heights below 76 are raised to 76.
void TourGuideScreen::relayout() {
    const int available = qMin(width() - 2 * tour::kBodyMargin, tour::kMaxBodyWidth);
    const int columns = tour::guideColumnsForWidth(width());
    const int cardWidth = (available - tour::kCardSpacing * (columns - 1)) / columns;
    const int cardHeight = qMax(76, static_cast<int>(cardWidth / tour::guideCardAspect(columns)));
    for (tour::GuideCard* card : cards_) card->setFixedHeight(cardHeight);
    // The heights follow each resize, but the grid is filled again only when the column count
    // changes.
    if (columns == columns_) return;
    columns_ = columns;
    for (tour::GuideCard* card : cards_) grid_->removeWidget(card);
    // Going back to one column clears the stretch of the second, which would otherwise keep a
    // share of the width while empty.
    for (int c = 0; c < 2; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        // Fills row by row: with two columns the fourth card, i = 3, goes to row 1, column 1.
        grid_->addWidget(cards_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
}

void TourGuideScreen::retranslate() {
    const QString title = l10n::tourText(tour::kTourGuideTitle);
    title_->setText(title);
    setAccessibleName(title);
    back_->setText(layoutDirection() == Qt::RightToLeft ? QStringLiteral("\u2192") : QStringLiteral("\u2190"));
    heading_->setText(l10n::tourText(tour::kChooseGuide));
    hint_->setText(l10n::tourText(tour::kChooseGuideHint));
    for (tour::GuideCard* card : cards_) card->retranslate();
}

void TourGuideScreen::choose(tour::AppTourGuide guide) {
    const auto& infos = tour::guideInfos();
    const auto it = std::find_if(infos.begin(), infos.end(), [guide](const auto& info) { return info.guide == guide; });
    // Opening the first page may replace this page: keep only copies past this point.
    const QString firstRoute = QString::fromLatin1(it->firstRoute);
    ProviderContainer& container = container_;
    // The tour starts before the navigation, so the first page is opened with it already started.
    container.read(tour::tourControllerProvider).start(guide);
    AppRouter& router = container.read(appRouterProvider);
    // No navigation when the first page is already showing.
    if (router.current().path != firstRoute) router.go(firstRoute);
}

void TourGuideScreen::changeEvent(QEvent* event) {
    // Both events matter: the texts depend on the language, the arrows on the layout direction.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange) retranslate();
    QWidget::changeEvent(event);
}

void TourGuideScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

}  // namespace vx
