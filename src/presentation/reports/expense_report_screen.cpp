/*
 * Shows the expenses of a chosen range of days as a total, one card per category and one card per
 * expense. The range dialog works on its own copy of the range, kept in order and within its
 * limits, and the screen takes it only when the dialog is accepted. applyRange() hands it to the
 * controller, which reads the expenses and signals each change; refresh() then redraws the screen
 * from the controller's state. The exports use the controller's rows and not the cards.
 */
#include "presentation/reports/expense_report_screen.h"

#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/print/system_print_target.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/reports/statements_widgets.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace vx {

namespace {

const QColor kExpenseRed = QColor::fromRgba(0xFFEF4444);

// Makes a wrapping label in plain text, so a category or description that looks like markup is
// shown as it was typed. An empty style sets no style sheet at all.
QLabel* expenseText(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

// The style names the card's object, which keeps the border off the labels placed inside it.
QFrame* expenseCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("expenseCard"));
    card->setStyleSheet(QStringLiteral("#expenseCard { background: white; border: 1px solid #E0E0E0; border-radius: 10px; }"));
    return card;
}

QString expenseRedBold(int px) {
    // Each arg() call fills the lowest number left, so the size goes in first and the colour
    // second: 24 gives a font size of 24px.
    return QStringLiteral("font-weight: bold; font-size: %1px; color: %2;").arg(px).arg(cssColor(kExpenseRed));
}

}  // namespace

// Brings the given range within the limits before anything is shown. last_ is never before first_,
// because std::clamp needs its lower bound to be no greater than its upper one.
ExpenseRangeDialog::ExpenseRangeDialog(const reports::ExpenseRange& range, QDate first, QDate last, QWidget* parent)
    : QDialog(parent), range_(range), first_(first), last_(std::max(first, last)) {
    setWindowTitle(tr("Select expense date range"));
    setAccessibleName(tr("Select expense date range"));
    // The start is settled first because it is the lower bound for the end. With limits from 1
    // January 2020 to 31 December 2026, a start of 1 May 2019 becomes 1 January 2020, and an
    // invalid end becomes that same day.
    range_.from = std::clamp(range_.from.isValid() ? range_.from : first_, first_, last_);
    range_.to = std::clamp(range_.to.isValid() ? range_.to : range_.from, range_.from, last_);
    auto* form = new QFormLayout(this);
    auto makeButton = [this](const char* objectName) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(objectName));
        button->setProperty("variant", QStringLiteral("outlined"));
        return button;
    };
    fromButton_ = makeButton("expenseRangeFrom");
    toButton_ = makeButton("expenseRangeTo");
    form->addRow(tr("From"), fromButton_);
    form->addRow(tr("To"), toButton_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(fromButton_, &QPushButton::clicked, this, &ExpenseRangeDialog::pickFrom);
    connect(toButton_, &QPushButton::clicked, this, &ExpenseRangeDialog::pickTo);
    form->addRow(buttons);
    showRange();
}

// Any day within the limits may be the start. If it falls after the end, the end moves with it:
// from 1 to 10 March, a new start of 15 March gives 15 to 15 March.
void ExpenseRangeDialog::pickFrom() {
    const std::optional<QDate> day = pickDate(this, range_.from, first_, last_);
    if (!day) return;
    range_.from = *day;
    range_.to = std::max(range_.to, range_.from);
    showRange();
}

void ExpenseRangeDialog::pickTo() {
    // The picker begins at the chosen start, so the end cannot come before it and the start needs
    // no adjusting.
    const std::optional<QDate> day = pickDate(this, range_.to, range_.from, last_);
    if (!day) return;
    range_.to = *day;
    showRange();
}

// Both buttons are rewritten after each pick, since choosing a start can move the end too. The
// accessible names take the plain dates, the visible texts the shownFigure() form.
void ExpenseRangeDialog::showRange() {
    const QString from = range_.from.toString(QStringLiteral("dd/MM/yyyy"));
    const QString to = range_.to.toString(QStringLiteral("dd/MM/yyyy"));
    fromButton_->setText(shownFigure(from));
    fromButton_->setAccessibleName(tr("From %1").arg(from));
    toButton_->setText(shownFigure(to));
    toButton_->setAccessibleName(tr("To %1").arg(to));
}

// Makes the controller with the month of the given day as its range, connects it and the buttons,
// and then draws once and starts the first read.
ExpenseReportScreen::ExpenseReportScreen(ProviderContainer& container, QDate today, PrintTarget* target,
                                         QWidget* parent)
    : QWidget(parent), container_(container), controller_(new ExpenseReportController(container, today, this)),
      target_(target) {
    setObjectName(QStringLiteral("ExpenseReportScreen"));
    // A target from the caller is used but not owned. With none given, the screen's own one is
    // kept in ownTarget_, and target_ points at it.
    if (!target_) {
        ownTarget_ = std::make_unique<SystemPrintTarget>(this);
        target_ = ownTarget_.get();
    }
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 12);
    root->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(themedLabel(tr("Expense Reports"), "heading", this), 1);
    export_ = new ReportExportButton(this);
    top->addWidget(export_);
    root->addLayout(top);
    rangeButton_ = new QPushButton(this);
    rangeButton_->setObjectName(QStringLiteral("expenseRange"));
    rangeButton_->setProperty("variant", QStringLiteral("outlined"));
    root->addWidget(rangeButton_, 0, Qt::AlignLeft);
    pages_ = new ReportPages(tr("Loading the expenses"), this);
    root->addWidget(pages_, 1);
    connect(controller_, &ReportController::changed, this, &ExpenseReportScreen::refresh);
    connect(pages_, &ReportPages::retryRequested, this, &ExpenseReportScreen::load);
    connect(rangeButton_, &QPushButton::clicked, this, &ExpenseReportScreen::chooseRange);
    connect(export_, &ReportExportButton::pdfChosen, this, &ExpenseReportScreen::exportPdf);
    connect(export_, &ReportExportButton::csvChosen, this, &ExpenseReportScreen::exportCsv);
    refresh();
    load();
}

