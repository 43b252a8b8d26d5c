#include "data/local/stock_bookings.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <optional>
#include <vector>

namespace vx::db {

namespace {

// Values as a JSON array, for json_each().
QString jsonList(const QStringList& values) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

// The business day (UTC+3) of a stored time (seconds since 1970).
QString bookingDayOf(const QString& time) { return QStringLiteral("date(%1 + 10800, 'unixepoch')").arg(time); }

const QString kMovesTableSql = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS \"stock_document_moves\" (\"document\" TEXT NOT NULL, \"product_id\" TEXT NOT NULL, "
    "\"stock_date\" TEXT NOT NULL, \"kind\" TEXT NOT NULL, \"quantity\" INTEGER NOT NULL, \"business_id\" TEXT NOT "
    "NULL, \"branch_id\" TEXT, PRIMARY KEY (\"document\", \"product_id\", \"stock_date\", \"kind\")) WITHOUT ROWID;");
const QString kPendingDocumentsSql = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS \"stock_pending_documents\" (\"document\" TEXT NOT NULL PRIMARY KEY) WITHOUT ROWID;");
const QString kPendingRowsSql = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS \"stock_pending_rows\" (\"product_id\" TEXT NOT NULL PRIMARY KEY, \"before\" "
    "INTEGER) WITHOUT ROWID;");

// A document noted by its kind ('o' an order, 'i' an invoice, 's' a supplier
// invoice) and id, the column given of OLD or NEW.
QString noteDocument(const char* kind, const QString& idColumn) {
    // (No conflict clause: a trigger's would give way to the writing
    // statement's own.)
    return QStringLiteral("INSERT INTO \"stock_pending_documents\" SELECT '%1:' || %2 WHERE %2 IS NOT NULL AND NOT "
                          "EXISTS (SELECT 1 FROM \"stock_pending_documents\" WHERE \"document\" = '%1:' || %2);")
        .arg(QLatin1String(kind), idColumn);
}

struct WatchedSource {
    const char* table;
    const char* kind;
    const char* documentColumn;  // the column naming the document
    const char* columns;         // the columns whose change changes its movements
};

const WatchedSource kWatched[] = {
    {"orders", "o", "id",
     "id business_id status is_deleted is_return order_number created_at stock_reserved"},
    {"order_items", "o", "order_id", "order_id product_id quantity"},
    {"invoices", "i", "id", "id business_id is_deleted created_at"},
    {"invoice_items", "i", "invoice_id", "invoice_id product_id quantity"},
    {"supplier_invoices", "s", "id", "id business_id created_at"},
    {"supplier_invoice_items", "s", "supplier_invoice_id", "supplier_invoice_id product_id quantity"},
};

