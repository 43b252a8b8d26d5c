/*
 * Changes the settings of the signed-in business and takes it off this device, by sign-out or by
 * removal. Each task captures the session's data in a value, runs a free function on the database
 * with it, and touches tokens and the stored session after that job has succeeded. The sync queue
 * links sign-out and removal: an unsent registration row blocks sign-out, and a server refusal
 * recorded on that row is what permits removal. The remaining functions word the messages and
 * warnings, including what a removal would lose.
 */
#include "services/admin/settings_service.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/app_database.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/businesses_table.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/expenses_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/price_tiers_table.h"
#include "data/local/tables/product_stock_days_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/sync_queue_table.h"
#include "data/local/tables/sync_tables.h"
#include "data/local/stock_bases.h"
#include "data/local/tables/users_table.h"
#include "services/auth/permission_keys.h"
#include "services/kit/service_kit.h"
#include "data/local/stock_days.h"
#include "services/sync/api_client.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace vx::admin {

namespace {

// Lends the code here a tr() with SettingsService as its translation context.
struct SettingsText {
    Q_DECLARE_TR_FUNCTIONS(SettingsService)
};

// Serves both settings: with currency true the code is a currency, otherwise it is a language.
struct BusinessSettingWrite {
    AppSession session;
    bool currency = false;
    QString code;
    QDateTime now;
};

void writeBusinessSetting(db::Executor& ex, const BusinessSettingWrite& w) {
    // The grants as they are now, read in the transaction that writes.
    kit::requirePermission(ex, w.session, permission_keys::kAdminSettings, SettingsService::settingsRefused());
    const db::BusinessesTable businesses;
    // One of the two fields is filled in below, so a single write does not carry both settings.
    db::BusinessesCompanion changed;
    if (w.currency) {
        changed.currency = w.code;
    } else {
        changed.language = w.code;
    }
    kit::updateQueued(ex, w.session, businesses, w.session.businessId, changed, w.now);
}

struct StockResetWrite {
    AppSession session;
    QDateTime now;
};

// Whether the session works as the main branch: no branch, or the
// business's active main branch.
bool worksAsMainBranch(db::Executor& ex, const AppSession& session) {
    // A session without a branch is settled without reading the table.
    if (!session.branchId) return true;
    const db::BranchesTable branches;
    // All four conditions must hold on one row: a main branch that has been deactivated, or one of
    // another business, does not count.
    return ex.count(branches, branches.id().equals(*session.branchId) &&
                                  branches.businessId().equals(session.businessId) &&
                                  branches.isMain().equals(true) && branches.isActive().equals(true)) > 0;
}

// The right to reset, read in the transaction that writes: a branch that
// stopped being the main one meanwhile counts.
qint64 writeStockReset(db::Executor& ex, const StockResetWrite& w) {
    // Two separate conditions with one message: the administrator check goes by the captured
    // session, the branch check by the table as it is in this transaction.
    kit::requireAdmin(w.session, SettingsService::resetRefused());
    if (!worksAsMainBranch(ex, w.session)) throw Exception(SettingsService::resetRefused());
    const db::ProductsTable products;
    const QString businessId = w.session.businessId;
    db::Query mainRows;
    // Main stock is the products without a branch; rows of a branch and deleted products keep
    // their quantities.
    mainRows.where =
        products.businessId().equals(businessId) && products.branchId().isNull() && products.isDeleted().equals(false);
    mainRows.orderBy = {products.name().asc(), products.id().asc()};
    const std::vector<db::Product> rows = ex.select(products, mainRows);
    // Each row's drop to 0 is a change of the day (booked as the write
    // commits): the day closes at 0 whatever it bought or sold before.
    for (const db::Product& product : rows) {
        db::ProductsCompanion changed;
        changed.quantity = 0;
        kit::updateQueued(ex, w.session, products, product.id, changed, w.now);
        // The shelves emptied: set outright, whatever other devices changed before.
        db::noteStockSet(ex, product.id, w.now);
    }
    // Counts the rows written, not those that held stock: quantities of 5, 0 and 2 give 3.
    return static_cast<qint64>(rows.size());
}

// Deletes the rows of one table that belong to the business.
template <class Table>
void deleteOfBusiness(db::Executor& ex, const Table& table, const QString& businessId) {
    // Works for tables with a businessId column. Order items are found through their orders
    // instead, and the business's own row by its id.
    ex.deleteWhere(table, table.businessId().equals(businessId));
}

// The query in readUnsentLosses spells out the same name, so the two must change together.
const QString kRegistrationsQueue = QStringLiteral("registrations");

// Shared by the sign-out check and the search for a refusal, so both look at the same queue rows.
db::Expr unsentRegistrationOf(const db::SyncQueueTable& queue, const QString& businessId) {
    return SyncNotifier::unsentIn(queue) && queue.businessId().equals(businessId) &&
           queue.tableRef().equals(kRegistrationsQueue);
}

// The refusal recorded on the business's unsent registration row, if any.
std::optional<RefusedRegistration> readRefusedRegistration(db::Executor& ex, const QString& businessId) {
    const db::SyncQueueTable queue;
    db::Query q;
    q.where = unsentRegistrationOf(queue, businessId);
    // Newest first. A row without an error, or with one that is no refusal, is passed over, so an
    // older row's refusal can still be the answer.
    q.orderBy = {queue.id().desc()};
    for (const db::SyncQueueData& row : ex.select(queue, q)) {
        if (!row.errorMsg) continue;
        if (std::optional<RefusedRegistration> refused = refusedRegistrationOf(*row.errorMsg)) return refused;
    }
    return std::nullopt;
}

// Sorts the unsent queue entries into the kinds that removalWarning names. The registration itself
// is left out of the count.
UnsentLosses readUnsentLosses(db::Executor& ex, const QString& businessId) {
    UnsentLosses losses;
    // Gives one row per pair of table and action, so the loop adds up groups rather than single
    // entries.
    const QString sql = QStringLiteral(
        "SELECT table_name, action_type, COUNT(*) FROM sync_queue WHERE business_id = ?1 AND synced = 0 "
        "AND table_name <> 'registrations' GROUP BY table_name, action_type");
    for (const db::ResultRow& row : ex.query(sql, {businessId})) {
        const QString table = db::readText(row.at(0));
        const bool creates = db::readText(row.at(1)) == QLatin1String("create");
        const qint64 count = db::readInteger(row.at(2));
        // Everything is an other change unless it creates a row in a table named below. Three
        // created orders and two updated ones give 3 sales and 2 other changes.
        qint64* kind = &losses.other;
        if (creates) {
            if (table == QLatin1String("orders")) kind = &losses.sales;
            if (table == QLatin1String("invoices")) kind = &losses.invoices;
            if (table == QLatin1String("transactions")) kind = &losses.payments;
            if (table == QLatin1String("quotations")) kind = &losses.quotations;
            if (table == QLatin1String("customers")) kind = &losses.customers;
            if (table == QLatin1String("products")) kind = &losses.products;
            // Two tables feed one figure, which is why the count is added and not assigned: one
            // entry from the first and two from the second give 3 expenses.
            if (table == QLatin1String("business_expenses") || table == QLatin1String("expenses"))
                kind = &losses.expenses;
        }
        *kind += count;
    }
    return losses;
}

// Removes every row of the business and all its queue rows; gives the ids
// of the queue rows removed (their passwords are dropped from the keychain).
std::vector<qint64> writeBusinessRemoval(db::Executor& ex, const QString& businessId) {
    // Asked again inside the transaction, because the registration may have changed since the
    // screen read it. The throw comes before any deletion.
    if (!readRefusedRegistration(ex, businessId)) throw Exception(SettingsService::removalRefused());
    const db::SyncQueueTable queue;
    // Collected before the deletion, after which they could no longer be read. There is no filter
    // on synced, so sent rows are included too.
    std::vector<qint64> queueIds;
    db::Query ofBusiness;
    ofBusiness.where = queue.businessId().equals(businessId);
    for (const db::SyncQueueData& row : ex.select(queue, ofBusiness)) queueIds.push_back(row.id);
    ex.deleteWhere(queue, queue.businessId().equals(businessId));
    // The item tables come first, emptied by their documents while those exist.
    for (const db::BusinessScopedTable& scoped : db::businessScopedTables()) {
        const QString table = QString::fromUtf8(scoped.table);
        // Table and column names cannot be bound as parameters, so they are put into the text and
        // the business id alone is bound. An entry with table "order_items", column "order_id" and
        // document "orders" deletes the items whose order_id is among the ids of the business's
        // orders.
        const QString sql =
            scoped.document
                ? QStringLiteral("DELETE FROM \"%1\" WHERE \"%2\" IN (SELECT \"id\" FROM \"%3\" WHERE \"business_id\" = ?1);")
                      .arg(table, QString::fromUtf8(scoped.documentColumn), QString::fromUtf8(scoped.document))
                : QStringLiteral("DELETE FROM \"%1\" WHERE \"business_id\" = ?1;").arg(table);
        // The statement is plain text, so the table it changed is named by hand, and only when
        // rows were in fact deleted.
        if (ex.execute(sql, {businessId}) > 0) ex.markWritten(table);
    }
    deleteOfBusiness(ex, db::ProductStockDaysTable(), businessId);
    deleteOfBusiness(ex, db::DepartmentsTable(), businessId);
    deleteOfBusiness(ex, db::UsersTable(), businessId);
    const db::BusinessesTable businesses;
    // The business's own row goes last, after the rows that refer to it, and is matched by its id.
    ex.deleteWhere(businesses, businesses.id().equals(businessId));
    return queueIds;
}

// Both refusals are thrown before the first deletion, so a refused sign-out leaves the data as it
// was.
void writeSignOutDeletion(db::Executor& ex, const QString& businessId) {
    const db::SyncQueueTable queue;
    // A business registered on this device and not yet on the server exists
    // nowhere else: without its users it could never be signed in to again,
    // and its changes would wait for ever.
    if (ex.count(queue, unsentRegistrationOf(queue, businessId)) > 0) {
        // Refused by the server, it never will get there: the removal is the way.
        if (readRefusedRegistration(ex, businessId)) throw Exception(SettingsService::refusedSignOutRefusal());
        throw Exception(SettingsService::unregisteredSignOutRefusal());
    }
    // Unsent changes stay, of every business: they go up at its next sign-in.
    ex.deleteWhere(queue, queue.synced().equals(true));
    // Must come before the orders are deleted: the items are found through their orders, and with
    // those gone the inner query would match nothing and the items would stay behind.
    const db::OrderItemsTable items;
    ex.deleteWhere(items, db::Expr(items.orderId().qualifiedSql() +
                                       QStringLiteral(" IN (SELECT \"id\" FROM \"orders\" WHERE \"business_id\" = ?)"),
                                   {db::SqlValue(businessId)}));
    deleteOfBusiness(ex, db::OrdersTable(), businessId);
    deleteOfBusiness(ex, db::InvoicesTable(), businessId);
    deleteOfBusiness(ex, db::ProductsTable(), businessId);
    deleteOfBusiness(ex, db::ProductStockDaysTable(), businessId);
    deleteOfBusiness(ex, db::CustomersTable(), businessId);
    deleteOfBusiness(ex, db::PriceTiersTable(), businessId);
    deleteOfBusiness(ex, db::ExpensesTable(), businessId);
    deleteOfBusiness(ex, db::BranchesTable(), businessId);
    deleteOfBusiness(ex, db::PermissionGrantsTable(), businessId);
    deleteOfBusiness(ex, db::UsersTable(), businessId);
    const db::BusinessesTable businesses;
    ex.deleteWhere(businesses, businesses.id().equals(businessId));
}

}  // namespace

