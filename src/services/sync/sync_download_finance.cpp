// The download's writers of the finance registers: eleven tables of one shape,
// written by one mapping.
#include "services/sync/sync_conversions.h"
#include "services/sync/sync_download.h"

namespace vx::download {

using json = nlohmann::ordered_json;

namespace {

// One mapping serves all eleven tables because each table type names its own Companion, whose
// fields must include the ones set below; a table that lacks one of them fails to compile instead
// of silently losing a column. A column that only one register has therefore needs a mapping of
// its own. All values are converted before the insert, so a row whose conversion throws leaves
// nothing of itself in the table.
template <class Table>
void upsertRegister(db::Executor& ex, const Table& table, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        typename Table::Companion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.branchId = asOptionalText(row, "branch_id");
        c.department = asOptionalText(row, "department");
        c.primaryName = asText(row, "primary_name");
        c.secondaryRef = asOptionalText(row, "secondary_ref");
        c.description = asOptionalText(row, "description");
        c.amount = asNumber(row, "amount");
        // The capital letter counts: registers fall back to "Draft", while invoices, quotations
        // and manufacturing orders fall back to "draft", and the text is stored exactly so.
        c.status = asTextOr(row, "status", QStringLiteral("Draft"));
        c.recordDate = asText(row, "record_date");
        // A deleted row is still written, with its flag set; nothing is removed from the table
        // here.
        c.isDeleted = asFlag(row, "is_deleted");
        c.isSynced = true;
        // The helper is handed the field instead of returning a value, so that a row without a
        // creation time leaves the field unset. The upsert then keeps the stored time of an
        // existing row and uses the column's default in a new one.
        setCreatedAtIfGiven(c.createdAt, row);
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(table, c);
    });
}

}  // namespace

void upsertFinancePaymentRequisitions(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    upsertRegister(ex, tables.financePaymentRequisitions(), rows);
}
void upsertFinanceAccountsPayable(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    upsertRegister(ex, tables.financeAccountsPayable(), rows);
}
void upsertFinancePettyCash(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    upsertRegister(ex, tables.financePettyCash(), rows);
}
void upsertFinanceAccountsReceivable(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    upsertRegister(ex, tables.financeAccountsReceivable(), rows);
}
void upsertFinanceCashManagement(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    upsertRegister(ex, tables.financeCashManagement(), rows);
}
void upsertFinanceFixedAssets(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    upsertRegister(ex, tables.financeFixedAssets(), rows);
}
void upsertFinanceBudgetsForecasts(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    upsertRegister(ex, tables.financeBudgetsForecasts(), rows);
}
void upsertFinanceGeneralLedger(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    upsertRegister(ex, tables.financeGeneralLedger(), rows);
}
void upsertFinanceTaxManagement(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    upsertRegister(ex, tables.financeTaxManagement(), rows);
}
void upsertFinanceFinancialReporting(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    upsertRegister(ex, tables.financeFinancialReporting(), rows);
}
void upsertFinanceComplianceAudit(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    upsertRegister(ex, tables.financeComplianceAudit(), rows);
}

}  // namespace vx::download
