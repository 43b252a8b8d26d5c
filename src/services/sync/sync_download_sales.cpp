// The download's writers of the catalogue, the customers and the sales documents.
#include "services/sync/sync_conversions.h"
#include "services/sync/sync_download.h"

namespace vx::download {

using json = nlohmann::ordered_json;

// --- Catalogue and customers ---------------------------------------------------------

void upsertCategories(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    // Categories have neither a deletion flag nor times in this mapping; a download can add or
    // rename one but not remove it.
    forEachRow(rows, [&](const json& row) {
        db::CategoriesCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.name = asText(row, "name");
        c.description = asOptionalText(row, "description");
        ex.insertOnConflictUpdate(tables.categories(), c);
    });
}

// Writes what the server knows about a product and leaves the device's own columns unset, which is
// what makes the upsert keep them. Setting such a column here, even to an empty value, would wipe
// it in each downloaded product.
void upsertProducts(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::ProductsCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.branchId = asOptionalText(row, "branch_id");
        c.categoryId = asOptionalText(row, "category_id");
        c.supplierId = asOptionalText(row, "supplier_id");
        c.name = asText(row, "name");
        c.description = asOptionalText(row, "description");
        c.sku = asOptionalText(row, "sku");
        c.barcode = asOptionalText(row, "barcode");
        c.itemPurpose = asTextOr(row, "item_purpose", QStringLiteral("resale"));
        // The explicit true is the fallback for a row that does not say, so that a product does
        // not drop out of sale merely because the flag is missing.
        c.isSellable = asFlag(row, "is_sellable", true);
        c.basePrice = asNumber(row, "base_price");
        c.costPrice = asNumber(row, "cost_price");
        // Stock follows the server as it is: 0 stays 0.
        c.quantity = asInteger(row, "quantity");
        // Stock and its minimum are read as integers, unlike the manufacturing quantities, which
        // go through asNumber.
        c.minStock = asInteger(row, "min_stock");
        // The image and the shelf location belong to this device.
        c.isDeleted = asFlag(row, "is_deleted");
        // Set by the writer, not read from the row: the row now holds the server's values. Left
        // unset, an existing row would keep its old flag and could still look like a local change
        // waiting to be sent.
        c.isSynced = true;
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.products(), c);
    });
}

// Each tier is written on its own; whether the ranges of one product overlap or leave gaps is not
// checked here.
void upsertPriceTiers(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::PriceTiersCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.productId = asText(row, "product_id");
        c.branchId = asOptionalText(row, "branch_id");
        c.name = asText(row, "name");
        // A local tier of 10 to 50 that arrives with min_qty 10 and no max_qty becomes open-ended
        // from 10, because the missing bound is written over the stored 50.
        c.minQty = asQuantity(row, "min_qty");
        c.maxQty = asOptionalInteger(row, "max_qty");  // none: no upper bound
        c.price = asNumber(row, "price");
        // Falls back to true, like a product's is_sellable, so a tier without the flag stays in
        // use.
        c.isActive = asFlag(row, "is_active", true);
        c.isSynced = true;
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.priceTiers(), c);
    });
}

void upsertCustomers(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::CustomersCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.branchId = asOptionalText(row, "branch_id");
        c.name = asText(row, "name");
        c.email = asOptionalText(row, "email");
        c.phone = asOptionalText(row, "phone");
        c.address = asOptionalText(row, "address");
        c.creditLimit = asNumber(row, "credit_limit");
        // The balance is the server's figure, not a sum over the downloaded transactions. Adding
        // those up on top of it would count them twice.
        c.balance = asNumber(row, "balance");
        c.isDeleted = asFlag(row, "is_deleted");
        c.isSynced = true;
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.customers(), c);
    });
}

// --- Sales documents -------------------------------------------------------------------
// Business dates (issue, due, valid-until, transaction, deposit and expiry
// dates) are stored as the text the server sends.

