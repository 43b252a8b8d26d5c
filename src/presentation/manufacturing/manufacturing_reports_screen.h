#pragma once

// The production report page (the daily report and the production analysis):
// the period's completed output and count, a bar and a line chart of the day
// totals (their figures also listed as text), the completed orders a page at
// a time, and the export to the clipboard.

#include "presentation/manufacturing/manufacturing_elements.h"
#include "presentation/manufacturing/manufacturing_page.h"
#include "presentation/manufacturing/manufacturing_page_controllers.h"

#include <QCoroTask>
#include <QWidget>

class QBoxLayout;
class QChartView;
class QLabel;
class QStackedWidget;

namespace vx {
class ChoiceBox;
}

namespace vx::mfg {

class ReportsScreen : public ManufacturingPage {
    Q_OBJECT
public:
    ReportsScreen(ProviderContainer& container, const QString& feature, QWidget* parent = nullptr);

    ReportsController* controller() const { return controller_; }
    ChoiceBox* periodChoice() const { return period_; }
    QPushButton* exportButton() const { return export_; }
    QTableView* table() const { return table_; }
    QString metricValue(int index) const;
    // The chart figures as text, one "day: total" per line.
    QString chartFiguresText() const;
    QCoro::Task<void> exportCsv();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // Stacks the header and the figures on a narrow page.
    void arrange();

    ReportsController* controller_ = nullptr;
    QBoxLayout* head_ = nullptr;
    QBoxLayout* metrics_ = nullptr;
    ChoiceBox* period_ = nullptr;
    QPushButton* export_ = nullptr;
    QLabel* output_ = nullptr;
    QLabel* completed_ = nullptr;
    QStackedWidget* barStack_ = nullptr;
    QStackedWidget* lineStack_ = nullptr;
    QChartView* barChart_ = nullptr;
    QChartView* lineChart_ = nullptr;
    QLabel* figures_ = nullptr;
    QTableView* table_ = nullptr;
    LinesModel* model_ = nullptr;
    PaginationBar* pagination_ = nullptr;
};

}  // namespace vx::mfg
