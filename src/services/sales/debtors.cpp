#include "services/sales/debtors.h"

#include "data/local/tables/branches_table.h"
#include "data/local/sql_value.h"
#include "data/local/tables/users_table.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace vx {

namespace {

const QString& unknownDebtorName() {
    static const QString dash = QStringLiteral("-");
    return dash;
}

// The table objects of four of the five reads.
struct DebtorTables {
    db::CustomersTable customers;
    db::InvoicesTable invoices;
    db::BranchesTable branches;
    db::UsersTable users;
};

// What the computation needs of an income linked to an invoice.
struct LinkedIncome {
    QString invoiceId;
    Money amount;
    QDateTime createdAt;
    std::optional<QString> userId;
    std::optional<QString> branchId;
};

// The rows one computation reads, each table in its natural order.
struct DebtorRows {
    std::vector<db::Customer> customers;
    std::vector<db::Invoice> invoices;
    std::vector<db::Branche> branches;
    std::vector<db::User> users;
    std::vector<LinkedIncome> income;
};

std::optional<QString> optionalText(const db::SqlValue& v) {
    if (db::isNull(v)) return std::nullopt;
    return db::readText(v);
}

DebtorRows readDebtorRows(db::Executor& ex, const DebtorTables& t, const QString& businessId) {
    DebtorRows rows;
    rows.customers = ex.select(t.customers, {.where = t.customers.businessId().equals(businessId) &&
                                                      t.customers.isDeleted().equals(false)});
    rows.invoices = ex.select(t.invoices, {.where = t.invoices.businessId().equals(businessId) &&
                                                    t.invoices.isDeleted().equals(false) &&
                                                    t.invoices.status().notEquals(QStringLiteral("cancelled"))});
    rows.branches = ex.select(t.branches, {.where = t.branches.businessId().equals(businessId)});
    rows.users = ex.select(t.users, {.where = t.users.businessId().equals(businessId)});
    // Only the income linked to an invoice counts here, and only these columns.
    static const QString linkedIncome = QStringLiteral(
        "SELECT invoice_id, amount, created_at, user_id, branch_id FROM transactions "
        "WHERE business_id = ?1 AND type = 'income' AND invoice_id IS NOT NULL ORDER BY rowid");
    for (const db::ResultRow& r : ex.query(linkedIncome, {db::toSql(businessId)})) {
        rows.income.push_back({db::readText(r.at(0)), db::readMoney(r.at(1)), db::readDateTime(r.at(2)),
                               optionalText(r.at(3)), optionalText(r.at(4))});
    }
    return rows;
}

template <class... Ids>
std::optional<QString> firstPresent(const Ids&... ids) {
    std::optional<QString> found;
    ((found ? void() : void(found = ids)), ...);
    return found;
}

std::vector<DebtorEntry> computeDebtors(DebtorRows rows) {
    QHash<QString, QString> branchNames;
    for (const db::Branche& b : rows.branches) branchNames.insert(b.id, b.name);
    QHash<QString, const db::User*> usersById;
    QHash<QString, std::vector<const db::User*>> usersOfBranch;
    for (const db::User& u : rows.users) {
        usersById.insert(u.id, &u);
        if (u.branchId) usersOfBranch[*u.branchId].push_back(&u);
    }
    QHash<QString, const db::Customer*> customersById;
    for (const db::Customer& c : rows.customers) customersById.insert(c.id, &c);

    auto ledger = std::make_shared<DebtorLedger>();
    // The latest linked income of each invoice; of equal times, the one read first.
    QHash<QString, const LinkedIncome*> latestIncome;
    latestIncome.reserve(qsizetype(rows.income.size()));
    ledger->paidByInvoice.reserve(qsizetype(rows.income.size()));
    for (const LinkedIncome& t : rows.income) {
        ledger->paidByInvoice[t.invoiceId] += t.amount;
        const LinkedIncome*& latest = latestIncome[t.invoiceId];
        if (!latest || t.createdAt > latest->createdAt) latest = &t;
    }

    // Only what a debtor still owes is listed: the branch and the cashier are
    // worked out for those invoices alone.
    QHash<QString, std::vector<db::Invoice>> outstandingOf;
    outstandingOf.reserve(rows.customers.size());
    ledger->branchByInvoice.reserve(qsizetype(rows.invoices.size()));
    ledger->cashierByInvoice.reserve(qsizetype(rows.invoices.size()));
    const QString mainBranch = QCoreApplication::translate("Debtors", "Main Branch");
    for (db::Invoice& invoice : rows.invoices) {
        if (!invoice.customerId) continue;
        const kit::MoneyFigure owed = kit::MoneyFigure(invoice.grandTotal) - ledger->paidByInvoice.value(invoice.id);
        if (owed.inRange() && *owed.amount() <= Money()) continue;

        const LinkedIncome* payment = latestIncome.value(invoice.id);
        const db::Customer* customer = customersById.value(*invoice.customerId);
        std::optional<QString> userId = payment && payment->userId ? payment->userId : invoice.userId;
        const db::User* user = userId ? usersById.value(*userId) : nullptr;
        const std::optional<QString> branchId =
            firstPresent(payment ? payment->branchId : std::nullopt, invoice.branchId,
                         customer ? customer->branchId : std::nullopt, user ? user->branchId : std::nullopt);
        const auto branch = branchId ? branchNames.constFind(*branchId) : branchNames.constEnd();
        ledger->branchByInvoice.insert(invoice.id, branch != branchNames.constEnd() ? *branch : mainBranch);

        if (!userId && branchId) {
            const auto staff = usersOfBranch.constFind(*branchId);
            if (staff != usersOfBranch.constEnd() && staff->size() == 1) userId = staff->front()->id;
        }
        const db::User* cashier = userId ? usersById.value(*userId) : nullptr;
        ledger->cashierByInvoice.insert(invoice.id, cashier ? cashier->name : unknownDebtorName());

        outstandingOf[*invoice.customerId].push_back(std::move(invoice));
    }

    std::vector<DebtorEntry> entries;
    for (db::Customer& customer : rows.customers) {
        auto found = outstandingOf.find(customer.id);
        if (found == outstandingOf.end() || found->empty()) continue;
        entries.emplace_back(std::move(customer), std::move(*found), ledger);
    }
    // The totals once each, not once per comparison; beyond range is the largest.
    std::vector<std::pair<kit::MoneyFigure, std::size_t>> order;
    order.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) order.emplace_back(entries[i].totalDue(), i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        if (!a.first.inRange() || !b.first.inRange()) return !a.first.inRange() && b.first.inRange();
        return *a.first.amount() > *b.first.amount();
    });
    std::vector<DebtorEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& [total, index] : order) sorted.push_back(std::move(entries[index]));
    return sorted;
}

}  // namespace

