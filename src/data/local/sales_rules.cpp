/*
 * Builds the SQL text that decides which stored rows count as sales or returns and what they
 * amount to. Nothing runs here: callers paste the fragments into larger statements under their own
 * row alias. Amounts pass through unitsSql before any arithmetic, so an order's net is its items'
 * units summed, less its discount's units.
 */
#include "data/local/sales_rules.h"

#include "core/utils/money.h"

namespace vx::db::sales {

const std::vector<ReadColumns>& figureColumns() {
    static const std::vector<ReadColumns> all{
        {"orders",
         {"id", "business_id", "branch_id", "created_at", "payment_status", "is_deleted", "status", "is_return",
          "order_number", "discount"}},
        {"order_items", {"order_id", "product_id", "product_name", "quantity", "unit_price", "cost_price"}},
        {"invoices",
         {"id", "business_id", "branch_id", "created_at", "is_deleted", "status", "grand_total", "discount_amount"}},
        {"invoice_items", {"invoice_id", "product_id", "description", "quantity", "unit_price"}},
    };
    return all;
}

const QStringList& figureColumnsOf(const QString& table) {
    // Static because the function returns a reference, which must outlive the call.
    static const QStringList none;
    for (const ReadColumns& read : figureColumns()) {
        if (table == QLatin1String(read.table)) return read.columns;
    }
    return none;
}

QString unitsSql(const QString& amountExpression) {
    // SQLite casts a REAL past 64 bits to the largest (or smallest) integer:
    // such an amount stays a REAL, which reads as beyond range. (Compared
    // with an INTEGER, a REAL is compared exactly: 2^63 is not below 2^63 - 1.)
    const QString scaled = QStringLiteral("ROUND((%1) * %2)").arg(amountExpression).arg(Money::kUnitsPerWhole);
    // 12.5 becomes 125000. A NULL amount fails the comparison and stays NULL through ELSE.
    return QStringLiteral("CASE WHEN ABS(%1) <= 9223372036854775807 THEN CAST(%1 AS INTEGER) ELSE %1 END")
        .arg(scaled);
}

QString saleOrderSql(const QString& a) {
    // A NULL in a column tested here keeps the condition from being true, so the row is no sale.
    return QStringLiteral("(%1.payment_status = 'paid' AND %1.is_deleted = 0 AND %1.status <> 'cancelled' AND "
                          "%1.is_return = 0 AND %1.order_number NOT LIKE 'RET-%' AND "
                          "%1.order_number NOT LIKE 'BORD-%')")
        .replace(QStringLiteral("%1"), a);
}

QString paidReturnOrderSql(const QString& a) {
    // Excludes whatever saleOrderSql accepts, so an order is never both; the daily totals rely on
    // this when they treat a non-sale as a return.
    return QStringLiteral("(%1.payment_status = 'paid' AND %1.is_deleted = 0 AND %1.status <> 'cancelled' AND "
                          "(%1.is_return = 1 OR %1.order_number LIKE 'RET-%') AND %1.order_number NOT LIKE 'BORD-%')")
        .replace(QStringLiteral("%1"), a);
}

QString orderItemUnitsSql(const QString& i) {
    // The price is rounded before multiplying: 0.33334 x 3 gives 3333 * 3 = 9999, not 10000.
    return unitsSql(i + QStringLiteral(".unit_price")) + QStringLiteral(" * ") + i + QStringLiteral(".quantity");
}

QString orderNetOfItemsUnitsSql(const QString& itemsUnits, const QString& a) {
    // Two-argument MAX is SQLite's scalar form: items of 75000 less a discount of 100000 give 0.
    // COALESCE covers only the items, so a NULL discount makes the net NULL.
    return QStringLiteral("MAX(COALESCE(%1, 0) - %2, 0)").arg(itemsUnits, unitsSql(a + QStringLiteral(".discount")));
}

QString orderNetUnitsSql(const QString& a) {
    // The outer alias must not be oi_net, or the subquery's own row would hide the order.
    return orderNetOfItemsUnitsSql(
        QStringLiteral("(SELECT exact_sum(%1) FROM order_items oi_net WHERE oi_net.order_id = %2.id)")
            .arg(orderItemUnitsSql(QStringLiteral("oi_net")), a),
        a);
}

QString saleInvoiceSql(const QString& a) {
    // Payment is not tested, so an unpaid invoice counts too.
    return QStringLiteral("(%1.is_deleted = 0 AND %1.status <> 'cancelled')").replace(QStringLiteral("%1"), a);
}

QString invoiceSaleUnitsSql(const QString& a) { return unitsSql(a + QStringLiteral(".grand_total")); }

}  // namespace vx::db::sales
