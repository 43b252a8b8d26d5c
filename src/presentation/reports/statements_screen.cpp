/*
 * Shows one statement as a column of cards, rebuilt from the controller's state each time it
 * reports a change. `load()` starts the controller's read, the controller's `changed` signal leads
 * to `refresh()`, and `refresh()` picks the loading, failure or body page of `ReportPages`.
 * "Retry" on the failure page goes back to `load()`, so the first read and later ones take the
 * same path.
 */
#include "presentation/reports/statements_screen.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/reports/statements_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace vx {

namespace {

const QColor kStatementAccent = QColor::fromRgba(0xFF6366F1);

}  // namespace

QFrame* statementCard(const reports::StatementSection& section, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("statementCard"));
    card->setAccessibleName(section.title);
    card->setStyleSheet(
        QStringLiteral("#statementCard { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto* title = new QLabel(section.title, card);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    column->addWidget(title);
    for (const reports::StatementRow& row : section.rows) {
        // The rule goes into the column before the row's own line, so it separates the total from
        // the rows it closes.
        if (row.total) {
            auto* rule = new QFrame(card);
            rule->setFrameShape(QFrame::HLine);
            rule->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
            column->addWidget(rule);
        }
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(row.label, card);
        label->setTextFormat(Qt::PlainText);
        auto* value = new QLabel(shownFigure(row.value), card);
        value->setTextFormat(Qt::PlainText);
        value->setObjectName(QStringLiteral("statementValue"));
        value->setAccessibleName(row.label);
        // The label shows what `shownFigure` makes of the value; the description keeps `row.value`
        // as the section gave it.
        value->setAccessibleDescription(row.value);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (row.total) {
            label->setStyleSheet(QStringLiteral("font-weight: bold;"));
            value->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(cssColor(kStatementAccent)));
        }
        // The stretch of 1 gives the label the spare width, which pushes the value to the card's
        // right edge.
        line->addWidget(label, 1);
        line->addWidget(value);
        column->addLayout(line);
    }
    return card;
}

StatementsScreen::StatementsScreen(ProviderContainer& container, reports::StatementKind kind, QWidget* parent)
    : QWidget(parent), controller_(new StatementsController(container, kind, this)) {
    setObjectName(QStringLiteral("FinancialStatementScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 12);
    root->setSpacing(8);
    root->addWidget(themedLabel(controller_->title(), "heading", this));
    pages_ = new ReportPages(tr("Loading the statement"), this);
    root->addWidget(pages_, 1);
    // Both connections are made before `load()` below, so no change the first read reports is
    // missed.
    connect(controller_, &ReportController::changed, this, &StatementsScreen::refresh);
    connect(pages_, &ReportPages::retryRequested, this, &StatementsScreen::load);
    refresh();
    load();
}

StatementsScreen::~StatementsScreen() = default;

void StatementsScreen::load() {
    // The guard is checked when the task's body runs, since the controller is a child of this
    // screen and goes with it.
    QPointer<StatementsController> c(controller_);
    runScreenTask(this, [c](ScreenScope&) -> QCoro::Task<void> {
        if (c) co_await c->load();
    });
}

void StatementsScreen::refresh() {
    const StatementsController& c = *controller_;
    if (c.loading()) return pages_->showLoading();
    // The figures are dereferenced further down, so a missing set ends here too, even when the
    // error text is empty.
    if (!c.error().isEmpty() || !c.figures()) return pages_->showFailure(c.error());
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const reports::StatementSection& section : c.sections()) column->addWidget(statementCard(section, body));
    // `showBody` discards the body of the previous refresh, so a new widget has to be built each
    // time and none may be kept here.
    pages_->showBody(body);
    figuresNotice_.follow(this, c.figures()->anyBeyondRange());
}

}  // namespace vx