void upsertOrders(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    // Writes the order's head only; its lines come through upsertOrderItems. Branch, customer,
    // user and payment method follow the server even when it has none, unlike the invoice, which
    // keeps some local values.
    forEachRow(rows, [&](const json& row) {
        db::OrdersCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.branchId = asOptionalText(row, "branch_id");
        c.orderNumber = asText(row, "order_number");
        c.customerId = asOptionalText(row, "customer_id");
        c.userId = asOptionalText(row, "user_id");
        c.status = asTextOr(row, "status", QStringLiteral("pending"));
        c.paymentMethod = asOptionalText(row, "payment_method");
        c.paymentStatus = asTextOr(row, "payment_status", QStringLiteral("unpaid"));
        // Discount and tax are carried over, but the mapping has no total for the order.
        c.discount = asNumber(row, "discount");
        c.tax = asNumber(row, "tax");
        c.notes = asOptionalText(row, "notes");
        c.isReturn = asFlag(row, "is_return");
        // Copied as a state: setting it reserves nothing, and the product quantities arrive
        // through upsertProducts.
        c.stockReserved = asFlag(row, "stock_reserved");
        c.isDeleted = asFlag(row, "is_deleted");
        c.isSynced = true;
        setCreatedAtIfGiven(c.createdAt, row);
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.orders(), c);
    });
}

// The line names its order by id, and that order is not looked up here. Product name, price and
// cost are the line's own copies, so a later change to the product leaves old orders as they were
// sold.
void upsertOrderItems(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::OrderItemsCompanion c;
        c.id = asText(row, "id");
        c.orderId = asText(row, "order_id");
        c.productId = asText(row, "product_id");
        c.productName = asText(row, "product_name");
        c.quantity = asQuantity(row, "quantity");
        c.unitPrice = asNumber(row, "unit_price");
        c.costPrice = asNumber(row, "cost_price");
        // The line discount is kept as it was given on this device.
        c.priceTierId = asOptionalText(row, "price_tier_id");
        c.priceTierName = asOptionalText(row, "price_tier_name");
        c.expiryDate = asOptionalText(row, "expiry_date");
        c.batchNumber = asOptionalText(row, "batch_number");
        ex.insertOnConflictUpdate(tables.orderItems(), c);
    });
}

// Unlike the other writers here, this one reads the stored invoice before writing and merges three
// columns from it: branch, user and payment method. The other mapped columns take the server's
// value, apart from a creation time it leaves out. The lookup costs one query per row and must
// come before the upsert, which would overwrite the values it is meant to save.
void upsertInvoices(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    const auto& invoices = tables.invoices();
    forEachRow(rows, [&](const json& row) {
        const QString id = asText(row, "id");
        const db::Query byId{.where = invoices.id().equals(id)};
        // Read inside the loop and through the executor that also writes, so a second row with the
        // same id in one answer sees what the first one stored. Empty for an invoice that is new
        // to the device.
        const auto local = ex.getSingleOrNull(invoices, byId);
        // The server may not know where, by whom or how an invoice was paid;
        // it can replace these with a value but never clear them.
        const auto orLocal = [&](const char* key, std::optional<QString> db::Invoice::*field) {
            // A stored payment method "cash" survives a row that gives none, and becomes "card"
            // when the row says "card". Without this fallback the empty value would be written
            // over the stored one.
            if (auto server = asOptionalText(row, key)) return server;
            // The member pointer chooses the column, so one lambda serves all three. With no local
            // invoice there is nothing to keep, and the column is stored empty.
            return local ? (*local).*field : std::nullopt;
        };

        db::InvoicesCompanion c;
        c.id = id;
        c.businessId = asText(row, "business_id");
        c.branchId = orLocal("branch_id", &db::Invoice::branchId);
        c.userId = orLocal("user_id", &db::Invoice::userId);
        c.invoiceNumber = asText(row, "invoice_number");
        // Not merged: an invoice whose customer was removed on the server loses the customer here
        // too.
        c.customerId = asOptionalText(row, "customer_id");
        c.issueDate = asText(row, "issue_date");
        c.dueDate = asOptionalText(row, "due_date");
        c.totalAmount = asNumber(row, "total_amount");
        c.taxAmount = asNumber(row, "tax_amount");
        c.discountAmount = asNumber(row, "discount_amount");
        // Total, tax, discount and grand total are four separate figures from the server; none is
        // derived from the others or from the invoice's lines.
        c.grandTotal = asNumber(row, "grand_total");
        c.paymentMethod = orLocal("payment_method", &db::Invoice::paymentMethod);
        c.status = asTextOr(row, "status", QStringLiteral("draft"));
        c.notes = asOptionalText(row, "notes");
        c.isDeleted = asFlag(row, "is_deleted");
        c.isSynced = true;
        setCreatedAtIfGiven(c.createdAt, row);
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(invoices, c);
    });
}

