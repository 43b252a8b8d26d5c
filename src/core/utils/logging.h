#pragma once

// The application's logging categories. Every diagnostic goes to one of
// them, so a person who runs the application can turn a part's messages on
// or off with QT_LOGGING_RULES (for example "vx.sync.debug=true").
//
//   vx.sync      the synchronisation engine, its upload and download
//   vx.db        the local database
//   vx.auth      the sign-in, the session and the keychain
//   vx.ui        the window and its screens, failures shown to a person
//   vx.print     printed documents and printers
//   vx.task      work that runs on without anyone waiting for it

#include <QLoggingCategory>

namespace vx {

Q_DECLARE_LOGGING_CATEGORY(lcSync)
Q_DECLARE_LOGGING_CATEGORY(lcDb)
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
Q_DECLARE_LOGGING_CATEGORY(lcPrint)
Q_DECLARE_LOGGING_CATEGORY(lcTask)

}  // namespace vx
