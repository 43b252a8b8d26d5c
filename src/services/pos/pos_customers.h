#pragma once

// The customers the point of sale suggests as the cashier types into its
// customer field, searched in SQL so that the business's customers are never
// read whole.

#include "data/local/app_database.h"
#include "data/local/tables/customers_table.h"

#include <QCoroTask>
#include <QString>

#include <vector>

namespace vx {

// As many customers as a list of suggestions offers at once.
inline constexpr int kMaxCustomerSuggestions = 30;

// The business's customers that are not deleted whose name contains the text
// in any letter case or whose phone contains it as typed (every customer for
// an empty text), by name, at most `limit` of them.
std::vector<db::Customer> customerSuggestions(db::Executor& ex, const QString& businessId, const QString& text,
                                              int limit);

// The same on the database's worker.
QCoro::Task<std::vector<db::Customer>> readCustomerSuggestions(db::AppDatabase& database, QString businessId,
                                                               QString text, int limit);

}  // namespace vx
