/*
 * Shows a dashboard: a bar of period chips and date buttons over a stack of three pages, for
 * loading, failure and figures. User actions call the controller through follow(), and its
 * changed() signal brings back render(), which reads the controller's state again, updates the bar
 * and picks the page. Each time figures are ready the figures page is built afresh and replaces
 * the old one. Two routines then fit things to the width: arrangeFilterBar() wraps the bar, and
 * arrange() sets the columns and sizes of the cards. A pressed card leads to a router page or
 * opens a modal sheet.
 */
#include "presentation/reports/dashboard_screen.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/router/app_pages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/choice_chip.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/elided_label.h"
#include "presentation/kit/widgets/label_direction.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/kit/widgets/tinted_icon.h"

#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vx {

namespace {

const QColor kBoardIndigo(0x63, 0x66, 0xF1);
const QColor kBoardRed(0xEF, 0x44, 0x44);
const QColor kBoardMuted(0x64, 0x74, 0x8B);
const QColor kBoardGrid(0xE2, 0xE8, 0xF0);
const QColor kBoardRangeArrow(0xCB, 0xD5, 0xE1);
// Both the spacing of the card grid and a term in the column arithmetic of arrange(); the two must
// agree or the cards would not fit the width worked out for them.
constexpr int kCardGap = 10;
constexpr int kNarrowCardWidth = 190;
constexpr int kNarrowCardHeight = 112;
constexpr int kChartHeight = 200;

// A card's figure, never cut: as large as the card's width lets it be, from
// 18 px down to 11 px, and the card is at least as wide as the figure at
// 11 px (its minimum size). Its sizes are those of its text, whatever size it
// shows at, so that fitting it never lays the page out again.
class CardFigure : public QLabel {
public:
    CardFigure(const QString& text, QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setWordWrap(false);
        // Right to left a sign and an amount keep their English order; a
        // screen reader is given the plain text.
        setText(shownFigure(text));
        setAccessibleName(text);
        alignWithLayoutDirection(this);
        fit();
    }

