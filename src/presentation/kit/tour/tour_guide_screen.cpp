/*
 * Builds the guide page: a title bar with a back button above a scrolling, centred grid of cards
 * for the guides the session's user may take. A session change deletes and recreates the cards,
 * while a resize recalculates their height and, when the column count changes, places them anew in
 * the grid. Clicking a card starts its guide in the shared tour controller and then makes sure the
 * router stands on that guide's first page. Language and layout direction changes rewrite the
 * texts in place, keeping the widgets.
 */
#include "presentation/kit/tour/tour_guide_screen.h"

#include "core/providers/session_provider.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/label_direction.h"
#include "presentation/kit/widgets/tinted_icon.h"
#include "presentation/kit/l10n/localisation.h"
#include "presentation/kit/tour/tour_controller.h"

#include <QEvent>
#include <algorithm>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vx {

namespace tour {

namespace {

constexpr int kMaxBodyWidth = 980;
constexpr int kCardSpacing = 14;
constexpr int kBodyMargin = 16;

// Mouse events fall through the label to the card beneath it, so a press on the text counts as a
// press on the button.
QLabel* passThroughLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    alignWithLayoutDirection(label);
    return label;
}

}  // namespace

// The width tested is the whole page's, margins included: 719 gives one column, 720 gives two.
int guideColumnsForWidth(int width) { return width >= 720 ? 2 : 1; }

double guideCardAspect(int columns) { return columns >= 2 ? 3.1 : 3.0; }

// Keeps its own copy of `info`, so the vector the caller took it from may go away while the card
// lives.
GuideCard::GuideCard(const AppTourGuideInfo& info, QWidget* parent) : QPushButton(parent), info_(info) {
    setObjectName(QStringLiteral("tourGuideCard"));
    setProperty("vxRole", "card");
    // Qt repaints the widget when the pointer enters or leaves, which the hover outline in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);

    // An icon name that appIconByName does not know falls back to the compass instead of leaving
    // the card without a glyph.
    const AppIcon glyph = appIconByName(QString::fromLatin1(info.icon)).value_or(AppIcon::Compass);
    row->addWidget(new TintedIcon(glyph, info.color, 48, 26, true, this), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = passThroughLabel(this);
    title_->setProperty("textStyle", "cardTitle");
    description_ = passThroughLabel(this);
    description_->setWordWrap(true);
    description_->setProperty("textStyle", "cardText");
    // Equal stretches above and below keep the two labels vertically centred whatever height
    // relayout() fixes for the card.
    texts->addStretch();
    texts->addWidget(title_);
    texts->addWidget(description_);
    texts->addStretch();
    row->addLayout(texts, 1);

    play_ = new TintedIcon(AppIcon::Play, info.color, 24, 22, false, this);
    row->addWidget(play_, 0, Qt::AlignVCenter);

    retranslate();
}

// Looked up anew on each call from the untranslated text in info_, so a call after a language
// change returns the new language.
QString GuideCard::titleText() const { return l10n::AppTourText::tr(info_.titleText); }

QString GuideCard::descriptionText() const { return l10n::AppTourText::tr(info_.descriptionText); }

// Called by the constructor and again by the page on a language change. The accessible name and
// description are set along with the labels so that a screen reader hears the same language as is
// shown.
void GuideCard::retranslate() {
    const QString title = titleText();
    const QString description = descriptionText();
    title_->setText(title);
    description_->setText(description);
    setAccessibleName(title);
    setAccessibleDescription(description);
    setToolTip(description);
}

// The button paints itself first; the outline goes on top and would be covered if the order were
// reversed.
void GuideCard::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!underMouse() && !hasFocus()) return;
    // Over the theme's border, in the guide's own colour.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(info_.color, 1));
    p.setBrush(Qt::NoBrush);
    // A 1 pixel pen is centred on its path, so the rectangle is drawn in by 0.5 on each side to
    // keep the line inside the widget and on whole pixels. The radius shrinks by the same 0.5,
    // which keeps the curve parallel to a corner of kCardRadius.
    const qreal r = AppTheme::kCardRadius - 0.5;
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

}  // namespace tour

