#pragma once

// The hand-written steps of the download: what a column's conversion cannot
// say, named by 'download hook' in a table's declaration. The generated writer
// of the table calls its hook for every server row, once the other columns are
// converted and before the row is written, and the hook fills the columns that
// the declaration marks 'download hook'.

#include "data/local/tables/invoices_table.h"
#include "data/local/tables/users_table.h"

#include <nlohmann/json.hpp>

namespace vx::db {

class Executor;

// Users. A password hash never comes from the server: the local user's hash is
// kept, and a user new on the device gets the empty text, so that he cannot
// sign in offline before an online sign-in there stores one. The e-mail
// address is unique on the device: a local user of another id holding it
// (compared exactly) is deleted first, so that the server's user replaces it.
void prepareDownloadedUser(Executor& ex, const UsersTable& users, const nlohmann::ordered_json& row,
                           UsersCompanion& user);

// Invoices. The server may not know where, by whom or how an invoice was paid:
// a branch, user or payment method that it sends empty or not at all keeps the
// local invoice's value (none for a new invoice). It can replace these values,
// never clear them.
void prepareDownloadedInvoice(Executor& ex, const InvoicesTable& invoices, const nlohmann::ordered_json& row,
                              InvoicesCompanion& invoice);

}  // namespace vx::db
