/*
 * Shows one payment channel's ledger and lets the user change its days, turn its pages and export
 * it. A user's choice goes to the controller, whose changed() signal runs refresh(), and reload()
 * then starts the read that brings the new lines. refresh() rebuilds the view from the
 * controller's state, so the widgets keep no ledger data of their own. Reads and exports run as
 * screen tasks that hold the controller through a QPointer, since it is a child of the screen and
 * may go before they end.
 */
#include "presentation/reports/payment_ledger_screen.h"

#include "core/platform/clock.h"
#include "core/utils/exceptions.h"
#include "presentation/kit/app/screen_task.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/print/system_print_target.h"
#include "presentation/kit/theme/app_theme.h"
#include "presentation/kit/widgets/date_picker.h"
#include "presentation/kit/widgets/reading_order.h"
#include "presentation/reports/statements_widgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {

namespace {

QColor ledgerColour(reports::PaymentChannel channel) {
    switch (channel) {
    case reports::PaymentChannel::Bank: return QColor(0x8B, 0x5C, 0xF6);
    case reports::PaymentChannel::Cash: return QColor(0xF9, 0x73, 0x16);
    case reports::PaymentChannel::Mobile: return QColor(0x14, 0xB8, 0xA6);
    }
    // Reached only by a value that none of the cases names.
    return QColor(Qt::black);
}

const QColor kLedgerCreditRed(0xEF, 0x44, 0x44);

}  // namespace

PaymentLedgerScreen::PaymentLedgerScreen(ProviderContainer& container, reports::PaymentChannel channel,
                                         PrintTarget* target, QWidget* parent)
    : QWidget(parent), container_(container), target_(target) {
    setObjectName(QStringLiteral("PaymentLedgerScreen"));
    setProperty("vxRole", QStringLiteral("page"));
    // A QWidget subclass does not paint a style sheet's background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    // The screen makes and owns a print target only when the caller gave none; target_ is set
    // either way, so exportPdf() can use it without a check.
    if (!target_) {
        ownTarget_ = std::make_unique<SystemPrintTarget>(this);
        target_ = ownTarget_.get();
    }
    // Created before the widgets because the title, the captions and the empty text below are read
    // from it.
    controller_ = new PaymentLedgerController(container, channel, this);
    const QColor colour = ledgerColour(channel);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(themedLabel(controller_->title(), "heading", this), 1);
    auto* exportButton = new ReportExportButton(this);
    connect(exportButton, &ReportExportButton::pdfChosen, this, [this] { exportPdf(); });
    connect(exportButton, &ReportExportButton::csvChosen, this, [this] { exportCsv(); });
    export_ = exportButton;
    titleRow->addWidget(export_);
    root->addLayout(titleRow);

    pages_ = new ReportPages(tr("Loading the ledger"), this);
    root->addWidget(pages_, 1);
    connect(pages_, &ReportPages::retryRequested, this, &PaymentLedgerScreen::reload);

    // Built once and kept; refresh() hands it to pages_ whenever there are figures to show.
    body_ = new QWidget(pages_);
    QWidget* body = body_;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* band = new QHBoxLayout;
    from_ = new QPushButton(body);
    to_ = new QPushButton(body);
    from_->setAccessibleName(tr("From date"));
    to_->setAccessibleName(tr("To date"));
    connect(from_, &QPushButton::clicked, this, [this] { pickDay(true); });
    connect(to_, &QPushButton::clicked, this, [this] { pickDay(false); });
    band->addWidget(from_);
    band->addWidget(to_);
    band->addStretch(1);
    auto* totals = new QVBoxLayout;
    auto* totalCaption = new QLabel(tr("Total ") + controller_->title(), body);
    totalCaption->setStyleSheet(QStringLiteral("color: #757575;"));
    totals->addWidget(totalCaption);
    total_ = new QLabel(body);
    total_->setTextFormat(Qt::PlainText);
    total_->setAccessibleName(tr("Total ") + controller_->title());
    total_->setStyleSheet(QStringLiteral("color: %1; font-size: 20px; font-weight: bold;").arg(colour.name()));
    totals->addWidget(total_);
    band->addLayout(totals);
    entries_ = new QLabel(body);
    entries_->setTextFormat(Qt::PlainText);
    // The badge's background is the channel's colour at an alpha of 38 out of 255, about 15%.
    // HexArgb is needed because the plain name() drops the alpha: for Bank it gives #268b5cf6.
    entries_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 4px 8px;")
                                .arg(colour.name(), QColor(colour.red(), colour.green(), colour.blue(), 38).name(QColor::HexArgb)));
    band->addWidget(entries_);
    column->addLayout(band);

    // The order of adding matters: the table becomes index 0 and the empty text index 1, the
    // numbers refresh() switches between.
    tableStack_ = new QStackedWidget(body);
    table_ = new QTableView(tableStack_);
    model_ = new QStandardItemModel(this);
    table_->setModel(model_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setAccessibleName(controller_->title());
    tableStack_->addWidget(table_);
    empty_ = new QLabel(controller_->emptyText(), tableStack_);
    empty_->setAlignment(Qt::AlignCenter);
    tableStack_->addWidget(empty_);
    column->addWidget(tableStack_, 1);

    auto* paging = new QHBoxLayout;
    previous_ = new QPushButton(tr("Previous page"), body);
    next_ = new QPushButton(tr("Next page"), body);
    previous_->setAccessibleName(tr("Previous page"));
    next_->setAccessibleName(tr("Next page"));
    pageLabel_ = new QLabel(body);
    pageLabel_->setTextFormat(Qt::PlainText);
    paging->addWidget(pageLabel_, 1);
    paging->addWidget(previous_);
    paging->addWidget(next_);
    column->addLayout(paging);
    // No limit is checked here, as setPage() keeps the page within those there are. It only moves
    // the page number; reload() fetches the lines.
    connect(previous_, &QPushButton::clicked, this, [this] {
        controller_->setPage(controller_->page() - 1);
        reload();
    });
    connect(next_, &QPushButton::clicked, this, [this] {
        controller_->setPage(controller_->page() + 1);
        reload();
    });

    // Each call places its second widget after its first, so the calls must follow the chain from
    // the export button to the next page button.
    setTabOrder(export_, from_);
    setTabOrder(from_, to_);
    setTabOrder(to_, table_);
    setTabOrder(table_, previous_);
    setTabOrder(previous_, next_);

    // Connected before the first reload(), so that the changes it signals reach the view.
    connect(controller_, &PaymentLedgerController::changed, this, &PaymentLedgerScreen::refresh);
    refresh();
    reload();
}

