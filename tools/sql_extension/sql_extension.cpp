// The entry points of the loadable extension: SQLite calls the one named
// after the file (libvorlitrex_sql: sqlite3_vorlitrexsql_init), or the
// general one, with the connection and its table of routines.
#include "data/local/sql_functions.h"

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

namespace {

int addFunctions(sqlite3* db, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    vx::db::addSqlFunctions(db);
    return SQLITE_OK;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int sqlite3_vorlitrexsql_init(sqlite3* db, char**,
                                                                        const sqlite3_api_routines* api) {
    return addFunctions(db, api);
}

__attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3* db, char**,
                                                                     const sqlite3_api_routines* api) {
    return addFunctions(db, api);
}

}  // extern "C"
