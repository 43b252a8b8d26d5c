#pragma once

// The dashboard: the period filter, twelve cards of figures, the sales chart
// and the top-selling products, over DashboardController. The page shows at
// once with its loading state; a failed read shows its words with "Retry".

#include "core/providers/provider_container.h"
#include "presentation/kit/widgets/money_figures.h"
#include "presentation/reports/dashboard_controller.h"

#include <QDialog>
#include <QFrame>
#include <QWidget>

#include <vector>

class QBoxLayout;
class QChartView;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace vx {

// One card: a focusable tile that Enter, Space or a click opens.
class DashboardCardTile : public QFrame {
    Q_OBJECT
public:
    DashboardCardTile(const DashboardCard& card, QWidget* parent = nullptr);
    const DashboardCard& card() const { return card_; }

signals:
    void opened();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    DashboardCard card_;
};

// A detail sheet: its title, a close button and its table (or its empty text).
class DashboardSheetDialog : public QDialog {
    Q_OBJECT
public:
    DashboardSheetDialog(const DashboardSheetContent& content, QWidget* parent = nullptr);
    QTableWidget* table() const { return table_; }

private:
    QTableWidget* table_ = nullptr;
};

class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(ProviderContainer& container, QWidget* parent = nullptr);

    DashboardController* controller() const { return controller_; }
    // Width at and above which the cards form grids of four (when a quarter
    // of the row holds every figure); below it the cards keep their size,
    // widened for a long figure, and fill as many columns as fit, so none is
    // out of sight sideways.
    static constexpr int kWideCards = 700;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Shown again (back from another page): figures that a committed write
    // dropped meanwhile are read again; others stay without a read.
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFilterBar(QVBoxLayout* column);
    void follow(QCoro::Task<void> task);
    void render();
    void renderFigures();
    // Lays the cards, the chart and the top table out for the figures'
    // width; does nothing when that width and the page are those of the last
    // time, so that a layout comes to rest.
    void arrange();
    // The date buttons beside the chips when they fit, else on a line of their own.
    void arrangeFilterBar();
    // The arrow between the two dates, pointing the way the page reads.
    void showRangeArrow();
    void openCard(const DashboardCard& card);
    void openSheet(const DashboardSheetContent& content);
    QWidget* buildChart();
    QWidget* buildTopTable();

    ProviderContainer& container_;
    DashboardController* controller_;
    FiguresNotice notice_;
    std::vector<QPushButton*> chips_;
    QPushButton* fromButton_ = nullptr;
    QPushButton* toButton_ = nullptr;
    QLabel* rangeArrow_ = nullptr;
    QScrollArea* filterScroller_ = nullptr;
    QWidget* filterBar_ = nullptr;
    QWidget* chipsBox_ = nullptr;
    QWidget* datesBox_ = nullptr;
    QBoxLayout* firstFilterRow_ = nullptr;
    QBoxLayout* secondFilterRow_ = nullptr;
    int datesWrapped_ = -1;  // -1 until first arranged
    QStackedWidget* stack_ = nullptr;
    QLabel* errorText_ = nullptr;
    QScrollArea* content_ = nullptr;
    QWidget* figuresPage_ = nullptr;
    QGridLayout* cardGrid_ = nullptr;
    std::vector<DashboardCardTile*> tiles_;
    // What arrange() last laid out: the figures' width and page.
    int arrangedWidth_ = -1;
    QWidget* arrangedPage_ = nullptr;
    QBoxLayout* lower_ = nullptr;
    QWidget* chart_ = nullptr;
    QWidget* topTable_ = nullptr;
};

}  // namespace vx
