#pragma once

// The price list: every main product of the business against the names of
// its active price tiers, read in one pass.

#include "core/providers/app_session.h"
#include "core/utils/money.h"
#include "data/local/app_database.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace vx {

// One cell: a tier's price with its quantity range, or (without a range) the
// product's base price.
struct PriceListCell {
    Money price;
    // The tier's range; none for a base price.
    std::optional<qint64> minQty;
    std::optional<qint64> maxQty;

    bool operator==(const PriceListCell&) const = default;
};

struct PriceListRow {
    QString productId;
    // The product's name in capitals.
    QString name;
    // One per column; none where the product has no tier of the column's name.
    std::vector<std::optional<PriceListCell>> cells;
};

struct PriceListData {
    // The tier names, in display order; the one column "Base Price" when the
    // business has no active tier.
    std::vector<QString> columns;
    bool basePrices = false;
    std::vector<PriceListRow> rows;
};

class PriceList {
public:
    // The business's matrix. Products: main rows (no branch) that are not
    // deleted and not raw materials, by name, those whose lower-cased name
    // holds the lower-cased search. Columns: the distinct names of the
    // business's active tiers (exact text), "retail", "wholesale", "premium",
    // "gold" and "vip" first in that order, then the others by their
    // lower-cased text. A cell: the first stored tier of the product with the
    // column's name that applies in the branch (a tier of every branch or of
    // that branch; with no branch, every tier). Without active tiers, the one
    // column of base prices (the cost price where the base price is not above 0).
    static PriceListData read(db::Executor& ex, const QString& businessId, const std::optional<QString>& branchId,
                              const QString& search);

    // read(), delivered at once and again after every committed write to the
    // tiers or the products.
    static db::QueryWatch watch(db::AppDatabase& database, const AppSession& session, std::optional<QString> branchId,
                                QString search, std::function<void(PriceListData)> onData,
                                std::function<void(std::exception_ptr)> onError);

    // The columns' order (see read()).
    static void sortColumns(std::vector<QString>& names);

    // A whole amount grouped in thousands without decimals ("1,500"), any
    // other with two decimals and no grouping ("12.50").
    static QString amountText(Money amount);
    // The cell's text: the amount, then its range in brackets ("2,000 (10+)",
    // "12.50 (1 - 9)"); the amount alone for a base price.
    static QString cellText(const PriceListCell& cell);
};

}  // namespace vx
