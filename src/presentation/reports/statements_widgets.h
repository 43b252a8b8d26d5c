#pragma once

// What the report screens share: the page that shows a report's loading, its
// failure with "Retry", or its body; the "Export" menu; and the hand-over of
// an export to the clipboard or to the print dialog.

#include "core/providers/provider_container.h"
#include "services/print/print_document.h"

#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QToolButton>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace vx {

class PrintTarget;

// A report's page: a busy bar while it loads, its failure's text with a
// "Retry" button, or its body (built anew at each load), one at a time.
class ReportPages : public QStackedWidget {
    Q_OBJECT
public:
    // `loadingName` is the busy bar's accessible name.
    explicit ReportPages(const QString& loadingName, QWidget* parent = nullptr);

    QLabel* failureText() const { return failure_; }
    QPushButton* retryButton() const { return retry_; }
    QProgressBar* busyBar() const { return busy_; }
    // The body shown last; none before the first.
    QWidget* body() const { return body_; }

    void showLoading();
    void showFailure(const QString& text);
    // Puts the body in the scrolling column in place of the one before and shows it.
    void showBody(QWidget* body);
    // Shows a body built once that scrolls its own parts (tables, charts):
    // taken as a page of its own the first time, shown again after that.
    void showStandingBody(QWidget* body);

signals:
    void retryRequested();

private:
    QProgressBar* busy_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* retry_ = nullptr;
    QVBoxLayout* bodyColumn_ = nullptr;
    QPointer<QWidget> body_;
};

// The "Export" menu button: "Export to PDF" and "Export to Excel".
class ReportExportButton : public QToolButton {
    Q_OBJECT
public:
    // `csvLabel` names the CSV entry; "Export to Excel" when empty.
    explicit ReportExportButton(QWidget* parent = nullptr, const QString& csvLabel = {});

signals:
    void pdfChosen();
    void csvChosen();
};

// "Excel CSV copied to clipboard"
QString reportCsvCopiedMessage();

// Puts the text on the clipboard and says so in the message bar.
void copyReportCsv(ProviderContainer& container, const QString& csv);
// Hands the document to the print dialog; a failure is said in the message bar.
void printReport(ProviderContainer& container, PrintTarget& target, const print::Document& document);

}  // namespace vx
