#include "services/sales/debtors.h"

#include "core/utils/search_folding.h"
#include "data/local/tables/branches_table.h"
#include "data/local/sql_value.h"
#include "data/local/tables/users_table.h"
#include "services/kit/outstanding_amounts.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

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
    kit::MoneyFigure amount;  // beyond range for a stored amount Money cannot hold
    QDateTime createdAt;
    std::optional<QString> userId;
    std::optional<QString> branchId;
};

// The rows one computation reads, each table in its natural order.
struct DebtorRows {
    std::vector<db::Customer> customers;
    std::vector<db::Invoice> invoices;
    sales::ListedInvoiceTotals totals;  // of the invoices
    std::vector<db::Branche> branches;
    std::vector<db::User> users;
    std::vector<LinkedIncome> income;
};

std::optional<QString> optionalText(const db::SqlValue& v) {
    if (db::isNull(v)) return std::nullopt;
    return db::readText(v);
}

// The rows of the business's debtors, or with `customers` (a JSON array of
// ids) those of these customers alone: the customers as stored, their
// invoices oldest first (as stored on equal times), their linked income as
// stored.
DebtorRows readDebtorRows(db::Executor& ex, const DebtorTables& t, const QString& businessId,
                          const std::optional<QString>& customers = std::nullopt) {
    DebtorRows rows;
    std::vector<db::SqlValue> args{db::toSql(businessId)};
    if (customers) args.emplace_back(*customers);
    auto ofCustomers = [&customers](const QString& column) {
        return customers ? QStringLiteral(" AND ") + column + QStringLiteral(" IN (SELECT value FROM json_each(?2))")
                         : QString();
    };
    // The invoices and income of a few customers are found through them
    // (the invoices by customer, the income by invoice), the business
    // compared on the rows found: "+" keeps the business's indexes out of the
    // choice, through which a window of a few debtors read every invoice and
    // payment of the business.
    const QString ofBusiness = customers ? QStringLiteral("+business_id = ?1") : QStringLiteral("business_id = ?1");
    ex.forEachRow(QStringLiteral("SELECT * FROM customers WHERE business_id = ?1 AND is_deleted = 0") +
                      ofCustomers(QStringLiteral("id")) + QStringLiteral(" ORDER BY rowid"),
                  args, [&](db::ResultRow&& r) { rows.customers.push_back(t.customers.map(r)); });
    ex.forEachRow(QStringLiteral("SELECT * FROM invoices WHERE ") + ofBusiness +
                      QStringLiteral(" AND is_deleted = 0 AND status <> 'cancelled'") +
                      ofCustomers(QStringLiteral("customer_id")) + QStringLiteral(" ORDER BY created_at, rowid"),
                  args, [&](db::ResultRow&& r) { rows.invoices.push_back(rows.totals.read(r)); });
    rows.branches = ex.select(t.branches, {.where = t.branches.businessId().equals(businessId)});
    rows.users = ex.select(t.users, {.where = t.users.businessId().equals(businessId)});
    // Only the income linked to an invoice counts here, and only these columns.
    const QString linkedIncome =
        QStringLiteral("SELECT invoice_id, amount, created_at, user_id, branch_id FROM transactions WHERE ") +
        ofBusiness + QStringLiteral(" AND type = 'income' AND invoice_id IS NOT NULL") +
        (customers ? QStringLiteral(" AND invoice_id IN (SELECT id FROM invoices WHERE +business_id = ?1 AND "
                                    "customer_id IN (SELECT value FROM json_each(?2)))")
                   : QString()) +
        QStringLiteral(" ORDER BY rowid");
    for (const db::ResultRow& r : ex.query(linkedIncome, args)) {
        const kit::MoneyFigure amount =
            db::isAmountBeyondRange(r.at(1)) ? kit::MoneyFigure::beyondRange() : kit::MoneyFigure(db::readMoney(r.at(1)));
        rows.income.push_back(
            {db::readText(r.at(0)), amount, db::readDateTime(r.at(2)), optionalText(r.at(3)), optionalText(r.at(4))});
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
    ledger->totals = std::move(rows.totals);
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
        const kit::MoneyFigure owed = ledger->totals.of(invoice) - ledger->paidByInvoice.value(invoice.id);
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
      lowerName_(searchFolded(customer_.name)), lowerBranch_(searchFolded(latestBranch())),
      lowerCashier_(searchFolded(latestCashier())) {}

kit::MoneyFigure DebtorEntry::grandTotalFor(const db::Invoice& invoice) const { return ledger_->totals.of(invoice); }

kit::MoneyFigure DebtorEntry::paidFor(const db::Invoice& invoice) const {
    return ledger_->paidByInvoice.value(invoice.id);
}

kit::MoneyFigure DebtorEntry::balanceFor(const db::Invoice& invoice) const {
    const kit::MoneyFigure balance = grandTotalFor(invoice) - paidFor(invoice);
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

namespace {

// The business's debtors in SQL, as loadDebtors makes them. What each invoice
// lacks is its total less its linked income, in whole units of Money; a
// debtor's total is the sum of what its invoices lack, its latest invoice the
// oldest of those (as stored on equal times). A search keeps the debtors whose
// name or phone holds it, or whose latest invoice's branch or cashier does,
// attributed as computeDebtors does: the branch of its latest linked income
// (of equal times the one stored first), else its own, else its customer's,
// else its cashier's, "Main Branch" for a branch not of the business; the
// cashier of that income, else its own user, else the one user of its branch.
// When no branch or user of the business, nor "Main Branch" or "-", holds the
// search, only names and phones can: then only the invoices of the customers
// they keep are summed. An invoice's payments are found by their invoice, the
// business compared on the rows found ("+" keeps the business's index of
// payments by time out of the choice: through it, SQLite read every payment
// of the business for each invoice, minutes at 100,000 invoices).
class DebtorsSql {
public:
    DebtorsSql(db::Executor& ex, const QString& businessId, const QString& search)
        : args_{db::toSql(businessId)}, searched_(!search.isEmpty()) {
        if (!searched_) return;
        const QString needle = searchFolded(search);
        const QString mainBranch = QCoreApplication::translate("Debtors", "Main Branch");
        attributed_ = searchFoldedContains(mainBranch, needle) || QStringLiteral("-").contains(needle) ||
                      !ex.query(QStringLiteral("SELECT 1 FROM branches WHERE business_id = ?1 AND "
                                               "folded_contains(name, ?2) UNION ALL SELECT 1 FROM users WHERE "
                                               "business_id = ?1 AND folded_contains(name, ?2) LIMIT 1"),
                                {db::toSql(businessId), needle})
                           .empty();
        // ?2 the unknown branch's name when it is read, then the folded
        // search and the search as typed.
        if (attributed_) args_.emplace_back(mainBranch);
        args_.emplace_back(needle);
        args_.emplace_back(search);
    }

    // customer, cr (its rowid), total: every debtor the search keeps.
    QString debtors() const {
        const QString needle = QStringLiteral("?") + QString::number(attributed_ ? 3 : 2);
        const QString typed = QStringLiteral("?") + QString::number(attributed_ ? 4 : 3);
        QString ofCustomers;
        if (searched_ && !attributed_) {
            ofCustomers = QStringLiteral(" AND i.customer_id IN (SELECT id FROM customers WHERE business_id = ?1 "
                                         "AND is_deleted = 0 AND (folded_contains(name, ") +
                          needle + QStringLiteral(") OR instr(phone, ") + typed + QStringLiteral(") > 0))");
        }
        // The invoices of the customers a search keeps are found through them.
        const QString ofBusiness =
            ofCustomers.isEmpty() ? QStringLiteral("i.business_id = ?1") : QStringLiteral("+i.business_id = ?1");
        // What an invoice lacks, and which invoices count, are the kit's one
        // rule (services/kit/outstanding_amounts.h), as the balance sheet's
        // receivables and the dashboard's debtors count them; the join on
        // the business's live customers below is the rule's customer part.
        QString sql = QStringLiteral(
                          "WITH owed AS MATERIALIZED (SELECT i.customer_id AS customer, i.rowid AS r, "
                          "i.created_at AS at, ") +
                      kit::invoiceOutstandingUnitsSql(QStringLiteral("i")) +
                      QStringLiteral(" AS due FROM invoices i WHERE ") + ofBusiness + QStringLiteral(" AND ") +
                      kit::owedInvoiceRowSql(QStringLiteral("i")) + ofCustomers +
                      QStringLiteral(
                          "), debtors AS (SELECT c.id AS customer, c.rowid AS cr, c.name AS name, c.phone AS phone, "
                          "c.branch_id AS cbranch, exact_sum(o.due) AS total, MIN(printf('%020d %020d', o.at, o.r)) "
                          "AS first FROM owed o JOIN customers c ON c.id = o.customer AND c.business_id = ?1 AND "
                          "c.is_deleted = 0 WHERE o.due > 0 GROUP BY c.id)");
        if (!attributed_) return sql + QStringLiteral(" SELECT customer, cr, total FROM debtors");
        sql += QStringLiteral(
            ", lone AS (SELECT branch_id AS branch, MIN(id) AS id FROM users WHERE business_id = ?1 AND "
            "branch_id IS NOT NULL GROUP BY branch_id HAVING COUNT(*) = 1), "
            "latest AS (SELECT d.*, i.branch_id AS ibranch, i.user_id AS iuser, (SELECT t.rowid FROM "
            "transactions t WHERE t.invoice_id = i.id AND +t.business_id = ?1 AND t.type = 'income' ORDER BY "
            "t.created_at DESC, t.rowid LIMIT 1) AS pr FROM debtors d JOIN invoices i ON i.rowid = "
            "CAST(substr(d.first, 22) AS INTEGER)), "
            "paying AS (SELECT l.*, COALESCE(p.user_id, l.iuser) AS uid, COALESCE(p.branch_id, l.ibranch, "
            "l.cbranch, u.branch_id) AS bid FROM latest l LEFT JOIN transactions p ON p.rowid = l.pr "
            "LEFT JOIN users u ON u.id = COALESCE(p.user_id, l.iuser) AND u.business_id = ?1), "
            "named AS (SELECT p.*, COALESCE((SELECT b.name FROM branches b WHERE b.id = p.bid AND "
            "b.business_id = ?1), ?2) AS branch, COALESCE((SELECT u.name FROM users u WHERE u.business_id = ?1 "
            "AND u.id = COALESCE(p.uid, (SELECT lone.id FROM lone WHERE lone.branch = p.bid))), '-') AS cashier "
            "FROM paying p) "
            "SELECT customer, cr, total FROM named WHERE folded_contains(name, ?3) OR instr(phone, ?4) > 0 OR "
            "folded_contains(branch, ?3) OR folded_contains(cashier, ?3)");
        return sql;
    }

    std::vector<db::SqlValue>& args() { return args_; }
    // The number of the next argument.
    int next() const { return int(args_.size()) + 1; }

private:
    std::vector<db::SqlValue> args_;
    bool searched_ = false;
    bool attributed_ = false;  // the search may hold a branch's or a cashier's name
};

// The entries of these debtors, in their order, each with its whole total due.
std::vector<DebtorLine> linesOf(db::Executor& ex, const QString& businessId, const QStringList& customers,
                                const kit::MoneyFigure& shownTotal) {
    const DebtorTables tables;
    const QString ids =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(customers)).toJson(QJsonDocument::Compact));
    std::vector<DebtorEntry> entries = computeDebtors(readDebtorRows(ex, tables, businessId, ids));
    std::vector<DebtorLine> lines;
    lines.reserve(customers.size());
    for (const QString& id : customers) {
        for (DebtorEntry& entry : entries) {
            if (entry.customer().id != id) continue;
            lines.push_back({std::move(entry), shownTotal});
            break;
        }
    }
    return lines;
}

}  // namespace

DebtorCount countDebtors(db::Executor& ex, const QString& businessId, const QString& search) {
    DebtorsSql sql(ex, businessId, search);
    const std::vector<db::ResultRow> rows = ex.query(
        QStringLiteral("SELECT COUNT(*), exact_sum(total) FROM (") + sql.debtors() + QStringLiteral(")"),
        sql.args());
    if (rows.empty()) return {};
    return {db::readInteger(rows.front().at(0)), kit::figureOfUnits(rows.front().at(1))};
}

std::vector<DebtorLine> debtorsWindow(db::Executor& ex, const QString& businessId, const QString& search,
                                      qint64 offset, qint64 limit) {
    return ex.reading([&] {
        DebtorsSql sql(ex, businessId, search);
        const int first = sql.next();
        sql.args().emplace_back(limit);
        sql.args().emplace_back(offset);
        QStringList customers;
        kit::MoneyFigure shownTotal;
        // The debtors' SQL holds "%" of its own: no arg() after it.
        ex.forEachRow(QStringLiteral("SELECT customer, exact_sum(total) OVER () FROM (") + sql.debtors() +
                          QStringLiteral(") ORDER BY total DESC, cr LIMIT ?%1 OFFSET ?%2").arg(first).arg(first + 1),
                      sql.args(), [&](db::ResultRow&& r) {
                          customers << db::readText(r.at(0));
                          shownTotal = kit::figureOfUnits(r.at(1));
                      });
        return linesOf(ex, businessId, customers, shownTotal);
    });
}

std::pair<qint64, std::vector<DebtorLine>> firstDebtors(db::Executor& ex, const QString& businessId,
                                                        const QString& search, qint64 limit) {
    return ex.reading([&] {
        DebtorsSql sql(ex, businessId, search);
        const int first = sql.next();
        sql.args().emplace_back(limit);
        QStringList customers;
        qint64 count = 0;
        kit::MoneyFigure shownTotal;
        ex.forEachRow(QStringLiteral("SELECT customer, COUNT(*) OVER (), exact_sum(total) OVER () FROM (") +
                          sql.debtors() + QStringLiteral(") ORDER BY total DESC, cr LIMIT ?%1").arg(first),
                      sql.args(), [&](db::ResultRow&& r) {
                          customers << db::readText(r.at(0));
                          count = db::readInteger(r.at(1));
                          shownTotal = kit::figureOfUnits(r.at(2));
                      });
        return std::pair<qint64, std::vector<DebtorLine>>(count, linesOf(ex, businessId, customers, shownTotal));
    });
}

}  // namespace vx