QStringList triggersSql() {
    QStringList sql;
    for (const WatchedSource& w : kWatched) {
        const QString table = QLatin1String(w.table);
        const QString column = QLatin1String(w.documentColumn);
        const QString name = QStringLiteral("stock_pending_%1").arg(table);
        QStringList changed;
        for (const QString& c : QString::fromLatin1(w.columns).split(u' '))
            changed << QStringLiteral("OLD.\"%1\" IS NOT NEW.\"%1\"").arg(c);
        sql << QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_insert\" AFTER INSERT ON \"%2\" BEGIN %3 END;")
                   .arg(name, table, noteDocument(w.kind, QStringLiteral("NEW.\"%1\"").arg(column)))
            << QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_update\" AFTER UPDATE ON \"%2\" WHEN %3 BEGIN %4 %5 END;")
                   .arg(name, table, changed.join(QStringLiteral(" OR ")),
                        noteDocument(w.kind, QStringLiteral("OLD.\"%1\"").arg(column)),
                        noteDocument(w.kind, QStringLiteral("NEW.\"%1\"").arg(column)))
            << QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1_delete\" AFTER DELETE ON \"%2\" BEGIN %3 END;")
                   .arg(name, table, noteDocument(w.kind, QStringLiteral("OLD.\"%1\"").arg(column)));
    }
    // A row's stock before the transaction's first change of it (none: the
    // row is new).
    const QString noteRow = QStringLiteral(
        "INSERT INTO \"stock_pending_rows\" (\"product_id\", \"before\") SELECT %1, %2 WHERE NOT EXISTS (SELECT 1 "
        "FROM \"stock_pending_rows\" WHERE \"product_id\" = %1);");
    sql << QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"stock_pending_products_insert\" AFTER INSERT ON \"products\" "
                          "BEGIN %1 END;")
               .arg(noteRow.arg(QStringLiteral("NEW.\"id\""), QStringLiteral("NULL")))
        << QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"stock_pending_products_update\" AFTER UPDATE OF "
                          "\"quantity\" ON \"products\" WHEN OLD.\"quantity\" IS NOT NEW.\"quantity\" BEGIN %1 END;")
               .arg(noteRow.arg(QStringLiteral("OLD.\"id\""), QStringLiteral("OLD.\"quantity\"")))
        << QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"stock_pending_products_delete\" AFTER DELETE ON \"products\" "
                          "BEGIN %1 END;")
               .arg(noteRow.arg(QStringLiteral("OLD.\"id\""), QStringLiteral("OLD.\"quantity\"")));
    return sql;
}

// The movements of the noted documents as they stand, worked out into
// temp.stock_new_moves. `held` and `back` read what is booked for a
// document's row already: what a branch request reserved of it, and the day
// its return or reservation's release was booked on (kept, so that a later
// change of the order's update time moves nothing).
const QString kNewMovesTableSql = QStringLiteral(
    "CREATE TEMP TABLE IF NOT EXISTS \"stock_new_moves\" (\"document\" TEXT, \"product_id\" TEXT, \"stock_date\" TEXT, "
    "\"kind\" TEXT, \"quantity\" INTEGER, \"business_id\" TEXT, \"branch_id\" TEXT, \"order_branch\" TEXT);");
const QString kChangesTableSql = QStringLiteral(
    "CREATE TEMP TABLE IF NOT EXISTS \"stock_move_changes\" (\"product_id\" TEXT, \"business_id\" TEXT, "
    "\"branch_id\" TEXT, \"stock_date\" TEXT, \"kind\" TEXT, \"quantity\" INTEGER);");

// The records a flush wrote.
const QString kWrittenTableSql =
    QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"stock_written_records\" (\"id\" TEXT PRIMARY KEY);");

const QString kInsertNew = QStringLiteral(
    "INSERT INTO temp.\"stock_new_moves\" (\"document\", \"product_id\", \"stock_date\", \"kind\", \"quantity\", "
    "\"business_id\", \"branch_id\", \"order_branch\") ");

// The noted orders' lines on the rows they name, per order and row.
QString orderLinesSql(const QString& condition) {
    return QStringLiteral(
               "SELECT pd.\"document\" AS document, oi.product_id AS product_id, o.status AS status, o.is_deleted AS "
               "deleted, o.stock_reserved AS reserved, %1 AS asked, %2 AS updated, o.branch_id AS order_branch, "
               "SUM(oi.quantity) AS q, p.business_id AS business_id, p.branch_id AS branch_id "
               "FROM \"stock_pending_documents\" pd JOIN orders o ON o.id = substr(pd.\"document\", 3) "
               "JOIN order_items oi ON oi.order_id = o.id "
               "JOIN products p ON p.id = oi.product_id AND p.business_id = o.business_id "
               "WHERE substr(pd.\"document\", 1, 2) = 'o:' AND %3 GROUP BY pd.\"document\", oi.product_id")
        .arg(bookingDayOf(QStringLiteral("o.created_at")), bookingDayOf(QStringLiteral("o.updated_at")), condition);
}

