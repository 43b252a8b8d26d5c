#include "data/sync/download_hooks.h"

#include "data/local/executor.h"
#include "data/sync/sync_conversions.h"

namespace vx::db {

using json = nlohmann::ordered_json;

void prepareDownloadedUser(Executor& ex, const UsersTable& users, const json& row, UsersCompanion& user) {
    const QString id = user.id.value();
    const QString email = user.email.value();
    const Query byId{.where = users.id().equals(id)};
    const std::optional<User> local = ex.getSingleOrNull(users, byId);
    ex.deleteWhere(users, users.email().equals(email) && users.id().notEquals(id));
    user.passwordHash = local ? local->passwordHash : QString();
}

void prepareDownloadedInvoice(Executor& ex, const InvoicesTable& invoices, const json& row,
                              InvoicesCompanion& invoice) {
    const Query byId{.where = invoices.id().equals(invoice.id.value())};
    const std::optional<Invoice> local = ex.getSingleOrNull(invoices, byId);
    const auto serverOrLocal = [&](const Column<QString>& column, std::optional<QString> Invoice::*field) {
        if (std::optional<QString> server = asOptionalText(row, column.name())) return server;
        return local ? (*local).*field : std::nullopt;
    };
    invoice.branchId = serverOrLocal(invoices.branchId(), &Invoice::branchId);
    invoice.userId = serverOrLocal(invoices.userId(), &Invoice::userId);
    invoice.paymentMethod = serverOrLocal(invoices.paymentMethod(), &Invoice::paymentMethod);
}

}  // namespace vx::db