DebtorEntry::DebtorEntry(db::Customer customer, std::vector<db::Invoice> invoices,
                         std::shared_ptr<const DebtorLedger> ledger)
    : customer_(std::move(customer)), invoices_(std::move(invoices)), ledger_(std::move(ledger)),
      lowerName_(customer_.name.toLower()), lowerBranch_(latestBranch().toLower()),
      lowerCashier_(latestCashier().toLower()) {}

kit::MoneyFigure DebtorEntry::paidFor(const db::Invoice& invoice) const {
    return ledger_->paidByInvoice.value(invoice.id);
}

kit::MoneyFigure DebtorEntry::balanceFor(const db::Invoice& invoice) const {
    const kit::MoneyFigure balance = kit::MoneyFigure(invoice.grandTotal) - paidFor(invoice);
    if (balance.inRange() && balance.amount()->isNegative()) return Money();
    return balance;
}

kit::MoneyFigure DebtorEntry::totalDue() const {
    kit::MoneyFigure total;
    for (const db::Invoice& invoice : invoices_) total += balanceFor(invoice);
    return total;
}

const db::Invoice* DebtorEntry::latestInvoice() const { return invoices_.empty() ? nullptr : &invoices_.front(); }

QString DebtorEntry::branchFor(const db::Invoice& invoice) const {
    return ledger_->branchByInvoice.value(invoice.id, unknownDebtorName());
}

QString DebtorEntry::latestBranch() const {
    const db::Invoice* latest = latestInvoice();
    return latest ? branchFor(*latest) : unknownDebtorName();
}

QString DebtorEntry::cashierFor(const db::Invoice& invoice) const {
    return ledger_->cashierByInvoice.value(invoice.id, unknownDebtorName());
}

QString DebtorEntry::latestCashier() const {
    const db::Invoice* latest = latestInvoice();
    return latest ? cashierFor(*latest) : unknownDebtorName();
}

QCoro::Task<std::vector<DebtorEntry>> loadDebtors(db::AppDatabase& database, std::optional<AppSession> session) {
    if (!session) co_return std::vector<DebtorEntry>();
    const DebtorTables tables{database.customers(), database.invoices(), database.branches(), database.users()};
    const QString businessId = session->businessId;
    // The five reads see one state of the file; they are joined on the
    // database's worker too, so that the window's thread only receives the list.
    auto job = [tables, businessId](db::Executor& ex) {
        DebtorRows rows = ex.reading([&] { return readDebtorRows(ex, tables, businessId); });
        return computeDebtors(std::move(rows));
    };
    std::vector<DebtorEntry> entries = co_await database.run(std::move(job));
    co_return entries;
}

}  // namespace vx
