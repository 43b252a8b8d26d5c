/*
 * Builds the profit and loss page from the figures its controller holds. load() starts the
 * controller's read in a screen task; the controller's changed signal brings refresh(), which
 * shows the loading page, the failure page or a newly built body of sections and results. The
 * helpers in the unnamed namespace only turn ready-formatted text into widgets, so amounts are
 * formatted, and losses decided, in refresh(). Both exports start from the controller's rows, not
 * from the widgets.
 */
#include "presentation/reports/profit_loss_screen.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/print/system_print_target.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/app_icons.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/kit/widgets/tinted_icon.h"
#include "presentation/reports/statements_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace vx {

namespace {

// Green marks revenue and results that are not a loss, orange the cost of goods, red the
// deductions, expenses and losses. The leading FF is the alpha byte, so these colours are opaque.
const QColor kPnlGreen = QColor::fromRgba(0xFF22C55E);
const QColor kPnlOrange = QColor::fromRgba(0xFFF97316);
const QColor kPnlRed = QColor::fromRgba(0xFFEF4444);

// One row inside a section. Its value is text that is already formatted, so a row can also carry
// something that is no amount, such as the "-" shown when there are no expenses.
struct PnlLine {
    QString label;
    QString value;
    // Empty means the row has no second line.
    QString subtitle;
    // Unset leaves the value in the label's ordinary text colour.
    std::optional<QColor> colour;
    bool bold = false;
};

// Plain text keeps a name that happens to hold markup readable as typed instead of rendering it.
// Labels wrap by default; callers that show an amount turn this off again, so a figure is not
// split over two lines.
QLabel* pnlText(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

QWidget* pnlLineWidget(const PnlLine& line, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setAccessibleName(line.label);
    row->setAccessibleDescription(line.value);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(pnlText(line.label, line.bold ? QStringLiteral("font-weight: bold; font-size: 15px;") : QString(), row));
    if (!line.subtitle.isEmpty())
        texts->addWidget(pnlText(line.subtitle, QStringLiteral("color: #757575; font-size: 11px;"), row));
    // The stretch of 1, against 0 for the value, gives the spare width to the texts and keeps the
    // values at the right edge.
    layout->addLayout(texts, 1);
    QString style = line.bold ? QStringLiteral("font-weight: bold;") : QString();
    // Appended to the weight, so a bold line with a colour gets both rules.
    if (line.colour) style += QStringLiteral(" color: %1;").arg(cssColor(*line.colour));
    QLabel* value = pnlText(shownFigure(line.value), style, row);
    value->setWordWrap(false);
    value->setObjectName(QStringLiteral("pnlLineValue"));
    layout->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

// A section that opens to its lines: its icon, title and value in its colour;
// closed at first.
QFrame* pnlAccordion(const QString& title, const QString& value, AppIcon icon, const QColor& colour,
                     const std::vector<PnlLine>& lines, const std::optional<PnlLine>& footer, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("pnlSection"));
    card->setAccessibleName(title);
    // The selector names this card only. QLabel derives from QFrame, so a rule for QFrame in
    // general would draw the border round the labels inside as well.
    card->setStyleSheet(QStringLiteral("#pnlSection { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 8);
    auto* header = new QToolButton(card);
    header->setObjectName(QStringLiteral("pnlSectionHeader"));
    header->setCheckable(true);
    header->setAutoRaise(true);
    header->setAccessibleName(title);
    header->setAccessibleDescription(value);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->setIcon(appIcon(icon, colour, 22));
    header->setText(title + QStringLiteral("   ") + shownFigure(value));
    header->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; text-align: left; color: %1; }").arg(cssColor(colour)));
    column->addWidget(header);
    auto* details = new QWidget(card);
    details->setObjectName(QStringLiteral("pnlSectionLines"));
    auto* detailColumn = new QVBoxLayout(details);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    for (const PnlLine& line : lines) detailColumn->addWidget(pnlLineWidget(line, details));
    // Only a section with a closing line gets the rule and the footer; on this screen that is the
    // cost of goods.
    if (footer) {
        auto* rule = new QFrame(details);
        rule->setFrameShape(QFrame::HLine);
        rule->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
        detailColumn->addWidget(rule);
        detailColumn->addWidget(pnlLineWidget(*footer, details));
    }
    // Hidden to match the header, which starts unchecked; from then on toggled carries the checked
    // state to the lines. If they started visible, the first click would seem to do nothing.
    details->setVisible(false);
    column->addWidget(details);
    QObject::connect(header, &QToolButton::toggled, details, &QWidget::setVisible);
    return card;
}

// A result: its icon, label and value in its colour; a prominent one larger
// on a tinted background.
QFrame* pnlTotal(const QString& label, const QString& value, AppIcon icon, const QColor& colour, bool prominent,
                 QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("pnlTotal"));
    card->setAccessibleName(label);
    card->setAccessibleDescription(value);
    // An alpha of 30 out of 255 is about 12 percent opacity, so the background is only tinted
    // while the border and the amount keep the full colour.
    const QColor tint(colour.red(), colour.green(), colour.blue(), prominent ? 30 : 0);
    card->setStyleSheet(QStringLiteral("#pnlTotal { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(prominent ? cssColor(tint) : QStringLiteral("white"), cssColor(colour)));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, prominent ? 14 : 10, 12, prominent ? 14 : 10);
    row->addWidget(new TintedIcon(icon, colour, prominent ? 40 : 32, prominent ? 24 : 20, true, card));
    const int px = prominent ? 18 : 15;
    row->addWidget(pnlText(label, QStringLiteral("font-weight: bold; font-size: %1px;").arg(px), card), 1);
    // The first arg() fills %1 with the size and the second fills %2 with the colour, so a
    // prominent amount gets font-size: 18px.
    QLabel* amount = pnlText(shownFigure(value), QStringLiteral("font-weight: bold; font-size: %1px; color: %2;").arg(px).arg(cssColor(colour)), card);
    amount->setWordWrap(false);
    amount->setObjectName(QStringLiteral("pnlTotalValue"));
    row->addWidget(amount);
    return card;
}

}  // namespace

// The pages and connections come before the last two calls, because refresh() writes to pages_ and
// load() reports through changed. The controller starts out as loading, so the first refresh()
// shows the loading page.
ProfitLossScreen::ProfitLossScreen(ProviderContainer& container, PrintTarget* target, QWidget* parent)
    : QWidget(parent), container_(container), controller_(new ProfitLossController(container, this)), target_(target) {
    setObjectName(QStringLiteral("PnlReportScreen"));
    // A target given by the caller is used but not owned, so it must outlive the screen; without
    // one the screen makes and keeps its own.
    if (!target_) {
        ownTarget_ = std::make_unique<SystemPrintTarget>(this);
        target_ = ownTarget_.get();
    }
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 12);
    root->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(themedLabel(tr("Profit & Loss"), "heading", this), 1);
    export_ = new ReportExportButton(this);
    top->addWidget(export_);
    root->addLayout(top);
    pages_ = new ReportPages(tr("Loading the profit and loss"), this);
    root->addWidget(pages_, 1);
    connect(controller_, &ReportController::changed, this, &ProfitLossScreen::refresh);
    connect(pages_, &ReportPages::retryRequested, this, &ProfitLossScreen::load);
    connect(export_, &ReportExportButton::pdfChosen, this, &ProfitLossScreen::exportPdf);
    connect(export_, &ReportExportButton::csvChosen, this, &ProfitLossScreen::exportCsv);
    refresh();
    load();
}

// Defined here because the header only forward-declares PrintTarget, and the unique_ptr needs the
// complete type to delete it.
ProfitLossScreen::~ProfitLossScreen() = default;

// The task holds a guarded pointer, so nothing is read if the controller is already gone when the
// task's body runs. "Retry" comes through here too.
void ProfitLossScreen::load() {
    QPointer<ProfitLossController> c(controller_);
    runScreenTask(this, [c](ScreenScope&) -> QCoro::Task<void> {
        if (c) co_await c->load();
    });
}

// Takes the same exportRows() as exportCsv(), so a change to those rows reaches both exports.
void ProfitLossScreen::exportPdf() {
    printReport(container_, *target_, reports::profitLossDocument(controller_->exportRows()));
}

void ProfitLossScreen::exportCsv() { copyReportCsv(container_, reports::profitLossCsv(controller_->exportRows())); }

void ProfitLossScreen::refresh() {
    const ProfitLossController& c = *controller_;
    if (c.loading()) return pages_->showLoading();
    // Missing figures count as a failure even when the error text is empty; this also guards the
    // dereference below.
    if (!c.error().isEmpty() || !c.figures()) return pages_->showFailure(c.error());
    const reports::ProfitAndLoss& f = *c.figures();
    auto money = [&c](const kit::MoneyFigure& figure) { return c.money(figure); };
    // The amounts inside the lines' explanations, shown in their English
    // order right to left (the lines' own values are shown so by the lines).
    auto shownMoney = [&money](const kit::MoneyFigure& figure) { return shownFigure(money(figure)); };

    // Each refresh builds a new body, so a section the user had opened is closed again after a
    // reload.
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(pnlAccordion(
        tr("Revenue"), money(f.revenue()), AppIcon::Growth, kPnlGreen,
        {{tr("Total Sales"), money(f.totalSales()), tr("Sales before their discounts")},
         {tr("Returns & Discounts"), QStringLiteral("- ") + money(f.returnsAndDiscounts()),
          tr("Discounts: %1 - Returns: %2").arg(shownMoney(f.discounts), shownMoney(f.returns)), kPnlRed}},
        std::nullopt, body));
    // The header and the bold footer both show f.cogs. The stock lines between them are shown
    // beside it and are not added up here.
    column->addWidget(pnlAccordion(
        tr("Cost of Goods Sold (COGS)"), money(f.cogs), AppIcon::InventoryBox, kPnlOrange,
        {{tr("New Stock"), money(f.newStock),
          tr("Total Invoiced: %1 - Total Paid: %2 Bal: %3")
              .arg(shownMoney(f.newStock), shownMoney(f.supplierPaid), shownMoney(f.supplierBalance))},
         {tr("Current Inventory Value"), money(f.inventoryValue),
          tr("%1 units at cost price").arg(f.inventoryUnits)}},
        PnlLine{tr("Total COGS (Actual Cost of Sold Items)"), money(f.cogs), {}, std::nullopt, true}, body));
    const bool grossLoss = reports::isBelowZero(f.grossProfit());
    column->addWidget(pnlTotal(tr("Gross Profit"), money(f.grossProfit()), AppIcon::BarChart,
                               grossLoss ? kPnlRed : kPnlGreen, false, body));
    std::vector<PnlLine> expenses;
    // Only name and amount are given; the other members keep their defaults, so an expense has no
    // subtitle, no colour and no bold text.
    for (const reports::ExpenseShare& share : f.expenseBreakdown) expenses.push_back({share.name, money(share.amount)});
    // Keeps the section from opening to nothing when no expense was recorded.
    if (expenses.empty()) expenses.push_back({tr("No operating expenses"), QStringLiteral("-")});
    column->addWidget(pnlAccordion(tr("Operating Expenses"), money(f.totalExpenses), AppIcon::MoneyOff, kPnlRed,
                                   expenses, std::nullopt, body));
    column->addWidget(
        pnlTotal(tr("Total Operating Expenses"), money(f.totalExpenses), AppIcon::Receipt, kPnlRed, false, body));
    // The sign picks both the icon and the colour here, while the gross result above changes only
    // its colour.
    const bool netLoss = reports::isBelowZero(f.netProfit());
    column->addWidget(pnlTotal(tr("Net Profit"), money(f.netProfit()), netLoss ? AppIcon::MoneyOff : AppIcon::Growth,
                               netLoss ? kPnlRed : kPnlGreen, true, body));
    pages_->showBody(body);
    // Reached only when figures are shown; loading and failure return earlier and leave the notice
    // as it was.
    figuresNotice_.follow(this, f.anyBeyondRange());
}

}  // namespace vx
