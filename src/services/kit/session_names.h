#pragma once

// The names the shell shows for the signed-in session: its business's name
// as the businesses table holds it, and its branch's name.

#include "core/providers/app_session.h"
#include "data/local/app_database.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace vx {

// The business's name from its row, trimmed, when it is a usable name;
// `fallback` otherwise (no row, a blank name, a failed read). Delivered at
// once and again after every committed write to the businesses.
db::QueryWatch watchBusinessName(db::AppDatabase& database, const AppSession& session, QString fallback,
                                 std::function<void(QString)> onName);

// The name of the session's branch; none without a branch or its row.
QCoro::Task<std::optional<QString>> sessionBranchName(db::AppDatabase& database, AppSession session);

}  // namespace vx