QString heldSql(const char* kinds) {
    return QStringLiteral("(SELECT COALESCE(SUM(m.quantity), 0) FROM \"stock_document_moves\" m WHERE m.\"document\" = "
                          "g.document AND m.product_id = g.product_id AND m.kind IN (%1))")
        .arg(QLatin1String(kinds));
}
QString keptDaySql(const char* kind, const char* otherwise = "g.updated") {
    return QStringLiteral("COALESCE((SELECT MIN(m.stock_date) FROM \"stock_document_moves\" m WHERE m.\"document\" = "
                          "g.document AND m.product_id = g.product_id AND m.kind = '%1'), %2)")
        .arg(QLatin1String(kind), QLatin1String(otherwise));
}

const QString kBranchRequest =
    QStringLiteral("o.is_return = 0 AND substr(o.order_number, 1, 5) IS 'BORD-'");

// `upgrade`: the documents of a file whose records counted returns on the
// day of their creation (as its earlier program did).
QStringList newMovesSql(bool upgrade) {
    const QString g = QStringLiteral("WITH g AS (%1) ");
    QStringList sql;
    // Sales at the till.
    sql << kInsertNew + g.arg(orderLinesSql(QStringLiteral("o.is_deleted = 0 AND o.status = 'completed' AND "
                                                           "o.is_return = 0 AND substr(o.order_number, 1, 5) IS NOT "
                                                           "'BORD-'"))) +
               QStringLiteral("SELECT document, product_id, asked, 'out', q, business_id, branch_id, NULL FROM g");
    // Branch requests: reserved, approved or given back.
    const QString requests = g.arg(orderLinesSql(kBranchRequest)) +
                             QStringLiteral(", r AS (SELECT g.*, %1 AS held, %2 AS back FROM g) ")
                                 .arg(heldSql("'reserved', 'deliveries'"), keptDaySql("released"));
    const QString pendingReserved = QStringLiteral("r.deleted = 0 AND r.status = 'pending' AND r.reserved = 1");
    const QString approved = QStringLiteral("r.deleted = 0 AND r.status = 'completed'");
    sql << kInsertNew + requests +
               QStringLiteral("SELECT document, product_id, asked, 'reserved', q, business_id, branch_id, order_branch "
                              "FROM r WHERE %1 "
                              "UNION ALL SELECT document, product_id, asked, 'deliveries', q, business_id, branch_id, "
                              "order_branch FROM r WHERE %2 "
                              "UNION ALL SELECT document, product_id, asked, 'reserved', held - q, business_id, "
                              "branch_id, order_branch FROM r WHERE %2 AND held > q "
                              "UNION ALL SELECT document, product_id, back, 'released', held - q, business_id, "
                              "branch_id, order_branch FROM r WHERE %2 AND held > q "
                              "UNION ALL SELECT document, product_id, asked, 'reserved', held, business_id, branch_id, "
                              "order_branch FROM r WHERE NOT (%1) AND NOT (%2) AND held > 0 "
                              "UNION ALL SELECT document, product_id, back, 'released', held, business_id, branch_id, "
                              "order_branch FROM r WHERE NOT (%1) AND NOT (%2) AND held > 0")
                   .arg(pendingReserved, approved);
    // Branch returns, once approved: on the branch row they name.
    sql << kInsertNew + g.arg(orderLinesSql(QStringLiteral("o.is_deleted = 0 AND o.status = 'completed' AND "
                                                           "o.is_return = 1"))) +
               QStringLiteral("SELECT document, product_id, %1, 'returned', q, business_id, branch_id, order_branch "
                              "FROM g")
                   .arg(keptDaySql("returned", upgrade ? "g.asked" : "g.updated"));
    // Live invoices.
    sql << kInsertNew +
               QStringLiteral("SELECT pd.\"document\", ii.product_id, %1, 'out', CAST(SUM(ii.quantity) AS INTEGER), "
                              "p.business_id, p.branch_id, NULL FROM \"stock_pending_documents\" pd "
                              "JOIN invoices i ON i.id = substr(pd.\"document\", 3) "
                              "JOIN invoice_items ii ON ii.invoice_id = i.id "
                              "JOIN products p ON p.id = ii.product_id AND p.business_id = i.business_id "
                              "WHERE substr(pd.\"document\", 1, 2) = 'i:' AND i.is_deleted = 0 "
                              "GROUP BY pd.\"document\", ii.product_id")
                   .arg(bookingDayOf(QStringLiteral("i.created_at")));
    // Supplier receipts.
    sql << kInsertNew +
               QStringLiteral("SELECT pd.\"document\", sii.product_id, %1, 'in', CAST(SUM(sii.quantity) AS INTEGER), "
                              "p.business_id, p.branch_id, NULL FROM \"stock_pending_documents\" pd "
                              "JOIN supplier_invoices si ON si.id = substr(pd.\"document\", 3) "
                              "JOIN supplier_invoice_items sii ON sii.supplier_invoice_id = si.id "
                              "JOIN products p ON p.id = sii.product_id AND p.business_id = si.business_id "
                              "WHERE substr(pd.\"document\", 1, 2) = 's:' "
                              "GROUP BY pd.\"document\", sii.product_id")
                   .arg(bookingDayOf(QStringLiteral("si.created_at")));
    return sql;
}

