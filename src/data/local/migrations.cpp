#include "data/local/migrations.h"

#include "data/local/document_texts.h"
#include "data/local/sales_totals.h"
#include "data/local/stock_bookings.h"
#include "data/local/stock_bases.h"

#include "data/local/tables/business_roles_table.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/departments_table.h"
#include "data/local/tables/deposits_table.h"
#include "data/local/tables/finance_accounts_payable_table.h"
#include "data/local/tables/finance_accounts_receivable_table.h"
#include "data/local/tables/finance_budgets_forecasts_table.h"
#include "data/local/tables/finance_cash_management_table.h"
#include "data/local/tables/finance_compliance_audit_table.h"
#include "data/local/tables/finance_financial_reporting_table.h"
#include "data/local/tables/finance_fixed_assets_table.h"
#include "data/local/tables/finance_general_ledger_table.h"
#include "data/local/tables/finance_payment_requisitions_table.h"
#include "data/local/tables/finance_petty_cash_table.h"
#include "data/local/tables/finance_tax_management_table.h"
#include "data/local/tables/invoice_items_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/manufacturing_components_table.h"
#include "data/local/tables/manufacturing_order_components_table.h"
#include "data/local/tables/manufacturing_orders_table.h"
#include "data/local/tables/manufacturing_records_table.h"
#include "data/local/tables/manufacturing_settings_table.h"
#include "data/local/tables/manufacturing_stock_moves_table.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/product_stock_days_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/quotation_items_table.h"
#include "data/local/tables/quotations_table.h"
#include "data/local/tables/sales_day_costs_table.h"
#include "data/local/tables/sales_days_table.h"
#include "data/local/tables/sales_dirty_days_table.h"
#include "data/local/tables/sales_new_documents_table.h"
#include "data/local/tables/sales_product_costs_table.h"
#include "data/local/tables/sales_product_months_table.h"
#include "data/local/tables/sales_totals_state_table.h"
#include "data/local/tables/schema_tables.h"
#include "data/local/tables/supplier_invoice_items_table.h"
#include "data/local/tables/supplier_invoices_table.h"
#include "data/local/tables/transactions_table.h"
#include "data/local/tables/users_table.h"

#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace vx::db {