const std::vector<SettingsChoice>& settingsCurrencies() { return offeredCurrencies(); }

const std::vector<SettingsChoice>& settingsLanguages() { return offeredLanguages(); }

// Tells a final refusal from a failure that may pass, by the text of the recorded error.
std::optional<RefusedRegistration> refusedRegistrationOf(const QString& errorMessage) {
    // The wording is the contract: a message that does not begin exactly like this, followed by
    // three digits, counts as no refusal. Being static, the pattern is built once.
    static const QRegularExpression answered(QStringLiteral("^The server answered (\\d{3})"));
    const QRegularExpressionMatch match = answered.match(errorMessage);
    if (!match.hasMatch()) return std::nullopt;
    const int status = match.captured(1).toInt();
    // Client errors count as refusals, except 408 (timeout) and 429 (too many requests), which a
    // later attempt may get past. So 409 and 422 are refusals, while 408, 429 and 503 are not.
    if (status < 400 || status > 499 || status == 408 || status == 429) return std::nullopt;
    return RefusedRegistration{.status = status, .serverAnswer = errorMessage};
}

QString SettingsService::unregisteredSignOutRefusal() {
    return SettingsText::tr("This business has not reached the server yet, so signing out would lock it out of this "
                      "device. Connect to the internet and synchronise first.");
}