// What each kind of movement adds to its row's stock; `c` holds the kind,
// the quantity and the row's branch.
QString kindNetSql(const QString& c) {
    return QStringLiteral(
               "CASE %1.kind WHEN 'in' THEN %1.quantity WHEN 'out' THEN -%1.quantity WHEN 'deliveries' THEN "
               "-%1.quantity WHEN 'returned' THEN (CASE WHEN %1.branch_id IS NULL THEN %1.quantity ELSE -%1.quantity "
               "END) WHEN 'reserved' THEN -%1.quantity ELSE %1.quantity END")
        .arg(c);
}

// Adds movements of some kinds, grouped by row and day, to the daily
// records: a new record closes at the row's stock and opens where the
// movements take it back to.
QString addToRecordsSql(const QString& source) {
    return QStringLiteral(
               "INSERT INTO product_stock_days (id, business_id, branch_id, product_id, stock_date, opening_stock, "
               "closing_stock, adjusted_stock, created_at, updated_at, stock_in, stock_out, branch_deliveries, returned) "
               "SELECT c.business_id || ':' || COALESCE(c.branch_id, 'main') || ':' || c.product_id || ':' || "
               "c.stock_date, c.business_id, c.branch_id, c.product_id, c.stock_date, MAX(COALESCE(p.quantity, 0) - "
               "SUM(%2), 0), "
               "MAX(COALESCE(p.quantity, 0), 0), SUM(CASE c.kind WHEN 'reserved' THEN -c.quantity WHEN 'released' THEN "
               "c.quantity WHEN 'adjusted' THEN c.quantity ELSE 0 END), CAST(strftime('%s', 'now') AS INTEGER), "
               "CAST(strftime('%s', 'now') AS INTEGER), SUM(CASE c.kind WHEN 'in' THEN c.quantity ELSE 0 END), "
               "SUM(CASE c.kind WHEN 'out' THEN c.quantity ELSE 0 END), SUM(CASE c.kind WHEN 'deliveries' THEN "
               "c.quantity ELSE 0 END), SUM(CASE c.kind WHEN 'returned' THEN c.quantity ELSE 0 END) "
               "FROM %1 c LEFT JOIN products p ON p.id = c.product_id WHERE 1 "
               "GROUP BY c.business_id, c.branch_id, c.product_id, c.stock_date "
               "ON CONFLICT(id) DO UPDATE SET stock_in = stock_in + excluded.stock_in, stock_out = stock_out + "
               "excluded.stock_out, branch_deliveries = branch_deliveries + excluded.branch_deliveries, returned = "
               "returned + excluded.returned, adjusted_stock = adjusted_stock + excluded.adjusted_stock, updated_at = "
               "excluded.updated_at")
        .arg(source, kindNetSql(QStringLiteral("c")));
}

