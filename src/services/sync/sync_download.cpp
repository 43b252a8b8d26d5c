#include "services/sync/sync_download.h"

#include "services/sync/sync_conversions.h"

#include <sqlite3.h>

#include <QDebug>

#include <array>

namespace vx {

using json = nlohmann::ordered_json;

namespace {

QString kindOf(const json& value) { return QString::fromUtf8(value.type_name()); }

// The value under the key; null when the object lacks it.
const json& valueUnder(const json& object, const char* key) {
    static const json kNull;
    const auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

}  // namespace

// --- The answer ------------------------------------------------------------------

DownloadContent parseDownloadAnswer(json answer) {
    if (!answer.is_object()) {
        throw SyncAnswerError(
            QStringLiteral("The sync server returned an invalid response. Check the API configuration."));
    }
    json* data = answer.contains("data") && !answer["data"].is_null() ? &answer["data"] : nullptr;
    json& content = data ? *data : answer;
    if (!content.is_object()) {
        throw SyncAnswerError(QStringLiteral("The sync response does not contain a valid data object."));
    }

    DownloadContent out;
    // Read before the tables are moved out: without "tables" the content is the tables object.
    const json& ids = valueUnder(content, "active_user_ids");
    if (!ids.is_null()) {
        if (!ids.is_array()) {
            throw SyncAnswerError(QStringLiteral("The sync response's \"active_user_ids\" is not an array but %1.")
                                      .arg(kindOf(ids)));
        }
        for (const auto& id : ids) out.activeUserIds.insert(jsonValueText(id));
    }
    const bool hasTables = content.contains("tables") && !content["tables"].is_null();
    // Moved, not copied: a full download is large.
    out.tables = hasTables ? std::move(content["tables"]) : std::move(content);
    if (!out.tables.is_object()) {
        throw SyncAnswerError(QStringLiteral("The sync response's \"tables\" is not an object but %1.")
                                  .arg(kindOf(out.tables)));
    }
    return out;
}

// --- Writing it --------------------------------------------------------------------

std::span<const DownloadTable> downloadTables() {
    static constexpr std::array<DownloadTable, 40> kTables{{
        {"businesses", &download::upsertBusinesses},
        {"branches", &download::upsertBranches},
        {"permission_grants", &download::upsertPermissionGrants},
        {"business_roles", &download::upsertBusinessRoles},
        {"categories", &download::upsertCategories},
        {"suppliers", &download::upsertSuppliers},
        {"users", &download::upsertUsers},
        {"products", &download::upsertProducts},
        {"manufacturing_components", &download::upsertManufacturingComponents},
        {"manufacturing_orders", &download::upsertManufacturingOrders},
        {"manufacturing_order_components", &download::upsertManufacturingOrderComponents},
        {"manufacturing_stock_moves", &download::upsertManufacturingStockMoves},
        {"manufacturing_records", &download::upsertManufacturingRecords},
        {"manufacturing_settings", &download::upsertManufacturingSettings},
        {"price_tiers", &download::upsertPriceTiers},
        {"customers", &download::upsertCustomers},
        {"orders", &download::upsertOrders},
        {"order_items", &download::upsertOrderItems},
        {"invoices", &download::upsertInvoices},
        {"invoice_items", &download::upsertInvoiceItems},
        {"expense_types", &download::upsertExpenseTypes},
        {"business_expenses", &download::upsertExpenses},
        {"expenses", &download::upsertExpenses},
        {"transactions", &download::upsertTransactions},
        {"quotations", &download::upsertQuotations},
        {"quotation_items", &download::upsertQuotationItems},
        {"supplier_invoices", &download::upsertSupplierInvoices},
        {"supplier_invoice_items", &download::upsertSupplierInvoiceItems},
        {"deposits", &download::upsertDeposits},
        {"finance_payment_requisitions", &download::upsertFinancePaymentRequisitions},
        {"finance_accounts_payable", &download::upsertFinanceAccountsPayable},
        {"finance_petty_cash", &download::upsertFinancePettyCash},
        {"finance_accounts_receivable", &download::upsertFinanceAccountsReceivable},
        {"finance_cash_management", &download::upsertFinanceCashManagement},
        {"finance_fixed_assets", &download::upsertFinanceFixedAssets},
        {"finance_budgets_forecasts", &download::upsertFinanceBudgetsForecasts},
        {"finance_general_ledger", &download::upsertFinanceGeneralLedger},
        {"finance_tax_management", &download::upsertFinanceTaxManagement},
        {"finance_financial_reporting", &download::upsertFinanceFinancialReporting},
        {"finance_compliance_audit", &download::upsertFinanceComplianceAudit},
    }};
    return kTables;
}

DownloadOutcome applyDownload(db::Executor& ex, const db::SchemaTables& tables, const json& tablesObject,
                              const QSet<QString>& activeUserIds, const QString& businessId) {
    if (!ex.inTransaction()) {
        return ex.transaction([&] { return applyDownload(ex, tables, tablesObject, activeUserIds, businessId); });
    }

    DownloadOutcome outcome;
    for (const DownloadTable& table : downloadTables()) {
        const json& rows = valueUnder(tablesObject, table.key);
        if (rows.is_null()) continue;
        try {
            table.write(ex, tables, rows);
            if (qstrcmp(table.key, "businesses") == 0) outcome.businessesWritten = true;
        } catch (...) {
            const QString key = QString::fromUtf8(table.key);
            const QString message = messageOf(std::current_exception());
            qWarning().noquote() << QStringLiteral("Sync error in table [%1]: %2").arg(key, message);
            // Some failures (a full disk, an interrupted statement) make SQLite
            // roll the whole transaction back by itself; what follows would then
            // be written outside of it, so the download as a whole fails.
            if (sqlite3_get_autocommit(ex.handle())) throw;
            outcome.failedTables << key;
            outcome.messages << message;
        }
    }

    if (!activeUserIds.isEmpty()) deleteRemovedUsers(ex, tables, activeUserIds, businessId);
    return outcome;
}

qint64 deleteRemovedUsers(db::Executor& ex, const db::SchemaTables& tables, const QSet<QString>& activeUserIds,
                          const QString& businessId) {
    const auto& users = tables.users();
    const db::Query ofBusiness{.where = users.businessId().equals(businessId)};
    qint64 deleted = 0;
    for (const auto& user : ex.select(users, ofBusiness)) {
        if (activeUserIds.contains(user.id)) continue;
        deleted += ex.deleteWhere(users, users.id().equals(user.id) && users.businessId().equals(businessId));
    }
    return deleted;
}

std::optional<AppSession> sessionAfterBusinessDownload(db::Executor& ex, const db::SchemaTables& tables,
                                                       const AppSession& session) {
    const auto& businesses = tables.businesses();
    const db::Query q{.where = businesses.id().equals(session.businessId)};
    const auto business = ex.getSingleOrNull(businesses, q);
    if (!business || business->name == session.businessName) return std::nullopt;
    AppSession repaired = session;
    repaired.businessName = business->name;
    repaired.language = business->language;
    return repaired;
}

// --- The writers -----------------------------------------------------------------------

namespace download {

void forEachRow(const json& rows, const std::function<void(const json& row)>& write) {
    if (rows.is_null()) return;
    if (!rows.is_array()) {
        throw Exception(QStringLiteral("Expected an array of rows, but found %1").arg(kindOf(rows)));
    }
    qsizetype index = 0;
    for (const auto& row : rows) {
        if (!row.is_object()) {
            throw Exception(QStringLiteral("Expected row %1 to be an object, but found %2").arg(index).arg(kindOf(row)));
        }
        write(row);
        ++index;
    }
}

void setCreatedAtIfGiven(db::Value<QDateTime>& createdAt, const json& row) {
    if (auto t = asGivenTime(row, "created_at")) createdAt = *t;
}

// --- Organisation ----------------------------------------------------------------------

void upsertBusinesses(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::BusinessesCompanion c;
        c.id = asText(row, "id");
        c.name = asText(row, "name");
        c.email = asOptionalText(row, "email");
        c.phone = asOptionalText(row, "phone");
        c.address = asOptionalText(row, "address");
        // A missing or empty currency or language gives "UGX" and "en", not the
        // columns' own defaults.
        c.currency = asOptionalText(row, "currency").value_or(QStringLiteral("UGX"));
        c.language = asOptionalText(row, "language").value_or(QStringLiteral("en"));
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.businesses(), c);
    });
}

