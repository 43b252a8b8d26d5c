#pragma once

// What the stock report's heading names besides the figures.

#include "core/providers/app_session.h"
#include "data/local/app_database.h"

#include <QCoroTask>
#include <QString>

namespace vx::stock {

// The name of the session's branch for a person other than an administrator
// who has one; empty otherwise, and when the branch has no row.
QCoro::Task<QString> stockReportBranchName(db::AppDatabase& database, AppSession session);

}  // namespace vx::stock