namespace {

// The names of the indices of schemaIndexSql(), in its order.
const QStringList& schemaIndexNames() {
    static const QStringList names{QStringLiteral("sync_queue_unsent"), QStringLiteral("orders_business_number"),
                                   QStringLiteral("price_tiers_product"), QStringLiteral("order_items_order"),
                                   QStringLiteral("orders_business_created"), QStringLiteral("invoices_customer"),
                                   QStringLiteral("transactions_customer_created"),
                                   QStringLiteral("invoices_business_created"),
                                   QStringLiteral("invoice_items_invoice"), QStringLiteral("orders_branch_created"),
                                   QStringLiteral("invoices_business_number"),
                                   QStringLiteral("products_business_branch_name"),
                                   QStringLiteral("products_business_line"), QStringLiteral("transactions_invoice"),
                                   QStringLiteral("manufacturing_orders_business_type_created"),
                                   QStringLiteral("manufacturing_orders_business_reference"),
                                   QStringLiteral("manufacturing_order_components_order"),
                                   QStringLiteral("manufacturing_stock_moves_order"),
                                   QStringLiteral("transactions_business_created"),
                                   QStringLiteral("transactions_order"),
                                   QStringLiteral("quotations_business_created"),
                                   QStringLiteral("manufacturing_components_finished_product"),
                                   QStringLiteral("sales_days_key"), QStringLiteral("sales_day_costs_key"),
                                   QStringLiteral("sales_product_costs_key"), QStringLiteral("sales_dirty_days_key"),
                                   QStringLiteral("sales_product_months_key"),
                                   QStringLiteral("products_business_listed_name"),
                                   QStringLiteral("customers_business_created"),
                                   QStringLiteral("order_items_product"), QStringLiteral("order_items_named_product"),
                                   QStringLiteral("invoice_items_product"),
                                   QStringLiteral("supplier_invoice_items_product"),
                                   QStringLiteral("sales_product_months_product"),
                                   QStringLiteral("orders_customer_created"),
                                   QStringLiteral("product_former_names_product"),
                                   QStringLiteral("products_former_name"),
                                   QStringLiteral("product_stock_days_changes"),
                                   QStringLiteral("product_stock_days_business_moves"),
                                   QStringLiteral("supplier_invoice_items_invoice"),
                                   QStringLiteral("product_stock_days_closing"),
                                   QStringLiteral("orders_business_requests"),
                                   QStringLiteral("orders_business_returns")};
    return names;
}

// Indexes of earlier files that the file no longer keeps: the daily stock
// records by business and day, a twentieth of a large shop's file, whose
// place the index of the records by day with their movements takes (it
// begins the same).
const QStringList& droppedIndexNames() {
    static const QStringList names{QStringLiteral("product_stock_days_business_date")};
    return names;
}

// The names of the file's tables, indexes and triggers.
QSet<QString> namesInFile(Executor& ex) {
    QSet<QString> present;
    for (const auto& row : ex.query(
             QStringLiteral("SELECT \"name\" FROM sqlite_master WHERE \"type\" IN ('table', 'index', 'trigger');")))
        present.insert(readText(row.at(0)));
    return present;
}

// Whether the file holds every table, index and trigger of the schema.
bool isWhole(Executor& ex, const SchemaTables& tables) {
    const QSet<QString> present = namesInFile(ex);
    for (const TableInfo* table : tables.allSchemaEntities())
        if (!present.contains(table->actualTableName())) return false;
    for (const QString& index : schemaIndexNames())
        if (!present.contains(index)) return false;
    for (const QString& trigger : salesTotalsTriggerNames())
        if (!present.contains(trigger)) return false;
    for (const QString& name : documentTextsNames())
        if (!present.contains(name)) return false;
    for (const QString& name : stockBookingsNames())
        if (!present.contains(name)) return false;
    for (const QString& name : stockBasesNames())
        if (!present.contains(name)) return false;
    // (A newer program's file keeps what that program made.)
    if (ex.userVersion() <= kSchemaVersion) {
        for (const QString& index : droppedIndexNames())
            if (present.contains(index)) return false;
    }
    return true;
}

// Whether the sales totals of the file's rows were kept by its own triggers
// since they came (version 28): all of them there, and their tables.
bool keptSalesTotals(Executor& ex, const SchemaTables& tables, int stored) {
    if (stored < kSalesTotalsVersion) return false;
    const QSet<QString> present = namesInFile(ex);
    for (const QString& trigger : salesTotalsTriggerNames())
        if (!present.contains(trigger)) return false;
    for (const TableInfo* table : std::initializer_list<const TableInfo*>{
             &tables.salesDays(), &tables.salesDayCosts(), &tables.salesProductCosts(), &tables.salesDirtyDays(),
             &tables.salesNewDocuments(), &tables.salesProductMonths(), &tables.salesTotalsState()})
        if (!present.contains(table->actualTableName())) return false;
    return true;
}

// Whether the file holds any table of the schema.
bool holdsAnyTable(Executor& ex, const SchemaTables& tables) {
    const QSet<QString> present = namesInFile(ex);
    for (const TableInfo* table : tables.allSchemaEntities())
        if (present.contains(table->actualTableName())) return true;
    return false;
}

bool isDuplicateColumn(const SqliteException& e) {
    return e.message().contains(QStringLiteral("duplicate column name"), Qt::CaseInsensitive);
}

// Runs a guarded action. A column that a table created earlier in the same
// upgrade already has is expected and passed over; any other failure ends the
// upgrade, so that nothing is stamped and the next start tries again.
void tryAdd(Executor& ex, const UpgradeAction& action) {
    try {
        ex.execute(action.sql());
    } catch (const SqliteException& e) {
        if (!isDuplicateColumn(e)) throw;
    }
}

// The steps of SQLite's virtual machine between two looks at an upgrade's
// progress.
constexpr int kStepsPerLook = 10000;

// The looks an upgrade takes, about, for each row of the documents and
// their lines, by part: booking every document (the upgrade to 32: measured
// on files of 300 to 1,000,000 till orders of three lines spread over their
// days, 0.032 to 0.038; 0.021 where a file's lines fall on few days, and so
// share their daily records), working out the sales totals anew (measured
// on files of 2,000 and 20,000 till orders, 0.0163 to 0.0171). The text
// indexes' part is SQLite's own work, which takes few steps of its machine.
// A file whose rows cost more or less than that only makes the share told
// run slower, or stay short of the whole until the end.
// The version whose upgrade books every document the file holds.
constexpr int kBookedDocumentsVersion = 32;
constexpr double kLooksPerRowBooking = 0.037;
constexpr double kLooksPerRowTotals = 0.017;

// The rows of the documents and their lines the file holds.
qint64 documentRows(Executor& ex) {
    const QSet<QString> present = namesInFile(ex);
    qint64 rows = 0;
    for (const char* table :
         {"orders", "order_items", "invoices", "invoice_items", "supplier_invoices", "supplier_invoice_items"}) {
        const QString name = QString::fromLatin1(table);
        if (!present.contains(name)) continue;
        rows += readInteger(ex.query(QStringLiteral("SELECT COUNT(*) FROM \"%1\";").arg(name)).front().at(0));
    }
    return rows;
}

// Tells an upgrade's progress while it lives: the share of the looks it
// expects taken so far, never the whole before finished() says so.
class UpgradeMeter {
public:
    UpgradeMeter(Executor& ex, const UpgradeProgress& progress, double expectedLooks)
        : handle_(ex.handle()), progress_(progress), expected_(std::max(expectedLooks, 1.0)) {
        progress_(0);
        sqlite3_progress_handler(
            handle_, kStepsPerLook,
            [](void* self) {
                // Nothing may leave through SQLite's own frames; a share not
                // told is told at the next look.
                try {
                    static_cast<UpgradeMeter*>(self)->look();
                } catch (...) {
                }
                return 0;
            },
            this);
    }
    ~UpgradeMeter() { sqlite3_progress_handler(handle_, 0, nullptr, nullptr); }
    UpgradeMeter(const UpgradeMeter&) = delete;
    UpgradeMeter& operator=(const UpgradeMeter&) = delete;