void upsertBranches(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::BranchesCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.name = asText(row, "name");
        c.address = asOptionalText(row, "address");
        c.phone = asOptionalText(row, "phone");
        c.managerId = asOptionalText(row, "manager_id");
        c.isMain = asFlag(row, "is_main");
        c.isActive = asFlag(row, "is_active", true);
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.branches(), c);
    });
}

void upsertPermissionGrants(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::PermissionGrantsCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.targetType = asText(row, "target_type");
        c.targetId = asText(row, "target_id");
        c.actionKey = asText(row, "action_key");
        c.isAllowed = asFlag(row, "is_allowed", true);
        c.isSynced = true;
        setCreatedAtIfGiven(c.createdAt, row);
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.permissionGrants(), c);
    });
}

void upsertBusinessRoles(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    forEachRow(rows, [&](const json& row) {
        db::BusinessRolesCompanion c;
        c.id = asText(row, "id");
        c.businessId = asText(row, "business_id");
        c.name = asText(row, "name");
        c.description = asOptionalText(row, "description");
        c.isActive = asFlag(row, "is_active", true);
        setCreatedAtIfGiven(c.createdAt, row);
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(tables.businessRoles(), c);
    });
}

void upsertUsers(db::Executor& ex, const db::SchemaTables& tables, const json& rows) {
    const auto& users = tables.users();
    forEachRow(rows, [&](const json& row) {
        const QString id = asText(row, "id");
        const QString email = asText(row, "email");

        const db::Query byId{.where = users.id().equals(id)};
        const auto local = ex.getSingleOrNull(users, byId);
        // The e-mail address is unique on the device: a local user of another
        // id holding it would refuse the write, so the server's user replaces it.
        ex.deleteWhere(users, users.email().equals(email) && users.id().notEquals(id));

        db::UsersCompanion c;
        c.id = id;
        c.businessId = asText(row, "business_id");
        c.branchId = asOptionalText(row, "branch_id");
        c.name = asText(row, "name");
        c.email = email;
        // Password hashes never come from the server; one is stored on the
        // device by an online sign-in there.
        c.passwordHash = local ? local->passwordHash : QString();
        c.role = asTextOr(row, "role", QStringLiteral("employee"));
        c.phone = asOptionalText(row, "phone");
        c.department = asOptionalText(row, "department");
        c.departmentRole = asOptionalText(row, "department_role");
        c.isActive = asFlag(row, "is_active", true);
        c.updatedAt = asTime(row, "updated_at");
        ex.insertOnConflictUpdate(users, c);
    });
}

}  // namespace download

}  // namespace vx
