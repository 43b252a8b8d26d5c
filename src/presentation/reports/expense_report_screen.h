#pragma once

#include "core/providers/provider_container.h"
#include "presentation/kit/widgets/money_figures.h"
#include "presentation/reports/expense_report_controller.h"

#include <QDialog>
#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;

namespace vx {

class PrintTarget;
class ReportExportButton;
class ReportPages;

// The range of days of the expense report, picked as its first and last day:
// each a button that opens the shared date picker (pickDate), the first day
// from `first`, the last from the first day picked, both up to `last`. A
// first day picked after the last moves the last to it.
class ExpenseRangeDialog : public QDialog {
    Q_OBJECT
public:
    ExpenseRangeDialog(const reports::ExpenseRange& range, QDate first, QDate last, QWidget* parent = nullptr);

    QPushButton* fromButton() const { return fromButton_; }
    QPushButton* toButton() const { return toButton_; }
    reports::ExpenseRange range() const { return range_; }

    // Opens the picker of the first or the last day; a day picked there is taken.
    void pickFrom();
    void pickTo();

private:
    void showRange();

    reports::ExpenseRange range_;
    QDate first_;
    QDate last_;
    QPushButton* fromButton_ = nullptr;
    QPushButton* toButton_ = nullptr;
};

// The business expenses of a range of days (the current month at first):
// their total, a total per category and the list, newest first; exported to
// PDF or CSV.
class ExpenseReportScreen : public QWidget {
    Q_OBJECT
public:
    ExpenseReportScreen(ProviderContainer& container, QDate today, PrintTarget* target = nullptr,
                        QWidget* parent = nullptr);
    ~ExpenseReportScreen() override;

    ExpenseReportController& controller() const { return *controller_; }
    ReportPages* pages() const { return pages_; }
    QPushButton* rangeButton() const { return rangeButton_; }
    ReportExportButton* exportButton() const { return export_; }

    void load();
    // Opens the range dialog; a range picked there is read.
    void chooseRange();
    void applyRange(reports::ExpenseRange range);
    void exportPdf();
    void exportCsv();

private:
    void refresh();

    ProviderContainer& container_;
    ExpenseReportController* controller_ = nullptr;
    ReportPages* pages_ = nullptr;
    QPushButton* rangeButton_ = nullptr;
    ReportExportButton* export_ = nullptr;
    PrintTarget* target_ = nullptr;
    std::unique_ptr<PrintTarget> ownTarget_;
    FiguresNotice figuresNotice_;
};

}  // namespace vx