    void finished() { progress_(kUpgradeDone); }

private:
    void look() {
        ++looks_;
        const int share = int(std::min(double(kUpgradeDone - 1), looks_ * kUpgradeDone / expected_));
        if (share == told_) return;
        told_ = share;
        progress_(share);
    }

    sqlite3* handle_;
    const UpgradeProgress& progress_;
    double expected_;
    double looks_ = 0;
    int told_ = 0;
};

}  // namespace

namespace {

// The upgrade to 32: the indexes by which the bookings find a document's
// lines first (a supplier invoice's, by invoice, came with that version:
// without it, each receipt line was looked for among every product row of
// its business), then every document booked. The daily records' indexes by
// day go while the bookings write a record of nearly every line, in their
// rows' order: made again afterwards with the schema's others, from the
// records sorted once.
void bookDocumentsOfAnEarlierFile(Executor& ex) {
    const QStringList& names = schemaIndexNames();
    const QStringList& statements = schemaIndexSql();
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i] == QLatin1String("supplier_invoice_items_invoice")) ex.execute(statements[i]);
    for (const char* index : {"product_stock_days_business_date", "product_stock_days_changes"})
        ex.execute(QStringLiteral("DROP INDEX IF EXISTS \"%1\";").arg(QLatin1String(index)));
    bookStockOfDocuments(ex);
}

}  // namespace

