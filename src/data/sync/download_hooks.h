#pragma once

// The hand-written steps of the download: what a column's conversion cannot
// say, named by 'download hook' in a table's declaration. The generated writer
// of the table calls its hook for every server row, once the other columns are
// converted and before the row is written, and the hook fills the columns that
// the declaration marks 'download hook'. `now` is the download's current
// time (the application's clock).

#include "data/local/tables/invoices_table.h"
#include "data/local/tables/products_table.h"
#include "data/local/tables/users_table.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

namespace vx::db {

class Executor;

// Users. A password hash never comes from the server: the local user's hash is
// kept, and a user new on the device gets the empty text, so that he cannot
// sign in offline before an online sign-in there stores one. The e-mail
// address is unique on the device: a local user of another id holding it
// (compared exactly) is deleted first, so that the server's user replaces it.
void prepareDownloadedUser(Executor& ex, const UsersTable& users, const nlohmann::ordered_json& row,
                           UsersCompanion& user, const QDateTime& now);

// Invoices. The server may not know where, by whom or how an invoice was paid:
// a branch, user or payment method that it sends empty or not at all keeps the
// local invoice's value (none for a new invoice). It can replace these values,
// never clear them.
void prepareDownloadedInvoice(Executor& ex, const InvoicesTable& invoices, const nlohmann::ordered_json& row,
                              InvoicesCompanion& invoice, const QDateTime& now);

// Products. The stock a downloaded row brings counts in the daily stock
// records (data/local/stock_bookings.h) on the day it moved: a row new to the
// device on the day the server says it was made ("created_at"), a copy older
// than this device's own change of the row (as a full resynchronisation
// writes) whose stock differs on the day it is written here. Noted for the
// booking before the transaction commits; the row's columns are its
// conversions'.
void prepareDownloadedProduct(Executor& ex, const ProductsTable& products, const nlohmann::ordered_json& row,
                              ProductsCompanion& product, const QDateTime& now);

}  // namespace vx::db
