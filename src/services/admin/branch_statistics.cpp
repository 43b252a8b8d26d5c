/*
 * Computes the figures of one branch: load() takes the session and the database from the container
 * and has the database run read(), which fills one BranchStatistics through the helpers above it.
 * The permission check and the branch lookup come first, so a refused call throws before a figure
 * is queried. The aggregates of the branch share one argument list, branch id then business id,
 * whose order must match ?1 and ?2 in their SQL; the business-wide counts bind the business id
 * alone as ?1. Each helper fills its own fields, so their order among themselves does not matter.
 */
#include "services/admin/branch_statistics.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "data/local/app_database.h"
#include "data/local/sql_value.h"
#include "services/admin/branches.h"
#include "services/auth/permission_keys.h"
#include "services/kit/branch_scope.h"
#include "services/kit/payment_methods.h"
#include "services/kit/service_kit.h"

#include <QCoreApplication>

#include <optional>
#include <utility>

namespace vx::admin {

namespace {

// Gives the free functions here a tr() whose translation context is BranchStatisticsService;
// catalogue entries are found by that context, so renaming it detaches existing translations.
struct StatsText {
    Q_DECLARE_TR_FUNCTIONS(BranchStatisticsService)
};

// The branch the session may see: one of its business's, within the kit's
// branch scope (an administrator, whatever branch the session carries, and a
// user without a branch see every branch; any other user only their own).
db::Branche visibleBranch(db::Executor& ex, const AppSession& session, const QString& id) {
    // The scope is checked before the table is read, and both refusals carry the same message: a
    // user held to branch "b1" who asks for "b2" gets the answer an unknown id gets, whether or
    // not "b2" exists.
    const std::optional<QString> own = kit::scopedBranchId(session);
    if (own && *own != id) throw Exception(BranchStatisticsService::notFound());
    std::optional<db::Branche> branch = findBranchOfBusiness(ex, session.businessId, id);
    if (!branch) throw Exception(BranchStatisticsService::notFound());
    return *std::move(branch);
}

// The position is the binding: the first value is ?1, the second ?2. Swapping them still runs, but
// matches branch ids against business ids and finds nothing.
std::vector<db::SqlValue> branchArgs(const AppSession& session, const QString& id) {
    return {db::toSql(id), db::toSql(session.businessId)};
}

// The one row of an aggregate query.
db::ResultRow aggregateRow(db::Executor& ex, const QString& sql, const std::vector<db::SqlValue>& args) {
    // front() needs at least one row. An aggregate without GROUP BY gives exactly one, even over
    // no matching rows; a grouped query may give none and must not come through here.
    return ex.query(sql, args).front();
}

void readOrderCounts(db::Executor& ex, const std::vector<db::SqlValue>& args, BranchStatistics& out) {
    // An order with a status other than these three counts in the first column only, so the three
    // may add up to less than the total. The row.at() indexes below follow the order of the select
    // list.
    static const QString sql = QStringLiteral(
        "SELECT COUNT(*), COUNT(*) FILTER (WHERE status = 'pending'), COUNT(*) FILTER (WHERE status = 'completed'), "
        "COUNT(*) FILTER (WHERE status = 'cancelled') "
        "FROM orders WHERE branch_id = ?1 AND business_id = ?2 AND is_deleted = 0");
    const db::ResultRow row = aggregateRow(ex, sql, args);
    out.totalOrders = db::readInteger(row.at(0));
    out.pendingOrders = db::readInteger(row.at(1));
    out.completedOrders = db::readInteger(row.at(2));
    out.cancelledOrders = db::readInteger(row.at(3));
}

// The paid orders' items summed per payment method, exactly (a method in
// any letter case, kit/payment_methods.h); the total takes every method,
// none included.
void readSales(db::Executor& ex, const std::vector<db::SqlValue>& args, BranchStatistics& out) {
    // .arg() fills only %1 and leaves the ?1 and ?2 placeholders for binding. The inner join means
    // an order without items adds nothing. Grouping is by the stored text, so "Cash" and "cash"
    // may arrive as two rows, which the loop below adds together.
    static const QString sql =
        QStringLiteral("SELECT o.payment_method, %1 FROM orders o "
                       "JOIN order_items i ON i.order_id = o.id "
                       "WHERE o.branch_id = ?1 AND o.business_id = ?2 AND o.is_deleted = 0 "
                       "AND o.payment_status = 'paid' GROUP BY o.payment_method")
            .arg(kit::exactSumSql(kit::unitsSql(QStringLiteral("i.unit_price")) + QStringLiteral(" * i.quantity")));
    // With rows "Cash" 1000, "cash" 500 and null 200, the total becomes 1700 and the cash figure
    // 1500; the 200 shows in the total alone.
    for (const db::ResultRow& row : ex.query(sql, args)) {
        const kit::MoneyFigure amount = kit::figureOfUnits(row.at(1));
        out.totalSales += amount;
        // Must stay after the total is raised, or paid orders without a method would drop out of
        // it, and before readText, which is meant for a text value.
        if (db::isNull(row.at(0))) continue;
        const QString method = db::readText(row.at(0));
        if (kit::isPaymentMethod(method, QLatin1String(kit::kCashMethod))) out.cashSales += amount;
        if (kit::isPaymentMethod(method, QLatin1String(kit::kMobileMoneyMethod))) out.mobileSales += amount;
        if (kit::isPaymentMethod(method, QLatin1String(kit::kBankMethod))) out.bankSales += amount;
    }
}

// The stock value is each product's cost price times its quantity, summed exactly.
void readStock(db::Executor& ex, const std::vector<db::SqlValue>& args, BranchStatistics& out) {
    // The stock conditions do not overlap: with a minimum of 5, a quantity of 3 is low, 0 is out
    // of stock and 6 is neither. A product with minimum 0 is never low, since no quantity is both
    // at least 1 and at most 0.
    static const QString sql =
        QStringLiteral("SELECT COUNT(*), COUNT(*) FILTER (WHERE quantity >= 1 AND quantity <= min_stock), "
                       "COUNT(*) FILTER (WHERE quantity = 0), %1 "
                       "FROM products WHERE branch_id = ?1 AND business_id = ?2 AND is_deleted = 0")
            .arg(kit::exactSumSql(kit::unitsSql(QStringLiteral("cost_price")) + QStringLiteral(" * quantity")));
    const db::ResultRow row = aggregateRow(ex, sql, args);
    out.products = db::readInteger(row.at(0));
    out.lowStock = db::readInteger(row.at(1));
    out.outOfStock = db::readInteger(row.at(2));
    out.stockValue = kit::figureOfUnits(row.at(3));
}

// Reads the first column only, so the SQL given must select its count there.
qint64 countOf(db::Executor& ex, const QString& sql, const std::vector<db::SqlValue>& args) {
    return db::readInteger(aggregateRow(ex, sql, args).at(0));
}

std::vector<db::Order> newestOrders(db::Executor& ex, const AppSession& session, const QString& id) {
    const db::OrdersTable orders;
    db::Query q;
    q.where = orders.branchId().equals(id) && orders.businessId().equals(session.businessId) &&
              orders.isDeleted().equals(false);
    // The id breaks ties between orders created at the same moment; without it, which of them fall
    // within the limit could change from one read to the next.
    q.orderBy = {orders.createdAt().desc(), orders.id().desc()};
    q.limit = 5;
    return ex.select(orders, q);
}

}  // namespace

// Takes every MoneyFigure of the struct; a new one has to be added to this list, or its overflow
// goes unreported.
bool BranchStatistics::anyBeyondRange() const {
    return kit::anyBeyondRange(totalSales, cashSales, mobileSales, bankSales, stockValue, expenses);
}

QString BranchStatisticsService::notFound() { return StatsText::tr("Branch not found"); }

QString BranchStatisticsService::permissionMessage() {
    return StatsText::tr("You do not have permission to view reports.");
}

BranchStatistics BranchStatisticsService::read(db::Executor& ex, const AppSession& session, const QString& branchId) {
    kit::requirePermission(ex, session, permission_keys::kReportsView, permissionMessage());
    BranchStatistics out;
    out.branch = visibleBranch(ex, session, branchId);
    const std::vector<db::SqlValue> args = branchArgs(session, branchId);
    readOrderCounts(ex, args, out);
    readSales(ex, args, out);
    readStock(ex, args, out);
    static const QString expensesSql =
        QStringLiteral("SELECT %1 FROM expenses WHERE branch_id = ?1 AND business_id = ?2")
            .arg(kit::amountSumSql(QStringLiteral("amount")));
    out.expenses = kit::figureOfUnits(aggregateRow(ex, expensesSql, args).at(0));
    // A separate list because the two counts below have only ?1, and it stands for the business
    // there; the branch's list would bind the branch id in its place.
    const std::vector<db::SqlValue> business{db::toSql(session.businessId)};
    out.invoices = countOf(ex, QStringLiteral("SELECT COUNT(*) FROM invoices WHERE business_id = ?1 AND is_deleted = 0"),
                           business);
    out.customers = countOf(
        ex, QStringLiteral("SELECT COUNT(*) FROM customers WHERE business_id = ?1 AND is_deleted = 0"), business);
    out.employees = countOf(
        ex, QStringLiteral("SELECT COUNT(*) FROM users WHERE branch_id = ?1 AND business_id = ?2 AND is_active = 1"),
        args);
    out.recentOrders = newestOrders(ex, session, branchId);
    return out;
}

QCoro::Task<BranchStatistics> BranchStatisticsService::load(QString branchId) {
    // The session is read before the first suspension and copied into the job, so a change of
    // session during the read does not mix two users' figures.
    const AppSession current = kit::requireSession(container_);
    db::AppDatabase& database = container_.read(db::dbProvider);
    QCoro::Task<BranchStatistics> reading =
        database.run([session = current, branchId](db::Executor& ex) { return read(ex, session, branchId); });
    BranchStatistics stats = co_await std::move(reading);
    co_return stats;
}

}  // namespace vx::admin
