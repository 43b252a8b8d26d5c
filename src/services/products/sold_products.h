#pragma once

// The sold products ledger: per product, the quantity and the amount sold in
// the business's paid orders of a date range, the most sold first, with the
// totals of the whole list.

#include "core/providers/app_session.h"
#include "core/utils/money.h"
#include "data/local/app_database.h"
#include "services/kit/money_figure.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace vx {

struct SoldProduct {
    QString productId;
    // The product name of the last item met (the latest order, then its latest item).
    QString name;
    qint64 quantity = 0;
    // Unit price times quantity over the items, exactly; no discount is
    // applied. Beyond range when past Money's range.
    kit::MoneyFigure totalPrice;

    bool operator==(const SoldProduct&) const = default;
};

// A date range of the ledger: from `from` itself up to 23:59:59 local time
// on the calendar date of `to`, whatever time of day `to` holds.
struct SoldProductsRange {
    QDateTime from;
    QDateTime to;

    // The last moment counted: 23:59:59 on `to`'s local date.
    QDateTime end() const;
};

// The rows and their totals.
struct SoldProductsLedger {
    std::vector<SoldProduct> rows;
    kit::MoneyFigure revenue;  // beyond range when a row's total is, or their sum is
    qint64 quantity = 0;

    qint64 productCount() const { return qint64(rows.size()); }
    // Whether the revenue or a row's total is beyond range.
    bool anyBeyondRange() const;
    bool operator==(const SoldProductsLedger&) const = default;
};

// Reads the ledger in one aggregate over the range's orders of the business
// that are paid ("paid") and not deleted, whatever their status and branch;
// rows by quantity, highest first, then by name. Empty without a session.
std::vector<SoldProduct> soldProductsOf(db::Executor& ex, const std::optional<AppSession>& session,
                                        const SoldProductsRange& range);

// Keeps the rows whose name contains the search text, both lower-cased (every
// row for an empty or blank text), and sums them up.
SoldProductsLedger soldProductsLedger(std::vector<SoldProduct> rows, const QString& search);

// Delivers the range's rows now and again after every write to the orders or
// their items, until the watch is dropped.
[[nodiscard]] db::QueryWatch watchSoldProducts(db::AppDatabase& database, std::optional<AppSession> session,
                                               SoldProductsRange range,
                                               std::function<void(std::vector<SoldProduct>)> onData,
                                               std::function<void(std::exception_ptr)> onError);

// An amount as the ledger writes it: digits grouped in threes with ",", and
// exactly two decimals when the amount has cents, none otherwise
// ("1,000", "999.99", "12,345.60"). Rounded to cents first.
QString ledgerAmount(Money amount);

}  // namespace vx
