/*
 * Generates a SQLite database of one business and hands each caller a private copy to run against.
 * freshCopy looks for a finished file whose name carries the fixture's version, the schema's
 * version and the size, and has build make it when it is missing. Rows are computed from loop
 * counters and fixed dates, not from random numbers or the clock, so two builds of the same size
 * hold the same business data. The builders refer to one another's rows by id patterns such as
 * "c%1" and "br-%1", so a changed pattern or modulus has to be followed wherever it is repeated.
 */
#include "business_fixture.h"

#include "data/local/executor.h"
#include "data/local/migrations.h"
#include "data/local/sql_functions.h"
#include "data/local/tables/branches_table.h"
#include "data/local/tables/business_roles_table.h"
#include "data/local/tables/businesses_table.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/departments_table.h"
#include "data/local/tables/invoice_items_table.h"
#include "data/local/tables/invoices_table.h"
#include "data/local/tables/order_items_table.h"
#include "data/local/tables/orders_table.h"
#include "data/local/tables/permission_grants_table.h"
#include "data/local/tables/price_tiers_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/schema_tables.h"
#include "data/local/tables/transactions_table.h"
#include "data/local/tables/users_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace vx::bench {

namespace {

// Bumped whenever what the fixture holds changes, so that an old file is not reused.
constexpr int kFixtureVersion = 10;

// At full size the name ends in the schema number and ".sqlite"; with a divisor of 100 it ends in
// "-1in100.sqlite", so files of different sizes stand side by side.
QString fixturePath() {
    // The schema's version too: a file of another schema holds other tables.
    return fixtureFolder() + u'/' +
           fixtureFileName(QStringLiteral("business-v%1-schema%2").arg(kFixtureVersion).arg(db::kSchemaVersion));
}

// The sales documents: invoices over two years, five per customer, each of
// four lines; what was paid on them and on account. Amounts are in whole
// cents, so that sums in SQL and in Money agree to the unit.
void buildSales(db::Executor& ex, const db::SchemaTables& t) {
    using F = BusinessFixture;
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0, 0), Qt::UTC);
    const QString dateFormat = QStringLiteral("yyyy-MM-dd");
    // A fixed day instead of today's date, so that the statuses do not depend on when the file was
    // built.
    const QDate overdueBefore(2025, 10, 1);
    const QString methods[] = {QStringLiteral("Cash"), QStringLiteral("Bank Transfer"), QStringLiteral("Mobile Money")};
    // Counts the receipts of invoices and those on account together. It supplies the id and the
    // payment method, and tells the last loop how many receipts are still to be made.
    int receipt = 0;
    auto addIncome = [&](const QDateTime& at, const QString& customerId, std::optional<QString> invoiceId,
                         std::optional<QString> branchId, Money amount) {
        // The times are whole seconds, so the last three digits of the number are receipt % 1000:
        // receipt 1234 ends in 234. Two payments of the same second therefore differ unless their
        // receipts lie a multiple of 1000 apart.
        db::TransactionsCompanion income = db::TransactionsCompanion::insert(
            QStringLiteral("r%1").arg(receipt), QStringLiteral("b1"),
            QStringLiteral("TXN-%1").arg(at.toMSecsSinceEpoch() + receipt % 1000), QStringLiteral("income"),
            at.date().toString(dateFormat));
        income.branchId = std::move(branchId);
        income.userId = std::optional<QString>(QStringLiteral("u1"));
        income.invoiceId = std::move(invoiceId);
        income.customerId = std::optional<QString>(customerId);
        income.amount = amount;
        income.paymentMethod = std::optional<QString>(methods[receipt % 3]);
        income.isSynced = true;
        income.createdAt = at;
        ex.insert(t.transactions(), income);
        // Raised only after the insert, because the id, the number and the method above must all
        // come from the same value.
        ++receipt;
    };
    for (int i = 0; i < F::kInvoices; ++i) {
        // One invoice every 21 minutes at full size. With a divisor of 100 the step is 126,000
        // seconds, so a hundredth of the invoices still covers the same period.
        const QDateTime at = start.addSecs(qint64(i) * spread(1260));
        const QString invoiceId = F::invoiceId(i);
        const QString customerId = QStringLiteral("c%1").arg(i * 7 % F::kCustomers);
        // Every fifth invoice has no branch and the others go to br-1 up to br-4: invoice 7
        // belongs to br-2. The main branch, br-0, gets none.
        const std::optional<QString> branchId =
            i % 5 == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("br-%1").arg(i % 5));
        Money subtotal;
        for (int k = 0; k < F::kItemsPerInvoice; ++k) {
            const int product = (i * 13 + k * 257) % F::kProducts;
            // Runs through 1 to 4 from line to line: invoice 2 has the quantities 3, 4, 1 and 2.
            // Four lines thus come to ten units on any invoice.
            const qint64 quantity = 1 + (i + k) % 4;
            // The remainder is taken before the multiplication, so prices run from 1,200.00 to
            // 2,449.75 in steps of 0.25. Product 5001 costs 120,025 cents, the same as product 1.
            const Money price = Money::fromCents(120'000 + product % 5000 * 25);
            db::InvoiceItemsCompanion item = db::InvoiceItemsCompanion::insert(
                QStringLiteral("%1-%2").arg(invoiceId).arg(k), invoiceId, QStringLiteral("Product %1").arg(product));
            item.productId = std::optional<QString>(F::productId(product));
            item.quantity = quantity;
            item.unitPrice = price;
            item.total = price * quantity;
            subtotal += price * quantity;
            ex.insert(t.invoiceItems(), item);
        }
        // Invoice 4 gets 50.00 off, invoice 8 gets 100.00 and invoice 12 nothing. Ten units cost
        // at least 12,000.00, so the grand total stays positive.
        const Money discount = i % 4 == 0 ? Money::fromCents(5'000 * (i % 3)) : Money();
        const Money grandTotal = subtotal - discount;
        // 27 in 50 paid, a third of those in part, the others in full.
        const bool paidSome = i % 50 >= 23;
        const bool paidInFull = paidSome && i % 3 != 0;
        // Money counts 10,000 units to the whole, which makes 100 units a cent; dividing by 200
        // gives half the total in cents, rounded down. A total of 12,000.25 is 120,002,500 units
        // and leaves a part payment of 600,012 cents.
        const Money paid = !paidSome ? Money() : paidInFull ? grandTotal : Money::fromCents(grandTotal.units() / 200);
        QString status;
        // Tested first, so cancelling outranks payment, and the payment is recorded all the same:
        // invoice 97 is cancelled, yet its full amount is entered as income below.
        if (i % 97 == 0) {
            status = QStringLiteral("cancelled");
        } else if (paidInFull) {
            status = QStringLiteral("paid");
        } else if (at.date() < overdueBefore) {
            // Reached by unpaid and partly paid invoices alike; a part payment does not keep an
            // old invoice from being overdue.
            status = QStringLiteral("overdue");
        } else {
            status = paidSome ? QStringLiteral("sent") : QStringLiteral("draft");
        }
        // Inserted after its lines, because the totals are summed while those are written.
        db::InvoicesCompanion invoice = db::InvoicesCompanion::insert(
            invoiceId, QStringLiteral("b1"), QStringLiteral("INV-%1").arg(at.toMSecsSinceEpoch()),
            at.date().toString(dateFormat));
        invoice.branchId = branchId;
        invoice.userId = std::optional<QString>(QStringLiteral("u1"));
        invoice.customerId = std::optional<QString>(customerId);
        invoice.dueDate = std::optional<QString>(at.date().addDays(30).toString(dateFormat));
        invoice.totalAmount = subtotal;
        invoice.discountAmount = discount;
        invoice.grandTotal = grandTotal;
        invoice.paymentMethod = std::optional<QString>(methods[i % 3]);
        invoice.status = status;
        // The lines and any payment of a deleted invoice stay: invoice 499 is deleted, but its
        // receipt is still in the transactions.
        invoice.isDeleted = i % 499 == 0;
        invoice.isSynced = true;
        invoice.createdAt = at;
        invoice.updatedAt = at;
        ex.insert(t.invoices(), invoice);
        // Paid 0 to 19 days after the invoice, before the due date at 30 days, and booked on the
        // invoice's own branch or on none.
        if (paidSome) addIncome(at.addDays(i % 20), customerId, invoiceId, branchId, paid);
    }
    // Payments on account: no invoice, spread over the customers and the period.
    for (int j = 0; receipt < F::kReceipts; ++j) {
        // The loop ends on receipt, which addIncome raises, and not on j. Payments on account fill
        // up whatever the invoices left of kReceipts, and there are none if the invoices already
        // reached it.
        const QDateTime at = start.addSecs(qint64(j) * spread(21'000) + 600);
        addIncome(at, QStringLiteral("c%1").arg(j * 37 % F::kCustomers), std::nullopt, std::nullopt,
                  Money::fromCents(1'000'000 + j % 50 * 10'000));
    }
}

// The people: users over the branches with their business roles and
// departments, and the grants of the roles, the departments and some users.
void buildPeople(db::Executor& ex, const db::SchemaTables& t) {
    using F = BusinessFixture;
    const QDateTime at(QDate(2024, 1, 1), QTime(7, 0, 0), Qt::UTC);
    static const char* const areas[] = {"sales", "products", "finance", "reports", "admin"};
    static const char* const actions[][6] = {{"view", "create", "edit", "delete", "discount", "refund"},
                                             {"view", "create", "edit", "delete", "stock", "prices"},
                                             {"view", "create", "edit", "delete", "approve", "pay"},
                                             {"view", "export", "sales", "expenses", "pnl", "ledger"},
                                             {"users", "departments", "branches", "permissions", "settings", "sync"}};
    // Maps a number to one of 30 keys, wrapping beyond 29. For 44, 44 % 30 / 6 picks area 2 and 44
    // % 6 picks action 2, which gives "finance.edit". The rows of actions must stay in the order
    // of areas, with six entries each.
    auto keyOf = [&](int k) {
        return QString::fromLatin1(areas[k % 30 / 6]) + u'.' + QString::fromLatin1(actions[k % 30 / 6][k % 6]);
    };
    int grant = 0;
    // The type tells whose id the target is: a role's, a department's or a user's. The grant ids
    // run on through all three.
    auto addGrant = [&](const QString& type, const QString& target, int key, bool allowed) {
        db::PermissionGrantsCompanion g;
        g.isAllowed = allowed;
        g.isSynced = true;
        g.createdAt = at;
        g.updatedAt = at;
        ex.insert(t.permissionGrants(),
                  db::PermissionGrantsCompanion::insert(QStringLiteral("g%1").arg(grant++), QStringLiteral("b1"), type,
                                                        target, keyOf(key), g));
    };
    for (int r = 0; r < F::kRoles; ++r) {
        const QString id = QStringLiteral("role%1").arg(r);
        db::BusinessRolesCompanion role;
        role.description = r % 3 == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("Staff of group %1").arg(r));
        role.isActive = true;
        role.createdAt = at;
        role.updatedAt = at;
        ex.insert(t.businessRoles(),
                  db::BusinessRolesCompanion::insert(id, QStringLiteral("b1"), QStringLiteral("Role %1").arg(r), role));
        // Twelve keys in a row, starting one further for each role: role 5 holds keys 5 to 16,
        // from "sales.refund" to "finance.approve".
        for (int k = 0; k < 12; ++k) addGrant(QStringLiteral("role"), id, r + k, true);
    }
    for (int d = 0; d < F::kDepartments; ++d) {
        const QString id = QStringLiteral("dep%1").arg(d);
        db::DepartmentsCompanion department;
        department.createdAt = at;
        department.updatedAt = at;
        ex.insert(t.departments(), db::DepartmentsCompanion::insert(id, QStringLiteral("b1"),
                                                                     QStringLiteral("Department %1").arg(d), department));
        // Neighbouring departments start three keys apart. One numbered 8 would hold keys 24 to
        // 31, the last two wrapping round to "sales.view" and "sales.create".
        for (int k = 0; k < 8; ++k) addGrant(QStringLiteral("department"), id, d * 3 + k, true);
    }
    for (int u = 0; u < F::kUsers; ++u) {
        const QString id = QStringLiteral("u%1").arg(u);
        db::UsersCompanion user;
        user.branchId = std::optional<QString>(QStringLiteral("br-%1").arg(u % F::kBranches));
        // The column holds either a fixed word or the id of a role built above. User 1, whom the
        // invoices, receipts and orders name, is an administrator.
        user.role = u == 1 || u % 25 == 0 ? QStringLiteral("admin")
                    : u % 10 == 3       ? QStringLiteral("employee")
                                        : QStringLiteral("role%1").arg(u % F::kRoles);
        if (u % 3 != 0) {
            // Users refer to their department by its name, whereas the departments' grants go by
            // id, so the name must match the one inserted above.
            user.department = std::optional<QString>(QStringLiteral("Department %1").arg(u % F::kDepartments));
            user.departmentRole = std::optional<QString>(QStringLiteral("Member"));
        }
        user.isActive = u % 50 != 49;
        user.createdAt = at;
        user.updatedAt = at;
        // Padded to four digits, so that sorting by name follows the user numbers up to 9999.
        const QString name = u == 1 ? QStringLiteral("Ann") : QStringLiteral("User %1").arg(u, 4, 10, QLatin1Char('0'));
        const QString email = u == 1 ? QStringLiteral("ann@acme.test") : QStringLiteral("user%1@acme.test").arg(u);
        ex.insert(t.users(), db::UsersCompanion::insert(id, QStringLiteral("b1"), name, email,
                                                        QStringLiteral("not-a-password-hash"), user));
        // Keys seven apart, so the four never coincide. Only the first can be a refusal, for one
        // user in five: user 4 is denied key 4, "sales.discount", and allowed keys 11, 18 and 25.
        for (int k = 0; k < 4; ++k) addGrant(QStringLiteral("user"), id, u + 7 * k, u % 5 != 4 || k != 0);
    }
}

void build(const QString& path) {
    std::fprintf(stderr, "Building the benchmark business (once): %s\n", qPrintable(path));
    // A program of its own each: programs started together may build it at
    // the same time, and the last one's file stands.
    const QString partial = path + QStringLiteral(".partial-%1").arg(QCoreApplication::applicationPid());
    // A build that was cut short may have left a file under the same process id; opening that one
    // would add the rows to a half-filled database.
    QFile::remove(partial);
    sqlite3* handle = nullptr;
    sqlite3_open(QFile::encodeName(partial).constData(), &handle);
    // The schema's indexes read the application's own SQL functions.
    db::addSqlFunctions(handle);
    {
        // Lives in a block of its own so that it is gone before the handle is closed:
        // sqlite3_close refuses while prepared statements of the connection remain.
        db::Executor ex(handle);
        db::SchemaTables t;
        db::openSchema(ex, t);
        const QDateTime start(QDate(2024, 1, 1), QTime(8, 0, 0), Qt::UTC);
        // One transaction for all the master data; without it SQLite would commit each insert by
        // itself, which is far slower.
        ex.transaction([&] {
            ex.insert(t.businesses(), db::BusinessesCompanion::insert(QStringLiteral("b1"), QStringLiteral("Acme Traders"),
                                                                      {.currency = QStringLiteral("UGX")}));
            for (int b = 0; b < BusinessFixture::kBranches; ++b) {
                ex.insert(t.branches(), db::BranchesCompanion::insert(QStringLiteral("br-%1").arg(b), QStringLiteral("b1"),
                                                                      QStringLiteral("Branch %1").arg(b),
                                                                      {.isMain = b == 0, .isActive = true}));
            }
            for (int i = 0; i < BusinessFixture::kProducts; ++i) {
                db::ProductsCompanion p;
                // Below the ceiling of 999,999 that every stock change checks.
                p.quantity = qint64(900'000);
                p.basePrice = Money::fromWhole(1000 + i % 5000);
                p.costPrice = Money::fromWhole(600 + i % 3000);
                p.sku = std::optional<QString>(QStringLiteral("SKU-%1").arg(i));
                p.branchId = i % 5 == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("br-%1").arg(i % 5));
                ex.insert(t.products(), db::ProductsCompanion::insert(BusinessFixture::productId(i), QStringLiteral("b1"),
                                                                      QStringLiteral("Product %1").arg(i), p));
            }
            for (int i = 0; i < BusinessFixture::kTiers; ++i) {
                db::PriceTiersCompanion tier;
                tier.minQty = qint64(1);
                // 200 above the product's base price, and the same formula as the unit price of
                // the order lines below: product 7 has a base price of 1,007 and sells at 1,207.
                tier.price = Money::fromWhole(1200 + i % 5000);
                tier.isActive = true;
                ex.insert(t.priceTiers(), db::PriceTiersCompanion::insert(QStringLiteral("t%1").arg(i), QStringLiteral("b1"),
                                                                          BusinessFixture::productId(i),
                                                                          QStringLiteral("Retail"), tier));
            }
            for (int i = 0; i < BusinessFixture::kCustomers; ++i) {
                ex.insert(t.customers(), db::CustomersCompanion::insert(QStringLiteral("c%1").arg(i), QStringLiteral("b1"),
                                                                        QStringLiteral("Customer %1").arg(i)));
            }
        });
        // Runs after the branches, products and customers are in, since the documents name them by
        // id.
        ex.transaction([&] { buildSales(ex, t); });
        ex.transaction([&] { buildPeople(ex, t); });
        // The sales in transactions of 50,000, so that the journal stays small.
        for (int from = 0; from < BusinessFixture::kOrders; from += 50'000) {
            ex.transaction([&] {
                // The last batch ends at kOrders: 120,000 orders would make batches of 50,000,
                // 50,000 and 20,000.
                for (int o = from; o < std::min(from + 50'000, BusinessFixture::kOrders); ++o) {
                    const QDateTime at = start.addSecs(qint64(o) * spread(63));
                    // No total is set on the order; admin_bench's hand-written sales figures are
                    // summed from the lines.
                    db::OrdersCompanion order;
                    // The 5 is written out here, while admin_bench expects br-1 to hold kOrders /
                    // kBranches orders, so a change in the number of branches has to be made in
                    // both places.
                    order.branchId = o % 5 == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("br-%1").arg(o % 5));
                    order.customerId = std::optional<QString>(QStringLiteral("c%1").arg(o % BusinessFixture::kCustomers));
                    order.userId = std::optional<QString>(QStringLiteral("u1"));
                    order.status = QStringLiteral("completed");
                    order.paymentMethod = std::optional<QString>(QStringLiteral("Cash"));
                    order.paymentStatus = QStringLiteral("paid");
                    order.isSynced = true;
                    order.createdAt = at;
                    order.updatedAt = at;
                    const QString orderId = QStringLiteral("o%1").arg(o);
                    ex.insert(t.orders(), db::OrdersCompanion::insert(
                                              orderId, QStringLiteral("b1"),
                                              QStringLiteral("POS-%1").arg(at.toMSecsSinceEpoch()), order));
                    for (int k = 0; k < BusinessFixture::kItemsPerOrder; ++k) {
                        // Lines of one order lie 131 products apart: order 10 sells products 70,
                        // 201 and 332 in quantities of 1, 2 and 3.
                        const int product = (o * 7 + k * 131) % BusinessFixture::kProducts;
                        db::OrderItemsCompanion item;
                        item.quantity = qint64(1 + k);
                        item.unitPrice = Money::fromWhole(1200 + product % 5000);
                        // The same formula as the product's own cost price, so an order line and
                        // its product agree on the cost.
                        item.costPrice = Money::fromWhole(600 + product % 3000);
                        ex.insert(t.orderItems(), db::OrderItemsCompanion::insert(
                                                      QStringLiteral("i%1-%2").arg(o).arg(k), orderId,
                                                      BusinessFixture::productId(product),
                                                      QStringLiteral("Product %1").arg(product), item));
                    }
                }
            });
        }
    }
    // Has to come before the rename: on closing, SQLite finishes with any journal beside the
    // partial file, which the rename would not take along.
    sqlite3_close(handle);
    // In one step, over a file another program may have made meanwhile.
    std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData());
}

}  // namespace

// Gives a writable copy, so that what one caller changes never reaches the kept fixture. The first
// call at a given size and version pays for the build.
QString BusinessFixture::freshCopy() {
    const QString path = fixturePath();
    if (!QFile::exists(path)) build(path);
    static std::unique_ptr<QTemporaryDir> copies;
    // Replacing the folder deletes the previous one with its copy, so only the latest path is
    // valid and an earlier database must be closed before the next call. The last copy goes when
    // the program exits normally.
    copies = std::make_unique<QTemporaryDir>();
    const QString copy = copies->path() + QStringLiteral("/vorlitrex_db.sqlite");
    QFile::copy(path, copy);
    // QFile::copy takes over the source's permissions, so a write-protected fixture would
    // otherwise yield a copy that cannot be written.
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

}  // namespace vx::bench
