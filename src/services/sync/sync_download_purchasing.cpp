// The download's writers of the purchasing and expense tables.
#include "services/sync/sync_conversions.h"
#include "services/sync/sync_download.h"

namespace vx::download {

using json = nlohmann::ordered_json;

// A supplier deleted on the server stays in the table with its flag set, so invoices and products
// that name its id still find the row. Contact details follow the server even when it has none,
// which clears the local ones.
void upsertSuppliers(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::SuppliersCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.name = asText(row, "name");
        c.email = asOptionalText(row, "email");
        c.phone = asOptionalText(row, "phone");
        c.address = asOptionalText(row, "address");
        c.contactPerson = asOptionalText(row, "contact_person");
        c.isDeleted = asFlag(row, "is_deleted");
        // Unlike the other tables, a supplier's synced flag stays the device's
        // own: a new one starts unsynced.
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.suppliers(), c);
    });
}

// Only these four columns are written. There is no deletion flag or update time in this mapping,
// so a type that is missing from the answer simply stays as it is on the device.
void upsertExpenseTypes(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::ExpenseTypesCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.name = asText(row, "name");
        c.description = asOptionalText(row, "description");
        ex.insertOnConflictUpdate(tables.expenseTypes(), c);
    });
}

// Fed by both "business_expenses" and "expenses".
void upsertExpenses(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    // When an answer has both keys, this runs once for each, and the later write of an id wins: an
    // expense with amount 10 under "business_expenses" and 12 under "expenses" ends at 12.
    forEachRow(rows, [&](const json& row) {
        db::ExpensesCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.branchId = asOptionalText(row, "branch_id");
        c.expenseTypeId = asText(row, "expense_type_id");
        c.amount = asNumber(row, "amount");
        c.description = asOptionalText(row, "description");
        c.paymentMethod = asOptionalText(row, "payment_method");
        // Kept as the server's text, while updated_at below is converted to a time; the two
        // columns cannot be compared directly.
        c.expenseDate = asText(row, "expense_date");
        c.isSynced = true;
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.expenses(), c);
    });
}

// Amounts and status are copied independently. A row with total 100, paid 100 and no status is
// stored as "unpaid", because the fallback is a fixed word and is not worked out from the amounts.
void upsertSupplierInvoices(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::SupplierInvoicesCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.supplierId = asText(row, "supplier_id");
        c.invoiceNumber = asText(row, "invoice_number");
        c.invoiceDate = asText(row, "invoice_date");
        c.dueDate = asOptionalText(row, "due_date");
        c.totalAmount = asNumber(row, "total_amount");
        c.paidAmount = asNumber(row, "paid_amount");
        c.status = asTextOr(row, "status", QStringLiteral("unpaid"));
        c.notes = asOptionalText(row, "notes");
        c.isDeleted = asFlag(row, "is_deleted");
        c.isSynced = true;
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.supplierInvoices(), c);
    });
}

// A line has no business id of its own and belongs to a business only through its invoice. The
// product is optional, so the description must be enough to show the line.
void upsertSupplierInvoiceItems(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::SupplierInvoiceItemsCompanion c;
        c.id = asText(row, "id");
        c.supplierInvoiceId = asText(row, "supplier_invoice_id");
        c.productId = asOptionalText(row, "product_id");
        c.description = asText(row, "description");
        c.expiryDate = asOptionalText(row, "expiry_date");
        c.batchNumber = asOptionalText(row, "batch_number");
        c.quantity = asQuantity(row, "quantity");
        c.unitCost = asNumber(row, "unit_cost");
        // Stored as sent, not recomputed from quantity and unit cost, so that the line agrees with
        // the server's invoice to the last digit.
        c.total = asNumber(row, "total");
        ex.insertOnConflictUpdate(tables.supplierInvoiceItems(), c);
    });
}

}  // namespace vx::download
