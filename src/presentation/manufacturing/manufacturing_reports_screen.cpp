/*
 * Builds the report page once in the constructor and afterwards only refills it. The controller
 * holds the period, the paging and the report; user choices go to it, and its changed signal leads
 * back to refresh(), which redraws figures, charts, text and table from the same report. Both
 * chart cards are stacks with a message at index 0 and the chart at index 1, and refresh() relies
 * on that order. Layout direction is handled apart from the data, by arrange(), on construction
 * and on each resize.
 */
#include "presentation/manufacturing/manufacturing_reports_screen.h"

#include "core/utils/formatters.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/choice_box.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "presentation/kit/widgets/reading_order.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>

namespace vx::mfg {

namespace {

const QColor kMfgIndigo(0x4F, 0x46, 0xE5);
// Below this width the page stacks its header and its figures.
constexpr int kReportsNarrowWidth = 640;

// The fixed height keeps the card the same size whatever the data. The legend is hidden because
// the card's title already names the one quantity drawn.
QChartView* mfgChartView(QWidget* parent, const QString& name) {
    auto* view = new QChartView(parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFixedHeight(280);
    view->setAccessibleName(name);
    view->chart()->legend()->hide();
    view->chart()->setBackgroundRoundness(0);
    return view;
}

// Upper end of the value axis, leaving a tenth of headroom above the highest day: a highest total
// of 50 gives 55. With no days, or only zero totals, it returns 1, since a range from 0 to 0 would
// leave the axis without any extent.
double mfgChartTop(const ProductionReport& report) {
    double top = 0;
    for (const DayTotal& d : report.days) top = std::max(top, d.total);
    return top <= 0 ? 1 : top * 1.1;
}

// Rebuilds the chart from nothing on each call, so no series or axis of the previous report
// survives. Bars and labels are appended in one loop and so stay in step, one category for each
// day.
void mfgFillBarChart(QChart* chart, const ProductionReport& report) {
    chart->removeAllSeries();
    // removeAllSeries() deletes the series but leaves the axes. removeAxis() hands ownership back
    // to the caller, hence the delete; without it each refresh would leak two axes. axes() returns
    // a list by value, so removing during the loop does not disturb it.
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    auto* set = new QBarSet(QObject::tr("Output"));
    set->setColor(kMfgIndigo);
    QStringList labels;
    for (const DayTotal& d : report.days) {
        *set << d.total;
        labels << dayLabel(d.day);
    }
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    x->setGridLineVisible(false);
    auto* y = new QValueAxis;
    y->setRange(0, mfgChartTop(report));
    // Rounds the range that is already set to even tick steps, so it has to come after setRange().
    y->applyNiceNumbers();
    y->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // The chart must already hold both the series and the axis, so attaching comes last. An
    // unattached series would not be scaled by the axes shown.
    series->attachAxis(x);
    series->attachAxis(y);
}

// Draws each day at its index, not at its date: three days lie at x = 0, 1 and 2. The shaded area
// and the visible stroke are separate series over the same totals, because the area is painted
// without an outline.
void mfgFillLineChart(QChart* chart, const ProductionReport& report) {
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    // The area owns its two lines, so they go with it.
    auto* area = new QAreaSeries;
    auto* upper = new QLineSeries(area);
    auto* lower = new QLineSeries(area);
    const int count = int(report.days.size());
    for (int i = 0; i < count; ++i) {
        upper->append(i, report.days[std::size_t(i)].total);
        // The lower edge lies on zero, so the shading reaches from the axis up to the day's total.
        lower->append(i, 0);
    }
    area->setUpperSeries(upper);
    area->setLowerSeries(lower);
    QColor fill = kMfgIndigo;
    fill.setAlphaF(0.1);
    area->setBrush(fill);
    area->setPen(Qt::NoPen);
    auto* line = new QLineSeries;
    for (int i = 0; i < count; ++i) line->append(i, report.days[std::size_t(i)].total);
    QPen pen(kMfgIndigo);
    pen.setWidth(3);
    line->setPen(pen);
    // Markers keep a report of one day visible, as a line with a single point has no segment to
    // draw.
    line->setPointsVisible(true);
    // The area goes in before the line so that the line is painted over the shading.
    chart->addSeries(area);
    chart->addSeries(line);
    auto* x = new QCategoryAxis;
    // Puts a label at its own x value instead of in the middle of the interval that ends there, so
    // it stands under its day's point.
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int i = 0; i < count; ++i) {
        // Days left out by lineChartLabels() keep their point on the line and only lose their
        // label, which keeps long periods readable.
        if (lineChartLabels(i, count)) x->append(dayLabel(report.days[std::size_t(i)].day), i);
    }
    // Seven days give the range 0 to 6, with the first and last points on the edges. A single day
    // would give 0 to 0, so it gets -0.5 to 0.5 instead, which centres its point at x = 0.
    x->setRange(count > 1 ? 0 : -0.5, count > 1 ? count - 1 : 0.5);
    x->setGridLineVisible(false);
    auto* y = new QValueAxis;
    y->setRange(0, mfgChartTop(report));
    y->applyNiceNumbers();
    y->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(area), static_cast<QAbstractSeries*>(line)}) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
}