    // Both hints give the height at the largest size, so a figure that has shrunk to fit its width
    // keeps the same row height as its neighbours.
    QSize sizeHint() const override { return {widthAt(kLargest), heightAt(kLargest)}; }
    QSize minimumSizeHint() const override { return {widthAt(kSmallest), heightAt(kLargest)}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    static constexpr int kLargest = 18;
    static constexpr int kSmallest = 11;

    // Starts from the label's current font but overrides size and weight, so a measurement at a
    // given size comes out the same whatever size is showing.
    QFont fontAt(int pixels) const {
        QFont f = font();
        f.setPixelSize(pixels);
        f.setBold(true);
        return f;
    }
    int widthAt(int pixels) const {
        const QMargins m = contentsMargins();
        return QFontMetrics(fontAt(pixels)).horizontalAdvance(text()) + m.left() + m.right();
    }
    int heightAt(int pixels) const {
        const QMargins m = contentsMargins();
        return QFontMetrics(fontAt(pixels)).height() + m.top() + m.bottom();
    }
    // Goes down a pixel at a time until the text fits or 11 is reached, and stays at 11 even if
    // that is still too wide; the minimum size hint asks the layout not to let it come to that.
    void fit() {
        const int room = width();
        int pixels = kLargest;
        while (pixels > kSmallest && widthAt(pixels) > room) --pixels;
        const QFont shown = fontAt(pixels);
        // Setting a font makes the label ask for a new layout, which can resize it and lead back
        // here, so a font that has not changed is not set again.
        if (shown != font()) setFont(shown);
    }
};

QColor boardTint(const QColor& colour, int alpha) { return QColor(colour.red(), colour.green(), colour.blue(), alpha); }

QFrame* whiteCard(const QString& objectName, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(objectName);
    // The selector names the object, so the border and the background apply to the card and are
    // not repeated on the labels inside it.
    card->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #E2E8F0; border-radius: 12px; }")
                            .arg(objectName));
    return card;
}

QLabel* boardText(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Texts such as product titles can hold "<" or "&"; as plain text they show as written and are
    // not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

QLabel* greyCentred(const QString& text, QWidget* parent) {
    QLabel* label = boardText(text, QStringLiteral("color: %1;").arg(cssColor(kBoardMuted)), parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Round values for the left axis: about four steps of 1, 2 or 5 x 10^n.
std::vector<double> axisTicks(double top) {
    // Without a positive amount there is one tick, at 0. This also keeps zero and negative values
    // away from the logarithm below.
    if (top <= 0) return {0};
    // For a top of 530 a quarter is 132.5 and the power of ten below it is 100. 1 x 100 is too
    // small and 2 x 100 is enough, so the step is 200.
    const double raw = top / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    // A quarter of the top lies between 1 and 10 times the magnitude, so the multiplier 10 catches
    // what 1, 2 and 5 leave.
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    }
    std::vector<double> ticks;
    // Running on to less than one step above the top puts the last tick at or over the highest
    // point: 530 with a step of 200 gives 0, 200, 400 and 600.
    for (double v = 0; v < top + step; v += step) ticks.push_back(v);
    return ticks;
}

// A table whose cells a screen reader reads; no editing, whole rows selected.
QTableWidget* sheetTable(const QStringList& headers, const std::vector<QStringList>& rows, bool danger,
                         QWidget* parent) {
    auto* table = new QTableWidget(int(rows.size()), int(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setShowGrid(false);
    // The first column takes the width the others leave; those are as wide as their contents, so
    // figures are not cut while names give way.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < headers.size(); ++c) {
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    for (int r = 0; r < int(rows.size()); ++r) {
        // Bounded by the headers and by the row itself: a row with fewer texts leaves its last
        // cells without an item, and texts beyond the headers are not shown.
        for (int c = 0; c < headers.size() && c < rows[size_t(r)].size(); ++c) {
            // The name is a text; the rest are figures, shown in their
            // English order right to left and read plainly.
            const QString& text = rows[size_t(r)][c];
            auto* item = new QTableWidgetItem(c > 0 ? shownFigure(text) : text);
            if (c > 0) item->setData(Qt::AccessibleTextRole, text);
            if (c == 1) item->setTextAlignment(Qt::AlignCenter);
            if (c == 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // In a warning sheet each figure is red and bold. Otherwise the third column alone
            // stands out, in indigo and bold, and the second keeps the plain look.
            if (c > 0) {
                if (danger) item->setForeground(kBoardRed);
                if (c == 2 && !danger) item->setForeground(kBoardIndigo);
                if (c == 2 || danger) {
                    QFont bold = item->font();
                    bold.setBold(true);
                    item->setFont(bold);
                }
            }
            table->setItem(r, c, item);
        }
    }
    return table;
}

}  // namespace

// --- A card ---------------------------------------------------------------------

DashboardCardTile::DashboardCardTile(const DashboardCard& card, QWidget* parent) : QFrame(parent), card_(card) {
    // The style sheet below selects by this name, for the normal border as well as for the focused
    // one.
    setObjectName(QStringLiteral("dashboardCard"));
    // Focus by Tab and by click; without it the keys handled in keyPressEvent() would not reach
    // the tile.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(card_.title);
    const QString spoken = card_.spoken.isEmpty() ? card_.value : card_.spoken;
    setAccessibleDescription(spoken);
    setStyleSheet(QStringLiteral("#dashboardCard { background: white; border: 1px solid #E2E8F0; border-radius: 12px; }"
                                 "#dashboardCard:focus { border: 2px solid %1; }")
                      .arg(cssColor(card_.colour)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);
    auto* top = new QHBoxLayout;
    auto* title = new ElidedLabel(this);
    title->setFullText(card_.title);
    title->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 11px;").arg(cssColor(card_.colour)));
    top->addWidget(title, 1);
    if (card_.allTime) {
        // The period's chips choose the orders and top products alone.
        QLabel* allTime = boardText(tr("All time"), QStringLiteral("color: %1; font-size: 10px;").arg(cssColor(kBoardMuted)),
                                    this);
        allTime->setObjectName(QStringLiteral("cardAllTime"));
        top->addWidget(allTime);
        // Replaces the description set above. It can use the shown value because the card that
        // cards() gives a spoken text, the top products, is not marked as all time.
        setAccessibleDescription(tr("%1, all time").arg(card_.value));
    }
    layout->addLayout(top);
    auto* middle = new QHBoxLayout;
    middle->addWidget(new TintedIcon(card_.icon, card_.colour, 30, 18, true, this));
    middle->addStretch(1);
    // Mirrored right to left, like every forward arrow of the kit.
    middle->addWidget(new TintedIcon(AppIcon::ArrowForward, kBoardMuted, 14, 14, false, this));
    layout->addLayout(middle);
    auto* value = new CardFigure(card_.value, this);
    // The figure's constructor has set the shown value as its accessible name. Where that is "…",
    // the spoken words have to take its place, so this comes after it.
    value->setAccessibleName(spoken);
    value->setObjectName(QStringLiteral("cardValue"));
    // A colour and no font: a font in a style sheet takes precedence over setFont() and would undo
    // the fitting of the figure.
    value->setStyleSheet(QStringLiteral("color: #0F172A;"));
    layout->addWidget(value);
}

// Opens on release and only inside the tile, so a press can still be taken back by dragging away.
// The tile is used again after the signal, so a slot must not delete it on the spot.
void DashboardCardTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit opened();
    QFrame::mouseReleaseEvent(event);
}

// Return, the keypad's Enter and Space do what a click does. They stop here and do not go on to
// the parent; other keys take the usual way.
void DashboardCardTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit opened();
        return;
    }
    QFrame::keyPressEvent(event);
}

// --- A detail sheet -----------------------------------------------------------------

DashboardSheetDialog::DashboardSheetDialog(const DashboardSheetContent& content, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DashboardSheet"));
    setWindowTitle(content.title);
    setAccessibleName(content.title);
    setModal(true);
    // Three quarters of the window's width and 62 % of its height, but at least 320 x 240: a
    // window of 1000 x 700 gives a sheet of 750 x 434.
    if (parent && parent->window()) {
        resize(std::max(320, parent->window()->width() * 3 / 4), std::max(240, parent->window()->height() * 62 / 100));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* top = new QHBoxLayout;
    top->addWidget(boardText(content.title, QStringLiteral("font-weight: bold; font-size: 16px;"), this), 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeSheet"));
    close->setIcon(appIcon(AppIcon::Close, QColor(0x42, 0x42, 0x42), 18));
    close->setAutoRaise(true);
    close->setToolTip(tr("Close"));
    close->setAccessibleName(tr("Close"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    top->addWidget(close);
    layout->addLayout(top);
    // With no rows and a text to show, the text takes the table's place and table_ is not set.
    // With no rows and no text the table is still built and shows its headers alone.
    if (content.rows.empty() && !content.empty.isEmpty()) {
        layout->addWidget(greyCentred(content.empty, this), 1);
        return;
    }
    table_ = sheetTable(content.headers, content.rows, content.danger, this);
    table_->setAccessibleName(content.title);
    layout->addWidget(table_, 1);
}

// --- The screen ---------------------------------------------------------------------

DashboardScreen::DashboardScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), controller_(new DashboardController(container, this)) {
    setObjectName(QStringLiteral("DashboardScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Comes before the first render(), which writes to the chips and the date buttons made here.
    buildFilterBar(column);

    // The order in which the pages are added counts: render() picks them by number, 0 for loading,
    // 1 for the failure and 2 for the figures.
    stack_ = new QStackedWidget(this);
    // While the figures are read.
    auto* loading = new QWidget(stack_);
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    auto* progress = new QProgressBar(loading);
    progress->setObjectName(QStringLiteral("dashboardLoading"));
    // Equal ends turn the bar into a busy indicator, as there is no measure of how far the read
    // has come.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(240);
    progress->setAccessibleName(tr("Loading figures"));
    loadingColumn->addWidget(progress, 0, Qt::AlignHCenter);
    loadingColumn->addWidget(greyCentred(tr("Loading figures…"), loading));
    loadingColumn->addStretch(1);
    stack_->addWidget(loading);
    // After a failure: its words and "Retry".
    auto* failed = new QWidget(stack_);
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->addStretch(1);
    errorText_ = greyCentred(QString(), failed);
    errorText_->setObjectName(QStringLiteral("dashboardError"));
    errorText_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(kBoardRed)));
    failedColumn->addWidget(errorText_);
    auto* retry = new QPushButton(tr("Retry"), failed);
    retry->setObjectName(QStringLiteral("dashboardRetry"));
    retry->setAccessibleName(tr("Retry"));
    // Retry refreshes rather than just loading, so kept figures are dropped before the new read.
    connect(retry, &QPushButton::clicked, this, [this] { follow(controller_->refresh()); });
    failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);
    stack_->addWidget(failed);
    // The figures.
    content_ = new QScrollArea(stack_);
    content_->setObjectName(QStringLiteral("dashboardFigures"));
    content_->setWidgetResizable(true);
    content_->setFrameShape(QFrame::NoFrame);
    content_->setFocusPolicy(Qt::NoFocus);
    content_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // arrange() measures this area and not the screen, so it has to hear of this area's own
    // resizes; eventFilter() passes them on.
    content_->installEventFilter(this);
    stack_->addWidget(content_);
    column->addWidget(stack_, 1);

    // Connected before the first load(), which emits changed() as soon as it starts. The direct
    // render() fills in the bar and shows the loading page without waiting for a signal.
    connect(controller_, &DashboardController::changed, this, &DashboardScreen::render);
    render();
    follow(controller_->load());
}

void DashboardScreen::buildFilterBar(QVBoxLayout* column) {
    auto* bar = new QWidget(this);
    filterBar_ = bar;
    bar->setObjectName(QStringLiteral("dashboardFilterBar"));
    bar->setStyleSheet(QStringLiteral(
        "#dashboardFilterBar { background: white; }"
        "QPushButton[dashDate=\"true\"] { background: #F8FAFC; color: #334155; border: 1px solid #E2E8F0; "
        "border-radius: 8px; padding: 5px 10px; }"));
    // Sideways only when even the chips alone do not fit.
    filterScroller_ = new QScrollArea(this);
    auto* scroller = filterScroller_;
    scroller->setWidget(bar);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(12, 8, 12, 8);
    rows->setSpacing(6);
    // Both rows exist from the start. The second holds the dates while they are wrapped and is
    // empty otherwise.
    firstFilterRow_ = new QHBoxLayout;
    secondFilterRow_ = new QHBoxLayout;
    rows->addLayout(firstFilterRow_);
    rows->addLayout(secondFilterRow_);

    // The chips sit in one box and the dates in another, so arrangeFilterBar() can measure and
    // move each group as a whole.
    chipsBox_ = new QWidget(bar);
    auto* chipRow = new QHBoxLayout(chipsBox_);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    // The chips are stored in the order of kDashboardChipPeriods; render() pairs the two by index,
    // so the orders must stay the same.
    for (const reports::DashboardPeriod period : reports::kDashboardChipPeriods) {
        auto* chip = new QPushButton(reports::dashboardPeriodLabel(period), chipsBox_);
        makeChoiceChip(chip);
        chip->setAccessibleName(reports::dashboardPeriodLabel(period));
        connect(chip, &QPushButton::clicked, this, [this, period] { follow(controller_->choosePeriod(period)); });
        chipRow->addWidget(chip);
        chips_.push_back(chip);
    }
    datesBox_ = new QWidget(bar);
    auto* dateRow = new QHBoxLayout(datesBox_);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(6);
    fromButton_ = new QPushButton(datesBox_);
    fromButton_->setObjectName(QStringLiteral("dashboardFrom"));
    toButton_ = new QPushButton(datesBox_);
    toButton_->setObjectName(QStringLiteral("dashboardTo"));
    // Shared by both date buttons. The filter is read at the click, so the picker opens on the day
    // now in force. When no day comes back, the filter stays and nothing is read.
    const auto pickInto = [this](bool first) {
        const QDateTime shown = first ? controller_->filter().from : controller_->filter().to;
        const std::optional<QDate> day = pickDate(this, shown.toLocalTime().date(), controller_->firstPickableDay(),
                                                  controller_->lastPickableDay());
        if (!day) return;
        follow(first ? controller_->pickFrom(*day) : controller_->pickTo(*day));
    };
    for (QPushButton* button : {fromButton_, toButton_}) {
        // The bar's style sheet picks out the date buttons by this property, which leaves the
        // chips to the style of makeChoiceChip().
        button->setProperty("dashDate", true);
        dateRow->addWidget(button);
        // Added straight after the first button, so the arrow lands between the two.
        if (button == fromButton_) {
            rangeArrow_ = new QLabel(datesBox_);
            rangeArrow_->setObjectName(QStringLiteral("dashboardRangeArrow"));
            dateRow->addWidget(rangeArrow_);
        }
    }
    showRangeArrow();
    connect(fromButton_, &QPushButton::clicked, this, [pickInto] { pickInto(true); });
    connect(toButton_, &QPushButton::clicked, this, [pickInto] { pickInto(false); });
    dateRow->addStretch(1);
    auto* refresh = new QToolButton(datesBox_);
    refresh->setObjectName(QStringLiteral("dashboardRefresh"));
    refresh->setText(tr("Refresh"));
    refresh->setToolTip(tr("Refresh"));
    refresh->setAccessibleName(tr("Refresh"));
    connect(refresh, &QToolButton::clicked, this, [this] { follow(controller_->refresh()); });
    dateRow->addWidget(refresh);
    column->addWidget(scroller);
    arrangeFilterBar();
}

void DashboardScreen::showRangeArrow() {
    // From the first day to the last in the reading direction: it points
    // left right to left.
    constexpr int side = 14;
    rangeArrow_->setPixmap(appIcon(readingArrow(false, layoutDirection()), kBoardRangeArrow, side).pixmap(side));
}

void DashboardScreen::arrangeFilterBar() {
    // The dates' texts are set by render(): their width is that of "MM/dd/yy".
    const int needed = 24 + chipsBox_->sizeHint().width() + 18 + datesBox_->sizeHint().width();
    const int wrapped = width() < needed ? 1 : 0;
    // Nothing moves unless the wrapping changes. render() sets the stored value to -1, which
    // equals neither 0 nor 1, to force the work below.
    if (wrapped == datesWrapped_) return;
    datesWrapped_ = wrapped;
    // Both boxes leave their rows first, wherever they were; removing one from a row that does not
    // hold it does nothing. What is then left in the first row is its old spacing, which the loop
    // deletes so that it does not pile up with each change.
    firstFilterRow_->removeWidget(chipsBox_);
    firstFilterRow_->removeWidget(datesBox_);
    secondFilterRow_->removeWidget(datesBox_);
    while (firstFilterRow_->count() > 0) delete firstFilterRow_->takeAt(0);
    firstFilterRow_->addWidget(chipsBox_);
    if (wrapped) {
        firstFilterRow_->addStretch(1);
        secondFilterRow_->addWidget(datesBox_, 1);
    } else {
        firstFilterRow_->addSpacing(12);
        firstFilterRow_->addWidget(datesBox_, 1);
    }
    // The layout has to settle before the size hint is read, or the fixed height could be that of
    // the former arrangement, one row instead of two.
    filterBar_->layout()->activate();
    filterScroller_->setFixedHeight(filterBar_->sizeHint().height() + 14);
}

// Hands a controller task to runScreenTask() and does not wait for it. Letting go of the returned
// task does not stop it: a QCoro coroutine runs on to its end.
void DashboardScreen::follow(QCoro::Task<void> task) {
    // A task can be moved but not copied. Held through a shared pointer, it leaves the lambda that
    // captures it copyable.
    auto shared = std::make_shared<QCoro::Task<void>>(std::move(task));
    QCoro::Task<void> screenTask = runScreenTask(this, [shared](ScreenScope&) -> QCoro::Task<void> {
        co_await std::move(*shared);
    });
    Q_UNUSED(screenTask);
}

// Brings the whole view in line with the controller and runs after each changed(). It keeps no
// memory of the previous state, so it may be called at any time once the constructor has built the
// widgets.
void DashboardScreen::render() {
    const reports::DashboardFilter& filter = controller_->filter();
    for (size_t i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(reports::kDashboardChipPeriods[i] == filter.period);
    const QString from = DashboardController::dateButtonText(filter.from);
    const QString to = DashboardController::dateButtonText(filter.to);
    fromButton_->setText(shownFigure(from));
    // The button shows the date arranged for the layout direction, while a screen reader gets the
    // plain text with "From" or "To" in front.
    fromButton_->setAccessibleName(tr("From %1").arg(from));
    toButton_->setText(shownFigure(to));
    toButton_->setAccessibleName(tr("To %1").arg(to));
    // New date texts can change the width and height needed even if the wrapping stays the same,
    // so the next call has to arrange the bar in full.
    datesWrapped_ = -1;
    arrangeFilterBar();
    switch (controller_->phase()) {
    case DashboardController::Phase::Loading: stack_->setCurrentIndex(0); break;
    case DashboardController::Phase::Failed:
        errorText_->setText(controller_->error());
        stack_->setCurrentIndex(1);
        break;
    case DashboardController::Phase::Ready:
        // The page is filled before it is brought to the front. Ready is the phase in which
        // figures() is not null, and the code from here on reads through that pointer without a
        // test.
        renderFigures();
        stack_->setCurrentIndex(2);
        notice_.follow(this, controller_->figures()->anyBeyondRange());
        break;
    }
}

// Builds the page from nothing each time, so it runs twice for one load when the top products
// follow later. The tiles are made here but not yet placed; arrange() puts them into the grid at
// the end.
void DashboardScreen::renderFigures() {
    figuresPage_ = new QWidget;
    auto* column = new QVBoxLayout(figuresPage_);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(kCardGap);
    // These tiles belong to the page that setWidget() destroys further down; their pointers must
    // not stay in the list.
    tiles_.clear();
    cardGrid_ = new QGridLayout;
    cardGrid_->setContentsMargins(0, 0, 0, 0);
    cardGrid_->setSpacing(kCardGap);
    for (const DashboardCard& card : controller_->cards()) {
        auto* tile = new DashboardCardTile(card, figuresPage_);
        // The card is captured by value, because the list the loop runs over is a temporary and is
        // gone long before a tile is pressed.
        connect(tile, &DashboardCardTile::opened, this, [this, card] { openCard(card); });
        tiles_.push_back(tile);
    }
    column->addLayout(cardGrid_);
    lower_ = new QBoxLayout(QBoxLayout::TopToBottom);
    lower_->setSpacing(12);
    chart_ = buildChart();
    topTable_ = buildTopTable();
    // Stretch 3 against 2: side by side, the chart gets about 60 % of the width and the table 40
    // %.
    lower_->addWidget(chart_, 3);
    lower_->addWidget(topTable_, 2);
    column->addLayout(lower_);
    column->addStretch(1);
    // The scroll area takes the new page over and deletes the one it held, with its tiles, chart
    // and table.
    content_->setWidget(figuresPage_);
    arrange();
}

QWidget* DashboardScreen::buildChart() {
    QFrame* card = whiteCard(QStringLiteral("salesChart"), figuresPage_);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(boardText(tr("Sales Overview"), QStringLiteral("font-weight: bold; font-size: 14px;"), card));
    const reports::DashboardFigures& f = *controller_->figures();
    // Besides showing the words, the early return keeps the axis code below from taking the front
    // and back of an empty list, since chartTickDays() gives no days for an empty chart.
    if (f.chart.empty()) {
        QLabel* none = greyCentred(tr("No sales data"), card);
        none->setObjectName(QStringLiteral("noSalesData"));
        none->setMinimumHeight(kChartHeight);
        layout->addWidget(none);
        return card;
    }
    auto* chart = new QChart;
    // The area does not own the line it spans: the chart does.
    auto* line = new QLineSeries(chart);
    line->setPointsVisible(true);
    line->setPen(QPen(kBoardIndigo, 2));
    // Each day at its noon, on a time axis: a day stands where its date is,
    // whichever days had sales, and a change of the clocks never moves a
    // label onto the day before.
    const auto noon = [](QDate day) { return double(QDateTime(day, QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch()); };
    const std::vector<DashboardController::ChartDay> days = controller_->chartDays();
    double top = 0;
    QList<QPointF> points;
    points.reserve(qsizetype(days.size()));
    for (const DashboardController::ChartDay& day : days) {
        points.append(QPointF(noon(day.day), day.amount));
        // The highest day sets the scale of the left axis.
        top = std::max(top, day.amount);
    }
    line->replace(points);
    auto* area = new QAreaSeries(line);
    QLinearGradient fade(QPointF(0, 0), QPointF(0, 1));
    // In this mode the coordinates run from 0 to 1 over the shape being filled, so the fade spans
    // the area's full height at whatever size the chart is drawn.
    fade.setCoordinateMode(QGradient::ObjectBoundingMode);
    fade.setColorAt(0, boardTint(kBoardIndigo, 90));
    fade.setColorAt(1, boardTint(kBoardIndigo, 0));
    area->setBrush(fade);
    area->setPen(QPen(kBoardIndigo, 2));
    area->setPointsVisible(true);
    chart->addSeries(area);
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(0, 0, 0, 0));
    // A long series is drawn at once: animating a year's days held the window.
    if (int(days.size()) <= DashboardController::kAnimatedChartDays) {
        chart->setAnimationOptions(QChart::SeriesAnimations);
        chart->setAnimationDuration(150);
    } else {
        chart->setAnimationOptions(QChart::NoAnimation);
    }
    // Bottom: the day of every k-th day; left: money, thousands separated.
    auto* time = new QDateTimeAxis;
    time->setObjectName(QStringLiteral("salesChartDays"));
    time->setFormat(QStringLiteral("MM-dd"));
    const QList<QDate> ticks = controller_->chartTickDays();
    // The axis spaces its ticks evenly from end to end, so count and range must come from the same
    // list. chartTickDays() gives at least two days here, three for a single day, so the range has
    // a width.
    time->setTickCount(int(ticks.size()));
    time->setRange(QDateTime::fromMSecsSinceEpoch(qint64(noon(ticks.front()))),
                   QDateTime::fromMSecsSinceEpoch(qint64(noon(ticks.back()))));
    time->setGridLineColor(kBoardGrid);
    time->setLineVisible(false);
    // An axis of named values, so that the labels can be the money texts of axisText() at the
    // chosen levels and not numbers in the axis's own format.
    auto* amounts = new QCategoryAxis;
    amounts->setObjectName(QStringLiteral("salesChartAmounts"));
    amounts->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const std::vector<double> levels = axisTicks(top);
    QStringList seen;
    for (const double level : levels) {
        const QString text = shownFigure(controller_->axisText(level));
        // The axis wants each label once. Small levels can round to the same money text, and then
        // the first one stands for them.
        if (seen.contains(text)) continue;
        seen << text;
        amounts->append(text, level);
    }
    // If each plotted amount is 0, the one level is 0 too; the upper end of 1 keeps the range from
    // being empty.
    amounts->setRange(0, std::max(levels.back(), 1.0));
    amounts->setGridLineColor(kBoardGrid);
    amounts->setLineVisible(false);
    // The chart must have both the series and the axes before they can be attached to each other.
    // It also takes ownership of the axes, which are made without a parent.
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(amounts, Qt::AlignLeft);
    area->attachAxis(time);
    area->attachAxis(amounts);
    auto* view = new QChartView(chart, card);
    view->setObjectName(QStringLiteral("salesChartView"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(kChartHeight);
    // Makes the chart reachable with the Tab key, so that a screen reader comes to the description
    // set below.
    view->setFocusPolicy(Qt::TabFocus);
    view->setAccessibleName(tr("Sales Overview"));
    view->setAccessibleDescription(controller_->chartDescription());
    layout->addWidget(view);
    return card;
}

QWidget* DashboardScreen::buildTopTable() {
    QFrame* card = whiteCard(QStringLiteral("topProducts"), figuresPage_);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(
        boardText(tr("Top Selling Products"), QStringLiteral("font-weight: bold; font-size: 14px;"), card));
    // Takes the same rows as the top products' sheet, so card, sheet and table agree; the headers
    // in the table are its own.
    const DashboardSheetContent sheet = controller_->topProductsSheet();
    if (sheet.rows.empty()) {
        // (While they are worked out, the sheet says so.)
        QLabel* none = greyCentred(sheet.empty.isEmpty() ? tr("No sales yet") : sheet.empty, card);
        // A blank text means that the figures are complete and nothing was sold; otherwise the
        // products are still being worked out. The object name tells the two states apart.
        none->setObjectName(sheet.empty.isEmpty() ? QStringLiteral("noSalesYet") : QStringLiteral("topProductsFollow"));
        layout->addWidget(none);
        layout->addStretch(1);
        return card;
    }
    QTableWidget* table = sheetTable({tr("Product"), tr("Units Sold"), tr("Revenue")}, sheet.rows, false, card);
    table->setObjectName(QStringLiteral("topProductsTable"));
    table->setAccessibleName(tr("Top Selling Products"));
    table->setMinimumHeight(kChartHeight);
    layout->addWidget(table);
    return card;
}

void DashboardScreen::arrange() {
    // Resizes arrive before any figures have been read, when there is neither a page nor a grid.
    if (!figuresPage_ || !cardGrid_) return;
    // The figures' own width decides their arrangement, with room kept for
    // the page's scroll bar whether it shows or not: the bar comes and goes
    // with the page's height, which follows the cards' size, so a size taken
    // from the width it leaves never came to rest.
    const int width = content_->width();
    // Skips the work when nothing relevant has changed. The page is compared along with the width
    // because a new page at the same width has tiles that are not yet in its grid.
    if (width == arrangedWidth_ && figuresPage_ == arrangedPage_) return;
    arrangedWidth_ = width;
    arrangedPage_ = figuresPage_;
    const int bar = content_->verticalScrollBar()->sizeHint().width();
    // The 24 are the page's margins of 12 on either side.
    const int usable = std::max(0, width - bar - 24);
    // No card narrower than its figure at its smallest: a figure too long for
    // a quarter of the row makes the cards wrap as on a narrow window, and
    // one too long for a narrow card widens every card alike.
    int needed = 0;
    for (DashboardCardTile* tile : tiles_) needed = std::max(needed, tile->minimumSizeHint().width());
    // Four columns leave three gaps: a usable width of 960 gives (960 - 30) / 4 = 232 a card, so a
    // figure that needs 240 makes the cards wrap even in a wide window.
    const bool wide = width >= kWideCards && needed <= (usable - 3 * kCardGap) / 4;
    const int narrowWidth = std::max(kNarrowCardWidth, needed);
    // Adding one gap to the width makes up for the last card, which has none after it: 600 usable
    // and cards of 190 give 610 / 200 = 3 columns, taking 590. At least one column is kept.
    const int columns = wide ? 4 : std::max(1, (usable + kCardGap) / (narrowWidth + kCardGap));
    // In the wide arrangement the height follows the width: a card 232 wide is 232 / 2.2 = 105
    // high, and none is lower than 64.
    const int wideHeight = std::max(64, int(std::max(1, (usable - 3 * kCardGap) / 4) / 2.2));
    for (DashboardCardTile* tile : tiles_) cardGrid_->removeWidget(tile);
    // A grid does not forget columns it once had, so stretches from an earlier arrangement with
    // more columns would go on taking up width.
    for (int c = 0; c < cardGrid_->columnCount(); ++c) cardGrid_->setColumnStretch(c, 0);
    for (size_t i = 0; i < tiles_.size(); ++i) {
        DashboardCardTile* tile = tiles_[i];
        if (wide) {
            // Undoes a fixed size left by the narrow arrangement: the width is free again for the
            // column to stretch, and the height alone is held.
            tile->setMinimumSize(0, wideHeight);
            tile->setMaximumSize(QWIDGETSIZE_MAX, wideHeight);
        } else {
            tile->setFixedSize(narrowWidth, kNarrowCardHeight);
        }
        // Fills row by row: with four columns, tile 5 goes to row 1, column 1. Without an
        // alignment a wide tile fills its cell; a narrow one keeps its fixed size at the side.
        cardGrid_->addWidget(tile, int(i) / columns, int(i) % columns, wide ? Qt::Alignment() : Qt::AlignLeft);
    }
    for (int c = 0; c < columns; ++c) cardGrid_->setColumnStretch(c, wide ? 1 : 0);
    // The narrow columns stand at the leading side.
    if (!wide) cardGrid_->setColumnStretch(columns, 1);
    // Side by side only above the width of the cards' grid.
    if (lower_) lower_->setDirection(width > kWideCards ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void DashboardScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeFilterBar();
    arrange();
}

// On the first showing the load started by the constructor is normally still running, and
// showAgain() then does nothing. Later it reads again only if the kept figures have been dropped
// meanwhile.
void DashboardScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow(controller_->showAgain());
}

void DashboardScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) showRangeArrow();
}

bool DashboardScreen::eventFilter(QObject* watched, QEvent* event) {
    // The area gets its width from the layout, which may act after the screen's own resizeEvent()
    // has measured the old one. The event is only observed here and goes on its way.
    if (event->type() == QEvent::Resize && content_ && watched == content_) arrange();
    return QWidget::eventFilter(watched, event);
}

// A path takes precedence; the sheet is looked at only when there is none. The low stock and top
// products sheets come from figures already held, while the other two need a read first.
void DashboardScreen::openCard(const DashboardCard& card) {
    if (!card.path.isEmpty()) {
        container_.read(appRouterProvider).push(card.path);
        return;
    }
    switch (card.sheet) {
    case DashboardSheet::LowStock: openSheet(controller_->lowStockSheet()); break;
    case DashboardSheet::TopProducts: openSheet(controller_->topProductsSheet()); break;
    case DashboardSheet::Products:
    case DashboardSheet::Discounts: {
        // The screen can be closed during the read; the guard lets the result be dropped instead
        // of opening a sheet on a destroyed parent.
        QPointer<DashboardScreen> self(this);
        DashboardController* c = controller_;
        // The choice is copied out because the card is a reference to something owned by the
        // caller, which need not last as long as the read.
        const bool products = card.sheet == DashboardSheet::Products;
        QCoro::Task<void> screenTask =
            runScreenTask(this, [self, c, products](ScreenScope& scope) -> QCoro::Task<void> {
                QCoro::Task<DashboardSheetContent> reading = products ? c->productsSheet() : c->discountsSheet();
                QCoro::Task<DashboardSheetContent> step = scope.step(std::move(reading));
                const DashboardSheetContent sheet = co_await std::move(step);
                if (self) self->openSheet(sheet);
            });
        Q_UNUSED(screenTask);
        break;
    }
    case DashboardSheet::None: break;
    }
}

void DashboardScreen::openSheet(const DashboardSheetContent& content) {
    auto* sheet = new DashboardSheetDialog(content, this);
    // Each opening makes a new dialog, which deletes itself when closed. open() returns at once,
    // so the content must be used up in the constructor and not kept by reference.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

}  // namespace vx
