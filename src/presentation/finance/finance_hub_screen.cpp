/*
 * Shows the finance hub as a body that is thrown away and built anew. The constructor draws what
 * is known at once and then starts reading the role's name; if that changes the access, the
 * controller's signal causes a second build. Resizing and showing rebuild only when the number of
 * columns differs. The outer column_ stays for the screen's life, while body_, cards_, chips_ and
 * columns_ describe the current build and are replaced together in rebuild().
 */
#include "presentation/finance/finance_hub_screen.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/menu/main_menu.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/page_scroll_area.h"
#include "services/finance/finance_registers.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>

namespace vx {

namespace {

constexpr int kFinancePageMaxWidth = 1180;

// One step of the flow panel: its number in bold, then its label.
QLabel* financeFlowChip(int number, const QString& label, QWidget* parent) {
    auto* chip = new QLabel(parent);
    chip->setTextFormat(Qt::RichText);
    // The text is rich text, so the label is escaped: "R&D" would otherwise be read as markup. The
    // label is filled in last, so a percent sign in it is not taken for a placeholder. The
    // accessible name uses the plain label.
    chip->setText(QStringLiteral("<b>%1</b>&nbsp;&nbsp;%2").arg(number).arg(label.toHtmlEscaped()));
    chip->setAccessibleName(QStringLiteral("%1 %2").arg(number).arg(label));
    chip->setObjectName(QStringLiteral("financeFlowChip"));
    chip->setStyleSheet(QStringLiteral("QLabel { background: #f1f5f9; border-radius: 12px; padding: 4px 10px; }"));
    return chip;
}

}  // namespace

FinanceHubScreen::FinanceHubScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FinanceScreen"));
    controller_ = new FinanceHubController(container, this);
    column_ = fillWithPageColumn(this);
    // Both signals are connected before loadAccess() starts, so a change reported by that first
    // read is not missed.
    connect(controller_, &FinanceHubController::changed, this, &FinanceHubScreen::rebuild);
    connect(controller_, &FinanceHubController::sessionChanged, this, &FinanceHubScreen::loadAccess);
    rebuild();
    loadAccess();
}

// The columns follow the top-level window and not the space the page gets inside it. Before the
// screen is placed in a window, window() is the screen itself.
int FinanceHubScreen::windowWidth() const { return window() ? window()->width() : width(); }

void FinanceHubScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Going from 950 to 1100 stays at three columns and keeps the widgets. The margins and title
    // depend only on whether the count is 0, so this test covers them too.
    if (financeHubColumns(windowWidth()) != columns_) rebuild();
}

void FinanceHubScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The screen may have been put into its window since it was built, so the count is checked
    // again here.
    if (financeHubColumns(windowWidth()) != columns_) rebuild();
}

// The task holds a guarded pointer and does nothing if the controller is already gone when it
// starts.
void FinanceHubScreen::loadAccess() {
    QPointer<FinanceHubController> controller(controller_);
    runScreenTask(this, [controller](ScreenScope&) -> QCoro::Task<void> {
        if (controller) co_await controller->load();
    });
}