// Returns the card and also writes its stack and chart view through the two pointers, so the
// caller can fill them later. The message is added first and the chart second; this gives the
// indexes 0 and 1 that refresh() switches between.
QWidget* mfgChartCard(const QString& title, const QString& text, QStackedWidget** stack, QChartView** view,
                   QWidget* parent) {
    auto* card = new QWidget(parent);
    card->setProperty("vxRole", QStringLiteral("card"));
    auto* column = new QVBoxLayout(card);
    column->addWidget(themedLabel(title, "cardTitle", card));
    if (!text.isEmpty()) column->addWidget(themedLabel(text, "muted", card));
    *stack = new QStackedWidget(card);
    QLabel* none = themedLabel(QObject::tr("No completed production in this period."), "muted", *stack);
    none->setAlignment(Qt::AlignCenter);
    (*stack)->addWidget(none);
    *view = mfgChartView(*stack, title);
    (*stack)->addWidget(*view);
    column->addWidget(*stack);
    return card;
}

}  // namespace

ReportsScreen::ReportsScreen(ProviderContainer& container, const QString& feature, QWidget* parent)
    : ManufacturingPage(container, QStringLiteral("manufacturingReportsPage"), parent) {
    // Parented to the page, so Qt deletes it along with the page. It is created first because
    // isAnalysis() picks the titles below; the figures, charts and table are built the same way
    // for both kinds of report.
    controller_ = new ReportsController(container, feature, this);
    const bool analysis = controller_->isAnalysis();
    makeBody(this);

    auto* scroll = new PageScrollArea(body_);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(14);
    // The titles beside the period and the export; above them on a narrow page.
    head_ = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* titles = new QVBoxLayout;
    for (QLabel* title :
         {themedLabel(analysis ? tr("Production Analysis") : tr("Daily Production Report"), "heading", page),
          themedLabel(analysis ? tr("Output volume and finished-product performance.")
                               : tr("Completed production grouped by day."),
                      "muted", page)}) {
        title->setWordWrap(true);
        titles->addWidget(title);
    }
    head_->addLayout(titles, 1);
    auto* controls = new QHBoxLayout;
    period_ = new ChoiceBox(page);
    period_->setObjectName(QStringLiteral("reportPeriod"));
    period_->setAccessibleName(tr("Period"));
    period_->addItem(tr("Last 7 days"), 7);
    period_->addItem(tr("Last 30 days"), 30);
    period_->addItem(tr("Last 90 days"), 90);
    // Selects 30 days. This does not reach the controller, since activated is emitted only for a
    // choice made by the user, so the entry shown here has to agree with the period the controller
    // starts with.
    period_->setCurrentIndex(1);
    connect(period_, &QComboBox::activated, this,
            [this](int index) { controller_->setPeriodDays(period_->itemData(index).toInt()); });
    controls->addWidget(period_, 0, Qt::AlignBottom);
    export_ = new QPushButton(tr("Export CSV"), page);
    export_->setObjectName(QStringLiteral("exportCsv"));
    export_->setAccessibleName(tr("Export CSV"));
    connect(export_, &QPushButton::clicked, this, [this] { exportCsv(); });
    controls->addWidget(export_, 0, Qt::AlignBottom);
    head_->addLayout(controls);
    column->addLayout(head_);

    // The two figures side by side; one above the other on a narrow page.
    metrics_ = new QBoxLayout(QBoxLayout::LeftToRight);
    QBoxLayout* metrics = metrics_;
    // Each pair couples a caption with the address of the member that receives its value label, so
    // one loop builds both cards and sets output_ and completed_ for refresh() to fill.
    for (auto [label, target] : {std::pair{tr("Completed output"), &output_}, std::pair{tr("Completed orders"), &completed_}}) {
        auto* card = new QWidget(page);
        card->setProperty("vxRole", QStringLiteral("card"));
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->addWidget(themedLabel(label, "muted", card));
        *target = themedLabel(QStringLiteral("0"), "heading", card);
        (*target)->setAccessibleName(label);
        cardColumn->addWidget(*target);
        metrics->addWidget(card, 1);
    }
    column->addLayout(metrics);
    column->addWidget(mfgChartCard(analysis ? tr("Production trend") : tr("Daily output"), QString(), &barStack_, &barChart_,
                                page));
    column->addWidget(mfgChartCard(tr("Production output trend"), tr("Daily output movement over the selected period."),
                                &lineStack_, &lineChart_, page));
    figures_ = themedLabel(QString(), "bodySmall", page);
    figures_->setObjectName(QStringLiteral("chartFigures"));
    figures_->setAccessibleName(tr("Daily output figures"));
    figures_->setWordWrap(true);
    // Lets the figures be selected and copied with the mouse or the keyboard, which the drawn
    // charts do not offer.
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(figures_);

    model_ = new LinesModel({tr("Reference"), tr("Product"), tr("Quantity"), tr("Completed"), tr("Status")}, this);
    table_ = listTable(tr("Completed orders"), page);
    table_->setObjectName(QStringLiteral("reportOrders"));
    table_->setModel(model_);
    // Has to follow setModel(), because the header has no section 1 before the model supplies its
    // columns. The product column takes up the spare width.
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    column->addWidget(table_);
    pagination_ = new PaginationBar(page);
    column->addWidget(pagination_);
    connect(pagination_, &PaginationBar::pageChosen, controller_, &ReportsController::setPage);
    connect(pagination_, &PaginationBar::pageSizeChosen, controller_, &ReportsController::setPageSize);
    // The page is handed over once its layout is in place; QScrollArea does not show a widget
    // whose layout is only added afterwards.
    scroll->setWidget(page);
    body_->addWidget(scroll);
    column_->addWidget(body_);
    connect(controller_, &WatchingController::changed, this, &ReportsScreen::refresh);
    // The signal reports later changes only, so the first state is drawn by hand. arrange()
    // follows for the starting width.
    refresh();
    arrange();
}

void ReportsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Picks the direction from the page's own width: 639 stacks the parts, 640 sets them side by side.
// The direction is set only when it differs, so that resizing within one range does not invalidate
// the layouts again and again.
void ReportsScreen::arrange() {
    const QBoxLayout::Direction direction =
        width() < kReportsNarrowWidth ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (head_->direction() != direction) head_->setDirection(direction);
    if (metrics_->direction() != direction) metrics_->setDirection(direction);
}

// Index 0 is the completed output; every other index gives the completed orders. The text is
// returned as displayed, already formatted.
QString ReportsScreen::metricValue(int index) const { return index == 0 ? output_->text() : completed_->text(); }

QString ReportsScreen::chartFiguresText() const { return figures_->text(); }

// Copies the controller's current report into every widget. When showStatus() returns true it
// stops at once, leaving the widgets with their earlier content.
void ReportsScreen::refresh() {
    if (showStatus(*controller_)) return;
    const ProductionReport& report = controller_->report();
    output_->setText(ShownFmt::num(report.totalOutput));
    completed_->setText(QString::number(report.completedCount));
    const bool any = !report.days.empty();
    barStack_->setCurrentIndex(any ? 1 : 0);
    lineStack_->setCurrentIndex(any ? 1 : 0);
    // With no days the charts are not touched. Their old series may remain, but the stacks are
    // already showing the message in front of them.
    if (any) {
        mfgFillBarChart(barChart_->chart(), report);
        mfgFillLineChart(lineChart_->chart(), report);
    }
    // Runs for an empty report too, where it clears the figures of the previous period.
    QStringList figures;
    for (const DayTotal& d : report.days) figures << dayLabel(d.day) + QStringLiteral(": ") + ShownFmt::num(d.total);
    figures_->setText(figures.join(QLatin1Char('\n')));

    const qint64 total = qint64(report.orders.size());
    const qint64 size = controller_->paging().size;
    const qint64 shown = controller_->shownPage();
    std::vector<TableLine> lines;
    // The page number counts from 0 and the end is capped at the total: 23 orders at 10 a page
    // give rows 20 to 22 on page 2. With no orders the loop does not run and the table is emptied.
    for (qint64 i = shown * size; i < std::min(total, (shown + 1) * size); ++i) {
        const ReportOrderLine& o = report.orders[std::size_t(i)];
        lines.push_back({.cells = {o.reference, o.productName.value_or(tr("Unknown")), ShownFmt::num(o.quantity),
                                   ShownFmt::date(o.completedAt), statusText(o.status)},
                         .colors = {std::nullopt, std::nullopt, std::nullopt, std::nullopt, toneColor(statusTone(o.status))}});
    }
    model_->setLines(std::move(lines));
    pagination_->display(total, size, shown);
    body_->setCurrentIndex(1);
}

// Has no suspension point, so the text is on the clipboard and the message requested before the
// call returns. The button can therefore drop the returned task.
QCoro::Task<void> ReportsScreen::exportCsv() {
    QGuiApplication::clipboard()->setText(controller_->csv());
    container_.read(windowMessagesProvider)
        .show(MessageKind::success, tr("Production CSV copied. Paste it into Excel or Sheets."), 4000);
    co_return;
}

}  // namespace vx::mfg
