/*
 * Builds the reports page as a stack whose first page holds one card per entry of ledgerTypes(). A
 * card's main button leads to openLedger(), which lays a ledger screen with a back button over the
 * cards; closeLedger() takes it away again. Its second button opens a deposit dialog directly,
 * without showing the ledger. The card and button lists are filled in one loop, so the same
 * position means the same ledger in each. placeCards() spreads the cards over a grid whose column
 * count follows the page's width.
 */
#include "presentation/reports/deposit_reports_screen.h"

#include "core/platform/clock.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/reports/deposit_screen.h"
#include "services/reports/deposit_ledgers.h"

#include <QBoxLayout>
#include <QColor>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>

namespace vx {

DepositReportsScreen::DepositReportsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("ReportsScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The scrolling card page is added to the stack first and so has index 0, which closeLedger()
    // relies on to return to it.
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    auto* scroll = new QScrollArea(stack_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* centred = new QHBoxLayout(page);
    auto* body = new QWidget(page);
    // The cards' column stops growing at 1000 pixels; on a wider page the row around it centres
    // it.
    body->setMaximumWidth(1000);
    centred->addWidget(body);
    auto* column = new QVBoxLayout(body);
    column->addWidget(themedLabel(tr("Financial Reports"), "heading", body));
    column->addWidget(themedLabel(tr("View ledgers and record deposits"), "muted", body));
    grid_ = new QGridLayout();
    column->addLayout(grid_);
    column->addStretch(1);
    scroll->setWidget(page);
    stack_->addWidget(scroll);

    const std::vector<reports::LedgerTypeInfo>& types = reports::ledgerTypes();
    for (std::size_t i = 0; i < types.size(); ++i) {
        const reports::LedgerTypeInfo& info = types[i];
        const QString colour = QColor::fromRgba(info.colour).name();
        auto* card = new QFrame(body);
        card->setObjectName(QStringLiteral("ledgerCard"));
        // The rule is tied to the object name so that it styles the card's frame and not the
        // labels and buttons inside it.
        card->setStyleSheet(QStringLiteral("#ledgerCard { background: white; border-radius: 12px; }"));
        auto* lines = new QVBoxLayout(card);
        auto* open = new QPushButton(info.label, card);
        open->setFlat(true);
        open->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(colour));
        open->setAccessibleName(info.label);
        open->setAccessibleDescription(info.subtitle);
        open->setToolTip(info.subtitle);
        lines->addWidget(open);
        QLabel* subtitle = themedLabel(info.subtitle, "muted", card);
        subtitle->setWordWrap(true);
        subtitle->setAlignment(Qt::AlignCenter);
        lines->addWidget(subtitle);
        auto* deposit = new QPushButton(tr("+ Deposit"), card);
        deposit->setAccessibleName(tr("Record a deposit into %1").arg(info.label));
        deposit->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; border-radius: 8px; padding: 6px;")
                                   .arg(colour));
        lines->addWidget(deposit);
        const int index = int(i);
        connect(open, &QPushButton::clicked, this, [this, index] { openLedger(index); });
        const reports::LedgerType type = info.type;
        // The type is copied into the handler and the clock is read at the click, so a page left
        // open overnight still starts its form with the current day.
        connect(deposit, &QPushButton::clicked, this, [this, type] {
            // Nothing on this page changes after a deposit: the ledger reads
            // its lines when it opens.
            auto* dialog = new RecordDepositDialog(container_, type, container_.read(clockProvider).now().date(), this);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        });
        cards_.push_back(card);
        open_.push_back(open);
        deposit_.push_back(deposit);
    }
    // The first placing has to wait until cards_ is full; after this only a resize calls it.
    placeCards();
}

// An index outside the ledger list is ignored. Any open ledger is closed first, so ledger_ stands
// for the one detail page there is.
void DepositReportsScreen::openLedger(int index) {
    const std::vector<reports::LedgerTypeInfo>& types = reports::ledgerTypes();
    if (index < 0 || index >= int(types.size())) return;
    closeLedger();
    auto* holder = new QWidget(stack_);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* back = new QPushButton(tr("Back to Financial Reports"), holder);
    back->setAccessibleName(tr("Back to Financial Reports"));
    column->addWidget(back, 0, Qt::AlignLeft);
    column->addWidget(new DepositLedgerScreen(container_, types[std::size_t(index)].type, nullptr, holder), 1);
    connect(back, &QPushButton::clicked, this, &DepositReportsScreen::closeLedger);
    ledger_ = holder;
    stack_->addWidget(holder);
    stack_->setCurrentWidget(holder);
    back->setFocus();
}

void DepositReportsScreen::closeLedger() {
    if (!ledger_) return;
    stack_->setCurrentIndex(0);
    // The back button that calls this is a child of the page being removed and is still inside its
    // clicked signal, so the deletion waits for the event loop.
    ledger_->deleteLater();
    ledger_ = nullptr;
}

void DepositReportsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCards();
}

// Four columns above 900 pixels, two above 600, else one.
void DepositReportsScreen::placeCards() {
    const int w = width();
    const int columns = w > 900 ? 4 : w > 600 ? 2 : 1;
    // Resizes inside one width band change nothing. columns_ starts at 0, which no band gives, so
    // the first call places the cards.
    if (columns == columns_) return;
    columns_ = columns;
    for (QWidget* card : cards_) grid_->removeWidget(card);
    // Cards fill row by row: with two columns, card 2 lands in row 1, column 0, and card 3 in row
    // 1, column 1.
    for (std::size_t i = 0; i < cards_.size(); ++i) grid_->addWidget(cards_[i], int(i) / columns, int(i) % columns);
}

}  // namespace vx