QString SettingsService::refusedSignOutRefusal() {
    return SettingsText::tr("The server refused to register this business, so there is nothing to sign in to again. "
                      "Remove the business from this device in the settings instead.");
}

QString SettingsService::settingsRefused() {
    return SettingsText::tr("You do not have permission to change the business's currency or language.");
}

QString SettingsService::resetRefused() {
    return SettingsText::tr("Only an administrator without a branch can reset the main stock.");
}

QString SettingsService::currencySetMessage(const QString& code) {
    return SettingsText::tr("Currency set to %1").arg(code);
}

QString SettingsService::resetMessage(qint64 count) {
    return SettingsText::tr("%1 main stock product quantities have been reset to 0.").arg(count);
}

// An empty text means there is nothing to warn about. The number is filled in before the name, so
// a business name that happens to contain a marker such as %1 is not itself filled in.
QString SettingsService::unsentWarning(qint64 unsent, const QString& businessName) {
    if (unsent < 1) return {};
    return SettingsText::tr(
               "%1 changes have not reached the server yet. They will be sent when you sign in to %2 on this "
               "device again.")
        .arg(unsent)
        .arg(businessName);
}

QString SettingsService::refusedRegistrationText(const RefusedRegistration& refused) {
    // A conflict gets its own explanation without the server's answer; any other status quotes the
    // answer as it was recorded.
    if (refused.status == 409) {
        return SettingsText::tr(
            "The server refused to register this business: its email address is already registered. "
            "Nothing of it can be sent to the server.");
    }
    return SettingsText::tr(
               "The server refused to register this business (%1). Nothing of it can be sent to the server.")
        .arg(refused.serverAnswer);
}

