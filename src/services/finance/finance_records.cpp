/*
 * Lists the records of the finance registers and creates new ones, for the signed-in session. A
 * service method reads the session, packs copies of what it needs into a job and awaits the
 * database, which runs the job with an Executor. For listing and creating, the job first checks
 * access with the role name read there; withRegisterTable then turns the register's table name
 * into a typed table for listingOf or writeFinanceRecord. Input for a new record is trimmed and
 * checked before the job is built, and the insert also queues the record for the server.
 */
#include "services/finance/finance_records.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "data/local/app_database.h"
#include "data/local/tables/departments_table.h"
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
#include "services/auth/permission_keys.h"
#include "services/kit/branch_scope.h"
#include "services/kit/service_kit.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <utility>

namespace vx::finance {

namespace {

// Gives the messages below the translation context FinanceRecords. Qt looks texts up by context,
// so another name here would part them from their translations.
struct RecordsText {
    Q_DECLARE_TR_FUNCTIONS(FinanceRecords)
};

// Runs `use` with the table of the register's records. The eleven tables
// share one shape but are tables of their own; the table name comes from the
// catalogue, never from outside.
template <class F>
decltype(auto) withRegisterTable(const FinanceRegister& reg, F&& use) {
    // Each branch instantiates `use` with another table type, and decltype(auto) accepts one
    // return type for them all: a callable whose result type depended on the table would not
    // compile. The table object is a temporary that ends with the return statement, so `use` must
    // not hand back a reference into it.
    const QString& name = reg.tableName;
    if (name == QLatin1String(db::FinancePaymentRequisitionsTable::kSqlName))
        return use(db::FinancePaymentRequisitionsTable());
    if (name == QLatin1String(db::FinanceAccountsPayableTable::kSqlName)) return use(db::FinanceAccountsPayableTable());
    if (name == QLatin1String(db::FinancePettyCashTable::kSqlName)) return use(db::FinancePettyCashTable());
    if (name == QLatin1String(db::FinanceAccountsReceivableTable::kSqlName))
        return use(db::FinanceAccountsReceivableTable());
    if (name == QLatin1String(db::FinanceCashManagementTable::kSqlName)) return use(db::FinanceCashManagementTable());
    if (name == QLatin1String(db::FinanceFixedAssetsTable::kSqlName)) return use(db::FinanceFixedAssetsTable());
    if (name == QLatin1String(db::FinanceBudgetsForecastsTable::kSqlName))
        return use(db::FinanceBudgetsForecastsTable());
    if (name == QLatin1String(db::FinanceGeneralLedgerTable::kSqlName)) return use(db::FinanceGeneralLedgerTable());
    if (name == QLatin1String(db::FinanceTaxManagementTable::kSqlName)) return use(db::FinanceTaxManagementTable());
    if (name == QLatin1String(db::FinanceFinancialReportingTable::kSqlName))
        return use(db::FinanceFinancialReportingTable());
    if (name == QLatin1String(db::FinanceComplianceAuditTable::kSqlName))
        return use(db::FinanceComplianceAuditTable());
    // Reached when a register names a table that has no branch above. A further register table
    // needs its branch here, and the compiler does not ask for it.
    throw db::StateError(QStringLiteral("No finance register table is named ") + name);
}

std::optional<QString> optionalTextOf(const db::SqlValue& value) {
    // NULL stays apart from an empty text. descriptionText and owner rely on this: they fall back
    // for the first, not for the second.
    if (db::isNull(value)) return std::nullopt;
    return db::readText(value);
}

// The condition of the rows the session lists: its business's, not deleted,
// within its branch unless it sees every branch.
template <class Table>
db::Expr listedRowsOf(const Table& table, const AppSession& session) {
    // listingOf builds both of its queries on this condition, so the figures cover exactly the
    // rows that are listed. A new filter belongs here, not in one of the two queries.
    db::Expr where = table.businessId().equals(session.businessId) && table.isDeleted().equals(false);
    if (const std::optional<QString> branchId = kit::scopedBranchId(session))
        where = where && table.branchId().equals(*branchId);
    return where;
}

template <class Table>
FinanceRegisterListing listingOf(db::Executor& ex, const Table& table, const AppSession& session, const QDate& today) {
    FinanceRegisterListing listing;
    // Set even when no row follows, so that an empty register differs from the plain
    // FinanceRegisterListing that load returns on a refusal.
    listing.allowed = true;
    // The amount read as its units, so that one row's amount that Money
    // cannot hold (as the server may send) is that record's "—", not a
    // failure of the list.
    const db::Expr listed = listedRowsOf(table, session);
    // The first arg call takes the lowest places, %1 to %9, and the second fills %10 to %12. The
    // columns stand in the order in which r.at(0) to r.at(8) read them below, so both lists change
    // together. The newest record comes first, and the id settles the order of records created at
    // the same instant.
    const QString rowsSql =
        QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7, %8, %9 FROM %10 WHERE %11 ORDER BY %12 DESC, %1 DESC")
            .arg(table.id().qualifiedSql(), table.department().qualifiedSql(), table.primaryName().qualifiedSql(),
                 table.secondaryRef().qualifiedSql(), table.description().qualifiedSql(),
                 kit::unitsSql(table.amount().qualifiedSql()), table.status().qualifiedSql(),
                 table.recordDate().qualifiedSql(), table.createdAt().qualifiedSql())
            .arg(QString::fromLatin1(Table::kSqlName), listed.sql(), table.createdAt().qualifiedSql());
    ex.forEachRow(rowsSql, listed.args(), [&](db::ResultRow&& r) {
        listing.records.push_back(FinanceRecord{.id = db::readText(r.at(0)),
                                                .department = optionalTextOf(r.at(1)),
                                                .primaryName = db::readText(r.at(2)),
                                                .secondaryRef = optionalTextOf(r.at(3)),
                                                .description = optionalTextOf(r.at(4)),
                                                .amount = kit::figureOfUnits(r.at(5)),
                                                .status = db::readText(r.at(6)),
                                                .recordDate = db::readText(r.at(7)),
                                                .createdAt = db::readDateTime(r.at(8))});
    });

    // The figures over the same rows, in one aggregate; the amounts summed
    // exactly in units of Money.
    const QDate monthStart(today.year(), today.month(), 1);
    // The month is a half-open range, compared as text, which works because yyyy-MM-dd sorts like
    // the dates themselves. For 15 December 2024, from is "2024-12-01" and until "2025-01-01": a
    // record of "2024-12-31" counts, one of "2025-01-01" does not. The first day of the next month
    // spares any reckoning of the month's length.
    const QString from = monthStart.toString(QStringLiteral("yyyy-MM-dd"));
    const QString until = monthStart.addMonths(1).toString(QStringLiteral("yyyy-MM-dd"));
    const db::Expr where = listedRowsOf(table, session);
    const QString amount = table.amount().qualifiedSql();
    // Over no rows SUM gives NULL, which COALESCE turns into 0. The CASE for the month has no
    // ELSE, so a record outside it yields NULL and no amount. That text's own %1 and %2 are filled
    // before it goes into the outer one, where the same numbers stand for other things.
    const QString sql =
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CASE WHEN %1 = ? THEN 1 ELSE 0 END), 0), "
                       "%2 FROM %3 WHERE %4")
            .arg(table.status().qualifiedSql(),
                 kit::exactSumSql(QStringLiteral("CASE WHEN %1 >= ? AND %1 < ? THEN %2 END")
                                      .arg(table.recordDate().qualifiedSql(), kit::unitsSql(amount))),
                 QString::fromLatin1(Table::kSqlName), where.sql());
    // Bound by position, so the order is that of the question marks in the statement: the status
    // of the pending count, the two ends of the month, then the values of the WHERE condition.
    // Moving a column of the SELECT means moving its values here.
    std::vector<db::SqlValue> args{pendingApprovalStatus(), from, until};
    for (const db::SqlValue& value : where.args()) args.push_back(value);
    const std::vector<db::ResultRow> rows = ex.query(sql, args);
    // An aggregate without GROUP BY gives one row even over an empty register, so front() has a
    // row to read.
    listing.figures.records = db::readInteger(rows.front().at(0));
    listing.figures.pending = db::readInteger(rows.front().at(1));
    listing.figures.thisMonth = kit::figureOfUnits(rows.front().at(2));
    return listing;
}

