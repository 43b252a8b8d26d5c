/*
 * Switches a report between its busy bar, its failure and its body, and hands an export to the
 * clipboard or the print dialog. The pages are told apart by their index in the stack: loading is
 * 0, failure 1 and the scrolling body 2. A standing body is added behind these three and reached
 * by its pointer instead. The widgets only emit signals for "Retry" and the export choices, and
 * the screen that owns them does the work.
 */
#include "presentation/reports/statements_widgets.h"

#include "core/utils/exceptions.h"
#include "presentation/kit/app/window_messages.h"
#include "presentation/kit/widgets/app_icons.h"
#include "services/print/print_service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace vx {

ReportPages::ReportPages(const QString& loadingName, QWidget* parent) : QStackedWidget(parent) {
    auto* loading = new QWidget(this);
    auto* loadingColumn = new QVBoxLayout(loading);
    busy_ = new QProgressBar(loading);
    // A range of 0 to 0 makes the bar run without a percentage, as the length of a load isn't
    // known.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setMaximumWidth(240);
    busy_->setAccessibleName(loadingName);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(busy_, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    // The order of the three `addWidget` calls fixes the indexes used by the show methods. The
    // first page added also becomes the current one, so the stack starts on loading.
    addWidget(loading);

    auto* failed = new QWidget(this);
    auto* failedColumn = new QVBoxLayout(failed);
    failure_ = new QLabel(failed);
    failure_->setObjectName(QStringLiteral("reportFailure"));
    failure_->setTextFormat(Qt::PlainText);
    failure_->setWordWrap(true);
    failure_->setAlignment(Qt::AlignCenter);
    retry_ = new QPushButton(tr("Retry"), failed);
    retry_->setObjectName(QStringLiteral("reportRetry"));
    retry_->setAccessibleName(tr("Retry"));
    connect(retry_, &QPushButton::clicked, this, &ReportPages::retryRequested);
    failedColumn->addStretch(1);
    failedColumn->addWidget(failure_);
    failedColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);
    addWidget(failed);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* holder = new QWidget(scroll);
    bodyColumn_ = new QVBoxLayout(holder);
    bodyColumn_->setContentsMargins(0, 0, 0, 0);
    // The stretch stays last and takes the spare height, so a short body sits at the top.
    bodyColumn_->addStretch(1);
    scroll->setWidget(holder);
    addWidget(scroll);
}

void ReportPages::showLoading() { setCurrentIndex(0); }

void ReportPages::showFailure(const QString& text) {
    failure_->setText(text);
    failure_->setAccessibleName(text);
    setCurrentIndex(1);
}

void ReportPages::showStandingBody(QWidget* body) {
    // `indexOf` gives -1 for a widget that is not yet a page, so repeated calls with the same body
    // add it once.
    if (indexOf(body) < 0) addWidget(body);
    setCurrentWidget(body);
}

void ReportPages::showBody(QWidget* body) {
    if (body_) {
        // Deletion waits for the event loop, so the old body is hidden now or it would share the
        // column with the new one until then. Passing the current body again would delete it, so
        // each call needs a new widget.
        body_->hide();
        body_->deleteLater();
    }
    body_ = body;
    // Index 0 puts the body above the stretch added in the constructor.
    bodyColumn_->insertWidget(0, body);
    setCurrentIndex(2);
}

ReportExportButton::ReportExportButton(QWidget* parent, const QString& csvLabel) : QToolButton(parent) {
    setObjectName(QStringLiteral("reportExport"));
    setToolTip(tr("Export"));
    setAccessibleName(tr("Export"));
    setIcon(appIcon(AppIcon::ArrowForward, QColor(0x42, 0x42, 0x42), 20));
    setText(tr("Export"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click anywhere on the button opens the menu, as the button has no action of its own.
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    menu->addAction(tr("Export to PDF"), this, &ReportExportButton::pdfChosen);
    menu->addAction(csvLabel.isEmpty() ? tr("Export to Excel") : csvLabel, this, &ReportExportButton::csvChosen);
    setMenu(menu);
}

QString reportCsvCopiedMessage() { return QCoreApplication::translate("ReportExport", "Excel CSV copied to clipboard"); }

void copyReportCsv(ProviderContainer& container, const QString& csv) {
    QGuiApplication::clipboard()->setText(csv);
    container.read(windowMessagesProvider).show(MessageKind::success, reportCsvCopiedMessage(), 4000);
}

void printReport(ProviderContainer& container, PrintTarget& target, const print::Document& document) {
    try {
        target.printWithDialog(DialogPrintJob{.document = document, .jobName = document.title});
    } catch (const std::exception&) {
        // The exception ends here as a message, so callers get no sign that printing failed.
        // Anything not derived from `std::exception` passes through.
        container.read(windowMessagesProvider).show(MessageKind::error, userMessageOf(std::current_exception()));
    }
}

}  // namespace vx
