#pragma once

// The sales report: the picked days with the period's four totals, the
// thirteen reports to choose from, and the chosen report as a chart and a
// table, exported as PDF or CSV.

#include "core/providers/provider_container.h"
#include "presentation/kit/widgets/money_figures.h"
#include "presentation/reports/sales_report_controller.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <memory>
#include <vector>

class QButtonGroup;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;

class QChartView;

namespace vx {

class ReportPages;

class PrintTarget;

// The shown report's rows, read from the controller's table as the view
// paints them.
class ReportTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportTableModel(const SalesReportController& controller, QObject* parent = nullptr);

    // After the controller's table changed.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const SalesReportController& controller_;
};

class SalesReportScreen : public QWidget {
    Q_OBJECT
public:
    // `target` prints the exports; none: the system's printers.
    explicit SalesReportScreen(ProviderContainer& container, PrintTarget* target = nullptr, QWidget* parent = nullptr);
    ~SalesReportScreen() override;

    SalesReportController* controller() const { return controller_; }
    // The parts, for tests.
    QToolButton* exportButton() const { return export_; }
    QPushButton* fromButton() const { return from_; }
    QPushButton* toButton() const { return to_; }
    QPushButton* retryButton() const;
    QTableView* table() const { return table_; }
    QChartView* chartView() const { return chart_; }
    QLabel* errorLabel() const;
    QLabel* emptyLabel() const { return empty_; }
    QLabel* rowsLabel() const { return rows_; }
    const std::vector<QToolButton*>& reportButtons() const { return reportButtons_; }
    QLabel* metricChip(int index) const { return metrics_.at(std::size_t(index)); }

    // Reads the figures of the controller's range.
    void reload();
    void exportPdf();
    void exportCsv();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChips(int columns);
    void refresh();
    void showTable();
    void fitColumns();
    void showChart();
    void pickDay(bool start);

    ProviderContainer& container_;
    PrintTarget* target_ = nullptr;
    std::unique_ptr<PrintTarget> ownTarget_;
    SalesReportController* controller_ = nullptr;
    QToolButton* export_ = nullptr;
    ReportPages* pages_ = nullptr;
    QWidget* body_ = nullptr;  // the report under its totals, shown once read
    QPushButton* from_ = nullptr;
    QPushButton* to_ = nullptr;
    std::vector<QLabel*> metrics_;
    QGridLayout* chips_ = nullptr;
    int chipColumns_ = 0;
    QButtonGroup* reports_ = nullptr;
    std::vector<QToolButton*> reportButtons_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* rows_ = nullptr;
    QChartView* chart_ = nullptr;
    QStackedWidget* tableStack_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* empty_ = nullptr;
    ReportTableModel* model_ = nullptr;
    FiguresNotice figuresNotice_;
};

}  // namespace vx