// What the write needs, held by value, because the job runs on the database's side and must not
// reach back into the caller's input.
struct FinanceRecordWrite {
    AppSession session;
    QString registerId;
    QString id;
    QString primaryName;
    std::optional<QString> secondaryRef;
    std::optional<QString> description;
    std::optional<QString> department;
    Money amount;
    QString status;
    QString recordDate;
    QDateTime now;
};

template <class Table>
void writeFinanceRecord(db::Executor& ex, const Table& table, const FinanceRecordWrite& w) {
    // insert takes four of the columns; the assignments below supply the other nine in the list
    // for the server. A new column that the server should get needs both a value here and a place
    // in that list.
    typename Table::Companion row =
        Table::Companion::insert(w.id, w.session.businessId, w.primaryName, w.recordDate);
    // The branch is the session's own and stays empty for a session without one; the input has no
    // say in it.
    row.branchId = w.session.branchId;
    row.department = w.department;
    row.secondaryRef = w.secondaryRef;
    row.description = w.description;
    row.amount = w.amount;
    row.status = w.status;
    // listedRowsOf asks for false, so the new record shows in the next listing.
    row.isDeleted = false;
    row.createdAt = w.now;
    row.updatedAt = w.now;
    // The server gets every column but the device's own synchronisation flag.
    kit::insertQueued(ex, w.session, table, row,
                      {table.id(), table.businessId(), table.branchId(), table.department(), table.primaryName(),
                       table.secondaryRef(), table.description(), table.amount(), table.status(),
                       table.recordDate(), table.isDeleted(), table.createdAt(), table.updatedAt()},
                      w.id);
}