// Works out the noted documents' movements and books what changed of them;
// gives the change of each row.
struct Booked {
    qint64 net = 0;  // what the row's stock gained by them
};

struct Completions {
    // Approved branch returns of a business, and approved branch requests
    // of a branch ("business\nbranch"): their goods.
    QHash<QString, qint64> returns;
    QHash<QString, qint64> requests;
};

QHash<QString, Booked> bookDocuments(Executor& ex, Completions* completions, bool upgrade = false) {
    QHash<QString, Booked> booked;
    if (ex.query(QStringLiteral("SELECT 1 FROM \"stock_pending_documents\" LIMIT 1;")).empty()) return booked;
    ex.execute(kNewMovesTableSql);
    ex.execute(kChangesTableSql);
    ex.execute(kWrittenTableSql);
    ex.execute(QStringLiteral("DELETE FROM temp.\"stock_new_moves\";"));
    ex.execute(QStringLiteral("DELETE FROM temp.\"stock_move_changes\";"));
    for (const QString& sql : newMovesSql(upgrade)) ex.execute(sql);
    ex.execute(QStringLiteral(
        "INSERT INTO temp.\"stock_move_changes\" (product_id, business_id, branch_id, stock_date, kind, quantity) "
        "SELECT product_id, business_id, branch_id, stock_date, kind, SUM(quantity) FROM ("
        "SELECT product_id, business_id, branch_id, stock_date, kind, quantity FROM temp.\"stock_new_moves\" "
        "UNION ALL SELECT m.product_id, m.business_id, m.branch_id, m.stock_date, m.kind, -m.quantity "
        "FROM \"stock_pending_documents\" pd JOIN \"stock_document_moves\" m ON m.\"document\" = pd.\"document\") "
        "GROUP BY product_id, business_id, branch_id, stock_date, kind HAVING SUM(quantity) <> 0;"));
    if (completions) {
        // The approvals this write brought: a return or a request whose goods
        // were not booked before.
        ex.forEachRow(QStringLiteral("SELECT n.business_id, n.order_branch, n.kind, SUM(n.quantity) FROM "
                                     "temp.\"stock_new_moves\" n WHERE n.kind IN ('deliveries', 'returned') AND NOT "
                                     "EXISTS (SELECT 1 FROM \"stock_document_moves\" m WHERE m.\"document\" = "
                                     "n.\"document\" AND m.kind = n.kind) GROUP BY 1, 2, 3"),
                      {}, [&](ResultRow&& r) {
                          const QString business = readText(r.at(0));
                          const qint64 goods = readInteger(r.at(3));
                          if (readText(r.at(2)) == QLatin1String("returned")) {
                              completions->returns[business] += goods;
                          } else if (!isNull(r.at(1))) {
                              completions->requests[business + u'\n' + readText(r.at(1))] += goods;
                          }
                      });
    }
    ex.forEachRow(QStringLiteral("SELECT c.product_id, SUM(%1) FROM temp.\"stock_move_changes\" c GROUP BY "
                                 "c.product_id")
                      .arg(kindNetSql(QStringLiteral("c"))),
                  {}, [&](ResultRow&& r) { booked.insert(readText(r.at(0)), Booked{readInteger(r.at(1))}); });
    ex.execute(addToRecordsSql(QStringLiteral("temp.\"stock_move_changes\"")));
    ex.execute(QStringLiteral("INSERT OR IGNORE INTO temp.\"stock_written_records\" SELECT business_id || ':' || "
                              "COALESCE(branch_id, 'main') || ':' || product_id || ':' || stock_date FROM "
                              "temp.\"stock_move_changes\";"));
    ex.execute(QStringLiteral("DELETE FROM \"stock_document_moves\" WHERE \"document\" IN (SELECT \"document\" FROM "
                              "\"stock_pending_documents\");"));
    ex.execute(QStringLiteral(
        "INSERT INTO \"stock_document_moves\" (\"document\", product_id, stock_date, kind, quantity, business_id, "
        "branch_id) SELECT \"document\", product_id, stock_date, kind, SUM(quantity), MIN(business_id), "
        "MIN(branch_id) FROM temp.\"stock_new_moves\" WHERE quantity <> 0 GROUP BY \"document\", product_id, "
        "stock_date, kind;"));
    ex.execute(QStringLiteral("DELETE FROM \"stock_pending_documents\";"));
    ex.execute(QStringLiteral("DELETE FROM temp.\"stock_new_moves\";"));
    return booked;
}

}  // namespace