std::vector<UpgradeStep> upgradeSteps(const SchemaTables& t) {
    auto create = [](const TableInfo& table) { return UpgradeAction{&table, nullptr, true}; };
    auto createUnguarded = [](const TableInfo& table) { return UpgradeAction{&table, nullptr, false}; };
    auto add = [](const TableInfo& table, const char* column) { return UpgradeAction{&table, column, true}; };

    // The order is that of the releases that brought them, not of the numbers.
    return {
        {2, {createUnguarded(t.supplierInvoices()), createUnguarded(t.supplierInvoiceItems())}},
        {3, {createUnguarded(t.quotations()), createUnguarded(t.quotationItems())}},
        {4, {createUnguarded(t.deposits())}},
        {5,
         {add(t.orders(), "user_id"), add(t.orders(), "discount"), add(t.orders(), "tax"), add(t.orders(), "notes"),
          add(t.orders(), "is_return")}},
        {7, {add(t.transactions(), "balance")}},
        {8, {add(t.transactions(), "user_id")}},
        {9, {add(t.users(), "department"), add(t.users(), "department_role")}},
        {10, {create(t.departments())}},
        {11,
         {create(t.financePaymentRequisitions()), create(t.financeAccountsPayable()), create(t.financePettyCash()),
          create(t.financeAccountsReceivable()), create(t.financeCashManagement()), create(t.financeFixedAssets()),
          create(t.financeBudgetsForecasts()), create(t.financeGeneralLedger()), create(t.financeTaxManagement()),
          create(t.financeFinancialReporting()), create(t.financeComplianceAudit())}},
        {12, {add(t.supplierInvoiceItems(), "expiry_date")}},
        {19, {create(t.manufacturingComponents()), create(t.manufacturingOrders())}},
        {20,
         {add(t.manufacturingOrders(), "duration_minutes"), add(t.manufacturingOrders(), "next_activity"),
          add(t.manufacturingOrders(), "source"), add(t.manufacturingOrders(), "component_status")}},
        {21, {add(t.manufacturingOrders(), "duration_value"), add(t.manufacturingOrders(), "duration_unit")}},
        {22, {add(t.manufacturingOrders(), "assigned_user_id"), add(t.manufacturingOrders(), "stock_applied")}},
        {23, {create(t.manufacturingRecords()), create(t.manufacturingSettings())}},
        {24, {create(t.businessRoles())}},
        {25,
         {add(t.products(), "item_purpose"), add(t.products(), "is_sellable"),
          add(t.manufacturingOrders(), "scrap_target_type"), add(t.manufacturingOrders(), "source_order_id"),
          add(t.manufacturingOrders(), "lot_record_id")}},
        {26,
         {add(t.manufacturingOrders(), "source_location"), add(t.manufacturingOrders(), "destination_location"),
          create(t.manufacturingOrderComponents()), create(t.manufacturingStockMoves())}},
        {27, {add(t.manufacturingOrders(), "is_priority")}},
        {13, {create(t.permissionGrants())}},
        {14, {add(t.invoices(), "branch_id"), add(t.invoices(), "user_id"), add(t.invoices(), "payment_method")}},
        {15, {add(t.customers(), "branch_id"), add(t.customers(), "address"), add(t.customers(), "credit_limit")}},
        {16,
         {add(t.orderItems(), "expiry_date"), add(t.orderItems(), "batch_number"), add(t.invoiceItems(), "expiry_date"),
          add(t.invoiceItems(), "batch_number"), add(t.supplierInvoiceItems(), "batch_number")}},
        {17, {create(t.productStockDays())}},
        {18, {add(t.orders(), "stock_reserved")}},
        // The day's adjustments of the stock records, and the sales totals
        // (their triggers and indices come with the schema's own, and
        // openSchema() works them out from the rows).
        {28,
         {add(t.productStockDays(), "adjusted_stock"), create(t.salesDays()), create(t.salesDayCosts()),
          create(t.salesProductCosts()), create(t.salesDirtyDays()), create(t.salesNewDocuments()),
          create(t.salesProductMonths()), create(t.salesTotalsState())}},
        // The sales totals' triggers of version 28 watched fewer columns
        // than their figures read, and lost a row that another connection
        // replaced: replaced by the current ones (and the totals worked out
        // again, kSalesTotalsVersion).
        {30, {}, &replaceSalesTotalsTriggers},
        // A branch order's review: its time, and each line's asked and
        // approved quantities before any correction (none in the orders
        // the file holds: booked as before). Before the bookings' steps
        // below, which read them.
        {34, {add(t.orders(), "reviewed_at"), add(t.orderItems(), "requested_quantity"),
              add(t.orderItems(), "approved_quantity")}},
        // The daily records' movements, booked as they are written: the
        // documents the file holds are booked once, each on its own day
        // (the records' changes recorded before stay as they were).
        {32,
         {add(t.productStockDays(), "stock_in"), add(t.productStockDays(), "stock_out"),
          add(t.productStockDays(), "branch_deliveries"), add(t.productStockDays(), "returned")},
         &bookDocumentsOfAnEarlierFile},
        // A branch request's reservation booked among its row's deliveries,
        // and the time a downloaded row's stock counts at.
        {33, {}, &upgradeBranchOrderBookings},
    };
}