void writeNewFinanceRecord(db::Executor& ex, const FinanceRecordWrite& w) {
    // Looked up again from the id, since the write carries no reference to the register. The
    // checks that follow come before the insert, so a refusal throws with nothing written or
    // queued.
    const FinanceRegister& reg = registerFor(w.registerId);
    // The access and the right as they stand when the record is written.
    if (!canUseRegister(reg, w.session, businessRoleNameIn(ex, w.session)))
        throw Exception(FinanceRecordsService::noAccessMessage());
    kit::requirePermission(ex, w.session, permission_keys::kFinanceView, FinanceRecordsService::noAccessMessage());
    withRegisterTable(reg, [&](const auto& table) { writeFinanceRecord(ex, table, w); });
}

}  // namespace

// The fallback goes by absence, not by emptiness: with no description and the reference "R-7" the
// text is "R-7", with neither it is empty, and a stored empty description stays empty.
QString FinanceRecord::descriptionText() const {
    if (description) return *description;
    return secondaryRef.value_or(QString());
}

QString FinanceRecord::owner() const { return department.value_or(primaryName); }

QString FinanceRecordsService::noAccessMessage() {
    return RecordsText::tr("You do not have access to this finance section");
}

QString FinanceRecordsService::incompleteMessage() { return RecordsText::tr("Please complete all fields"); }

QString FinanceRecordsService::unknownStatusMessage() { return RecordsText::tr("Choose one of the record statuses."); }

// Nobody signed in and no access both give a plain listing instead of an exception; create, by
// contrast, throws when access is refused. The arguments come by value because the coroutine still
// needs them after the caller's own may be gone.
QCoro::Task<FinanceRegisterListing> FinanceRecordsService::load(QString registerId, QDate today) {
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    if (!session) co_return FinanceRegisterListing();
    const FinanceRegister& reg = registerFor(registerId);
    db::AppDatabase& database = container.read(db::dbProvider);
    // The session is copied into the job, but the register is captured by reference, so what
    // registerFor returns has to outlive the job.
    auto job = [&reg, session = *session, today](db::Executor& ex) {
        // The access check, the records and the figures are read inside one reading call; a
        // further read for the listing belongs in there with them.
        return ex.reading([&] {
            if (!canUseRegister(reg, session, businessRoleNameIn(ex, session))) return FinanceRegisterListing();
            return withRegisterTable(reg, [&](const auto& table) { return listingOf(ex, table, session, today); });
        });
    };
    FinanceRegisterListing listing = co_await database.run(std::move(job));
    co_return listing;
}