PaymentLedgerScreen::~PaymentLedgerScreen() = default;

void PaymentLedgerScreen::reload() {
    QPointer<PaymentLedgerController> c(controller_);
    // The task captures a guarded pointer instead of the screen, and does nothing if the
    // controller is gone by the time it runs.
    runScreenTask(this, [c](ScreenScope&) -> QCoro::Task<void> {
        if (c) co_await c->load();
    });
}

QPushButton* PaymentLedgerScreen::retryButton() const { return pages_->retryButton(); }

QLabel* PaymentLedgerScreen::errorLabel() const { return pages_->failureText(); }

void PaymentLedgerScreen::refresh() {
    const PaymentLedgerController& c = *controller_;
    // Loading must be tested before loaded(), which is also false while a read is under way; the
    // other way round, a running read would be shown as a failure.
    if (c.loading()) {
        pages_->showLoading();
        return;
    }
    if (!c.loaded()) {
        pages_->showFailure(c.error());
        return;
    }
    pages_->showStandingBody(body_);
    from_->setText(tr("From: %1").arg(shownFigure(c.range().from.toString(QStringLiteral("dd/MM/yyyy")))));
    to_->setText(tr("To: %1").arg(shownFigure(c.range().to.toString(QStringLiteral("dd/MM/yyyy")))));
    total_->setText(shownFigure(c.totalText()));
    entries_->setText(c.entriesText());
    pageLabel_->setText(c.pageText());
    previous_->setEnabled(c.page() > 0);
    // Pages count from 0: with 4 pages, page 3 is the last, since 3 + 1 < 4 is false and the
    // button goes off.
    next_->setEnabled(c.page() + 1 < c.pageCount());

    const QColor colour = ledgerColour(c.channel());
    // clear() removes the headings and columns along with the rows, so the headings and their
    // alignment are set again each time.
    model_->clear();
    const QStringList headers{tr("PARTY"), tr("BRANCH"), tr("DOCUMENT NUMBER"), tr("DESCRIPTION"),
                              tr("ACCOUNT / PROVIDER"), tr("DATE"), tr("DEBIT"), tr("CREDIT"), tr("BALANCE")};
    model_->setHorizontalHeaderLabels(headers);
    // Columns 6 to 8 are the debit, credit and balance, aligned to the right like the amounts
    // under them.
    for (int i = 6; i < 9; ++i) {
        model_->horizontalHeaderItem(i)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    for (const reports::LedgerLine& line : c.lines()) {
        QList<QStandardItem*> items;
        const QString description = line.description.isEmpty() ? QStringLiteral("-") : line.description;
        // The items must be appended in the order of the headings, as their place in the list
        // decides their column.
        for (const QString& text : {line.party, line.branch, line.documentNumber, description, line.accountProvider}) {
            items.append(new QStandardItem(text));
        }
        // The date and the amounts read in their English order right to
        // left; a screen reader takes their plain texts.
        auto* date = new QStandardItem(shownFigure(line.date));
        date->setData(line.date, Qt::AccessibleTextRole);
        items.append(date);
        // Adds one amount cell to the row: bold, tinted and aligned right. It appends to items, so
        // the three calls below must stay in column order.
        auto figure = [&items](const QString& text, const QColor& tint) {
            auto* item = new QStandardItem(shownFigure(text));
            item->setData(text, Qt::AccessibleTextRole);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setForeground(tint);
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            items.append(item);
        };
        figure(c.debitText(line), colour);
        figure(c.creditText(line), kLedgerCreditRed);
        figure(c.balanceText(line), colour);
        model_->appendRow(items);
    }
    // Run after the headings are in place, because the widths start from their size hints.
    fitColumns();
    // Goes by the number of lines in the whole range, not by those on this page.
    tableStack_->setCurrentIndex(c.summary().lines == 0 ? 1 : 0);
    figuresNotice_.follow(this, c.anyBeyondRange());
}

void PaymentLedgerScreen::fitColumns() {
    constexpr int kColumns = 9;
    // Until refresh() has first set the headings the model has no columns, and a resize can come
    // before that; there is nothing to size then.
    if (model_->columnCount() != kColumns) return;
    const int weights[kColumns] = {2, 2, 2, 3, 2, 2, 2, 2, 2};
    QHeaderView* header = table_->horizontalHeader();
    int headings = 0;
    int least[kColumns];
    for (int i = 0; i < kColumns; ++i) {
        // A negative hint, which Qt gives for a section it cannot measure, counts as 0.
        least[i] = std::max(0, header->sectionSizeHint(i));
        headings += least[i];
    }
    // The width is taken as at least 1000, so a narrow window does not squeeze the columns. With a
    // viewport of 800 and headings adding up to 700, the spare width is 1000 - 700 = 300; headings
    // wider than that leave 0, never a negative share.
    const int spare = std::max(0, std::max(1000, table_->viewport()->width()) - headings);
    for (int i = 0; i < kColumns; ++i) table_->setColumnWidth(i, least[i] + spare * weights[i] / 21);
}

void PaymentLedgerScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The column widths depend on the viewport's width, so they are worked out again at each new
    // size.
    fitColumns();
}