TourGuideScreen::TourGuideScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("tourGuideScreen"));
    setProperty("vxRole", "page");
    setAttribute(Qt::WA_StyledBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("tourGuideTitleBar"));
    bar->setProperty("vxRole", "titleBar");
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* barRow = new QHBoxLayout(bar);
    // Margins stay where they are in both directions: the wider gap after the
    // title is a spacer, which turns with the row.
    barRow->setContentsMargins(8, 8, 8, 8);
    back_ = new QPushButton(bar);
    back_->setFlat(true);
    back_->setAccessibleName(QStringLiteral("Back"));
    back_->setToolTip(QStringLiteral("Back"));
    back_->setProperty("vxRole", "titleBack");
    // Without a page to return to, as when the guide page was opened directly, the button leads to
    // the dashboard.
    connect(back_, &QPushButton::clicked, this, [this] {
        AppRouter& router = container_.read(appRouterProvider);
        if (router.canPop()) {
            router.pop();
        } else {
            router.go(QStringLiteral("/dashboard"));
        }
    });
    title_ = new QLabel(bar);
    title_->setProperty("vxRole", "title");
    alignWithLayoutDirection(title_);
    barRow->addWidget(back_);
    barRow->addWidget(title_, 1);
    barRow->addSpacing(8);
    outer->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAccessibleName(QStringLiteral("Guides"));
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes to the guides; the view follows the focus
    auto* canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("tourGuideCanvas"));
    canvas->setProperty("vxRole", "page");
    auto* centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(tour::kBodyMargin, tour::kBodyMargin, tour::kBodyMargin, tour::kBodyMargin);
    body_ = new QWidget(canvas);
    // The body takes the width offered up to this limit, and the stretches on both sides share the
    // rest. With 1368 pixels between the margins, the body gets 980 and about 194 remain on either
    // side.
    body_->setMaximumWidth(tour::kMaxBodyWidth);
    centre->addStretch();
    centre->addWidget(body_, 100);
    centre->addStretch();

    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    heading_ = new QLabel(body_);
    heading_->setProperty("textStyle", "heading");
    heading_->setWordWrap(true);
    alignWithLayoutDirection(heading_);
    hint_ = new QLabel(body_);
    alignWithLayoutDirection(hint_);
    hint_->setProperty("textStyle", "titleSmall");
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

    // The role and branch in the session decide which guides are listed, so a new session value
    // needs a new set of cards.
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, [this] { rebuildCards(); });
    // Needs body_ as the cards' parent and grid_ for their placement, so both are created above.
    rebuildCards();
    retranslate();
}

// Replaces the whole set of cards. Deleting a card also takes it out of the grid, and the vector
// is cleared straight away so that no dangling pointer is left for relayout() or retranslate().
void TourGuideScreen::rebuildCards() {
    for (tour::GuideCard* card : cards_) delete card;
    cards_.clear();
    const bool mainAdministrator = tour::TourController::isMainAdministrator(container_.read(sessionProvider).value());
    for (const tour::AppTourGuideInfo& info : tour::visibleGuides(mainAdministrator)) {
        // The card translates itself while being constructed, so no retranslate() is needed after
        // a rebuild.
        auto* card = new tour::GuideCard(info, body_);
        const tour::AppTourGuide guide = info.guide;
        connect(card, &QPushButton::clicked, this, [this, guide] { choose(guide); });
        cards_.push_back(card);
    }
    // Zero matches no real column count, so relayout() cannot return early and the new cards do
    // get placed in the grid.
    columns_ = 0;
    relayout();
}

void TourGuideScreen::relayout() {
    const int available = qMin(width() - 2 * tour::kBodyMargin, tour::kMaxBodyWidth);
    const int columns = tour::guideColumnsForWidth(width());
    const int cardWidth = (available - tour::kCardSpacing * (columns - 1)) / columns;
    // The floor of 76 keeps room for the icon and texts on narrow pages: at width 240 the ratio
    // alone would give 208 / 3.0, cut to 69.
    const int cardHeight = qMax(76, static_cast<int>(cardWidth / tour::guideCardAspect(columns)));
    for (tour::GuideCard* card : cards_) card->setFixedHeight(cardHeight);
    if (columns == columns_) return;
    columns_ = columns;
    for (tour::GuideCard* card : cards_) grid_->removeWidget(card);
    // Both columns are set because a stretch outlives the widgets in it: going from two columns to
    // one, the empty second column would otherwise still claim half the width.
    for (int c = 0; c < 2; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        // Fills row by row: with two columns, the card at index 4 goes to row 2, column 0.
        grid_->addWidget(cards_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
}

void TourGuideScreen::retranslate() {
    const QString title = l10n::AppTourText::tr(tour::kTourGuideTitle);
    title_->setText(title);
    setAccessibleName(title);
    // The arrow points towards the start of the reading direction: right in a right-to-left
    // layout, left otherwise.
    back_->setText(layoutDirection() == Qt::RightToLeft ? QStringLiteral("\u2192") : QStringLiteral("\u2190"));
    heading_->setText(l10n::AppTourText::tr(tour::kChooseGuide));
    hint_->setText(l10n::AppTourText::tr(tour::kChooseGuideHint));
    for (tour::GuideCard* card : cards_) card->retranslate();
}

void TourGuideScreen::choose(tour::AppTourGuide guide) {
    const auto& infos = tour::guideInfos();
    const auto it = std::find_if(infos.begin(), infos.end(), [guide](const auto& info) { return info.guide == guide; });
    // Opening the first page may replace this page: keep only copies past this point.
    const QString firstRoute = QString::fromLatin1(it->firstRoute);
    // Bound to the container itself and not to this page, so it can still be used if the page is
    // destroyed by the calls below.
    ProviderContainer& container = container_;
    container.read(tour::tourControllerProvider).start(guide);
    AppRouter& router = container.read(appRouterProvider);
    // The controller navigates to a step's page by itself, so the route is compared first to avoid
    // opening the same page twice.
    if (router.current().path != firstRoute) router.go(firstRoute);
}

void TourGuideScreen::changeEvent(QEvent* event) {
    // The direction matters here as well as the language, because the back arrow is chosen from
    // it.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange) retranslate();
    QWidget::changeEvent(event);
}

void TourGuideScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

}  // namespace vx
