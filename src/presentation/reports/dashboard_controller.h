#pragma once

// The dashboard's state: the period filter, the figures of its period (kept
// per business and period until a committed write to their tables, or a
// refresh; reshown read again once dropped), the twelve cards, the chart's
// points and labels, and the contents of the detail sheets. No widget.

#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "presentation/kit/widgets/app_icons.h"
#include "services/reports/dashboard_figures.h"
#include "services/reports/dashboard_period.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vx {

// The detail sheets a card may open.
enum class DashboardSheet { None, Discounts, Products, TopProducts, LowStock };

// One card: its title, its value as shown, its icon and colour, and what a
// press opens (a page of the router, or a sheet).
struct DashboardCard {
    QString title;
    QString value;
    AppIcon icon;
    QColor colour;
    QString path;  // empty when the card opens a sheet
    DashboardSheet sheet = DashboardSheet::None;
    // A figure of the whole history, whatever the period chosen: the card
    // says "All time".
    bool allTime = false;
    // The value in words for a screen reader, where what is shown is no
    // words ("…" while the figure is worked out); empty: the value itself.
    QString spoken;

    bool operator==(const DashboardCard&) const = default;
};

// A detail sheet: its title, two or three column headers, its rows (one text
// per header), the text shown when it has none, and whether its figures are
// a warning (red).
struct DashboardSheetContent {
    QString title;
    QStringList headers;
    std::vector<QStringList> rows;
    QString empty;
    bool danger = false;
};

class DashboardController : public QObject {
    Q_OBJECT
public:
    enum class Phase { Loading, Ready, Failed };

    explicit DashboardController(ProviderContainer& container, QObject* parent = nullptr);

    const reports::DashboardFilter& filter() const { return filter_; }
    Phase phase() const { return phase_; }
    // The figures once read; null while loading and after a failure.
    const reports::DashboardFigures* figures() const { return figures_.get(); }
    // The failure's words; empty otherwise.
    const QString& error() const { return error_; }

    // Reads the figures of the filter's period (kept ones at once). A failure
    // ends the loading with its words; only the newest read applies.
    QCoro::Task<void> load();
    // Drops every kept figure and reads again, the period's bounds unchanged.
    QCoro::Task<void> refresh();
    // Whether the figures shown are still those kept for the period: false
    // once a committed write to a table they were read from, or a refresh,
    // dropped them.
    bool figuresCurrent() const;
    // The page shows again: figures dropped since are read again (as load());
    // figures still kept stay as they are, without a read.
    QCoro::Task<void> showAgain();
    // A chip: the period counted from now, then its figures.
    QCoro::Task<void> choosePeriod(reports::DashboardPeriod period);
    // A picked first or last day: a custom period, then its figures.
    QCoro::Task<void> pickFrom(QDate day);
    QCoro::Task<void> pickTo(QDate day);
    QDate firstPickableDay() const;
    QDate lastPickableDay() const;
    // A date button's text: "MM/dd/yy".
    static QString dateButtonText(const QDateTime& time);

    // The twelve cards, in their order; empty until the figures are read.
    std::vector<DashboardCard> cards() const;

    // The chart's points: every day of the period, its first to its last,
    // oldest first, a day without sales at 0; none when the period has no
    // sales at all (the chart then says "No sales data").
    struct ChartDay {
        QDate day;
        double amount = 0;  // 0 too for a day beyond Money's range (its words say "—")

        bool operator==(const ChartDay&) const = default;
    };
    std::vector<ChartDay> chartDays() const;
    // The days the chart's time axis labels, as "MM-dd": every k-th day from
    // the first (k = 1 up to 8 days, else the rounded-up n / 6), on to the
    // first such day at or after the last; for a single day, the days either
    // side of it too.
    static int chartLabelStep(int points);
    QList<QDate> chartTickDays() const;
    // The series is animated (over 150 ms) up to this many days; a longer one
    // is drawn at once.
    static constexpr int kAnimatedChartDays = 31;
    // The chart's figures as words, for a screen reader: "Sales Overview:
    // 11 May 2026, UGX 530; ..." or "No sales data".
    QString chartDescription() const;
    // The left axis's label of a value: money with its thousands separated
    // ("UGX 150,000").
    QString axisText(double value) const;

    // The money text of a figure in the session's currency ("—" beyond range).
    QString moneyText(const kit::MoneyFigure& figure) const;

    DashboardSheetContent lowStockSheet() const;
    DashboardSheetContent topProductsSheet() const;
    // The products and the period's discounts, read when their sheet opens.
    QCoro::Task<DashboardSheetContent> productsSheet();
    QCoro::Task<DashboardSheetContent> discountsSheet();

signals:
    void changed();

private:
    QCoro::Task<void> applyFilter(reports::DashboardFilter filter);

    ProviderContainer& container_;
    reports::DashboardState& state_;
    Fmt fmt_;
    reports::DashboardFilter filter_;
    Phase phase_ = Phase::Loading;
    std::shared_ptr<const reports::DashboardFigures> figures_;
    QString error_;
    int generation_ = 0;
};

}  // namespace vx