QCoro::Task<std::optional<QString>> FinanceRecordsService::sessionRoleName() {
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    // An administrator is answered without a query. An empty result therefore does not tell him
    // from a signed-out user.
    if (!session || session->isAdmin()) co_return std::optional<QString>();
    db::AppDatabase& database = container.read(db::dbProvider);
    auto job = [session = *session](db::Executor& ex) { return businessRoleNameIn(ex, session); };
    std::optional<QString> name = co_await database.run(std::move(job));
    co_return name;
}

QCoro::Task<std::vector<QString>> FinanceRecordsService::departments() {
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    if (!session) co_return std::vector<QString>();
    db::AppDatabase& database = container.read(db::dbProvider);
    auto job = [businessId = session->businessId](db::Executor& ex) {
        const db::DepartmentsTable departments;
        db::Query q;
        q.where = departments.businessId().equals(businessId) && departments.isActive().equals(true);
        // The id settles the order of departments with equal names, so the choices do not change
        // places between two calls.
        q.orderBy = {departments.name().asc(), departments.id().asc()};
        std::vector<QString> names;
        for (db::Department& department : ex.select(departments, q)) names.push_back(std::move(department.name));
        return names;
    };
    std::vector<QString> names = co_await database.run(std::move(job));
    co_return names;
}

// Checks in a fixed order and throws at the first failure: session, register, the four values,
// amount, status. No job exists until they have passed; access to the register is checked later,
// inside the job.
QCoro::Task<QString> FinanceRecordsService::create(FinanceRecordInput input) {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container_);
    const FinanceRegister& reg = registerFor(input.registerId);
    const std::optional<int> departmentField = reg.departmentField();
    std::array<QString, 4> values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = input.values[i].trimmed();
        // The department is the one value that may be left blank, and its position varies with the
        // register. If departmentField is 3, the values "Rent", "R-7", "March" and " " pass and
        // the department is left out; for a register with no such field the same input is refused
        // as incomplete.
        const bool mayBeEmpty = departmentField && std::size_t(*departmentField) == i;
        if (values[i].isEmpty() && !mayBeEmpty) throw Exception(incompleteMessage());
    }
    kit::checkEnteredAmount(input.amount);
    if (!recordStatuses().contains(input.status)) throw Exception(unknownStatusMessage());
    // Picks the department by its position in the form. When that position is 0, 1 or 2, the same
    // text also goes into the column that position fills below.
    const std::optional<QString> department =
        departmentField ? kit::trimmedOrNone(values[std::size_t(*departmentField)]) : std::nullopt;
    // The id is made here, before the job, so that it can be returned without the job handing
    // anything back. The record's date is the local day of input.now: 22:30 UTC on 31 May is 1
    // June two hours east, so the record is dated "06-01" of that year and counts for June, while
    // createdAt keeps the instant. The format must stay the one listingOf compares.
    FinanceRecordWrite write{.session = session,
                             .registerId = reg.id,
                             .id = kit::newId(),
                             .primaryName = values[0],
                             .secondaryRef = kit::trimmedOrNone(values[1]),
                             .description = kit::trimmedOrNone(values[2]),
                             .department = department,
                             .amount = input.amount,
                             .status = input.status,
                             .recordDate = input.now.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")),
                             .now = input.now};
    // Takes a copy of write, whose id is still needed once the job has been moved away.
    auto job = [write](db::Executor& ex) { writeNewFinanceRecord(ex, write); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(container, std::move(job), kit::Announcement::pendingCount());
    // The id goes back after the write has finished, so a caller that holds one can load the
    // register and expect the record there.
    co_await std::move(writing);
    co_return write.id;
}

}  // namespace vx::finance