const QStringList& stockBookingsSql() {
    static const QStringList statements = [] {
        QStringList all{kMovesTableSql, kPendingDocumentsSql, kPendingRowsSql};
        all << triggersSql();
        return all;
    }();
    return statements;
}

const QStringList& stockBookingsNames() {
    static const QStringList names = [] {
        QStringList all{QStringLiteral("stock_document_moves"), QStringLiteral("stock_pending_documents"),
                        QStringLiteral("stock_pending_rows")};
        for (const WatchedSource& w : kWatched) {
            const QString name = QStringLiteral("stock_pending_%1").arg(QLatin1String(w.table));
            all << name + QStringLiteral("_insert") << name + QStringLiteral("_update") << name + QStringLiteral("_delete");
        }
        all << QStringLiteral("stock_pending_products_insert") << QStringLiteral("stock_pending_products_update")
            << QStringLiteral("stock_pending_products_delete");
        return all;
    }();
    return names;
}

QString stockNetSql(const QString& alias) {
    return QStringLiteral("(%1.stock_in - %1.stock_out - %1.branch_deliveries + %1.adjusted_stock + CASE WHEN "
                          "%1.branch_id IS NULL THEN %1.returned ELSE -%1.returned END)")
        .arg(alias);
}

qint64 flushStockBookings(Executor& ex, bool announce) {
    if (ex.query(QStringLiteral("SELECT 1 FROM \"stock_pending_documents\" UNION ALL SELECT 1 FROM "
                                "\"stock_pending_rows\" LIMIT 1;"))
            .empty()) {
        return 0;
    }
    // A row new to the device: the documents that name it may have come
    // before it, unbooked.
    ex.execute(QStringLiteral(
        "INSERT OR IGNORE INTO \"stock_pending_documents\" SELECT 'o:' || oi.order_id FROM \"stock_pending_rows\" r "
        "JOIN order_items oi ON oi.product_id = r.product_id WHERE r.\"before\" IS NULL "
        "UNION SELECT 'i:' || ii.invoice_id FROM \"stock_pending_rows\" r JOIN invoice_items ii ON ii.product_id = "
        "r.product_id WHERE r.\"before\" IS NULL "
        "UNION SELECT 's:' || sii.supplier_invoice_id FROM \"stock_pending_rows\" r JOIN supplier_invoice_items sii "
        "ON sii.product_id = r.product_id WHERE r.\"before\" IS NULL;"));
    Completions completions;
    QHash<QString, Booked> booked = bookDocuments(ex, &completions);

    // Each noted row's change of stock that the documents' movements do not
    // explain, and each row whose documents moved while its stock did not.
    struct Residual {
        QString productId, businessId;
        std::optional<QString> branchId;
        QString day;
        qint64 change = 0;
    };
    std::vector<Residual> residuals;
    QStringList touched;
    for (auto it = booked.cbegin(); it != booked.cend(); ++it) touched << it.key();
    ex.execute(QStringLiteral("INSERT OR IGNORE INTO \"stock_pending_rows\" (product_id, \"before\") SELECT value, "
                              "(SELECT quantity FROM products WHERE id = value) FROM json_each(?1)"),
               {jsonList(touched)});
    touched.clear();
    ex.forEachRow(
        QStringLiteral("SELECT r.product_id, r.\"before\", p.quantity, p.business_id, p.branch_id, %1 FROM "
                       "\"stock_pending_rows\" r JOIN products p ON p.id = r.product_id")
            .arg(bookingDayOf(QStringLiteral("COALESCE(p.updated_at, p.created_at)"))),
        {}, [&](ResultRow&& r) {
            Residual res;
            res.productId = readText(r.at(0));
            const bool isNew = isNull(r.at(1));
            const qint64 before = isNew ? 0 : readInteger(r.at(1));
            res.businessId = readText(r.at(3));
            if (!isNull(r.at(4))) res.branchId = readText(r.at(4));
            // A change on the day of the row's update, a new row's first
            // stock too (a document that came after its row there too: the
            // row's change was booked then). A row made here is updated as
            // it is made; a downloaded row's creation time is this device's
            // clock at the download (the download leaves it to the device),
            // while the other device made it by its own update time.
            res.day = readText(r.at(5));
            res.change = readInteger(r.at(2)) - before - booked.value(res.productId).net;
            touched << res.productId;
            if (res.change != 0) residuals.push_back(std::move(res));
        });

    qint64 written = 0;
    ex.execute(kWrittenTableSql);
    static const QString kResidualSql = QStringLiteral(
        "INSERT INTO product_stock_days (id, business_id, branch_id, product_id, stock_date, opening_stock, "
        "closing_stock, adjusted_stock, created_at, updated_at, stock_in, stock_out, branch_deliveries, returned) "
        "SELECT ?1, ?2, ?3, ?4, ?5, MAX(COALESCE((SELECT quantity FROM products WHERE id = ?4), 0) - ?9, 0), "
        "MAX(COALESCE((SELECT quantity FROM products WHERE id = ?4), 0), 0), ?6, CAST(strftime('%s', 'now') AS "
        "INTEGER), CAST(strftime('%s', 'now') AS INTEGER), ?7, 0, 0, ?8 WHERE 1 "
        "ON CONFLICT(id) DO UPDATE SET adjusted_stock = adjusted_stock + excluded.adjusted_stock, stock_in = stock_in "
        "+ excluded.stock_in, returned = returned + excluded.returned, updated_at = excluded.updated_at");
    for (const Residual& r : residuals) {
        qint64 in = 0, returned = 0, adjusted = r.change;
        // A rise that came with an approval: the goods it moved.
        if (adjusted > 0) {
            const QString key = r.branchId ? r.businessId + u'\n' + *r.branchId : QString();
            qint64* goods = r.branchId ? (completions.requests.contains(key) ? &completions.requests[key] : nullptr)
                                       : (completions.returns.contains(r.businessId) ? &completions.returns[r.businessId]
                                                                                     : nullptr);
            if (goods && *goods > 0) {
                const qint64 counted = std::min(adjusted, *goods);
                *goods -= counted;
                adjusted -= counted;
                (r.branchId ? in : returned) = counted;
            }
        }
        const QString id = r.businessId + u':' + r.branchId.value_or(QStringLiteral("main")) + u':' + r.productId +
                           u':' + r.day;
        ex.execute(kResidualSql,
                   {id, r.businessId, toSql(r.branchId), r.productId, r.day, adjusted, in, returned, r.change});
        ex.execute(QStringLiteral("INSERT OR IGNORE INTO temp.\"stock_written_records\" VALUES (?1);"), {id});
        ++written;
    }

    // A row's latest record, when this flush wrote it, closes at its stock
    // (what the dashboard reads) and opens where its movements take it back to.
    if (!touched.isEmpty()) {
        ex.execute(QStringLiteral(
            "UPDATE product_stock_days SET closing_stock = MAX(COALESCE((SELECT p.quantity FROM products p WHERE p.id = "
            "product_stock_days.product_id), 0), 0), opening_stock = MAX(COALESCE((SELECT p.quantity FROM products p "
            "WHERE p.id = product_stock_days.product_id), 0) - %1, 0) WHERE id IN (SELECT (SELECT d.id FROM "
            "product_stock_days d WHERE d.id > k.key AND d.id < k.key || '~' ORDER BY d.id DESC LIMIT 1) FROM (SELECT "
            "p.business_id || ':' || COALESCE(p.branch_id, 'main') || ':' || p.id || ':' AS key FROM products p WHERE "
            "p.id IN (SELECT value FROM json_each(?1))) k) AND id IN (SELECT id FROM temp.\"stock_written_records\")")
                       .arg(stockNetSql(QStringLiteral("product_stock_days"))),
            {jsonList(touched)});
    }
    ex.execute(QStringLiteral("DELETE FROM \"stock_pending_rows\";"));
    ex.execute(QStringLiteral("DELETE FROM temp.\"stock_written_records\";"));
    if (announce) ex.markWritten(QStringLiteral("product_stock_days"));
    return written + static_cast<qint64>(touched.size());
}

