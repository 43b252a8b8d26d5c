#include "services/kit/sales_definition.h"

#include "data/local/sales_rules.h"

namespace vx::kit {

// The SQL lives with the stored sales totals, which count by it too.

QString saleOrderSql(const QString& a) { return db::sales::saleOrderSql(a); }

QString orderItemUnitsSql(const QString& i) { return db::sales::orderItemUnitsSql(i); }

QString orderNetOfItemsUnitsSql(const QString& itemsUnits, const QString& a) {
    return db::sales::orderNetOfItemsUnitsSql(itemsUnits, a);
}

QString orderNetUnitsSql(const QString& a) { return db::sales::orderNetUnitsSql(a); }

QString saleInvoiceSql(const QString& a) { return db::sales::saleInvoiceSql(a); }

QString invoiceSaleUnitsSql(const QString& a) { return db::sales::invoiceSaleUnitsSql(a); }

}  // namespace vx::kit