void FinanceHubScreen::rebuild() {
    columns_ = financeHubColumns(windowWidth());
    const bool narrow = columns_ == 0;
    // A rebuild can be set off by a signal or event still being handled, so the old body is
    // deleted later, from the event loop. Hiding it now keeps it from showing beside the new one.
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    // These pointers lead into the old body. Pointers taken earlier from cards() or flowChips()
    // also end with it.
    cards_.clear();
    chips_.clear();
    const int side = narrow ? 16 : 24;
    column_->setContentsMargins(side, 8, side, 32);

    auto* body = new QWidget;
    body->setMaximumWidth(kFinancePageMaxWidth);
    auto* lines = new QVBoxLayout(body);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(16);

    QLabel* title = themedLabel(tr("Finance"), narrow ? "titleLarge" : "heading", body);
    QFont big = title->font();
    big.setPixelSize(narrow ? 22 : 28);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(narrow ? Qt::Alignment(Qt::AlignLeading | Qt::AlignVCenter) : Qt::Alignment(Qt::AlignCenter));
    lines->addWidget(title);
    if (!narrow) {
        QLabel* subtitle = themedLabel(tr("Manage financial operations from requisition to audit"), "muted", body);
        subtitle->setAlignment(Qt::AlignCenter);
        subtitle->setWordWrap(true);
        lines->addWidget(subtitle);
    }

    auto* gridBox = new QWidget(body);
    gridBox->setObjectName(QStringLiteral("financeRegisters"));
    auto* grid = new QGridLayout(gridBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    // The narrow layout is stored as 0 columns, which would divide by zero below, so it counts as
    // one per row. With three columns the fifth card has index 4 and lands in row 1, column 1.
    const int perRow = narrow ? 1 : columns_;
    int index = 0;
    FinanceHubController* controller = controller_;
    for (const finance::FinanceRegister& reg : controller_->visibleRegisters()) {
        const MenuEntry entry{QColor::fromRgba(reg.color), reg.icon, reg.title, QStringLiteral("/finance/") + reg.id,
                              reg.description};
        // The id is copied for the click handler, because the list that reg refers into ends with
        // this loop.
        const QString id = reg.id;
        auto* card = new AppMenuCard(entry, narrow, [controller, id] { controller->open(id); }, gridBox);
        card->setAccessibleName(reg.title);
        card->setAccessibleDescription(reg.description);
        grid->addWidget(card, index / perRow, index % perRow);
        cards_.push_back(card);
        ++index;
    }
    // Every column gets the same share, even an empty one, so two cards in a grid of four do not
    // spread over the full width.
    for (int c = 0; c < perRow; ++c) grid->setColumnStretch(c, 1);
    lines->addWidget(gridBox);

    auto* flow = new QWidget(body);
    flow->setObjectName(QStringLiteral("financeFlow"));
    flow->setProperty("vxRole", QStringLiteral("card"));
    flow->setAttribute(Qt::WA_StyledBackground);
    auto* flowLines = new QVBoxLayout(flow);
    flowLines->setSpacing(8);
    QLabel* flowTitle = themedLabel(tr("Company Financial Operations Management"), "titleLarge", flow);
    flowTitle->setWordWrap(true);
    flowLines->addWidget(flowTitle);
    QLabel* flowText = themedLabel(tr("Finance Manager, Accountant, Department Head, and Auditor share a single flow "
                                      "from request approval through reporting and audit."),
                                   "muted", flow);
    flowText->setWordWrap(true);
    flowLines->addWidget(flowText);
    auto* chips = new QGridLayout;
    chips->setSpacing(8);
    const int chipColumns = narrow ? 1 : (columns_ >= 4 ? 4 : columns_);
    const QStringList& steps = finance::financeFlowSteps();
    for (int i = 0; i < steps.size(); ++i) {
        QLabel* chip = financeFlowChip(i + 1, steps.at(i), flow);
        chips->addWidget(chip, i / chipColumns, i % chipColumns);
        chips_.push_back(chip);
    }
    flowLines->addLayout(chips);
    lines->addWidget(flow);

    // The content is centred and at most kFinancePageMaxWidth wide.
    auto* band = new QWidget(column_->parentWidget());
    auto* centred = new QHBoxLayout(band);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(1);
    // The body was made without a parent and gets its owner here. The stretches around it centre
    // it once its maximum width is reached.
    body->setParent(band);
    centred->addWidget(body, 100);
    centred->addStretch(1);
    // The old band may still sit in the column until its deletion runs; being hidden, it takes no
    // space.
    column_->insertWidget(0, band);
    // Holds the band and not the inner body, so the next rebuild removes both.
    body_ = band;
}

}  // namespace vx
