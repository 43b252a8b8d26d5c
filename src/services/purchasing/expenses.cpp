/*
 * Keeps a business's expenses and expense types. Each write method packs its input and the session
 * into a plain struct, hands it to a job that runs on the database, and announces the change once
 * the job is done. The functions taking an executor check the finance permission first, then write
 * through the kit's queued insert, update or delete, so that the row and its queue entry come from
 * the same job. Editing an absent type throws, while deleting an absent row ends quietly with
 * nothing announced. The lists are confined to the session's business, and the expenses also to
 * one branch where the kit names one.
 */
#include "services/purchasing/expenses.h"

#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/number_parsers.h"
#include "data/local/app_database.h"
#include "services/auth/permission_keys.h"
#include "services/kit/branch_scope.h"
#include "services/kit/service_kit.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <utility>

namespace vx::purchasing {

namespace {

// Gives the messages below the translation context "ExpenseService". Translations are looked up
// under that text, so changing it would detach the existing ones.
struct ExpenseText {
    Q_DECLARE_TR_FUNCTIONS(ExpenseService)
};

// Refuses the write unless the session holds the key, read in the
// transaction that writes.
void requireExpenseKey(db::Executor& ex, const AppSession& session, const char* key) {
    kit::requirePermission(ex, session, key, ExpenseService::permissionMessage());
}

// Matches the business as well as the id, so a type of another business looks the same as one that
// does not exist. The edit turns the empty result into an exception, the deletion into false.
std::optional<db::ExpenseType> expenseTypeOfBusiness(db::Executor& ex, const QString& businessId, const QString& id) {
    const db::ExpenseTypesTable types;
    db::Query byId;
    byId.where = types.id().equals(id) && types.businessId().equals(businessId);
    return ex.getSingleOrNull(types, byId);
}

// Serves both creation and edit: the id is a fresh one for the first and the stored row's for the
// second. It holds values only, so the job can keep its own copy.
struct ExpenseTypeWrite {
    AppSession session;
    QString id;
    QString name;
    std::optional<QString> description;
    QDateTime now;
};

db::ExpenseType writeNewExpenseType(db::Executor& ex, const ExpenseTypeWrite& w) {
    requireExpenseKey(ex, w.session, permission_keys::kFinanceCreate);
    const db::ExpenseTypesTable types;
    db::ExpenseTypesCompanion row = db::ExpenseTypesCompanion::insert(w.id, w.session.businessId, w.name);
    row.description = w.description;
    row.createdAt = w.now;
    // The braces name the columns handed over with the queued insert. The creation time is set on
    // the local row but is not among them.
    kit::insertQueued(ex, w.session, types, row, {types.id(), types.businessId(), types.name(), types.description()},
                      w.id);
    // Reads the row back through the same executor, so the caller gets what the table holds rather
    // than what was passed in.
    db::Query byId;
    byId.where = types.id().equals(w.id);
    return ex.getSingle(types, byId);
}

// Checks the permission, then that the type exists in the business, and only then writes; either
// refusal leaves by exception before anything is queued. Name and description are both assigned,
// without comparing them with the stored values.
void writeExpenseTypeEdit(db::Executor& ex, const ExpenseTypeWrite& w) {
    requireExpenseKey(ex, w.session, permission_keys::kFinanceEdit);
    const db::ExpenseTypesTable types;
    std::optional<db::ExpenseType> stored = expenseTypeOfBusiness(ex, w.session.businessId, w.id);
    if (!stored) throw Exception(ExpenseService::typeNotFound());
    db::ExpenseTypesCompanion changed;
    changed.name = w.name;
    changed.description = w.description;
    // The table keeps no time of a change; the server does.
    kit::updateQueued(ex, w.session, types, stored->id, changed, w.now);
}

// Used for both kinds of deletion: the id is an expense type's or an expense's, depending on the
// function that receives it.
struct ExpenseRowDeletion {
    AppSession session;
    QString id;
};

// Returns whether a row was there to delete. The caller needs the answer to decide on the
// announcement, so a second deletion of the same type returns false and queues nothing.
bool writeExpenseTypeDeletion(db::Executor& ex, const ExpenseRowDeletion& w) {
    requireExpenseKey(ex, w.session, permission_keys::kFinanceDelete);
    const db::ExpenseTypesTable types;
    std::optional<db::ExpenseType> stored = expenseTypeOfBusiness(ex, w.session.businessId, w.id);
    if (!stored) return false;
    kit::deleteQueued(ex, w.session, types, stored->id);
    return true;
}

// Holds the day of the expense as text beside the exact moment of recording: the first becomes the
// expense's date, the second its creation and update times.
struct ExpenseWrite {
    AppSession session;
    QString id;
    QString expenseTypeId;
    Money amount;
    std::optional<QString> description;
    QString expenseDate;
    QDateTime now;
};

db::Expense writeNewExpense(db::Executor& ex, const ExpenseWrite& w) {
    requireExpenseKey(ex, w.session, permission_keys::kFinanceCreate);
    const db::ExpensesTable expenses;
    db::ExpensesCompanion row = db::ExpensesCompanion::insert(w.id, w.session.businessId, w.expenseTypeId,
                                                              w.expenseDate);
    // The branch comes from the session at the time of recording. The list's branch filter
    // compares against this column.
    row.branchId = w.session.branchId;
    row.amount = w.amount;
    row.description = w.description;
    row.paymentMethod = std::optional<QString>(QString::fromLatin1(ExpenseService::kPaymentMethod));
    row.createdAt = w.now;
    row.updatedAt = w.now;
    // The payload carries the row as stored: an expense without a
    // description sends null.
    kit::insertQueued(ex, w.session, kit::QueuedAs<db::ExpensesTable>{ExpenseService::kServerTable, expenses}, row,
                      {expenses.id(), expenses.businessId(), expenses.branchId(), expenses.expenseTypeId(),
                       expenses.amount(), expenses.description(), expenses.expenseDate(), expenses.paymentMethod()},
                      w.id);
    db::Query byId;
    byId.where = expenses.id().equals(w.id);
    return ex.getSingle(expenses, byId);
}

bool writeExpenseDeletion(db::Executor& ex, const ExpenseRowDeletion& w) {
    requireExpenseKey(ex, w.session, permission_keys::kFinanceDelete);
    const db::ExpensesTable expenses;
    db::Query byId;
    byId.where = expenses.id().equals(w.id) && expenses.businessId().equals(w.session.businessId);
    std::optional<db::Expense> stored = ex.getSingleOrNull(expenses, byId);
    if (!stored) return false;
    // Uses the same pairing of server table name and local table as the insert, so an expense's
    // creation and its deletion are queued under one name.
    kit::deleteQueued(ex, w.session, kit::QueuedAs<db::ExpensesTable>{ExpenseService::kServerTable, expenses},
                      stored->id);
    return true;
}

// Takes an executor rather than opening its own job, so that the expense list can read the types
// in the job that reads the expenses. The id settles the order of types with equal names.
std::vector<db::ExpenseType> expenseTypesOfBusiness(db::Executor& ex, const QString& businessId) {
    const db::ExpenseTypesTable types;
    db::Query q;
    q.where = types.businessId().equals(businessId);
    // SQLite's default text order compares character codes: "Zinc" before "apple".
    q.orderBy = {types.name().asc(), types.id().asc()};
    return ex.select(types, q);
}

}  // namespace

// Falls back to the id itself when no loaded type matches, so an expense whose type is not in the
// list still shows something.
QString ExpenseLists::typeName(const QString& expenseTypeId) const {
    for (const db::ExpenseType& type : types)
        if (type.id == expenseTypeId) return type.name;
    return expenseTypeId;
}

// Adds up the expenses loaded into this object, so the total covers one branch when the list was
// narrowed to it, and the whole business otherwise.
kit::MoneyFigure ExpenseLists::total() const {
    kit::MoneyFigure sum;
    for (const db::Expense& expense : expenses) sum += expense.amount;
    return sum;
}

QString ExpenseService::notLoggedIn() { return kit::notLoggedInMessage(); }

QString ExpenseService::typeNotFound() { return ExpenseText::tr("Expense type not found"); }

QString ExpenseService::permissionMessage() {
    return ExpenseText::tr("You do not have permission to change the business's expenses.");
}

QString ExpenseService::amountMessage() { return ExpenseText::tr("Select expense type and enter amount"); }

// Without a session this gives an empty list, whereas the other methods go through the kit's
// session requirement.
QCoro::Task<std::vector<db::ExpenseType>> ExpenseService::listTypes() {
    ProviderContainer& container = container_;
    const std::optional<AppSession> session = container.read(sessionProvider).value();
    if (!session) co_return std::vector<db::ExpenseType>();
    const QString businessId = session->businessId;
    db::AppDatabase& database = container.read(db::dbProvider);
    auto job = [businessId](db::Executor& ex) { return expenseTypesOfBusiness(ex, businessId); };
    std::vector<db::ExpenseType> types = co_await database.run(std::move(job));
    co_return types;
}

// The name is trimmed and tested before the session is required: a name of three spaces gives an
// empty result and starts no job, whether or not anyone is logged in.
QCoro::Task<std::optional<db::ExpenseType>> ExpenseService::createType(ExpenseTypeInput input, QDateTime now) {
    ProviderContainer& container = container_;
    const QString name = input.name.trimmed();
    if (name.isEmpty()) co_return std::optional<db::ExpenseType>();
    ExpenseTypeWrite write{.session = kit::requireSession(container_),
                           .id = kit::newId(),
                           .name = name,
                           .description = kit::trimmedOrNone(input.description),
                           .now = std::move(now)};
    auto job = [write](db::Executor& ex) { return writeNewExpenseType(ex, write); };
    QCoro::Task<db::ExpenseType> writing = kit::writeAndAnnounce(
        container, std::move(job), kit::Announcement::sync(QStringLiteral("The synchronisation after an expense type")));
    std::optional<db::ExpenseType> created = co_await std::move(writing);
    co_return created;
}

// False means only that the trimmed name was empty. A type that is not found is reported by an
// exception from the job instead.
QCoro::Task<bool> ExpenseService::editType(QString expenseTypeId, ExpenseTypeInput input, QDateTime now) {
    ProviderContainer& container = container_;
    const QString name = input.name.trimmed();
    if (name.isEmpty()) co_return false;
    ExpenseTypeWrite write{.session = kit::requireSession(container_),
                           .id = std::move(expenseTypeId),
                           .name = name,
                           .description = kit::trimmedOrNone(input.description),
                           .now = std::move(now)};
    auto job = [write](db::Executor& ex) { writeExpenseTypeEdit(ex, write); };
    QCoro::Task<void> writing = kit::writeAndAnnounce(
        container, std::move(job),
        kit::Announcement::sync(QStringLiteral("The synchronisation after an expense type's edit")));
    co_await std::move(writing);
    co_return true;
}

QCoro::Task<void> ExpenseService::deleteType(QString expenseTypeId) {
    // Taken as a local before the first suspension: a coroutine keeps only a pointer to its
    // object, and the code after the await uses this reference instead of the member. The
    // container itself must outlive the call.
    ProviderContainer& container = container_;
    ExpenseRowDeletion write{.session = kit::requireSession(container_), .id = std::move(expenseTypeId)};
    db::AppDatabase& database = container.read(db::dbProvider);
    auto job = [write](db::Executor& ex) { return writeExpenseTypeDeletion(ex, write); };
    // Writing and announcing are separate steps here because the job's result decides whether
    // there is anything to announce.
    const bool deleted = co_await database.transaction(std::move(job));
    if (!deleted) co_return;
    co_await kit::announce(container,
                           kit::Announcement::sync(QStringLiteral("The synchronisation after an expense type's deletion")));
}

// Reads expenses and types in one job. The types are those of the whole business even when the
// expenses are narrowed to a branch.
QCoro::Task<ExpenseLists> ExpenseService::list() {
    ProviderContainer& container = container_;
    const AppSession session = kit::requireSession(container_);
    db::AppDatabase& database = container.read(db::dbProvider);
    auto job = [session](db::Executor& ex) {
        const db::ExpensesTable expenses;
        db::Query q;
        q.where = expenses.businessId().equals(session.businessId);
        if (const std::optional<QString> branch = kit::scopedBranchId(session)) {
            q.where = *q.where && expenses.branchId().equals(*branch);
        }
        // Newest first; the id settles the order of expenses created at the same moment, so
        // repeated reads list them alike.
        q.orderBy = {expenses.createdAt().desc(), expenses.id().desc()};
        ExpenseLists lists;
        lists.expenses = ex.select(expenses, q);
        lists.types = expenseTypesOfBusiness(ex, session.businessId);
        return lists;
    };
    ExpenseLists lists = co_await database.run(std::move(job));
    co_return lists;
}

QCoro::Task<db::Expense> ExpenseService::record(ExpenseRequest request) {
    ProviderContainer& container = container_;
    const bool typed = request.expenseTypeId && !request.expenseTypeId->isEmpty();
    // A zero or negative amount and a missing type share one message. These checks come before the
    // session is required, and the test of the type is what allows the optional to be dereferenced
    // below. An amount exactly at the maximum passes.
    if (request.amount <= Money() || !typed) throw Exception(amountMessage());
    if (request.amount > kMaxEnteredAmount) throw Exception(amountTooLargeMessage());
    const AppSession session = kit::requireSession(container_);
    // The expense's date is the device's local day, not the UTC one: at 22:30 UTC on 1 March, a
    // device at UTC+3 records 2 March. The creation time keeps the moment as given.
    ExpenseWrite write{.session = session,
                       .id = kit::newId(),
                       .expenseTypeId = *request.expenseTypeId,
                       .amount = request.amount,
                       .description = kit::trimmedOrNone(request.description),
                       .expenseDate = request.now.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")),
                       .now = request.now};
    auto job = [write](db::Executor& ex) { return writeNewExpense(ex, write); };
    // The caller chooses what follows the write: a synchronisation, or only the announcement of
    // the pending count. The expense is queued in either case.
    QCoro::Task<db::Expense> writing = kit::writeAndAnnounce(
        container, std::move(job),
        request.startSync ? kit::Announcement::sync(QStringLiteral("The synchronisation after an expense"))
                          : kit::Announcement::pendingCount());
    db::Expense recorded = co_await std::move(writing);
    co_return recorded;
}

QCoro::Task<void> ExpenseService::deleteExpense(QString expenseId) {
    ProviderContainer& container = container_;
    ExpenseRowDeletion write{.session = kit::requireSession(container_), .id = std::move(expenseId)};
    db::AppDatabase& database = container.read(db::dbProvider);
    auto job = [write](db::Executor& ex) { return writeExpenseDeletion(ex, write); };
    const bool deleted = co_await database.transaction(std::move(job));
    // An expense that is absent, or belongs to another business, ends here without an error or an
    // announcement.
    if (!deleted) co_return;
    co_await kit::announce(container,
                           kit::Announcement::sync(QStringLiteral("The synchronisation after an expense's deletion")));
}

}  // namespace vx::purchasing
