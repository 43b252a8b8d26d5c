// What the declarations tell the synchronisation: the download's answer keys
// in their order, and the tables whose rows belong to one business.
#include "data/local/table.h"
#include "data/local/tables/schema_tables.h"
#include "data/local/tables/sync_tables.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

namespace vx::db {
namespace {

TEST(SyncTables, TheDownloadWritesItsAnswerKeysInAFixedOrder) {
    // key, or "key>table" where the key feeds a table of another name.
    const QStringList expected = {
        "businesses", "branches", "permission_grants", "business_roles", "categories", "suppliers", "users", "products",
        "manufacturing_components", "manufacturing_orders", "manufacturing_order_components",
        "manufacturing_stock_moves", "manufacturing_records", "manufacturing_settings", "price_tiers", "customers",
        "orders", "order_items", "invoices", "invoice_items", "expense_types", "business_expenses>expenses", "expenses",
        "transactions", "quotations", "quotation_items", "supplier_invoices", "supplier_invoice_items", "deposits",
        "finance_payment_requisitions", "finance_accounts_payable", "finance_petty_cash", "finance_accounts_receivable",
        "finance_cash_management", "finance_fixed_assets", "finance_budgets_forecasts", "finance_general_ledger",
        "finance_tax_management", "finance_financial_reporting", "finance_compliance_audit"};
    QStringList got;
    for (const DownloadTable& t : downloadTables()) {
        const QString key = QString::fromUtf8(t.key);
        const QString table = QString::fromUtf8(t.table);
        got << (key == table ? key : key + u'>' + table);
        EXPECT_NE(t.writeRow, nullptr) << t.key;
    }
    EXPECT_EQ(got, expected);
}

TEST(SyncTables, EveryTableIsDownloadedButThoseThatStayOnTheDevice) {
    QSet<QString> downloaded;
    for (const DownloadTable& t : downloadTables()) downloaded << QString::fromUtf8(t.table);
    const SchemaTables tables;
    QSet<QString> local;
    for (const TableInfo* table : tables.allSchemaEntities()) {
        if (!downloaded.contains(table->actualTableName())) local << table->actualTableName();
    }
    EXPECT_EQ(local, (QSet<QString>{"departments", "product_stock_days", "sync_queue", "sales_days", "sales_day_costs",
                                    "sales_product_costs", "sales_dirty_days", "sales_new_documents",
                                    "sales_product_months", "sales_totals_state"}));
}

TEST(SyncTables, BusinessScopedTablesComeItemsFirst) {
    QSet<QString> plain;
    QStringList items;  // "item>document.column"
    bool itemsDone = false;
    for (const BusinessScopedTable& t : businessScopedTables()) {
        const QString table = QString::fromUtf8(t.table);
        if (t.document) {
            EXPECT_FALSE(itemsDone) << "an item table after the plain ones: " << t.table;
            items << table + u'>' + QString::fromUtf8(t.document) + u'.' + QString::fromUtf8(t.documentColumn);
        } else {
            itemsDone = true;
            plain << table;
        }
    }
    EXPECT_EQ(items, (QStringList{"order_items>orders.order_id", "invoice_items>invoices.invoice_id",
                                  "supplier_invoice_items>supplier_invoices.supplier_invoice_id",
                                  "quotation_items>quotations.quotation_id"}));
    // Businesses, users, departments, categories, daily stock, the order
    // components and stock moves of manufacturing and the queue belong to none.
    EXPECT_EQ(plain, (QSet<QString>{
                         "orders", "invoices", "supplier_invoices", "quotations", "transactions", "deposits",
                         "finance_payment_requisitions", "finance_accounts_payable", "finance_petty_cash",
                         "finance_accounts_receivable", "finance_cash_management", "finance_fixed_assets",
                         "finance_budgets_forecasts", "finance_general_ledger", "finance_tax_management",
                         "finance_financial_reporting", "finance_compliance_audit", "expenses",
                         "manufacturing_components", "manufacturing_orders", "manufacturing_records",
                         "manufacturing_settings", "business_roles", "products", "price_tiers", "customers",
                         "suppliers", "branches", "permission_grants", "expense_types"}));
}

}  // namespace
}  // namespace vx::db
