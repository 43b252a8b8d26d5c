#pragma once

// Writing a downloaded answer of the sync server into the local tables.
//
// The server's copy wins: each downloaded row replaces the local row with the
// same `id` in every column that its table's mapping writes, through one
// insert-or-update per row. A column that a mapping leaves out takes its
// default in a new row and keeps its local value in an existing one. The
// mappings read the server row only through the conversions of
// sync_conversions.h.
//
// Everything here runs on the database worker, inside the caller's
// transaction; nothing talks to the network.

#include "core/providers/app_session.h"
#include "core/utils/exceptions.h"
#include "data/local/executor.h"
#include "data/local/tables/schema_tables.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <span>

namespace vx {

// --- The answer ------------------------------------------------------------------

// An answer of the download that does not have the expected shape.
class SyncAnswerError : public Exception {
public:
    using Exception::Exception;
};

// What the download writes: the rows per answer key, and the ids of the
// business's active users (empty when the answer lists none).
struct DownloadContent {
    nlohmann::ordered_json tables = nlohmann::ordered_json::object();
    QSet<QString> activeUserIds;
};

// Reads the decoded answer:
//  - the content is the value of "data", or the answer itself when "data" is
//    missing or null;
//  - the tables object is the content's "tables", or the content itself when
//    "tables" is missing or null;
//  - "active_user_ids" (missing or null: none) gives the text form of each element.
// Throws SyncAnswerError with
//  "The sync server returned an invalid response. Check the API configuration."
//      when the answer is not an object,
//  "The sync response does not contain a valid data object."
//      when the content is not an object,
// and with a message of its own when "tables" is not an object or
// "active_user_ids" is not an array.
DownloadContent parseDownloadAnswer(nlohmann::ordered_json answer);

// --- Writing it --------------------------------------------------------------------

struct DownloadOutcome {
    // The answer keys whose writing stopped at a failure, in the order written,
    // and the failure's text for each (same index).
    QStringList failedTables;
    QStringList messages;
    // The answer held "businesses" (an empty list included) and all of it was
    // written: the caller then compares the session with the stored business
    // (sessionAfterBusinessDownload).
    bool businessesWritten = false;

    bool ok() const { return failedTables.isEmpty(); }
};

// Writes every table of the tables object in the fixed order of
// downloadTables(), then, when activeUserIds is not empty, deletes the users of
// `businessId` that it does not list (deleteRemovedUsers).
//
// A table that fails (its value or a row of the wrong shape, a value that fails
// its conversion, a refused write) stops at that row: the rows written before
// it stay, the failure is logged as "Sync error in table [key]: message" and
// reported in the outcome, and the next table is written. A failure of the
// removal of users, or one after which the database has ended the transaction
// by itself, is thrown, so that the caller rolls everything back.
//
// Meant to run inside the caller's transaction; without one it opens its own.
DownloadOutcome applyDownload(db::Executor& ex, const db::SchemaTables& tables,
                              const nlohmann::ordered_json& tablesObject, const QSet<QString>& activeUserIds,
                              const QString& businessId);

// Deletes each user of the business whose id is not in activeUserIds, the
// signed-in user included; users of other businesses on the device stay.
// Gives the number deleted.
qint64 deleteRemovedUsers(db::Executor& ex, const db::SchemaTables& tables, const QSet<QString>& activeUserIds,
                          const QString& businessId);

// After the businesses were downloaded: when the stored business of the
// session exists and its name differs from the session's business name (exact
// comparison), the session to save — the current one with that business's
// name and language, the currency unchanged. None otherwise: no such row, or
// the same name (a differing language alone changes nothing).
std::optional<AppSession> sessionAfterBusinessDownload(db::Executor& ex, const db::SchemaTables& tables,
                                                       const AppSession& session);

// --- The tables ----------------------------------------------------------------------

// Writes the rows found under one answer key. A null value writes nothing; a
// value that is not an array, or an element that is not an object (when it is
// reached), throws.
using DownloadWriter = void (*)(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);

struct DownloadTable {
    const char* key;  // the answer key
    DownloadWriter write;
};

// The answer keys in the order in which they are written. "business_expenses"
// and "expenses" both feed `expenses`, in that order, so that a row under both
// ends with the values under "expenses". Keys outside this list are ignored.
std::span<const DownloadTable> downloadTables();

// The writer of each answer key, one per local table.
namespace download {

// Organisation
void upsertBusinesses(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertBranches(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertPermissionGrants(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertBusinessRoles(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
// Keeps the local password hash of a known user (the empty text for a new
// one: the server never sends one) and first deletes a local user of another
// id that holds the same e-mail address (compared exactly).
void upsertUsers(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);

// Catalogue and customers
void upsertCategories(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertProducts(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertPriceTiers(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertCustomers(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);

// Sales documents
void upsertOrders(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertOrderItems(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
// A branch, user or payment method that the server sends empty or not at all
// keeps the local invoice's value.
void upsertInvoices(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertInvoiceItems(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertTransactions(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertQuotations(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertQuotationItems(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertDeposits(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);

// Purchasing and expenses
void upsertSuppliers(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertExpenseTypes(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertExpenses(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertSupplierInvoices(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertSupplierInvoiceItems(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);

// Manufacturing
void upsertManufacturingComponents(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertManufacturingOrders(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertManufacturingOrderComponents(db::Executor& ex, const db::SchemaTables& tables,
                                        const nlohmann::ordered_json& rows);
void upsertManufacturingStockMoves(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertManufacturingRecords(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertManufacturingSettings(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);

// Finance registers: the eleven share one mapping.
void upsertFinancePaymentRequisitions(db::Executor& ex, const db::SchemaTables& tables,
                                      const nlohmann::ordered_json& rows);
void upsertFinanceAccountsPayable(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertFinancePettyCash(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertFinanceAccountsReceivable(db::Executor& ex, const db::SchemaTables& tables,
                                     const nlohmann::ordered_json& rows);
void upsertFinanceCashManagement(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertFinanceFixedAssets(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertFinanceBudgetsForecasts(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertFinanceGeneralLedger(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertFinanceTaxManagement(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);
void upsertFinanceFinancialReporting(db::Executor& ex, const db::SchemaTables& tables,
                                     const nlohmann::ordered_json& rows);
void upsertFinanceComplianceAudit(db::Executor& ex, const db::SchemaTables& tables, const nlohmann::ordered_json& rows);

// The loop every writer shares: nothing for null; otherwise each element, in
// order, handed to `write` once checked to be an object. Throws for a value
// that is not an array and for the first element that is not an object.
void forEachRow(const nlohmann::ordered_json& rows, const std::function<void(const nlohmann::ordered_json& row)>& write);

// Sets a creation time only when the row names one (asGivenTime): a row
// without one keeps the local creation time, and a new row takes the default.
void setCreatedAtIfGiven(db::Value<QDateTime>& createdAt, const nlohmann::ordered_json& row);

}  // namespace download

}  // namespace vx
