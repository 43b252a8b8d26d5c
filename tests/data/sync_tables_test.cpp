// What the declarations tell the synchronisation: the download's answer keys
// in their order, the tables whose rows belong to one business, and those
// whose rows follow their documents.
#include "data/local/table.h"
#include "data/local/tables/schema_tables.h"
#include "data/local/tables/sync_tables.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <string_view>

namespace vx::db {
namespace {

// Both sides are ordered lists, so a table that is added, dropped or moved fails here. A new
// download table must therefore go into `expected` at the very place where downloadTables() writes
// it.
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
    // An entry whose key and table agree is listed by its key alone. The two entries that feed the
    // expenses table show the difference: key "business_expenses" becomes
    // "business_expenses>expenses", while key "expenses" stays "expenses". The check of writeRow
    // is an EXPECT, so one entry without a writer does not hide the rest of the list.
    for (const DownloadTable& t : downloadTables()) {
        const QString key = QString::fromUtf8(t.key);
        const QString table = QString::fromUtf8(t.table);
        got << (key == table ? key : key + u'>' + table);
        EXPECT_NE(t.writeRow, nullptr) << t.key;
    }
    EXPECT_EQ(got, expected);
}

// Takes the tables of the schema that no download entry names and compares them with a fixed set.
// A table newly added to the schema fails here until it is either downloaded or listed as one that
// stays on the device.
TEST(SyncTables, EveryTableIsDownloadedButThoseThatStayOnTheDevice) {
    QSet<QString> downloaded;
    // Gathers table names and not answer keys, because the schema knows only the former. The two
    // keys that feed expenses fall together into one member of the set.
    for (const DownloadTable& t : downloadTables()) downloaded << QString::fromUtf8(t.table);
    const SchemaTables tables;
    QSet<QString> local;
    for (const TableInfo* table : tables.allSchemaEntities()) {
        if (!downloaded.contains(table->actualTableName())) local << table->actualTableName();
    }
    EXPECT_EQ(local, (QSet<QString>{"departments", "product_stock_days", "product_former_names", "sync_queue",
                                    "sync_sent_changes", "sync_stock_bases", "sales_days", "sales_day_costs",
                                    "sales_product_costs", "sales_dirty_days", "sales_new_documents",
                                    "sales_product_months", "sales_totals_state"}));
}

// Splits the entries by whether they name a document. The item tables are compared as a list, so
// their order counts; the plain ones are compared as a set, so they may come in any order among
// themselves.
TEST(SyncTables, BusinessScopedTablesComeItemsFirst) {
    QSet<QString> plain;
    QStringList items;  // "item>document.column"
    // Turns true at the first plain table and stays so. An item table met after that fails at once
    // with its name, which the two collections compared at the end could not show, since they keep
    // no order between the groups.
    bool itemsDone = false;
    for (const BusinessScopedTable& t : businessScopedTables()) {
        const QString table = QString::fromUtf8(t.table);
        // A null document marks a plain table. The document and its column are read in this branch
        // alone, so a plain entry need not fill in the column.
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

// Every downloaded table without an update time of its own names the
// documents that its rows follow, unless its rows belong to no document.
TEST(SyncTables, RowsWithoutAnUpdateTimeFollowTheirDocuments) {
    // The order of the entries counts here too. A table may follow more than one parent:
    // transactions stands twice, once through order_id to orders and once through invoice_id to
    // invoices.
    QStringList following;  // "table.column>document"
    for (const FollowingTable& t : followingTables())
        following << QString::fromUtf8(t.table) + u'.' + QString::fromUtf8(t.column) + u'>' + QString::fromUtf8(t.parent);
    EXPECT_EQ(following, (QStringList{"manufacturing_stock_moves.order_id>manufacturing_orders",
                                      "order_items.order_id>orders", "invoice_items.invoice_id>invoices",
                                      "transactions.order_id>orders", "transactions.invoice_id>invoices",
                                      "quotation_items.quotation_id>quotations",
                                      "supplier_invoice_items.supplier_invoice_id>supplier_invoices"}));
    // The others: categories and expense types, which no document holds.
    const SchemaTables tables;
    // Starts as the downloaded tables that lack an updated_at column, then loses those that
    // followingTables() covers. What is left has neither a time nor a parent and must be exactly
    // the two tables named below.
    QSet<QString> withoutTime;
    for (const DownloadTable& t : downloadTables()) {
        for (const TableInfo* table : tables.allSchemaEntities()) {
            // A download entry carries only a name, so the schema object with that name has to be
            // found before its columns can be looked through.
            if (table->actualTableName() != QLatin1String(t.table)) continue;
            bool stamped = false;
            // One matching column is enough, and `stamped` keeps its true value over the columns
            // that come after it. The string_view makes this a comparison of text and not of
            // addresses.
            for (const ColumnInfo& column : table->columns())
                stamped = stamped || std::string_view(column.sqlName) == "updated_at";
            if (!stamped) withoutTime << table->actualTableName();
        }
    }
    // Removing a name that is not in the set does nothing, so the second entry of transactions
    // changes nothing after the first.
    for (const FollowingTable& t : followingTables()) withoutTime.remove(QString::fromUtf8(t.table));
    EXPECT_EQ(withoutTime, (QSet<QString>{"categories", "expense_types"}));
}

}  // namespace
}  // namespace vx::db
