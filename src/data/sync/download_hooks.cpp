/*
 * Completes a downloaded user, invoice or product from what the device already holds. Each
 * function looks up the local row by the companion's id, so it must run before the server's row is
 * written over it. The user and invoice steps set companion fields for the caller to write, while
 * the product step leaves its companion alone and only notes a stock count.
 */
#include "data/sync/download_hooks.h"

#include "data/local/executor.h"
#include "data/local/stock_bookings.h"
#include "data/sync/sync_conversions.h"

namespace vx::db {

using json = nlohmann::ordered_json;

void prepareDownloadedUser(Executor& ex, const UsersTable& users, const json& row, UsersCompanion& user,
                           const QDateTime& /*now*/) {
    const QString id = user.id.value();
    const QString email = user.email.value();
    const Query byId{.where = users.id().equals(id)};
    const std::optional<User> local = ex.getSingleOrNull(users, byId);
    // The id condition spares this user's own row, whose hash was read above.
    ex.deleteWhere(users, users.email().equals(email) && users.id().notEquals(id));
    user.passwordHash = local ? local->passwordHash : QString();
}

void prepareDownloadedInvoice(Executor& ex, const InvoicesTable& invoices, const json& row,
                              InvoicesCompanion& invoice, const QDateTime& /*now*/) {
    const Query byId{.where = invoices.id().equals(invoice.id.value())};
    const std::optional<Invoice> local = ex.getSingleOrNull(invoices, byId);
    // The column's SQL name is also the key looked up in the server's row. With no server text, a
    // local "b1" stays "b1".
    const auto serverOrLocal = [&](const Column<QString>& column, std::optional<QString> Invoice::*field) {
        if (std::optional<QString> server = asOptionalText(row, column.name())) return server;
        return local ? (*local).*field : std::nullopt;
    };
    invoice.branchId = serverOrLocal(invoices.branchId(), &Invoice::branchId);
    invoice.userId = serverOrLocal(invoices.userId(), &Invoice::userId);
    invoice.paymentMethod = serverOrLocal(invoices.paymentMethod(), &Invoice::paymentMethod);
}

void prepareDownloadedProduct(Executor& ex, const ProductsTable& products, const json& row,
                              ProductsCompanion& product, const QDateTime& now) {
    const QString id = product.id.value();
    const std::vector<ResultRow> local =
        ex.query(QStringLiteral("SELECT quantity, updated_at FROM %1 WHERE id = ?1").arg(QLatin1String(products.sqlName())), {id});
    // Stays empty when the copy brings no stock movement to note.
    std::optional<QDateTime> at;
    if (local.empty()) {
        at = asGivenTime(row, "created_at");
    } else if (product.updatedAt.present() && !isNull(local.front().at(1)) &&
               product.updatedAt.value().toSecsSinceEpoch() < readInteger(local.front().at(1)) &&
               product.quantity.present() && product.quantity.value() != readInteger(local.front().at(0))) {
        // (An older copy of the same stock brings no change of its own: what
        // its documents moved counts as ever.)
        at = now;
    }
    if (!at) return;
    // Passes the stock from before the write, or none for a new product.
    noteStockCountsAt(ex, id, local.empty() ? std::nullopt : std::optional<qint64>(readInteger(local.front().at(0))),
                      *at);
}

}  // namespace vx::db
