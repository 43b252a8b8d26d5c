/*
 * Defines each declared logging category once, for all callers to share.
 */
#include "core/utils/logging.h"

namespace vx {

// With no level given, debug messages start enabled.
Q_LOGGING_CATEGORY(lcSync, "vx.sync")
Q_LOGGING_CATEGORY(lcDb, "vx.db")
Q_LOGGING_CATEGORY(lcAuth, "vx.auth")
Q_LOGGING_CATEGORY(lcUi, "vx.ui")
Q_LOGGING_CATEGORY(lcPrint, "vx.print")
Q_LOGGING_CATEGORY(lcTask, "vx.task")

}  // namespace vx
