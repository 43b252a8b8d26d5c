#include "services/products/sold_products.h"

#include "core/utils/search_folding.h"
#include "data/local/errors.h"
#include "data/local/table.h"

#include <QLocale>
#include <QTime>

#include <algorithm>
#include <utility>

namespace vx {

namespace {

// The ledger's column at its position; a NULL fails the read as a missing
// value of any non-nullable column does.
template <class T>
T soldColumn(const db::ResultRow& row, int index, const char* column) {
    const db::SqlValue& v = row.at(index);
    if (db::isNull(v)) {
        throw db::FormatError(QStringLiteral("Null value read for the non-nullable column ") +
                              QString::fromUtf8(column));
    }
    return db::readValue<T>(v);
}

}  // namespace

QDateTime SoldProductsRange::end() const {
    return QDateTime(to.toLocalTime().date(), QTime(23, 59, 59), Qt::LocalTime);
}

std::vector<SoldProduct> soldProductsOf(db::Executor& ex, const std::optional<AppSession>& session,
                                        const SoldProductsRange& range) {
    if (!session) return {};
    // Amounts are summed exactly in units of Money (one product's total past
    // Money's range is beyond range, the other rows stand); the name comes
    // from the item with the highest order and item row ids (SQLite takes a
    // bare column from the row of the one max()).
    static const QString sql =
        QStringLiteral(
            "SELECT i.product_id AS product_id, i.product_name AS name, SUM(i.quantity) AS qty, %1 AS units, "
            "MAX((o.rowid << 32) + i.rowid) AS last_met "
            "FROM orders o JOIN order_items i ON i.order_id = o.id "
            "WHERE o.business_id = ?1 AND o.payment_status = 'paid' AND o.is_deleted = 0 "
            "AND o.created_at >= ?2 AND o.created_at <= ?3 "
            "GROUP BY i.product_id ORDER BY qty DESC, name, product_id")
            .arg(kit::exactSumSql(kit::unitsSql(QStringLiteral("i.unit_price")) + QStringLiteral(" * i.quantity")));
    const std::vector<db::SqlValue> args{session->businessId, qint64(range.from.toSecsSinceEpoch()),
                                         qint64(range.end().toSecsSinceEpoch())};
    // Each row is read into its entry as the statement steps, by position,
    // never held as a result row beside it.
    std::vector<SoldProduct> out;
    ex.forEachRow(sql, args, [&out](db::ResultRow&& r) {
        SoldProduct& row = out.emplace_back();
        row.productId = soldColumn<QString>(r, 0, "product_id");
        row.name = soldColumn<QString>(r, 1, "name");
        row.quantity = soldColumn<qint64>(r, 2, "qty");
        row.totalPrice = kit::figureOfUnits(r.at(3));
    });
    return out;
}

bool SoldProductsLedger::anyBeyondRange() const {
    return !revenue.inRange() ||
           std::any_of(rows.begin(), rows.end(), [](const SoldProduct& row) { return !row.totalPrice.inRange(); });
}

SoldProductsLedger soldProductsLedger(std::vector<SoldProduct> rows, const QString& search) {
    SoldProductsLedger ledger;
    const QString needle = searchFolded(search.trimmed());
    if (needle.isEmpty()) {
        ledger.rows = std::move(rows);
    } else {
        for (SoldProduct& row : rows) {
            if (searchFoldedContains(row.name, needle)) ledger.rows.push_back(std::move(row));
        }
    }
    for (const SoldProduct& row : ledger.rows) {
        ledger.revenue += row.totalPrice;
        ledger.quantity += row.quantity;
    }
    return ledger;
}

db::QueryWatch watchSoldProducts(db::AppDatabase& database, std::optional<AppSession> session,
                                 SoldProductsRange range, std::function<void(std::vector<SoldProduct>)> onData,
                                 std::function<void(std::exception_ptr)> onError) {
    return database.watch<std::vector<SoldProduct>>(
        [session = std::move(session), range](db::Executor& ex) { return soldProductsOf(ex, session, range); },
        std::move(onData), std::move(onError));
}

QString ledgerAmount(Money amount) {
    const Money cents = amount.roundedToCents();
    const qint64 units = cents.units();
    const qint64 absUnits = units < 0 ? -units : units;
    const qint64 whole = absUnits / Money::kUnitsPerWhole;
    const qint64 hundredths = (absUnits % Money::kUnitsPerWhole) / 100;
    QString text = QLocale(QLocale::English, QLocale::UnitedStates).toString(whole);
    if (hundredths != 0) text += QStringLiteral(".%1").arg(hundredths, 2, 10, QLatin1Char('0'));
    if (units < 0) text.prepend(QLatin1Char('-'));
    return text;
}

}  // namespace vx