void bookEveryDocument(Executor& ex) {
    ex.execute(QStringLiteral("INSERT OR IGNORE INTO \"stock_pending_documents\" SELECT 'o:' || id FROM orders UNION "
                              "ALL SELECT 'i:' || id FROM invoices UNION ALL SELECT 's:' || id FROM supplier_invoices;"));
    bookDocuments(ex, nullptr, true);
    // What the earlier program counted on rows by the names its branch
    // orders' lines carry, on the order's day, beside what the records it
    // left hold: a branch's goods of an approved request on the branch's
    // row of the line's name, a return's goods on the main row of its name.
    // (Its records held each write's change less those counts: booked so,
    // the rows' past days keep the stock they showed.)
    ex.execute(kNewMovesTableSql);
    ex.execute(QStringLiteral("DELETE FROM temp.\"stock_new_moves\";"));
    ex.execute(kInsertNew + QStringLiteral(
                   "SELECT 'upgrade', p.id, %1, CASE WHEN o.is_return = 1 THEN 'returned' ELSE 'in' END, "
                   "SUM(oi.quantity), p.business_id, p.branch_id, o.branch_id FROM orders o JOIN order_items oi ON "
                   "oi.order_id = o.id JOIN products p ON p.business_id = o.business_id AND p.is_deleted = 0 AND "
                   "product_fold_key(NULL, p.name) = product_fold_key(NULL, oi.product_name) AND p.id IS NOT "
                   "oi.product_id WHERE o.is_deleted = 0 AND o.status = 'completed' AND ((o.is_return = 1 AND "
                   "p.branch_id IS NULL) OR (o.is_return = 0 AND substr(o.order_number, 1, 5) IS 'BORD-' AND "
                   "p.branch_id IS o.branch_id AND o.branch_id IS NOT NULL)) GROUP BY p.id, o.id")
                   .arg(bookingDayOf(QStringLiteral("o.created_at"))));
    ex.execute(addToRecordsSql(QStringLiteral("temp.\"stock_new_moves\"")));
    ex.execute(QStringLiteral("DELETE FROM temp.\"stock_new_moves\";"));
    ex.execute(QStringLiteral("DELETE FROM \"stock_pending_rows\";"));
    ex.execute(kWrittenTableSql);
    ex.execute(QStringLiteral("DELETE FROM temp.\"stock_written_records\";"));
}

void bookStockOfDocuments(Executor& ex) {
    for (const QString& statement : stockBookingsSql()) ex.execute(statement);
    bookEveryDocument(ex);
}

}  // namespace vx::db