ExpenseReportScreen::~ExpenseReportScreen() = default;

void ExpenseReportScreen::load() {
    // The controller is the screen's child, so the task looks at the guarded pointer before it
    // starts the read.
    QPointer<ExpenseReportController> c(controller_);
    runScreenTask(this, [c](ScreenScope&) -> QCoro::Task<void> {
        if (c) co_await c->load();
    });
}

void ExpenseReportScreen::chooseRange() {
    ExpenseRangeDialog dialog(controller_->range(), ExpenseReportController::firstSelectableDay(),
                              controller_->lastSelectableDay(), this);
    // exec() returns only when the dialog has closed, so its range can be read right here. After a
    // cancel nothing is read again and the controller keeps its range.
    if (dialog.exec() == QDialog::Accepted) applyRange(dialog.range());
}

// The range is copied into the task, as the dialog it came from is gone by the time the read ends.
// The controller puts the days in order and loads.
void ExpenseReportScreen::applyRange(reports::ExpenseRange range) {
    QPointer<ExpenseReportController> c(controller_);
    runScreenTask(this, [c, range](ScreenScope&) -> QCoro::Task<void> {
        if (c) co_await c->setRange(range);
    });
}

void ExpenseReportScreen::exportPdf() {
    // The rows are made from the report held at this moment; with none held, the document is built
    // from an empty report's rows.
    printReport(container_, *target_, reports::expenseReportDocument(controller_->exportRows()));
}

void ExpenseReportScreen::exportCsv() {
    copyReportCsv(container_, reports::expenseReportCsv(controller_->exportRows()));
}

void ExpenseReportScreen::refresh() {
    const ExpenseReportController& c = *controller_;
    rangeButton_->setText(c.rangeText());
    rangeButton_->setAccessibleName(tr("Date range %1").arg(c.rangeText()));
    // The range cannot be changed while a read is running; the button comes back with the drawing
    // that follows its end.
    rangeButton_->setEnabled(!c.loading());
    // Loading is asked about first: load() drops the old report when it starts, so the next check
    // would otherwise take a running read for a failed one.
    if (c.loading()) return pages_->showLoading();
    // A read that ended without a report counts as failed even when there is no error text.
    if (!c.error().isEmpty() || !c.report()) return pages_->showFailure(c.error());
    const reports::ExpenseReport& report = *c.report();

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QFrame* total = expenseCard(body);
    total->setAccessibleName(tr("Total Expenses"));
    // The card carries its figure as a description for screen readers, in the plain form and not
    // the one prepared for display.
    total->setAccessibleDescription(c.money(report.total));
    auto* totalColumn = new QVBoxLayout(total);
    totalColumn->addWidget(expenseText(tr("Total Expenses"), QStringLiteral("color: #757575;"), total));
    QLabel* totalValue = expenseText(shownFigure(c.money(report.total)), expenseRedBold(24), total);
    totalValue->setObjectName(QStringLiteral("expenseTotal"));
    totalColumn->addWidget(totalValue);
    column->addWidget(total);

    column->addWidget(themedLabel(tr("By Category"), "title", body));
    // The categories appear in the order the report gives them; nothing is sorted or added up
    // here.
    for (const reports::ExpenseCategoryTotal& category : report.categories) {
        QFrame* card = expenseCard(body);
        card->setAccessibleName(category.name);
        card->setAccessibleDescription(c.money(category.amount));
        auto* row = new QHBoxLayout(card);
        row->addWidget(expenseText(category.name, {}, card), 1);
        row->addWidget(expenseText(shownFigure(c.money(category.amount)), expenseRedBold(14), card));
        column->addWidget(card);
    }

    column->addWidget(themedLabel(tr("All Expenses"), "title", body));
    const Fmt fmt = c.fmt();
    for (const reports::ExpenseLine& e : report.expenses) {
        QFrame* card = expenseCard(body);
        card->setAccessibleName(e.category);
        card->setAccessibleDescription(fmt.money(e.amount));
        auto* row = new QHBoxLayout(card);
        auto* texts = new QVBoxLayout;
        texts->addWidget(expenseText(e.category, QStringLiteral("font-weight: 600;"), card));
        // An expense without a description gets no line for it, while a missing payment method is
        // shown as a dash after the date.
        if (e.description) texts->addWidget(expenseText(*e.description, {}, card));
        texts->addWidget(expenseText(shownFigure(e.expenseDate) + QStringLiteral("  \u2022  ") + e.paymentMethod.value_or(QStringLiteral("-")),
                                     QStringLiteral("color: #757575; font-size: 11px;"), card));
        row->addLayout(texts, 1);
        row->addWidget(expenseText(shownFigure(fmt.money(e.amount)), expenseRedBold(14), card));
        column->addWidget(card);
    }
    pages_->showBody(body);
    // The notice is brought up to date only with a drawn report, as the loading and failure pages
    // return before this point.
    figuresNotice_.follow(this, report.anyBeyondRange());
}

}  // namespace vx