// Lists the kinds with a count above zero in a fixed order, then joins them into one sentence.
QString SettingsService::removalWarning(const UnsentLosses& losses, const QString& businessName) {
    QStringList lost;
    auto count = [&lost](qint64 n, const char* one, const char* many) {
        // The singular texts hold their "1" already and take no argument; the number goes into the
        // plural form, from 2 upwards.
        if (n > 0) lost << (n == 1 ? SettingsText::tr(one) : SettingsText::tr(many).arg(n));
    };
    count(losses.sales, "1 sale", "%1 sales");
    count(losses.invoices, "1 invoice", "%1 invoices");
    count(losses.payments, "1 payment", "%1 payments");
    count(losses.quotations, "1 quotation", "%1 quotations");
    count(losses.customers, "1 customer", "%1 customers");
    count(losses.products, "1 product", "%1 products");
    count(losses.expenses, "1 expense", "%1 expenses");
    count(losses.other, "1 other change", "%1 other changes");
    QString text = SettingsText::tr("%1 and everything recorded in it will be removed from this device. None of it has "
                              "reached the server, so it cannot be brought back.")
                       .arg(businessName);
    // Has to come before takeLast, which needs a list with at least one entry.
    if (lost.isEmpty()) return text + QLatin1Char(' ') + SettingsText::tr("Nothing of it is waiting to be sent.");
    // The last entry is split off so that " and " stands before it. Two sales, one invoice and
    // three other changes give "2 sales, 1 invoice and 3 other changes"; a single entry stands
    // alone, without a joining word.
    const QString last = lost.takeLast();
    const QString listed = lost.isEmpty() ? last : lost.join(QStringLiteral(", ")) + SettingsText::tr(" and ") + last;
    return text + QLatin1Char(' ') + SettingsText::tr("Lost for good: %1.").arg(listed);
}

QString SettingsService::removalRefused() {
    return SettingsText::tr("This business's registration is no longer refused by the server; it was not removed.");
}

// The flag tells the shared task where the code goes: true for the currency here, false for the
// language in setLanguage.
QCoro::Task<bool> SettingsService::setCurrency(QString code, QDateTime now) {
    return setBusinessSetting(true, std::move(code), std::move(now));
}

QCoro::Task<bool> SettingsService::setLanguage(QString code, QDateTime now) {
    return setBusinessSetting(false, std::move(code), std::move(now));
}

QCoro::Task<bool> SettingsService::setBusinessSetting(bool currency, QString code, QDateTime now) {
    // The container is used again after the wait through this local reference and not through the
    // service object.
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    // Signed out, this answers false, where resetMainStock requires a session.
    if (!session) co_return false;
    // The code is copied, not moved, because the session below needs it again.
    BusinessSettingWrite write{.session = *session, .currency = currency, .code = code, .now = std::move(now)};
    auto job = [write](db::Executor& ex) { writeBusinessSetting(ex, write); };
    // The change goes up with the next synchronisation; none starts here.
    QCoro::Task<void> writing = kit::writeAndAnnounce(container, std::move(job), kit::Announcement::pendingCount());
    co_await std::move(writing);
    // The stored session follows the database: if the write throws, this is not reached and the
    // session keeps the old value.
    AppSession changed = *session;
    if (currency) {
        changed.currency = code;
    } else {
        changed.language = code;
    }
    co_await container.read(sessionNotifierProvider).save(std::move(changed));
    co_return true;
}

