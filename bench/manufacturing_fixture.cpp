/*
 * Creates, once per machine, an SQLite file holding a factory's products, bills, orders and stock
 * moves, and gives callers its path. The public entry picks the path, builds the file when nothing
 * exists under that name, and then resets what earlier benchmark runs left behind. The build fills
 * a partial file and gives it the final name as its last step, so finding the final name means
 * that the build ran to its end. The reset depends on the id prefixes and the stock levels the
 * build writes, so the two have to change together.
 */
#include "manufacturing_fixture.h"

#include "data/local/executor.h"
#include "data/local/migrations.h"
#include "data/local/sql_functions.h"
#include "data/local/tables/schema_tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace vx::bench {

namespace {

// Bumped whenever what the file holds changes, so that an old file is not reused.
constexpr int kManufacturingVersion = 1;

// The version is part of the name: raising it to 2 makes the path end in another file name, which
// does not exist yet, and so triggers a build. The old file stays where it is.
QString manufacturingPath() {
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return fixtureFolder(base) + u'/' + fixtureFileName(QStringLiteral("manufacturing-v%1").arg(kManufacturingVersion));
}

// One prepared statement of the build, bound by position.
class Insert {
public:
    // The tables must exist by now, as preparing resolves their names. The destructor matters too:
    // sqlite3_close refuses to close a connection that still has unfinalized statements.
    Insert(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Insert() { sqlite3_finalize(stmt_); }
    // SQLITE_TRANSIENT has SQLite copy the bytes during the call, so callers can pass temporaries.
    // Positions count from 1.
    Insert& text(int i, const QByteArray& v) {
        sqlite3_bind_text(stmt_, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert& number(int i, qint64 v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    Insert& real(int i, double v) {
        sqlite3_bind_double(stmt_, i, v);
        return *this;
    }
    Insert& null(int i) {
        sqlite3_bind_null(stmt_, i);
        return *this;
    }
    // Resetting readies the statement for the next row but keeps its bindings. A parameter skipped
    // in one chain would repeat the previous row's value, which is why empty columns are bound
    // with null().
    void run() {
        sqlite3_step(stmt_);
        sqlite3_reset(stmt_);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

QByteArray id(const char* prefix, qint64 n) { return QByteArray(prefix) + QByteArray::number(n); }

void buildManufacturing(sqlite3* h) {
    using F = ManufacturingFixture;
    // A fixed UTC moment, so the rows come out the same whatever the day or time zone of the
    // build.
    const qint64 start = QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC).toSecsSinceEpoch();
    Insert product(h, "INSERT INTO products (id, business_id, name, category_id, description, quantity) "
                      "VALUES (?, 'b1', ?, ?, ?, ?)");
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(h, "INSERT INTO businesses (id, name, currency) VALUES ('b1', 'Acme Traders', 'UGX')", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(h, "INSERT INTO users (id, business_id, name, email, password_hash, role) VALUES ('u1', 'b1', 'Ann', "
                    "'ann@acme.test', 'not-a-password-hash', 'admin')",
                 nullptr, nullptr, nullptr);
    for (int i = 0; i < F::kProducts; ++i)
        product.text(1, id("p", i)).text(2, "Product " + QByteArray::number(i)).null(3).null(4).number(5, 1000).run();
    // Finished products are marked by the description alone, materials by category and
    // description. The stock of 500 here and 900'000 below is repeated in forgetEarlierRuns, which
    // restores it.
    for (int i = 0; i < F::kFinished; ++i)
        product.text(1, id("fp", i)).text(2, "Finished " + QByteArray::number(i)).null(3).text(4, "MANUFACTURED_PRODUCT")
            .number(5, 500).run();
    for (int i = 0; i < F::kMaterials; ++i)
        product.text(1, id("rm", i)).text(2, "Material " + QByteArray::number(i)).text(3, "__raw_material__")
            .text(4, "RAW_MATERIAL").number(5, 900'000).run();

    Insert bom(h, "INSERT INTO manufacturing_components (id, business_id, finished_product_id, component_product_id, "
                  "quantity, unit, created_at) VALUES (?, 'b1', ?, ?, ?, 'Kg', ?)");
    // Product 0 takes rm0 to rm19, distinct because there are never fewer than twenty materials.
    // The others take five in a row: fp1 gets rm5 to rm9, and with 500 materials fp100 wraps round
    // to rm0.
    for (int i = 0; i < F::kFinished; ++i) {
        const int lines = i == 0 ? F::kTwentyLines : 5;
        for (int k = 0; k < lines; ++k)
            bom.text(1, id("bom", i) + "-" + QByteArray::number(k)).text(2, id("fp", i))
                .text(3, id("rm", i == 0 ? k : (i * 5 + k) % F::kMaterials)).real(4, i == 0 ? 1.5 : 0.5 + k)
                .number(5, start + k).run();
    }
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);

    const char* const types[] = {"manufacture", "manufacture", "manufacture", "manufacture", "manufacture",
                                 "manufacture", "manufacture", "scrap", "scrap", "unbuild"};
    // Runs parallel to types: both are indexed by the order number modulo 10, so an entry moved in
    // one must move in the other.
    const char* const prefixes[] = {"MO", "MO", "MO", "MO", "MO", "MO", "MO", "SC", "SC", "UB"};
    const char* const states[] = {"draft", "in_progress", "done"};
    // Picked by the order number modulo 5, which the modulo 10 of the type fixes: scrap orders (7
    // and 8) get "missing" or "approved", and unbuild orders (9) get "consumed".
    const char* const componentStates[] = {"pending", "ready", "missing", "approved", "consumed"};
    Insert order(h, "INSERT INTO manufacturing_orders (id, business_id, branch_id, reference, operation_type, "
                    "product_id, quantity, status, component_status, stock_applied, source, scheduled_at, "
                    "created_at, updated_at) VALUES (?, 'b1', ?, ?, ?, ?, ?, ?, ?, ?, 'Manual', ?, ?, ?)");
    Insert line(h, "INSERT INTO manufacturing_order_components (id, business_id, order_id, component_product_id, "
                   "planned_quantity, consumed_quantity, unit, status, created_at, updated_at) "
                   "VALUES (?, 'b1', ?, ?, ?, ?, 'Kg', ?, ?, ?)");
    Insert move(h, "INSERT INTO manufacturing_stock_moves (id, business_id, order_id, product_id, movement_type, "
                   "quantity, unit, source_location, destination_location, moved_at) "
                   "VALUES (?, 'b1', ?, ?, 'component_consumption', ?, 'Kg', 'Raw Materials', 'Production', ?)");
    // Commits in batches, so no transaction grows with the whole fixture: 20,000 orders bring
    // 100,000 lines and 200,000 moves. The min below cuts the last batch short when the count is
    // no multiple of 20,000.
    for (int from = 0; from < F::kOrders; from += 20'000) {
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        for (int o = from; o < std::min(from + 20'000, F::kOrders); ++o) {
            const qint64 at = start + qint64(o) * spread(600);
            const int type = o % 10;
            const char* state = states[o % 3];
            const QByteArray orderId = id("mo", o);
            // Order 0 becomes "MO/00001" and order 99,999 "UB/100000", since padding does not
            // shorten longer numbers. None begins with "BENCH-", the mark by which the reset finds
            // orders to delete.
            const QByteArray reference =
                QByteArray(prefixes[type]) + "/" + QByteArray::number(o + 1).rightJustified(5, '0');
            order.text(1, orderId).text(2, "br-" + QByteArray::number(o % 5)).text(3, reference).text(4, types[type])
                .text(5, id("fp", o % F::kFinished)).real(6, 1 + o % 7).text(7, state)
                .text(8, componentStates[o % 5]).number(9, qstrcmp(state, "done") == 0 ? 1 : 0).number(10, at)
                .number(11, at).number(12, at).run();
            // Remainders 3 and 4 are the orders whose component status is "approved" or
            // "consumed". Their lines are used up in full: order 3 consumes 2, 3, 4, 5 and 6,
            // while order 2 has the same plan and consumes 0.
            for (int k = 0; k < F::kLinesPerOrder; ++k)
                line.text(1, orderId + "-" + QByteArray::number(k)).text(2, orderId)
                    .text(3, id("rm", (o + k) % F::kMaterials)).real(4, 2.0 + k).real(5, o % 5 >= 3 ? 2.0 + k : 0.0)
                    .text(6, o % 5 >= 3 ? "consumed" : "requested").number(7, at).number(8, at).run();
            for (int k = 0; k < F::kMovesPerOrder; ++k)
                move.text(1, "mv" + orderId + "-" + QByteArray::number(k)).text(2, orderId)
                    .text(3, id("rm", (o + k) % F::kMaterials)).real(4, 2.0 + k).number(5, at).run();
        }
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
}

void build(const QString& path) {
    std::fprintf(stderr, "Adding manufacturing to the benchmark business (once): %s\n", qPrintable(path));
    // The process id keeps two programs that build at the same time from writing into one file. A
    // leftover from a dead process with the same id is removed first.
    const QString partial = path + QStringLiteral(".partial-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(partial);
    sqlite3* handle = nullptr;
    sqlite3_open(QFile::encodeName(partial).constData(), &handle);
    // SQL functions belong to a connection, not to the file, so the reset registers them again on
    // its own handle.
    db::addSqlFunctions(handle);
    {
        // The schema's indexes, the manufacturing ones among them.
        db::Executor ex(handle);
        db::SchemaTables t;
        db::openSchema(ex, t);
    }
    buildManufacturing(handle);
    // Closing comes before the rename because SQLite names its journal files after the database's
    // path.
    sqlite3_close(handle);
    std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData());
}

// Takes the file back to what the build made: the orders earlier runs
// created (references "BENCH-…") with their lines and moves, every queue row
// (the build queues none) and the stock those runs moved, so that every run
// starts from the same rows and the same empty outbox.
void forgetEarlierRuns(const QString& path) {
    sqlite3* handle = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &handle);
    db::addSqlFunctions(handle);
    // The ids are collected first, so lines and moves can be matched after any of the deletes. The
    // quantity tests leave unchanged products unwritten.
    const QByteArray sql =
        "BEGIN;"
        "CREATE TEMP TABLE earlier AS SELECT id FROM manufacturing_orders WHERE reference GLOB 'BENCH-*';"
        "DELETE FROM manufacturing_stock_moves WHERE order_id IN (SELECT id FROM earlier);"
        "DELETE FROM manufacturing_order_components WHERE order_id IN (SELECT id FROM earlier);"
        "DELETE FROM manufacturing_orders WHERE id IN (SELECT id FROM earlier);"
        "DROP TABLE earlier;"
        "DELETE FROM sync_queue;"
        "UPDATE products SET quantity = 500 WHERE id GLOB 'fp*' AND quantity <> 500;"
        "UPDATE products SET quantity = " + QByteArray::number(900'000) +
        " WHERE id GLOB 'rm*' AND quantity <> " + QByteArray::number(900'000) + ";"
        "COMMIT;";
    char* error = nullptr;
    // sqlite3_exec stops at the first failing statement, so COMMIT is not reached and closing the
    // handle rolls the transaction back.
    if (sqlite3_exec(handle, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "The benchmark business could not be reset: %s\n", error);
        sqlite3_free(error);
    }
    sqlite3_close(handle);
}

}  // namespace

// The static's initializer runs once per process, even with several threads calling. Rows written
// later in the same process therefore stay until the next program starts.
QString ManufacturingFixture::file() {
    static const QString path = [] {
        const QString p = manufacturingPath();
        if (!QFile::exists(p)) build(p);
        forgetEarlierRuns(p);
        return p;
    }();
    return path;
}

}  // namespace vx::bench
