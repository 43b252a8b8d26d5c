#pragma once

// What the invoice and quotation forms offer to choose from, read for them:
// the products of their lines and the batch a line takes from the product's
// latest delivery.

#include "core/providers/app_session.h"
#include "data/local/app_database.h"
#include "data/local/tables/products_table.h"
#include "services/sales/invoice_service.h"

#include <QCoroTask>
#include <QString>

#include <vector>

namespace vx::sales {

// Which products a form's lines offer.
struct OfferedProducts {
    // Only what the session sells: no raw materials (either marker), and the
    // branch's copies for a non-admin with a branch, the main rows otherwise.
    // Without it: every live product of the business.
    bool sellableRowsOnly = false;
    // Once per name (false) or per name and SKU (true), by name without case
    // or surrounding blanks.
    bool distinctBySku = false;
};

// The business's products that are not deleted, as `offered` narrows them,
// ordered by name.
QCoro::Task<std::vector<db::Product>> loadOfferedProducts(db::AppDatabase& database, AppSession session,
                                                          OfferedProducts offered);

// latestSupplierBatch() in a read of its own.
QCoro::Task<LineBatch> loadLatestSupplierBatch(db::AppDatabase& database, QString businessId, QString productId);

}  // namespace vx::sales
