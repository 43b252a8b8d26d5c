/*
 * Shows the sales report as totals, a chart and a table, with controls for the days and the report
 * type. The widgets are made once in the constructor; after that the controller's changed signal
 * leads to refresh(), which fills them again from the controller. User actions go the other way:
 * picking a day sets the range and reloads, while choosing a report only asks the controller for
 * another table. The table model keeps no rows of its own and reads the controller's current table
 * on each call.
 */
#include "presentation/reports/sales_report_screen.h"

#include "core/platform/clock.h"
#include "core/utils/exceptions.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/print/system_print_target.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/reports/statements_widgets.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace vx {

namespace {

const QColor kSalesGreen(0x2E, 0x7D, 0x32);
const QColor kSalesBlue(0x15, 0x65, 0xC0);
const QColor kSalesViolet(0x6A, 0x1B, 0x9A);
const QColor kSalesRed(0xC6, 0x28, 0x28);
const QColor kSalesAccent(0x63, 0x66, 0xF1);

// The locale is fixed, so the month names stay English whatever the system language: 5 June 2026
// gives "05 Jun 2026".
QString shortDay(QDate day) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, QStringLiteral("dd MMM yyyy"));
}

}  // namespace

// Keeps a reference, so the controller must exist before the model and stay alive while a view
// asks it for data.
ReportTableModel::ReportTableModel(const SalesReportController& controller, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {}

// The rows live in the controller, so there is nothing to copy; the reset makes the view drop its
// cached sizes and ask again. Without it the view would go on using the row and column counts of
// the previous table.
void ReportTableModel::reload() {
    beginResetModel();
    endResetModel();
}

int ReportTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(controller_.table().rows.size());
}

int ReportTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(controller_.table().headers.size());
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const {
    const reports::ReportTable& t = controller_.table();
    if (!index.isValid() || std::size_t(index.row()) >= t.rows.size()) return {};
    const QStringList& row = t.rows[std::size_t(index.row())];
    // A row may hold fewer cells than there are headers; the missing ones stay blank.
    if (index.column() >= row.size()) return {};
    const QString& cell = row[index.column()];
    switch (role) {
    // Amounts, signed figures and dates read in their English order right to left.
    case Qt::DisplayRole: return shownCell(cell);
    // The tooltip gives the whole cell, which helps where the column is too narrow and the text is
    // elided.
    case Qt::ToolTipRole: return cell;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(reports::isNumericCell(cell) ? (Qt::AlignRight | Qt::AlignVCenter)
                                                                : (Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::FontRole:
        // Only the first column is set in a heavier weight; the others return nothing and keep the
        // view's font.
        if (index.column() == 0) {
            QFont first;
            first.setWeight(QFont::DemiBold);
            return first;
        }
        return {};
    default: return {};
    }
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const reports::ReportTable& t = controller_.table();
    if (orientation != Qt::Horizontal || section < 0 || section >= t.headers.size()) return {};
    if (role == Qt::DisplayRole) return t.headers[section].toUpper();
    if (role == Qt::TextAlignmentRole) {
        // Decided from the header's own text, not from the upper-case form that is displayed.
        return QVariant::fromValue(reports::isNumericHeader(t.headers[section]) ? (Qt::AlignRight | Qt::AlignVCenter)
                                                                                 : (Qt::AlignLeft | Qt::AlignVCenter));
    }
    return {};
}

SalesReportScreen::SalesReportScreen(ProviderContainer& container, PrintTarget* target, QWidget* parent)
    : QWidget(parent), container_(container), target_(target) {
    setObjectName(QStringLiteral("SalesReportScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    // A target passed in is borrowed and must outlive the screen; otherwise the screen owns the
    // one made here.
    if (!target_) {
        ownTarget_ = std::make_unique<SystemPrintTarget>(this);
        target_ = ownTarget_.get();
    }
    // Made before the widgets, because the report cards read its type and the table model binds to
    // it.
    controller_ = new SalesReportController(container, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(10);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(themedLabel(tr("Sales Report"), "heading", this), 1);
    auto* exportButton = new ReportExportButton(this, tr("Export to Excel CSV"));
    connect(exportButton, &ReportExportButton::pdfChosen, this, [this] { exportPdf(); });
    connect(exportButton, &ReportExportButton::csvChosen, this, [this] { exportCsv(); });
    export_ = exportButton;
    titleRow->addWidget(export_);
    root->addLayout(titleRow);

    pages_ = new ReportPages(tr("Loading the sales report"), this);
    root->addWidget(pages_, 1);
    connect(pages_, &ReportPages::retryRequested, this, &SalesReportScreen::reload);

    // One body for the screen's whole life: refresh() updates its widgets in place, so the layout
    // and the connections made here stay valid across reloads.
    body_ = new QWidget(pages_);
    QWidget* body = body_;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* period = new QHBoxLayout;
    from_ = new QPushButton(body);
    to_ = new QPushButton(body);
    from_->setAccessibleName(tr("From date"));
    to_->setAccessibleName(tr("To date"));
    connect(from_, &QPushButton::clicked, this, [this] { pickDay(true); });
    connect(to_, &QPushButton::clicked, this, [this] { pickDay(false); });
    period->addWidget(from_);
    period->addWidget(to_);
    period->addStretch(1);
    column->addLayout(period);
    chips_ = new QGridLayout;
    chips_->setContentsMargins(0, 0, 0, 0);
    const std::pair<QString, QColor> metrics[] = {
        {tr("Revenue"), kSalesGreen}, {tr("Transactions"), kSalesBlue}, {tr("Qty Sold"), kSalesViolet},
        {tr("Discounts"), kSalesRed}};
    for (const auto& [name, colour] : metrics) {
        auto* chip = new QLabel(body);
        chip->setTextFormat(Qt::PlainText);
        chip->setAccessibleName(name);
        // The name is kept as a property because refresh() replaces the chip's text with name and
        // value together.
        chip->setProperty("metricName", name);
        // HexArgb puts the alpha first, the form Qt style sheets read: the green with alpha 28
        // becomes #1c2e7d32, a faint tint behind text in the full colour.
        chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 4px 8px; "
                                           "font-weight: bold;")
                                .arg(colour.name(), QColor(colour.red(), colour.green(), colour.blue(), 28).name(QColor::HexArgb)));
        metrics_.push_back(chip);
    }
    placeChips(4);
    column->addLayout(chips_);

    auto* strip = new QWidget(body);
    strip->setObjectName(QStringLiteral("salesReportTypes"));
    // The chosen report's card is filled in the accent colour, its text white;
    // the others are white with accent-coloured text.
    const AppTheme& theme = AppTheme::light();
    // A focused card has a border one pixel thicker and padding one pixel smaller, 2 + 7 instead
    // of 1 + 8 vertically, so moving the focus does not change a card's size or shift its
    // neighbours.
    strip->setStyleSheet(
        QStringLiteral("#salesReportTypes QToolButton { background: white; color: %1; border: 1px solid #E2E8F0; "
                       "border-radius: 10px; padding: 8px 10px; font-weight: 600; }"
                       "#salesReportTypes QToolButton:hover { background: %2; }"
                       "#salesReportTypes QToolButton:checked { background: %1; color: white; border: 1px solid %1; }"
                       "#salesReportTypes QToolButton:focus { border: 2px solid %3; padding: 7px 9px; }"
                       "#salesReportTypes QToolButton:checked:focus { border: 2px solid %4; }")
            .arg(cssColor(kSalesAccent), cssColor(QColor(kSalesAccent.red(), kSalesAccent.green(), kSalesAccent.blue(), 24)),
                 cssColor(theme.focusRing), cssColor(theme.focusRingOnFill)));
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    reports_ = new QButtonGroup(this);
    reports_->setExclusive(true);
    for (reports::SalesReportType type : reports::kSalesReportTypes) {
        auto* card = new QToolButton(strip);
        card->setText(reports::salesReportLabel(type));
        card->setAccessibleName(reports::salesReportLabel(type));
        card->setCheckable(true);
        card->setChecked(type == controller_->type());
        card->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Never narrower than its label (the strip scrolls instead), and 120 at least.
        card->ensurePolished();
        // Measured after the style sheet and the text are set, since padding and weight widen the
        // hint: a hint of 95 gives 120, one of 168 stays 168.
        card->setMinimumWidth(std::max(120, card->sizeHint().width()));
        // The type's number serves as the button's id. It is turned back into a type on a click
        // and used by refresh() to find the card, so the numbers must differ, and -1 is not usable
        // because Qt then assigns an id itself.
        reports_->addButton(card, int(type));
        stripRow->addWidget(card);
        reportButtons_.push_back(card);
    }
    stripRow->addStretch(1);
    // idClicked follows clicks only. refresh() checks a card from code, which does not emit it, so
    // updating the cards cannot start another build.
    connect(reports_, &QButtonGroup::idClicked, this, [this](int id) {
        QPointer<SalesReportController> c(controller_);
        const auto type = reports::SalesReportType(id);
        QCoro::Task<void> screenTask = runScreenTask(this, [c, type](ScreenScope&) -> QCoro::Task<void> {
            if (!c) co_return;
            QCoro::Task<void> choosing = c->setType(type);
            co_await std::move(choosing);
        });
        Q_UNUSED(screenTask);
    });
    auto* stripScroll = new QScrollArea(body);
    stripScroll->setWidget(strip);
    stripScroll->setWidgetResizable(true);
    stripScroll->setFrameShape(QFrame::NoFrame);
    stripScroll->setFocusPolicy(Qt::NoFocus);
    stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height comes from the strip's size hint, so this has to follow the loop that adds the
    // cards.
    stripScroll->setFixedHeight(strip->sizeHint().height() + 18);
    column->addWidget(stripScroll);

    auto* heading = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    title_ = themedLabel(QString(), "heading", body);
    subtitle_ = new QLabel(body);
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setStyleSheet(QStringLiteral("color: #757575;"));
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    heading->addLayout(titles, 1);
    rows_ = new QLabel(body);
    rows_->setTextFormat(Qt::PlainText);
    heading->addWidget(rows_);
    column->addLayout(heading);

    chart_ = new QChartView(body);
    chart_->setRenderHint(QPainter::Antialiasing);
    chart_->setMinimumHeight(200);
    chart_->setMaximumHeight(240);
    chart_->setAccessibleName(tr("Chart"));
    column->addWidget(chart_);

    // The order of insertion matters: page 0 is the table and page 1 the "No data" label, and
    // showTable() selects them by number.
    tableStack_ = new QStackedWidget(body);
    table_ = new QTableView(tableStack_);
    model_ = new ReportTableModel(*controller_, this);
    table_->setModel(model_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setAccessibleName(tr("Report table"));
    tableStack_->addWidget(table_);
    empty_ = new QLabel(tr("No data for this period"), tableStack_);
    empty_->setAlignment(Qt::AlignCenter);
    tableStack_->addWidget(empty_);
    column->addWidget(tableStack_, 1);

    setTabOrder(export_, from_);
    setTabOrder(from_, to_);
    // Tab order is set in pairs, so each card is linked to the one before it and the table to the
    // last card.
    QWidget* previous = to_;
    for (QToolButton* card : reportButtons_) {
        setTabOrder(previous, card);
        previous = card;
    }
    setTabOrder(previous, table_);

    connect(controller_, &SalesReportController::changed, this, &SalesReportScreen::refresh);
    // The controller starts as loading, so this shows the loading page; the connection above then
    // carries the changes that reload() causes.
    refresh();
    reload();
}

SalesReportScreen::~SalesReportScreen() = default;

// Lays the chips out row by row. With 2 columns the fourth chip, index 3, goes to row 1, column 1;
// with 4 columns it goes to row 0, column 3. An unchanged count returns at once, so dragging the
// window edge does not rebuild the grid at each step.
void SalesReportScreen::placeChips(int columns) {
    if (columns == chipColumns_) return;
    chipColumns_ = columns;
    for (QLabel* chip : metrics_) chips_->removeWidget(chip);
    for (std::size_t i = 0; i < metrics_.size(); ++i) chips_->addWidget(metrics_[i], int(i) / columns, int(i) % columns);
}

void SalesReportScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Two totals a line on a narrow window, all four on a wide one.
    placeChips(width() < 800 ? 2 : 4);
    // Column widths are fixed pixel values worked out from the viewport, so they have to be
    // computed again when the size changes.
    fitColumns();
}

void SalesReportScreen::reload() {
    // The task may run or resume after the screen's controller is deleted, hence the guarded
    // pointer.
    QPointer<SalesReportController> c(controller_);
    runScreenTask(this, [c](ScreenScope&) -> QCoro::Task<void> {
        if (c) co_await c->load();
    });
}

QPushButton* SalesReportScreen::retryButton() const { return pages_->retryButton(); }

QLabel* SalesReportScreen::errorLabel() const { return pages_->failureText(); }

void SalesReportScreen::refresh() {
    const SalesReportController& c = *controller_;
    if (c.loading()) {
        pages_->showLoading();
        return;
    }
    if (!c.loaded()) {
        pages_->showFailure(c.error());
        return;
    }
    pages_->showStandingBody(body_);
    from_->setText(tr("From: %1").arg(shownFigure(shortDay(c.range().from))));
    to_->setText(tr("To: %1").arg(shownFigure(shortDay(c.range().to))));
    // In the same order as the metrics in the constructor, because the loop pairs them by index.
    const QString values[] = {c.revenueText(), c.transactionsText(), c.quantityText(), c.discountText()};
    for (std::size_t i = 0; i < metrics_.size(); ++i) {
        metrics_[i]->setText(metrics_[i]->property("metricName").toString() + QStringLiteral(": ") +
                             shownFigure(values[i]));
        metrics_[i]->setAccessibleDescription(values[i]);
    }
    // Follows the chosen type, while the title below follows the shown one. The two differ while a
    // new table is being built, so the card answers at once and the title changes together with
    // its rows.
    if (QAbstractButton* card = reports_->button(int(c.type()))) card->setChecked(true);
    title_->setText(reports::salesReportLabel(c.shownType()));
    subtitle_->setText(c.range().label());
    rows_->setText(tr("%1 rows").arg(c.table().rows.size()));
    showTable();
    showChart();
    figuresNotice_.follow(this, c.anyBeyondRange());
}

void SalesReportScreen::showTable() {
    // The model is reset first, so that the widths are set on the columns of the new table.
    model_->reload();
    fitColumns();
    tableStack_->setCurrentIndex(controller_->table().rows.empty() ? 1 : 0);
}

void SalesReportScreen::fitColumns() {
    // The columns share the table's width by their weights, at least its narrowest width.
    const reports::ReportTable& t = controller_->table();
    // Each column gets its share of the weights: weights 3, 2 and 1 over 900 pixels give 450, 300
    // and 150. Whole-number division may leave a few pixels unused at the right.
    int weights = 0;
    for (int w : t.flex) weights += w;
    // On a narrow window minWidth wins, so the columns run wider than the viewport and the table
    // scrolls sideways instead of squeezing them.
    const int width = std::max(t.minWidth, table_->viewport()->width());
    // The test on weights also prevents a division by zero.
    for (std::size_t i = 0; i < t.flex.size() && weights > 0; ++i) {
        table_->setColumnWidth(int(i), width * t.flex[i] / weights);
    }
}

void SalesReportScreen::showChart() {
    const std::vector<reports::ChartBar> bars = controller_->chart();
    // A new chart is built each time instead of editing the old one, so no series or axis of the
    // previous report is left behind.
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setTitle(reports::salesReportLabel(controller_->shownType()));
    auto* set = new QBarSet(tr("Sales"));
    set->setColor(kSalesBlue);
    QStringList categories;
    QStringList figures;
    double top = 0;
    for (const reports::ChartBar& bar : bars) {
        // Drawn in floating point; the figure told is the exact one.
        const double value = bar.amount.inRange() ? bar.amount.amount()->toReal() : 0.0;
        // An amount beyond range is still appended, as 0, because values and categories are
        // matched by position; leaving one out would shift the later bars to the wrong labels.
        set->append(value);
        top = std::max(top, value);
        categories.append(bar.label);
        figures.append(bar.label + QStringLiteral(": ") + kit::figureMoney(controller_->format(), bar.amount));
    }
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(categories);
    chart->addAxis(axisX, Qt::AlignBottom);
    // A series can be attached to an axis only after both have been added to the chart, which
    // fixes the order of these steps.
    series->attachAxis(axisX);
    auto* axisY = new QValueAxis;
    // A tenth of headroom keeps the highest bar off the top edge: 870 gives a range to 957 before
    // rounding. With no positive bar the range is 0 to 1, so it is never empty.
    axisY->setRange(0, top > 0 ? top * 1.1 : 1);
    // Round steps (1, 2 or 5 x 10^n), not fractions of the highest bar.
    axisY->applyNiceNumbers();
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    // setChart() hands the previous chart back to the caller, so it is fetched first and deleted
    // once the view no longer uses it.
    QChart* old = chart_->chart();
    chart_->setChart(chart);
    delete old;
    // The figures as text, for a screen reader and for whoever reads numbers.
    const QString told = figures.join(QStringLiteral("; "));
    chart_->setAccessibleDescription(told);
    chart_->setToolTip(told);
    // An empty report hides the chart and leaves the space to the table area.
    chart_->setVisible(!bars.empty() && !controller_->table().rows.empty());
}

// Changes one end of the range and leaves the other. A start picked after the end is allowed: with
// 1 to 30 June, choosing 5 July as the start gives 30 June to 5 July, because setRange() puts the
// days in order.
void SalesReportScreen::pickDay(bool start) {
    const reports::SalesReportRange current = controller_->range();
    const QDate today = container_.read(clockProvider).now().toLocalTime().date();
    // The picker opens on the current end's day and runs to the last day of next year, so in 2026
    // the latest choice is 31 December 2027.
    const std::optional<QDate> picked = pickDate(this, start ? current.from : current.to, QDate(2020, 1, 1),
                                                 QDate(today.year() + 1, 12, 31));
    // No day was picked, so neither the range nor the figures are touched.
    if (!picked) return;
    reports::SalesReportRange next = current;
    (start ? next.from : next.to) = *picked;
    controller_->setRange(next);
    // setRange() reads nothing itself; without this call the old figures would stay under the new
    // dates.
    reload();
}

void SalesReportScreen::exportPdf() {
    try {
        controller_->print(*target_);
    } catch (const std::exception&) {
        // The text is taken inside the handler, because current_exception() returns the failure
        // only while it is being handled.
        container_.read(windowMessagesProvider)
            .show(MessageKind::error, tr("Export failed: ") + userMessageOf(std::current_exception()));
    }
}

void SalesReportScreen::exportCsv() {
    // The controller fills the clipboard and returns the text to show, so the message here needs
    // no wording of its own.
    const QString message = controller_->copyCsv();
    container_.read(windowMessagesProvider).show(MessageKind::success, message, 4000);
}

}  // namespace vx