const QStringList& schemaIndexSql() {
    // The unsent rows of each business in queue order: the pending count
    // reads the business's part of it, the upload reads it in its order.
    static const QStringList statements{
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"sync_queue_unsent\" ON \"sync_queue\" (\"business_id\", "
                       "\"created_at\") WHERE \"synced\" = 0;"),
        // A business's orders by number: a sale checks that its number is
        // new, which would otherwise read every order of the shop's history.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"orders_business_number\" ON \"orders\" (\"business_id\", "
                       "\"order_number\");"),
        // A product's tiers: every price lookup and the point of sale's
        // default prices read them by product.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"price_tiers_product\" ON \"price_tiers\" (\"product_id\");"),
        // An order's items: a receipt, a review, a correction and every
        // figure summed over orders read them by order.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"order_items_order\" ON \"order_items\" (\"order_id\");"),
        // A business's orders by time: the stock report and the sold
        // products read the orders of a period.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"orders_business_created\" ON \"orders\" (\"business_id\", "
                       "\"created_at\");"),
        // A customer's invoices and payments: the customers list reads them
        // customer by customer, and a balance is summed from them.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"invoices_customer\" ON \"invoices\" (\"customer_id\");"),
        // (The payments by time too: a search of the transactions ledger that
        // names a few customers finds their payments of its dates alone.)
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"transactions_customer_created\" ON \"transactions\" "
                       "(\"customer_id\", \"created_at\");"),
        // A business's invoices by time: the invoice list reads the newest
        // of them a page at a time.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"invoices_business_created\" ON \"invoices\" (\"business_id\", "
                       "\"created_at\");"),
        // An invoice's items: its detail and its print read them by invoice.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"invoice_items_invoice\" ON \"invoice_items\" (\"invoice_id\");"),
        // A branch's orders by time: the branch statistics count and sum
        // them and show the newest.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"orders_branch_created\" ON \"orders\" (\"branch_id\", "
                       "\"created_at\");"),
        // A business's invoices by number: an invoice's save checks that its
        // number is new, which would otherwise read every invoice.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"invoices_business_number\" ON \"invoices\" (\"business_id\", "
                       "\"invoice_number\");"),
        // A business's products of one branch (or the main rows) by name,
        // with the flags the point of sale filters on: its list is counted
        // and searched within the index and read a window at a time in
        // name order.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"products_business_branch_name\" ON \"products\" "
                       "(\"business_id\", \"branch_id\", \"name\", \"is_deleted\", \"is_sellable\");"),
        // A business's listed products (live, no raw material) by the key
        // that folds a product's rows into one line (product_fold_key, an SQL
        // function of the application's own), with what the product list
        // folds, searches and filters on: its count and its lines are read
        // within the index, a product's rows next to each other.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"products_business_line\" ON \"products\" (\"business_id\", "
                       "product_fold_key(\"sku\", \"name\"), \"name\", \"branch_id\", \"quantity\", \"updated_at\", "
                       "\"sku\", \"supplier_id\") WHERE \"is_deleted\" = 0 AND (\"category_id\" IS NULL OR "
                       "\"category_id\" <> '__raw_material__') AND (\"description\" IS NULL OR "
                       "\"description\" <> 'RAW_MATERIAL');"),
        // An invoice's payments: the debtors sum what each invoice of a
        // window of debtors was paid, and a receipt what its invoice was.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"transactions_invoice\" ON \"transactions\" (\"invoice_id\");"),
        // A business's manufacturing orders of one operation type by time:
        // the operations page counts and reads a page of them.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"manufacturing_orders_business_type_created\" ON "
                       "\"manufacturing_orders\" (\"business_id\", \"operation_type\", \"created_at\");"),
        // A business's manufacturing orders by reference: a new order's
        // reference is checked to be free and the first free number found.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"manufacturing_orders_business_reference\" ON "
                       "\"manufacturing_orders\" (\"business_id\", \"reference\");"),
        // An order's component lines and its stock moves: the approval, the
        // completions and the bag change read them by order.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"manufacturing_order_components_order\" ON "
                       "\"manufacturing_order_components\" (\"order_id\");"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"manufacturing_stock_moves_order\" ON "
                       "\"manufacturing_stock_moves\" (\"order_id\");"),
        // A business's transactions and quotations by time: the transactions
        // ledger reads its newest lines a page at a time, each source in
        // time order.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"transactions_business_created\" ON \"transactions\" "
                       "(\"business_id\", \"created_at\");"),
        // An order's payments: the ledger shows a paid order through its
        // payments, and a correction of an order finds them.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"transactions_order\" ON \"transactions\" (\"order_id\");"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"quotations_business_created\" ON \"quotations\" "
                       "(\"business_id\", \"created_at\");"),
        // A finished product's bill of materials: the catalogue, the order
        // dialog and every approval read a product's lines by it.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"manufacturing_components_finished_product\" ON "
                       "\"manufacturing_components\" (\"finished_product_id\");"),
        // The sales totals' keys (data/local/sales_totals.h): a business's
        // days in order, a day's product costs, a product's total, a marked
        // day, a month's products.
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"sales_days_key\" ON \"sales_days\" (\"business_id\", "
                       "\"day\", \"branch_id\");"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"sales_day_costs_key\" ON \"sales_day_costs\" "
                       "(\"business_id\", \"branch_id\", \"day\", \"product_id\");"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"sales_product_costs_key\" ON \"sales_product_costs\" "
                       "(\"business_id\", \"branch_id\", \"product_id\");"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"sales_dirty_days_key\" ON \"sales_dirty_days\" "
                       "(\"business_id\", \"branch_id\", \"day\");"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"sales_product_months_key\" ON \"sales_product_months\" "
                       "(\"business_id\", \"month\", \"product_id\");"),
        // A business's listed products (live, no raw material) in the
        // product list's order, the lower-cased name (folded_order, an SQL
        // function of the application's own), with what the list filters,
        // searches and folds on: a window of the list is read from where its
        // first line stands, whatever the list's length.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"products_business_listed_name\" ON \"products\" "
                       "(\"business_id\", folded_order(\"name\"), \"name\", \"branch_id\", \"sku\", "
                       "\"supplier_id\", \"quantity\", \"updated_at\") WHERE \"is_deleted\" = 0 AND "
                       "(\"category_id\" IS NULL OR \"category_id\" <> '__raw_material__') AND "
                       "(\"description\" IS NULL OR \"description\" <> 'RAW_MATERIAL');"),
        // A business's live customers, newest first: the customers list
        // reads a window of them from where its first row stands.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"customers_business_created\" ON \"customers\" "
                       "(\"business_id\", \"created_at\") WHERE \"is_deleted\" = 0;"),
        // The lines of the till's orders, the invoices and the receipts by
        // product, and the till's lines by the product name they name (the
        // key of a name, product_fold_key with no code): a window of the
        // stock report finds the movements of a month or a year of its rows
        // alone through them.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"order_items_product\" ON \"order_items\" (\"product_id\");"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"order_items_named_product\" ON \"order_items\" "
                       "(product_fold_key(NULL, \"product_name\"));"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"invoice_items_product\" ON \"invoice_items\" (\"product_id\");"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"supplier_invoice_items_product\" ON "
                       "\"supplier_invoice_items\" (\"product_id\");"),
        // A business's products' months by product, with every figure the
        // dashboard sums: the products sold most over many months are summed
        // in the index's order, without sorting a row per product and month.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"sales_product_months_product\" ON \"sales_product_months\" "
                       "(\"business_id\", \"product_id\", \"month\", \"quantity\", \"takings\", \"last_at\", "
                       "\"name\");"),
        // A customer's orders by time: a search of the transactions ledger
        // that names a few customers finds their orders of its dates alone.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"orders_customer_created\" ON \"orders\" (\"customer_id\", "
                       "\"created_at\");"),
        // A product row's former names, and the trigger that keeps them:
        // a rename (by whatever writer) keeps the name left and when.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"product_former_names_product\" ON \"product_former_names\" "
                       "(\"business_id\", \"product_id\");"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"products_former_name\" AFTER UPDATE OF \"name\" ON "
                       "\"products\" WHEN product_fold_key(NULL, OLD.\"name\") IS NOT product_fold_key(NULL, "
                       "NEW.\"name\") BEGIN INSERT INTO \"product_former_names\" (\"business_id\", "
                       "\"product_id\", \"name_key\", \"until\") VALUES (OLD.\"business_id\", OLD.\"id\", "
                       "product_fold_key(NULL, OLD.\"name\"), MAX(COALESCE(NEW.\"updated_at\", 0), "
                       "COALESCE(OLD.\"updated_at\", 0))); END;"),
        // The daily records that hold a change (few of them: most records
        // only follow the day's documents), by id: the stock report sums a
        // row's changes from a day on without reading the records between.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"product_stock_days_changes\" ON \"product_stock_days\" "
                       "(\"id\", \"adjusted_stock\") WHERE \"adjusted_stock\" <> 0;"),
        // A business's daily records by day with every movement: the stock
        // report reads the records of a day (today's), and its summary sums
        // what the days after its period booked, of every row, from the index
        // alone (from the records themselves, which a day's bookings write in
        // the order of their rows, a view two weeks back took several times as
        // long at a million orders).
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"product_stock_days_business_moves\" ON \"product_stock_days\" "
                       "(\"business_id\", \"stock_date\", \"product_id\", \"branch_id\", \"stock_in\", "
                       "\"stock_out\", \"branch_deliveries\", \"returned\", \"adjusted_stock\");"),
        // A supplier invoice's lines: the step before a commit books a noted
        // delivery from them, which would otherwise read every product of
        // the business for each one.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"supplier_invoice_items_invoice\" ON \"supplier_invoice_items\" "
                       "(\"supplier_invoice_id\");"),
        // Each row's latest daily record's closing stock, found by its id
        // alone: the dashboard's low stock reads it for every product row,
        // without the record's own page.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"product_stock_days_closing\" ON \"product_stock_days\" "
                       "(\"id\", \"closing_stock\");"),
        // A business's branch requests and its branch returns by time, each
        // apart from the till's sales: their lists and the count of pending
        // requests read them alone (the conditions are those of their
        // statements), never every sale of the history.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"orders_business_requests\" ON \"orders\" (\"business_id\", "
                       "\"created_at\") WHERE order_number LIKE 'BORD-%' AND is_return = 0;"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"orders_business_returns\" ON \"orders\" (\"business_id\", "
                       "\"created_at\") WHERE (is_return = 1 OR order_number LIKE 'RET-%');"),
    };
    return statements;
}