void PaymentLedgerScreen::pickDay(bool start) {
    const reports::LedgerRange current = controller_->range();
    // Today comes from the application's clock, as the controller's first month does. It sets the
    // latest day on offer: in 2025 that is 31 December 2026.
    const QDate today = container_.read(clockProvider).now().toLocalTime().date();
    const std::optional<QDate> picked = pickDate(this, start ? current.from : current.to, QDate(2020, 1, 1),
                                                 QDate(today.year() + 1, 12, 31));
    // With no day picked the range stays as it is and nothing is read again.
    if (!picked) return;
    reports::LedgerRange next = current;
    (start ? next.from : next.to) = *picked;
    // Only one end was replaced, so the days may now be out of order; setRange() swaps them.
    // Moving the start of 1 to 31 May to 10 June gives 31 May to 10 June.
    controller_->setRange(next);
    reload();
}

void PaymentLedgerScreen::exportPdf() {
    QPointer<PaymentLedgerController> c(controller_);
    // The container and the target are taken as locals so that the task does not reach them
    // through the screen.
    ProviderContainer& container = container_;
    PrintTarget* target = target_;
    runScreenTask(
        this,
        [c, &container, target](ScreenScope& scope) -> QCoro::Task<void> {
            if (!c) co_return;
            const PaymentLedgerController::ExportOutcome outcome = co_await scope.step(c->print(*target));
            // print() gives a message only when the range has no lines, so a warning is the one
            // kind needed here.
            if (!outcome.message.isEmpty())
                container.read(windowMessagesProvider).show(MessageKind::warning, outcome.message, 4000);
        },
        ScreenTaskOptions{.failurePrefix = tr("Export failed: ")});
}

void PaymentLedgerScreen::exportCsv() {
    QPointer<PaymentLedgerController> c(controller_);
    ProviderContainer& container = container_;
    runScreenTask(
        this,
        [c, &container](ScreenScope& scope) -> QCoro::Task<void> {
            if (!c) co_return;
            const PaymentLedgerController::ExportOutcome outcome = co_await scope.step(c->copyCsv());
            // Unlike printing, a copy shows nothing by itself, so success is announced too; the
            // outcome's flag picks the kind of message.
            container.read(windowMessagesProvider)
                .show(outcome.warning ? MessageKind::warning : MessageKind::success, outcome.message, 4000);
        },
        ScreenTaskOptions{.failurePrefix = tr("Export failed: ")});
}

}  // namespace vx