// The line is tied to its invoice by invoice_id alone and carries no business id. It is replaced
// whole by id; a line that is missing from the answer is not deleted here.
void upsertInvoiceItems(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::InvoiceItemsCompanion c;
        c.id = asText(row, "id");
        c.invoiceId = asText(row, "invoice_id");
        c.productId = asOptionalText(row, "product_id");
        c.description = asText(row, "description");
        c.quantity = asQuantity(row, "quantity");
        c.unitPrice = asNumber(row, "unit_price");
        c.total = asNumber(row, "total");
        c.expiryDate = asOptionalText(row, "expiry_date");
        c.batchNumber = asOptionalText(row, "batch_number");
        ex.insertOnConflictUpdate(tables.invoiceItems(), c);
    });
}

// One table for several types of money movement, which is why the links to invoice, order,
// customer and expense type are all optional: each row fills those that apply to it.
void upsertTransactions(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::TransactionsCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.branchId = asOptionalText(row, "branch_id");
        c.userId = asOptionalText(row, "user_id");
        c.transactionNumber = asText(row, "transaction_number");
        c.type = asText(row, "type");
        c.invoiceId = asOptionalText(row, "invoice_id");
        c.orderId = asOptionalText(row, "order_id");
        c.customerId = asOptionalText(row, "customer_id");
        c.expenseTypeId = asOptionalText(row, "expense_type_id");
        c.amount = asNumber(row, "amount");
        // The balance comes with the transaction and is stored as sent, so the result does not
        // depend on the order in which the rows arrive.
        c.balance = asNumber(row, "balance");
        c.paymentMethod = asOptionalText(row, "payment_method");
        c.description = asOptionalText(row, "description");
        c.transactionDate = asText(row, "transaction_date");
        // The last column set: this mapping writes neither an update time nor a deletion flag.
        c.isSynced = true;
        ex.insertOnConflictUpdate(tables.transactions(), c);
    });
}

// Unlike orders and invoices, a quotation's creation time is not taken from the answer even when
// it is there, and no branch or user is written.
void upsertQuotations(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::QuotationsCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.customerId = asOptionalText(row, "customer_id");
        c.quotationNumber = asText(row, "quotation_number");
        c.issueDate = asText(row, "issue_date");
        // Optional text: none is stored as none and clears an earlier limit on the device.
        c.validUntil = asOptionalText(row, "valid_until");
        c.totalAmount = asNumber(row, "total_amount");
        c.status = asTextOr(row, "status", QStringLiteral("draft"));
        c.notes = asOptionalText(row, "notes");
        c.isDeleted = asFlag(row, "is_deleted");
        c.isSynced = true;
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.quotations(), c);
    });
}

// Shaped like an invoice line but without batch and expiry. The total is stored as sent, not
// worked out from quantity and price.
void upsertQuotationItems(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::QuotationItemsCompanion c;
        c.id = asText(row, "id");
        c.quotationId = asText(row, "quotation_id");
        c.productId = asOptionalText(row, "product_id");
        c.description = asText(row, "description");
        c.quantity = asQuantity(row, "quantity");
        c.unitPrice = asNumber(row, "unit_price");
        c.total = asNumber(row, "total");
        ex.insertOnConflictUpdate(tables.quotationItems(), c);
    });
}

// Stores the deposit itself; the customer's balance is not adjusted here, since upsertCustomers
// brings the server's figure for it.
void upsertDeposits(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::DepositsCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.branchId = asOptionalText(row, "branch_id");
        c.customerId = asOptionalText(row, "customer_id");
        // Stored as the server's own word, with no fallback and no check against a list of known
        // types.
        c.depositType = asText(row, "deposit_type");
        c.amount = asNumber(row, "amount");
        c.reference = asOptionalText(row, "reference");
        c.notes = asOptionalText(row, "notes");
        c.depositDate = asText(row, "deposit_date");
        c.isSynced = true;
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.deposits(), c);
    });
}

}  // namespace vx::download