void createSchema(Executor& ex, const SchemaTables& tables) {
    for (const TableInfo* table : tables.allSchemaEntities()) ex.execute(table->createTableSql());
    // Its place taken by transactions_customer_created (version 29).
    ex.execute(QStringLiteral("DROP INDEX IF EXISTS \"transactions_customer\";"));
    for (const QString& index : droppedIndexNames()) ex.execute(QStringLiteral("DROP INDEX IF EXISTS \"%1\";").arg(index));
    for (const QString& index : schemaIndexSql()) ex.execute(index);
    for (const QString& trigger : salesTotalsTriggerSql()) ex.execute(trigger);
    createStockBookings(ex);
    for (const QString& statement : stockBasesSql()) ex.execute(statement);
    ensureDocumentTexts(ex);
}

void upgradeSchema(Executor& ex, const SchemaTables& tables, int from) {
    for (const UpgradeStep& step : upgradeSteps(tables)) {
        if (from >= step.version) continue;
        for (const UpgradeAction& action : step.actions) {
            if (action.guarded) {
                tryAdd(ex, action);
            } else {
                ex.execute(action.sql());
            }
        }
        if (step.more) step.more(ex);
    }
}

// The schema of openSchema(), without the totals' step at each commit.
static void bringSchemaUpToDate(Executor& ex, const SchemaTables& tables, const UpgradeProgress& progress) {
    // The usual start: read only, no write lock taken. A file of a newer
    // program is used as it is.
    if (ex.userVersion() >= kSchemaVersion && isWhole(ex, tables)) return;
    ex.transaction([&] {
        // Asked again under the write lock: another connection to the file
        // (a second start) may have finished it meanwhile.
        const int stored = ex.userVersion();
        if (stored >= kSchemaVersion && isWhole(ex, tables)) return;
        const bool totalsKept = keptSalesTotals(ex, tables, stored);
        // A file that holds rows is told of as it is brought up to date (a
        // new one takes no time).
        std::optional<UpgradeMeter> meter;
        if (progress && (stored != 0 || holdsAnyTable(ex, tables))) {
            const bool upgraded = stored > 0 && stored < kSchemaVersion;
            const double perRow = (upgraded && stored < kBookedDocumentsVersion ? kLooksPerRowBooking : 0) +
                                  (totalsKept ? 0 : kLooksPerRowTotals);
            meter.emplace(ex, progress, perRow * double(documentRows(ex)));
        }
        if (stored == 0 || stored == kSchemaVersion) {
            // New, or left half-created. Tables that an earlier program
            // created at 0 may be of its time: after the missing tables are
            // created, they receive the columns of every step (a column
            // already there is passed over).
            const bool leftovers = stored == 0 && holdsAnyTable(ex, tables);
            createSchema(ex, tables);
            if (leftovers) upgradeSchema(ex, tables, 1);
        } else {
            upgradeSchema(ex, tables, stored);
            // Text indexes that hold their texts as they stand (version 29) or
            // lower-cased alone (30) would miss rows the search keeps: made
            // again below.
            if (stored < kFoldedTextsVersion) dropDocumentTexts(ex);
            // Whatever the file lacked beyond what the steps create.
            createSchema(ex, tables);
        }
        // The sales totals of the rows the file holds (none in a new file),
        // whatever was written before their triggers were there; a file
        // whose triggers kept them keeps them (at a million orders, working
        // them out again takes about ten seconds).
        if (!totalsKept) rebuildSalesTotals(ex);
        // A newer program's version stays: stamped down, the file would have
        // that program run its own upgrade steps again at its next start.
        if (stored < kSchemaVersion) ex.setUserVersion(kSchemaVersion);
        if (meter) meter->finished();
    });
}

void openSchema(Executor& ex, const SchemaTables& tables, const UpgradeProgress& progress) {
    bringSchemaUpToDate(ex, tables, progress);
    // A row replaced whole (INSERT OR REPLACE) is deleted through its
    // triggers too, so that the sales totals see it go.
    ex.execute(QStringLiteral("PRAGMA recursive_triggers = ON;"));
    // From now on every transaction keeps the sales totals and the text
    // indexes of what it wrote.
    ex.setAfterBegin([](Executor& at) { flushStockBookings(at, false); });
    ex.setBeforeCommit([](Executor& at) {
        flushStockBookings(at);
        flushSalesTotals(at);
        flushDocumentTexts(at);
    });
}

}  // namespace vx::db
