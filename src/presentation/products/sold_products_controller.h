#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/value_notifier.h"
#include "data/local/app_database.h"
#include "services/products/sold_products.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <vector>

namespace vx {

// The ledger's filter: one for the whole run, kept when the screen closes.
struct SoldProductsFilter {
    QString search;
    QDateTime from;
    QDateTime to;
    int perPage = 10;
};

// Starts, at its first read, from the first day of the current month at
// 00:00 local time to the current local date-time, 10 rows per page.
extern const Provider<ValueNotifier<SoldProductsFilter>> soldProductsFilterProvider;

// The state of the sold products ledger without widgets: the filter, the
// range's rows as the database delivers them (again after every write to the
// orders), and the search applied to them.
class SoldProductsController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSizes[] = {10, 25, 50, 100};

    explicit SoldProductsController(ProviderContainer& container, QObject* parent = nullptr);
    ~SoldProductsController() override;

    const SoldProductsFilter& filter() const;
    void setSearch(const QString& text);
    // A picked date: its start, 00:00 local time.
    void setFrom(QDate date);
    // A picked date; the range runs to its end.
    void setTo(QDate date);
    void setPerPage(int rows);

    bool loading() const { return loading_; }
    // The failed read's text; empty when it did not fail.
    const QString& error() const { return error_; }
    // Every row that matches the search, with the totals of them all.
    const SoldProductsLedger& ledger() const { return ledger_; }
    // The rows the table shows: the first perPage of the ledger.
    int shownRows() const;

    // The amount with the session's currency code: "12,345.60 UGX"; "—"
    // beyond range.
    QString amountText(const kit::MoneyFigure& amount) const;

signals:
    void changed();

private:
    void watch();
    void applySearch();

    ProviderContainer& container_;
    ValueNotifier<SoldProductsFilter>& filter_;
    db::QueryWatch watch_;
    std::vector<SoldProduct> all_;
    SoldProductsLedger ledger_;
    QDateTime watchedFrom_;
    QDateTime watchedTo_;
    bool loading_ = true;
    QString error_;
};

}  // namespace vx