QCoro::Task<qint64> SettingsService::resetMainStock(QDateTime now) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container);
    StockResetWrite write{.session = session, .now = std::move(now)};
    auto job = [write](db::Executor& ex) { return writeStockReset(ex, write); };
    // Announces a synchronisation, while a change of currency or language announces just the
    // pending count.
    QCoro::Task<qint64> writing = kit::writeAndAnnounce(
        container, std::move(job), kit::Announcement::sync(QStringLiteral("The synchronisation after a stock reset")));
    const qint64 count = co_await std::move(writing);
    co_return count;
}

// Lets a caller ask beforehand. The answer can be out of date by the time of the reset, so
// writeStockReset checks again for itself.
QCoro::Task<bool> SettingsService::mayResetStock() {
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    if (!session || !session->isAdmin()) co_return false;
    // The database is asked only about an administrator who has a branch; the other cases are
    // settled from the session.
    if (!session->branchId) co_return true;
    QCoro::Task<bool> reading = container.read(db::dbProvider).run(
        [session = *session](db::Executor& ex) { return worksAsMainBranch(ex, session); });
    const bool atMain = co_await std::move(reading);
    co_return atMain;
}

// Includes the registration row, which unsentLosses leaves out: an unsent registration with two
// unsent sales gives 3 here and 2 sales there.
QCoro::Task<qint64> SettingsService::unsentChanges() {
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    if (!session) co_return 0;
    db::AppDatabase& database = container.read(db::dbProvider);
    const auto queue = database.syncQueue();
    const std::optional<db::Expr> where = SyncNotifier::unsentIn(queue) && queue.businessId().equals(session->businessId);
    const qint64 count = co_await database.count(queue, where);
    co_return count;
}

// No session and no refusal give the same empty result, so a caller cannot tell them apart from
// this alone.
QCoro::Task<std::optional<RefusedRegistration>> SettingsService::refusedRegistration() {
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    if (!session) co_return std::nullopt;
    const QString businessId = session->businessId;
    auto job = [businessId](db::Executor& ex) { return readRefusedRegistration(ex, businessId); };
    std::optional<RefusedRegistration> refused = co_await container.read(db::dbProvider).run(std::move(job));
    co_return refused;
}

QCoro::Task<UnsentLosses> SettingsService::unsentLosses() {
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    // Without a session there is no business to count for, so the result is a default one and the
    // database is not asked.
    if (!session) co_return UnsentLosses();
    const QString businessId = session->businessId;
    auto job = [businessId](db::Executor& ex) { return readUnsentLosses(ex, businessId); };
    const UnsentLosses losses = co_await container.read(db::dbProvider).run(std::move(job));
    co_return losses;
}

// The deletion commits first. If the refusal no longer stands, the job throws and the passwords,
// tokens and session all remain.
QCoro::Task<void> SettingsService::removeRefusedBusiness() {
    ProviderContainer& container = container_;
    const QString businessId = kit::requireSession(container).businessId;
    auto job = [businessId](db::Executor& ex) { return writeBusinessRemoval(ex, businessId); };
    std::vector<qint64> removedRows = co_await container.read(db::dbProvider).transaction(std::move(job));
    SyncNotifier& sync = container.read(syncProvider);
    // Done after the commit, because a transaction that fails leaves queue rows in place that
    // still need their passwords.
    co_await sync.passwords().forget(std::move(removedRows));
    co_await container.read(apiClientProvider).clearTokens();
    co_await container.read(sessionNotifierProvider).clear();
    // The queue has just lost rows, so the pending count is announced anew, after the session is
    // cleared.
    co_await kit::announce(container, kit::Announcement::pendingCount());
}

// Deletes the business's local data, then clears the tokens and the session. When
// writeSignOutDeletion refuses, its exception ends the task before either is cleared and the user
// stays signed in.
QCoro::Task<void> SettingsService::signOut() {
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    // Without a session there is nothing to delete, yet the tokens and the stored session are
    // still cleared below.
    if (session) {
        const QString businessId = session->businessId;
        db::AppDatabase& database = container.read(db::dbProvider);
        auto job = [businessId](db::Executor& ex) { writeSignOutDeletion(ex, businessId); };
        co_await database.transaction(std::move(job));
    }
    co_await container.read(apiClientProvider).clearTokens();
    co_await container.read(sessionNotifierProvider).clear();
}

}  // namespace vx::admin
