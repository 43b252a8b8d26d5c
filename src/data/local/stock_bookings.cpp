#include "data/local/stock_bookings.h"

#include "data/local/branch_order_rows.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace vx::db {

namespace {

// Values as a JSON array, for json_each().
QString jsonList(const QStringList& values) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

// The business day (UTC+3) of a stored time (seconds since 1970).
QString bookingDayOf(const QString& time) { return QStringLiteral("date(%1 + 10800, 'unixepoch')").arg(time); }

// (A row's business and branch are its product row's.)
const QString kMovesTableSql = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS \"stock_document_moves\" (\"document\" TEXT NOT NULL, \"product_id\" TEXT NOT NULL, "
    "\"stock_date\" TEXT NOT NULL, \"kind\" TEXT NOT NULL, \"quantity\" INTEGER NOT NULL, PRIMARY KEY (\"document\", "
    "\"product_id\", \"stock_date\", \"kind\")) WITHOUT ROWID;");
const QString kPendingDocumentsSql = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS \"stock_pending_documents\" (\"document\" TEXT NOT NULL PRIMARY KEY) WITHOUT ROWID;");
const QString kPendingRowsSql = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS \"stock_pending_rows\" (\"product_id\" TEXT NOT NULL PRIMARY KEY, \"before\" "
    "INTEGER, \"at\" INTEGER) WITHOUT ROWID;");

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
    // A manufacturing order's journal of stock moves ('m').
    {"manufacturing_stock_moves", "m", "order_id", "order_id product_id movement_type quantity moved_at"},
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
// temp.stock_new_moves: a sale's, an invoice's or a supplier receipt's from
// its lines; a branch order's as what was booked for it before and what its
// lines moved since (branchOrderMoves).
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

// What a manufacturing order's stock move `m` changed of its product's
// stock, as the manufacturing engine changes it: by its quantity rounded up to
// a whole number (a product of decimals, 0.1 x 10, is not a unit more), taken
// away or added by its kind; a kind of move unknown here moves nothing.
QString manufacturingNetSql(const QString& m) {
    const QString x = QStringLiteral("(%1.quantity - 1e-9 * MAX(1.0, %1.quantity))").arg(m);
    const QString whole = QStringLiteral("(CASE WHEN %1 > 0 THEN CAST(%1 AS INTEGER) + (%1 > CAST(%1 AS INTEGER)) "
                                         "ELSE 0 END)")
                              .arg(x);
    return QStringLiteral(
               "(CASE WHEN %1.movement_type IN ('component_consumption', 'component_adjustment_consumption', "
               "'finished_product_scrap', 'unbuild_finished_output') THEN -%2 WHEN %1.movement_type IN "
               "('production_output', 'component_adjustment_restore', 'unbuild_component_restore') THEN %2 ELSE 0 END)")
        .arg(m, whole);
}

// The stock moves of the manufacturing orders that `documents` (a select of
// document keys 'm:' || order id) names, each as its product row's
// adjustment on the business day it moved (moved_at), per order, row and
// day, in the columns of temp.stock_new_moves.
QString manufacturingMovesSql(const QString& documents) {
    return QStringLiteral(
               "SELECT d.\"document\" AS document, m.product_id AS product_id, %1 AS stock_date, 'adjusted' AS kind, "
               "SUM(%2) AS quantity, p.business_id, p.branch_id, NULL "
               "FROM (%3) d JOIN manufacturing_stock_moves m ON m.order_id = substr(d.\"document\", 3) "
               "JOIN products p ON p.id = m.product_id AND p.business_id = m.business_id "
               "WHERE substr(d.\"document\", 1, 2) = 'm:' GROUP BY d.\"document\", m.product_id, %1")
        .arg(bookingDayOf(QStringLiteral("m.moved_at")), manufacturingNetSql(QStringLiteral("m")), documents);
}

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

// The marks a branch order's bookings keep of what they saw of it.
// ('side': the row a line's goods went to or came from on the other side,
// kept as product_id, the line's own row as stock_date; it stays as long as
// the order's bookings do, so that a correction moves the same two rows.)
// And the mark of any order or invoice seen deleted ('gone'), so that one
// first seen deleted is booked as the device that wrote it booked it once.
const QString kMarkKinds = QStringLiteral("'asked', 'approved', 'side', 'gone'");
// The marks made again each time an order is booked.
const QString kRemadeMarkKinds = QStringLiteral("'asked', 'approved', 'gone'");

// Whether a noted order (`o`) or invoice (`i`) is deleted, as a booking reads
// it: never while documents first seen deleted are booked as they stood
// before their deletion (`asLive`).
QString deletedSql(const char* alias, bool asLive) {
    return asLive ? QStringLiteral("0") : QStringLiteral("%1.is_deleted").arg(QLatin1String(alias));
}

const QString kBranchOrder =
    QStringLiteral("(o.is_return = 1 OR substr(o.order_number, 1, 5) IS 'BORD-')");

QStringList newMovesSql(bool asLive) {
    const QString g = QStringLiteral("WITH g AS (%1) ");
    QStringList sql;
    // Sales at the till.
    sql << kInsertNew + g.arg(orderLinesSql(QStringLiteral("%1 = 0 AND o.status = 'completed' AND NOT %2")
                                                .arg(deletedSql("o", asLive), kBranchOrder))) +
               QStringLiteral("SELECT document, product_id, asked, 'out', q, business_id, branch_id, NULL FROM g");
    // Live invoices.
    sql << kInsertNew +
               QStringLiteral("SELECT pd.\"document\", ii.product_id, %1, 'out', CAST(SUM(ii.quantity) AS INTEGER), "
                              "p.business_id, p.branch_id, NULL FROM \"stock_pending_documents\" pd "
                              "JOIN invoices i ON i.id = substr(pd.\"document\", 3) "
                              "JOIN invoice_items ii ON ii.invoice_id = i.id "
                              "JOIN products p ON p.id = ii.product_id AND p.business_id = i.business_id "
                              "WHERE substr(pd.\"document\", 1, 2) = 'i:' AND %2 = 0 "
                              "GROUP BY pd.\"document\", ii.product_id")
                   .arg(bookingDayOf(QStringLiteral("i.created_at")), deletedSql("i", asLive));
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
    // Manufacturing orders.
    sql << kInsertNew + manufacturingMovesSql(QStringLiteral("SELECT \"document\" FROM \"stock_pending_documents\""));
    return sql;
}

// What each kind of movement adds to its row's stock; `c` holds the kind,
// the quantity and the row's branch.
QString kindNetSql(const QString& c) {
    return QStringLiteral(
               "CASE %1.kind WHEN 'in' THEN %1.quantity WHEN 'received' THEN %1.quantity WHEN 'out' THEN -%1.quantity "
               "WHEN 'deliveries' THEN -%1.quantity WHEN 'returned' THEN (CASE WHEN %1.branch_id IS NULL THEN "
               "%1.quantity ELSE -%1.quantity END) WHEN 'restocked' THEN (CASE WHEN %1.branch_id IS NULL THEN "
               "%1.quantity ELSE -%1.quantity END) ELSE %1.quantity END")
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
               "MAX(COALESCE(p.quantity, 0), 0), SUM(CASE c.kind WHEN 'adjusted' THEN c.quantity ELSE 0 END), "
               "CAST(strftime('%s', 'now') AS INTEGER), CAST(strftime('%s', 'now') AS INTEGER), SUM(CASE WHEN c.kind "
               "IN ('in', 'received') THEN c.quantity ELSE 0 END), SUM(CASE c.kind WHEN 'out' THEN c.quantity ELSE 0 "
               "END), SUM(CASE c.kind WHEN 'deliveries' THEN c.quantity ELSE 0 END), SUM(CASE WHEN c.kind IN "
               "('returned', 'restocked') THEN c.quantity ELSE 0 END) "
               "FROM %1 c LEFT JOIN products p ON p.id = c.product_id WHERE 1 "
               "GROUP BY c.business_id, c.branch_id, c.product_id, c.stock_date "
               "ON CONFLICT(id) DO UPDATE SET stock_in = stock_in + excluded.stock_in, stock_out = stock_out + "
               "excluded.stock_out, branch_deliveries = branch_deliveries + excluded.branch_deliveries, returned = "
               "returned + excluded.returned, adjusted_stock = adjusted_stock + excluded.adjusted_stock, updated_at = "
               "excluded.updated_at")
        .arg(source, kindNetSql(QStringLiteral("c")));
}

// The noted branch orders' movements: what was booked for each before,
// and what its lines moved since, by the rules of the review (see the
// header). A line's goods booked on the row it names (a request's
// deliveries, a return's goods) tell what was booked of it; the other side's
// follows: a request's branch received it when the booking before found the
// order approved (its mark 'approved'). `upgrade`: a file whose earlier
// program counted a branch order's goods on the day it was made, and the
// other side by names (bookEveryDocument books that side).
void branchOrderMoves(Executor& ex, bool upgrade, bool asLive) {
    static const QString kBranchOrders = QStringLiteral(
        "SELECT pd.\"document\" AS document, o.id AS id, o.business_id AS business_id, o.branch_id AS branch_id, "
        "o.is_return AS is_return, o.status AS status, %2 AS deleted, o.stock_reserved AS reserved, "
        "o.created_at AS created_at, o.updated_at AS updated_at, o.reviewed_at AS reviewed_at FROM "
        "\"stock_pending_documents\" pd JOIN orders o "
        "ON o.id = substr(pd.\"document\", 3) WHERE substr(pd.\"document\", 1, 2) = 'o:' AND %1");
    const QString orders = kBranchOrders.arg(kBranchOrder, deletedSql("o", asLive));
    // What was booked for them before stays booked.
    // (The marks, of no row, are made again below.)
    ex.execute(kInsertNew + QStringLiteral("SELECT m.\"document\", m.product_id, m.stock_date, m.kind, m.quantity, "
                                           "p.business_id, p.branch_id, NULL FROM (%1) d CROSS JOIN "
                                           "\"stock_document_moves\" m ON m.\"document\" = d.document JOIN products p "
                                           "ON p.id = m.product_id")
                                .arg(orders));

    struct Move {
        QString document, productId, day, kind;
        qint64 quantity = 0;
    };
    std::vector<Move> moves;
    std::set<std::tuple<QString, QString, QString>> marks;  // document, day, kind
    const QString linesSql =
        QStringLiteral(
            "WITH d AS (%1), "
            "l AS (SELECT d.document, oi.product_id, MIN(oi.product_name) AS line_name, SUM(oi.quantity) AS q, "
            "CASE WHEN COUNT(oi.requested_quantity) = COUNT(*) THEN SUM(oi.requested_quantity) END AS requested, "
            "CASE WHEN COUNT(oi.approved_quantity) = COUNT(*) THEN SUM(oi.approved_quantity) END AS approved FROM d "
            "JOIN order_items oi ON oi.order_id = d.id GROUP BY d.document, oi.product_id), "
            "b AS (SELECT d.document, m.product_id, SUM(m.quantity) AS q FROM d CROSS JOIN \"stock_document_moves\" m ON "
            "m.\"document\" = d.document AND m.kind = CASE WHEN d.is_return = 1 THEN 'returned' ELSE 'deliveries' "
            "END GROUP BY d.document, m.product_id), "
            "k AS (SELECT document, product_id FROM l UNION SELECT document, product_id FROM b) "
            "SELECT k.document, k.product_id, l.line_name, COALESCE(l.q, 0), COALESCE(b.q, 0), d.is_return, "
            "d.status, d.deleted, d.reserved, %2, %3, d.branch_id, p.name, p.business_id, p.branch_id, EXISTS "
            "(SELECT 1 FROM \"stock_document_moves\" a WHERE a.\"document\" = k.document AND a.kind = 'approved'), "
            "EXISTS (SELECT 1 FROM \"stock_document_moves\" a WHERE a.\"document\" = k.document), "
            "l.requested, l.approved, %4, EXISTS (SELECT 1 FROM \"stock_document_moves\" a WHERE a.\"document\" = "
            "k.document AND a.product_id = k.product_id AND a.kind = CASE WHEN d.is_return = 1 THEN 'returned' ELSE "
            "'deliveries' END) "
            "FROM k JOIN d ON d.document = k.document JOIN products p ON p.id = k.product_id AND p.business_id = "
            "d.business_id LEFT JOIN l ON l.document = k.document AND l.product_id = k.product_id LEFT JOIN b ON "
            "b.document = k.document AND b.product_id = k.product_id ORDER BY k.document, k.product_id")
            .arg(orders, bookingDayOf(QStringLiteral("d.created_at")), bookingDayOf(QStringLiteral("d.updated_at")),
                 bookingDayOf(QStringLiteral("d.reviewed_at")));
    const auto bookLine = [&](const ResultRow& r) {
        const QString document = readText(r.at(0));
        const QString orderId = document.mid(2);
        const QString productId = readText(r.at(1));
        const QString presentName = readText(r.at(12));
        const QString lineName = isNull(r.at(2)) ? presentName : readText(r.at(2));
        const qint64 quantity = readInteger(r.at(3));
        const qint64 booked = readInteger(r.at(4));
        const bool isReturn = readInteger(r.at(5)) != 0;
        const QString status = readText(r.at(6));
        const bool live = readInteger(r.at(7)) == 0;
        const bool reserved = readInteger(r.at(8)) != 0;
        const QString asked = readText(r.at(9));
        const QString reviewed = readText(r.at(10));
        const std::optional<QString> orderBranch =
            isNull(r.at(11)) || readText(r.at(11)).isEmpty() ? std::optional<QString>() : readText(r.at(11));
        const QString businessId = readText(r.at(13));
        const bool onBranchRow = !isNull(r.at(14));
        const bool wasApproved = readInteger(r.at(15)) != 0;
        const bool seen = readInteger(r.at(16)) != 0;
        const auto optionalInteger = [&](int at) {
            return isNull(r.at(at)) ? std::optional<qint64>() : std::optional<qint64>(readInteger(r.at(at)));
        };
        const std::optional<qint64> requested = optionalInteger(17);
        const std::optional<qint64> approved = optionalInteger(18);
        const std::optional<QString> reviewDay =
            isNull(r.at(19)) ? std::optional<QString>() : std::optional<QString>(readText(r.at(19)));
        const bool lineBooked = readInteger(r.at(20)) != 0;
        const bool completed = live && status == QLatin1String("completed");
        const bool pending = live && status == QLatin1String("pending");
        // An approval first booked here with what it gave and when (a
        // correction may have come with it in one download): the approval's
        // goods on the review's day, the correction's difference on the
        // day of the correction (the order's update).
        const bool approvalKnown = completed && !upgrade && approved && reviewDay &&
                                   (isReturn ? !lineBooked : !wasApproved);
        const qint64 corrected = approvalKnown ? quantity - *approved : 0;

        // What the line's goods are now, on the row it names: a reservation
        // while pending, the goods once approved.
        const qint64 target = completed || (!isReturn && pending && reserved) ? quantity : 0;
        const qint64 delta = target - booked;
        // A reservation on the day it asked; the rest (the goods beyond it,
        // what it gives back, a correction) on the day of the review. A
        // request first seen approved (another device's request and review
        // in one download) reserved its goods as it asked, as a request
        // does: the review leaves no word of it.
        const bool firstSeenApproved = !isReturn && completed && !seen;
        const QString day = upgrade || (!isReturn && pending) || firstSeenApproved ? asked : reviewed;
        const auto add = [&](const QString& kind, const QString& row, const QString& on, qint64 q) {
            if (q != 0) moves.push_back(Move{document, row, on, kind, q});
        };
        if (!isReturn && approvalKnown) {
            // The reservation of what it asked on the day it asked (first
            // seen approved), what the review changed of that on its day.
            const qint64 reservation = firstSeenApproved ? requested.value_or(*approved) : 0;
            add(QStringLiteral("deliveries"), productId, asked, reservation);
            add(QStringLiteral("deliveries"), productId, *reviewDay, *approved - booked - reservation);
            add(QStringLiteral("deliveries"), productId, reviewed, corrected);
        } else if (!isReturn) {
            add(QStringLiteral("deliveries"), productId, day, delta);
        }
        if (!isReturn) {
            if (completed) {
                marks.insert({document, reviewed, QStringLiteral("approved")});
            } else if (pending) {
                // Seen asking (reserved or not): its approval's goods beyond
                // what it reserved leave on the approval's day.
                marks.insert({document, asked, QStringLiteral("asked")});
            }
            // The branch's side: what it received, once approved.
            const qint64 received = (completed ? quantity : 0) - (wasApproved ? booked : 0);
            if (received == 0 || !orderBranch || upgrade) return;
            // The row its approval delivered to, else the review's.
            std::optional<QString> row = bookedSideOf(ex, orderId, productId);
            if (!row) {
                row = requestReceivingRow(ex, businessId, *orderBranch, lineName, presentName);
                if (row) add(QStringLiteral("side"), *row, productId, 1);
            }
            if (row && approvalKnown) {
                add(QStringLiteral("received"), *row, *reviewDay, received - corrected);
                add(QStringLiteral("received"), *row, reviewed, corrected);
            } else if (row) {
                add(QStringLiteral("received"), *row, reviewed, received);
            }
            return;
        }
        if (delta == 0 && corrected == 0) return;
        // A return: the branch's row gives, the main row takes back.
        // (On an upgrade bookEveryDocument books the other side.)
        std::optional<QString> other;
        if (!upgrade && onBranchRow) {
            // The main row its approval took the goods back to, else the
            // review's.
            other = bookedSideOf(ex, orderId, productId);
            if (!other) {
                other = returnReceivingRow(ex, businessId, productId, lineName, presentName);
                // No main row (a review refuses it): nothing moved.
                if (!other) return;
                add(QStringLiteral("side"), *other, productId, 1);
            }
        } else if (!upgrade && orderBranch) {
            other = branchRowOfName(ex, businessId, *orderBranch, presentName);
        }
        if (approvalKnown) {
            add(QStringLiteral("returned"), productId, *reviewDay, delta - corrected);
            add(QStringLiteral("returned"), productId, reviewed, corrected);
            if (other) {
                add(QStringLiteral("restocked"), *other, *reviewDay, delta - corrected);
                add(QStringLiteral("restocked"), *other, reviewed, corrected);
            }
            return;
        }
        add(QStringLiteral("returned"), productId, day, delta);
        if (other) add(QStringLiteral("restocked"), *other, day, delta);
    };
    // (Read whole first: the rules' look-ups run their own statements.)
    for (const ResultRow& r : ex.query(linesSql)) bookLine(r);
    // Each on its row, with the row's business and branch.
    for (const Move& m : moves) {
        ex.execute(kInsertNew + QStringLiteral("SELECT ?1, p.id, ?3, ?4, ?5, p.business_id, p.branch_id, NULL FROM "
                                               "products p WHERE p.id = ?2"),
                   {m.document, m.productId, m.day, m.kind, m.quantity});
    }
    // The marks of what was seen of each: asking, or approved with its
    // branch's side booked. They replace those booked before (kept in the
    // moves, never in the records).
    ex.execute(QStringLiteral("DELETE FROM temp.\"stock_new_moves\" WHERE kind IN (%1)").arg(kRemadeMarkKinds));
    for (const auto& [document, day, kind] : marks) {
        ex.execute(kInsertNew + QStringLiteral("VALUES (?1, '', ?2, ?3, 1, NULL, NULL, NULL)"), {document, day, kind});
    }
}

// What the bookings of the noted documents changed of a row.
struct Booked {
    qint64 net = 0;  // what the row's stock gained by them
    // What the documents that no longer move anything (deleted, or gone from
    // the file) had moved on the row: the net of each day, in their order.
    std::vector<std::pair<QString, qint64>> gone;
    // What the documents that no longer move anything had moved on the row,
    // of those deleted and still in the file, by the business day of each
    // one's deletion (its update): what a deletion gave back counts then.
    std::vector<std::pair<QString, qint64>> deleted;
    // What the sales and invoices booked before moved beyond that since
    // (their lines recounted): the net of each day, in their order.
    std::vector<std::pair<QString, qint64>> recounted;
};

// Whether the noted document `pd` is an order or an invoice deleted.
const QString kNotedDeletedSql = QStringLiteral(
    "((substr(pd.\"document\", 1, 2) = 'o:' AND EXISTS (SELECT 1 FROM orders o WHERE o.id = substr(pd.\"document\", "
    "3) AND o.is_deleted = 1)) OR (substr(pd.\"document\", 1, 2) = 'i:' AND EXISTS (SELECT 1 FROM invoices i WHERE "
    "i.id = substr(pd.\"document\", 3) AND i.is_deleted = 1)))");

// One booking of the noted documents (see bookDocuments); `asLive`: each
// read as it stood before its deletion.
QHash<QString, Booked> bookNoted(Executor& ex, bool upgrade, bool asLive) {
    QHash<QString, Booked> booked;
    ex.execute(kNewMovesTableSql);
    ex.execute(kChangesTableSql);
    ex.execute(kWrittenTableSql);
    ex.execute(QStringLiteral("DELETE FROM temp.\"stock_new_moves\";"));
    ex.execute(QStringLiteral("DELETE FROM temp.\"stock_move_changes\";"));
    for (const QString& sql : newMovesSql(asLive)) ex.execute(sql);
    branchOrderMoves(ex, upgrade, asLive);
    // Each order and invoice seen deleted keeps its mark of it.
    if (!asLive) {
        ex.execute(kInsertNew + QStringLiteral("SELECT pd.\"document\", '', '', 'gone', 1, NULL, NULL, NULL FROM "
                                               "\"stock_pending_documents\" pd WHERE %1")
                                    .arg(kNotedDeletedSql));
    }
    // (A branch order's marks move no stock.)
    ex.execute(QStringLiteral(
        "INSERT INTO temp.\"stock_move_changes\" (product_id, business_id, branch_id, stock_date, kind, quantity) "
        "SELECT product_id, business_id, branch_id, stock_date, kind, SUM(quantity) FROM ("
        "SELECT product_id, business_id, branch_id, stock_date, kind, quantity FROM temp.\"stock_new_moves\" "
        "UNION ALL SELECT m.product_id, p.business_id, p.branch_id, m.stock_date, m.kind, -m.quantity "
        "FROM \"stock_pending_documents\" pd CROSS JOIN \"stock_document_moves\" m ON m.\"document\" = pd.\"document\" "
        "JOIN products p ON p.id = m.product_id) "
        "WHERE kind NOT IN (%1) GROUP BY product_id, business_id, branch_id, stock_date, kind HAVING SUM(quantity) "
        "<> 0;").arg(kMarkKinds));
    ex.forEachRow(QStringLiteral("SELECT c.product_id, SUM(%1) FROM temp.\"stock_move_changes\" c GROUP BY "
                                 "c.product_id")
                      .arg(kindNetSql(QStringLiteral("c"))),
                  {}, [&](ResultRow&& r) { booked.insert(readText(r.at(0)), Booked{readInteger(r.at(1))}); });
    ex.execute(addToRecordsSql(QStringLiteral("temp.\"stock_move_changes\"")));
    ex.execute(QStringLiteral("INSERT OR IGNORE INTO temp.\"stock_written_records\" SELECT business_id || ':' || "
                              "COALESCE(branch_id, 'main') || ':' || product_id || ':' || stock_date FROM "
                              "temp.\"stock_move_changes\";"));
    // What the documents that no longer move anything had moved, per row and
    // day (read before their moves are forgotten).
    ex.forEachRow(QStringLiteral(
        "WITH live AS (SELECT \"document\" FROM temp.\"stock_new_moves\" WHERE kind NOT IN (%1) GROUP BY "
        "\"document\", product_id, stock_date, kind HAVING SUM(quantity) <> 0), "
        "c AS (SELECT m.product_id AS product_id, m.stock_date AS stock_date, m.kind AS kind, m.quantity AS quantity, "
        "p.branch_id AS branch_id FROM \"stock_pending_documents\" pd CROSS JOIN \"stock_document_moves\" m ON "
        "m.\"document\" = pd.\"document\" JOIN products p ON p.id = m.product_id WHERE m.kind NOT IN (%1) AND "
        "pd.\"document\" NOT IN (SELECT \"document\" FROM live)) "
        "SELECT c.product_id, c.stock_date, SUM(%2) FROM c GROUP BY c.product_id, c.stock_date HAVING SUM(%2) <> 0 "
        "ORDER BY c.product_id, c.stock_date;")
                      .arg(kMarkKinds, kindNetSql(QStringLiteral("c"))),
                  {}, [&](ResultRow&& r) {
                      booked[readText(r.at(0))].gone.emplace_back(readText(r.at(1)), readInteger(r.at(2)));
                  });
    // The same of the deleted ones, by the day of each one's deletion (an
    // upgrade books no row's change).
    if (!upgrade) ex.forEachRow(QStringLiteral(
        "WITH live AS (SELECT \"document\" FROM temp.\"stock_new_moves\" WHERE kind NOT IN (%1) GROUP BY "
        "\"document\", product_id, stock_date, kind HAVING SUM(quantity) <> 0), "
        "c AS (SELECT m.product_id AS product_id, m.kind AS kind, m.quantity AS quantity, p.branch_id AS branch_id, "
        "CASE substr(pd.\"document\", 1, 2) WHEN 'o:' THEN (SELECT o.updated_at FROM orders o WHERE o.id = "
        "substr(pd.\"document\", 3) AND o.is_deleted = 1) WHEN 'i:' THEN (SELECT i.updated_at FROM invoices i WHERE "
        "i.id = substr(pd.\"document\", 3) AND i.is_deleted = 1) END AS deleted_at "
        "FROM \"stock_pending_documents\" pd CROSS JOIN \"stock_document_moves\" m ON m.\"document\" = "
        "pd.\"document\" JOIN products p ON p.id = m.product_id WHERE m.kind NOT IN (%1) AND pd.\"document\" NOT "
        "IN (SELECT \"document\" FROM live)) "
        "SELECT c.product_id, %3, SUM(%2) FROM c WHERE c.deleted_at IS NOT NULL GROUP BY c.product_id, %3 HAVING "
        "SUM(%2) <> 0 ORDER BY c.product_id, %3;")
                      .arg(kMarkKinds, kindNetSql(QStringLiteral("c")), bookingDayOf(QStringLiteral("c.deleted_at"))),
                  {}, [&](ResultRow&& r) {
                      booked[readText(r.at(0))].deleted.emplace_back(readText(r.at(1)), readInteger(r.at(2)));
                  });
    // What the sales and invoices booked before, and counting still, move
    // now beyond what they moved (their lines recounted), per row and day.
    ex.forEachRow(QStringLiteral(
        "WITH seen AS (SELECT DISTINCT m.\"document\" FROM \"stock_pending_documents\" pd CROSS JOIN "
        "\"stock_document_moves\" m ON m.\"document\" = pd.\"document\" WHERE m.kind = 'out'), "
        "counting AS (SELECT \"document\" FROM temp.\"stock_new_moves\" WHERE kind = 'out' GROUP BY \"document\" "
        "HAVING SUM(quantity) <> 0), "
        "c AS (SELECT n.product_id AS product_id, n.stock_date AS stock_date, n.quantity AS quantity FROM "
        "temp.\"stock_new_moves\" n WHERE n.kind = 'out' AND n.\"document\" IN (SELECT \"document\" FROM seen) "
        "UNION ALL SELECT m.product_id, m.stock_date, -m.quantity FROM seen CROSS JOIN \"stock_document_moves\" m ON "
        "m.\"document\" = seen.\"document\" WHERE m.kind = 'out' AND m.\"document\" IN (SELECT \"document\" FROM "
        "counting)) "
        "SELECT product_id, stock_date, -SUM(quantity) FROM c GROUP BY product_id, stock_date HAVING SUM(quantity) <> 0 "
        "ORDER BY product_id, stock_date;"),
                  {}, [&](ResultRow&& r) {
                      booked[readText(r.at(0))].recounted.emplace_back(readText(r.at(1)), readInteger(r.at(2)));
                  });
    ex.execute(QStringLiteral("DELETE FROM \"stock_document_moves\" WHERE \"document\" IN (SELECT \"document\" FROM "
                              "\"stock_pending_documents\");"));
    ex.execute(QStringLiteral(
        "INSERT INTO \"stock_document_moves\" (\"document\", product_id, stock_date, kind, quantity) SELECT "
        "\"document\", product_id, stock_date, kind, SUM(quantity) FROM temp.\"stock_new_moves\" GROUP BY "
        "\"document\", product_id, stock_date, kind HAVING SUM(quantity) <> 0;"));
    ex.execute(QStringLiteral("DELETE FROM \"stock_pending_documents\";"));
    ex.execute(QStringLiteral("DELETE FROM temp.\"stock_new_moves\";"));
    return booked;
}

// Works out the noted documents' movements and books what changed of them;
// gives the change of each row. An order or an invoice first seen deleted
// (made and deleted on another device between two downloads: nothing was
// booked of it, nor marked) is booked first as it stood before its deletion,
// and then as deleted, as on the device that wrote it: its goods stay where
// it moved them, on its days.
QHash<QString, Booked> bookDocuments(Executor& ex, bool upgrade = false) {
    if (ex.query(QStringLiteral("SELECT 1 FROM \"stock_pending_documents\" LIMIT 1;")).empty()) return {};
    QHash<QString, Booked> booked;
    if (!upgrade) {
        ex.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"stock_first_seen_gone\" (\"document\" TEXT "
                                  "PRIMARY KEY) WITHOUT ROWID;"));
        ex.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"stock_later_documents\" (\"document\" TEXT "
                                  "PRIMARY KEY) WITHOUT ROWID;"));
        ex.execute(QStringLiteral("DELETE FROM temp.\"stock_first_seen_gone\";"));
        const qint64 firstSeenGone = ex.execute(
            QStringLiteral("INSERT INTO temp.\"stock_first_seen_gone\" SELECT pd.\"document\" FROM "
                           "\"stock_pending_documents\" pd WHERE %1 AND NOT EXISTS (SELECT 1 FROM "
                           "\"stock_document_moves\" m WHERE m.\"document\" = pd.\"document\");")
                .arg(kNotedDeletedSql));
        if (firstSeenGone > 0) {
            // Those alone first, the others set aside meanwhile.
            ex.execute(QStringLiteral("DELETE FROM temp.\"stock_later_documents\";"));
            ex.execute(QStringLiteral("INSERT INTO temp.\"stock_later_documents\" SELECT \"document\" FROM "
                                      "\"stock_pending_documents\" WHERE \"document\" NOT IN (SELECT \"document\" "
                                      "FROM temp.\"stock_first_seen_gone\");"));
            ex.execute(QStringLiteral("DELETE FROM \"stock_pending_documents\" WHERE \"document\" NOT IN (SELECT "
                                      "\"document\" FROM temp.\"stock_first_seen_gone\");"));
            booked = bookNoted(ex, upgrade, true);
            ex.execute(QStringLiteral("INSERT INTO \"stock_pending_documents\" SELECT \"document\" FROM "
                                      "temp.\"stock_first_seen_gone\" UNION SELECT \"document\" FROM "
                                      "temp.\"stock_later_documents\";"));
            ex.execute(QStringLiteral("DELETE FROM temp.\"stock_later_documents\";"));
        }
        ex.execute(QStringLiteral("DELETE FROM temp.\"stock_first_seen_gone\";"));
    }
    const QHash<QString, Booked> then = bookNoted(ex, upgrade, false);
    for (auto it = then.cbegin(); it != then.cend(); ++it) {
        Booked& row = booked[it.key()];
        row.net += it->net;
        row.gone.insert(row.gone.end(), it->gone.begin(), it->gone.end());
        row.deleted.insert(row.deleted.end(), it->deleted.begin(), it->deleted.end());
        row.recounted.insert(row.recounted.end(), it->recounted.begin(), it->recounted.end());
    }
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

void createStockBookings(Executor& ex) {
    for (const QString& table : {kMovesTableSql, kPendingDocumentsSql, kPendingRowsSql}) ex.execute(table);
    // A file whose bookings knew neither manufacturing nor the mark of a
    // deletion (its triggers of the stock moves not there yet): its records
    // count what its manufacturing orders moved among the rows' changes, and
    // its deleted documents' goods where they were booked. Both marked as
    // booked, so that a later change of them books only what differs.
    const auto exists = [&](const char* type, const char* name) {
        return !ex.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2"),
                         {QString::fromLatin1(type), QString::fromLatin1(name)})
                    .empty();
    };
    if (!exists("trigger", "stock_pending_manufacturing_stock_moves_insert")) {
        if (exists("table", "manufacturing_stock_moves")) {
            ex.execute(QStringLiteral("INSERT OR IGNORE INTO \"stock_document_moves\" (\"document\", product_id, "
                                      "stock_date, kind, quantity) SELECT document, product_id, stock_date, kind, "
                                      "quantity FROM (%1) WHERE quantity <> 0;")
                           .arg(manufacturingMovesSql(QStringLiteral(
                               "SELECT DISTINCT 'm:' || order_id AS \"document\" FROM manufacturing_stock_moves"))));
        }
        ex.execute(QStringLiteral(
            "INSERT OR IGNORE INTO \"stock_document_moves\" (\"document\", product_id, stock_date, kind, quantity) "
            "SELECT 'o:' || id, '', '', 'gone', 1 FROM orders WHERE is_deleted = 1 UNION ALL SELECT 'i:' || id, '', "
            "'', 'gone', 1 FROM invoices WHERE is_deleted = 1;"));
    }
    for (const QString& statement : stockBookingsSql()) ex.execute(statement);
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

void noteStockCountsAt(Executor& ex, const QString& productId, std::optional<qint64> before, const QDateTime& at) {
    ex.execute(QStringLiteral("INSERT INTO \"stock_pending_rows\" (product_id, \"before\", \"at\") VALUES (?1, ?2, ?3) "
                              "ON CONFLICT(product_id) DO UPDATE SET \"at\" = excluded.\"at\""),
               {productId, before ? SqlValue{*before} : SqlValue{}, toSql(at)});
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
        // (The new rows first, each line found by its product: CROSS JOIN keeps
        // that order, whatever the planner thinks of a table it has no figures of.)
        "INSERT OR IGNORE INTO \"stock_pending_documents\" SELECT 'o:' || oi.order_id FROM \"stock_pending_rows\" r "
        "CROSS JOIN order_items oi ON oi.product_id = r.product_id WHERE r.\"before\" IS NULL "
        "UNION SELECT 'i:' || ii.invoice_id FROM \"stock_pending_rows\" r CROSS JOIN invoice_items ii ON "
        "ii.product_id = r.product_id WHERE r.\"before\" IS NULL "
        "UNION SELECT 's:' || sii.supplier_invoice_id FROM \"stock_pending_rows\" r CROSS JOIN "
        "supplier_invoice_items sii ON sii.product_id = r.product_id WHERE r.\"before\" IS NULL;"));
    // (The manufacturing orders' stock moves, read once, when a row is new.)
    if (!ex.query(QStringLiteral("SELECT 1 FROM \"stock_pending_rows\" WHERE \"before\" IS NULL LIMIT 1;")).empty()) {
        ex.execute(QStringLiteral(
            "INSERT OR IGNORE INTO \"stock_pending_documents\" SELECT DISTINCT 'm:' || order_id FROM "
            "manufacturing_stock_moves WHERE product_id IN (SELECT product_id FROM \"stock_pending_rows\" WHERE "
            "\"before\" IS NULL);"));
    }
    QHash<QString, Booked> booked = bookDocuments(ex);

    // Each noted row's change of stock that the documents' movements do not
    // explain, and each row whose documents moved while its stock did not.
    struct Residual {
        QString productId, businessId;
        std::optional<QString> branchId;
        QString day;
        qint64 change = 0;
        bool stockKept = false;  // the row's stock as it was before the transaction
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
            .arg(bookingDayOf(QStringLiteral("COALESCE(r.\"at\", p.updated_at, p.created_at)"))),
        {}, [&](ResultRow&& r) {
            Residual res;
            res.productId = readText(r.at(0));
            const bool isNew = isNull(r.at(1));
            const qint64 before = isNew ? 0 : readInteger(r.at(1));
            res.businessId = readText(r.at(3));
            if (!isNull(r.at(4))) res.branchId = readText(r.at(4));
            // A change on the day of the row's update (a document that came
            // after its row there too: the row's change was booked then);
            // unless the download said when it counts ("at"): a new row's
            // first stock on the day the server says it was made, an older
            // copy than this device's own on the day it is written here.
            // A row made here is updated as it is made.
            res.day = readText(r.at(5));
            res.change = readInteger(r.at(2)) - before - booked.value(res.productId).net;
            res.stockKept = !isNew && readInteger(r.at(2)) == before;
            touched << res.productId;
            residuals.push_back(std::move(res));
        });

    // A document that went (deleted, or gone from the file) leaves its goods
    // where it moved them, on its days, as changes of those days: what the
    // row's stock did since (the deleted goods given back, another copy of
    // the row) is the row's own change, on its day. And a recount below.
    {
        std::vector<Residual> split;
        for (Residual& r : residuals) {
            // (The days' changes may add up to none.)
            for (const auto& [day, net] : booked.value(r.productId).gone) {
                Residual part = r;
                part.day = day;
                part.change = net;
                r.change -= net;
                split.push_back(std::move(part));
            }
            // What a deletion gave back (the ledger's) counts on the day of
            // the deletion, not on that of a copy of the row later than it
            // (another change of the row since): as much of the row's change
            // as goes the way of the goods the deleted document had moved,
            // up to them.
            for (const auto& [day, net] : booked.value(r.productId).deleted) {
                const qint64 back = -net;
                if (back == 0 || r.change == 0 || (back > 0) != (r.change > 0) || r.day <= day) continue;
                Residual part = r;
                part.day = day;
                part.change = back > 0 ? std::min(back, r.change) : std::max(back, r.change);
                r.change -= part.change;
                split.push_back(std::move(part));
            }
            // A sale or an invoice recounted (its lines downloaded alone)
            // while the row keeps its stock: the row held what it held on
            // every day, so what the recount moves is given back on its own
            // days, not on the row's.
            if (r.stockKept) {
                for (const auto& [day, net] : booked.value(r.productId).recounted) {
                    Residual part = r;
                    part.day = day;
                    part.change = -net;
                    r.change += net;
                    split.push_back(std::move(part));
                }
            }
            if (r.change != 0) split.push_back(std::move(r));
        }
        residuals = std::move(split);
    }

    qint64 written = 0;
    ex.execute(kWrittenTableSql);
    static const QString kResidualSql = QStringLiteral(
        "INSERT INTO product_stock_days (id, business_id, branch_id, product_id, stock_date, opening_stock, "
        "closing_stock, adjusted_stock, created_at, updated_at, stock_in, stock_out, branch_deliveries, returned) "
        "SELECT ?1, ?2, ?3, ?4, ?5, MAX(COALESCE((SELECT quantity FROM products WHERE id = ?4), 0) - ?7, 0), "
        "MAX(COALESCE((SELECT quantity FROM products WHERE id = ?4), 0), 0), ?6, CAST(strftime('%s', 'now') AS "
        "INTEGER), CAST(strftime('%s', 'now') AS INTEGER), 0, 0, 0, 0 WHERE 1 "
        "ON CONFLICT(id) DO UPDATE SET adjusted_stock = adjusted_stock + excluded.adjusted_stock, updated_at = "
        "excluded.updated_at");
    for (const Residual& r : residuals) {
        const QString id = r.businessId + u':' + r.branchId.value_or(QStringLiteral("main")) + u':' + r.productId +
                           u':' + r.day;
        ex.execute(kResidualSql,
                   {id, r.businessId, toSql(r.branchId), r.productId, r.day, r.change, r.change});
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

namespace {

// The branch orders of a file being upgraded, found by one reading of its
// orders: the upgrade's statements join their lines and rows alone, never
// every order line against every product row (a shop's sales are counted
// in millions, its branch orders in thousands at most). `approved_here`: a
// request that this device approved (its outbox kept the approval it sent),
// not one whose approval came by a download.
void noteUpgradedBranchOrders(Executor& ex) {
    ex.execute(QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS \"stock_upgrade_orders\" (\"id\" TEXT PRIMARY KEY, \"business_id\" TEXT, "
        "\"branch_id\" TEXT, \"status\" TEXT, \"is_return\" INTEGER, \"reserved\" INTEGER, \"created_at\" INTEGER, "
        "\"updated_at\" INTEGER, \"approved_here\" INTEGER NOT NULL DEFAULT 0);"));
    ex.execute(QStringLiteral("DELETE FROM temp.\"stock_upgrade_orders\";"));
    ex.execute(QStringLiteral(
        "INSERT INTO temp.\"stock_upgrade_orders\" (id, business_id, branch_id, status, is_return, reserved, "
        "created_at, updated_at) SELECT id, business_id, branch_id, status, is_return = 1, stock_reserved = 1, "
        "created_at, updated_at FROM orders WHERE is_deleted = 0 AND (is_return = 1 OR substr(order_number, 1, 5) "
        "IS 'BORD-');"));
    // (The outbox read once, each of its order updates looked up among
    // these: CROSS JOIN keeps that order.)
    ex.execute(QStringLiteral(
        "UPDATE temp.\"stock_upgrade_orders\" SET approved_here = 1 WHERE id IN (SELECT c.id FROM sync_queue q "
        "CROSS JOIN temp.\"stock_upgrade_orders\" c ON c.id = q.record_id WHERE q.table_name = 'orders' AND "
        "q.action_type = 'update' AND c.status = 'completed' AND c.is_return = 0 AND json_valid(q.payload) AND "
        "json_extract(q.payload, '$.status') = 'completed');"));
}

void forgetUpgradedBranchOrders(Executor& ex) {
    for (const char* table : {"stock_upgrade_orders", "stock_upgrade_lines", "stock_upgrade_names"})
        ex.execute(QStringLiteral("DROP TABLE IF EXISTS temp.\"%1\";").arg(QLatin1String(table)));
}

// What the earlier program counted on rows by the names its branch orders'
// lines carry (see bookEveryDocument), into temp.stock_new_moves.
void bookUpgradedNamedRows(Executor& ex) {
    // The completed ones' lines, each with the key of the name it carries.
    ex.execute(QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS \"stock_upgrade_lines\" (\"order_id\" TEXT, \"business_id\" TEXT, "
        "\"branch_id\" TEXT, \"is_return\" INTEGER, \"created_at\" INTEGER, \"product_id\" TEXT, \"name_key\" TEXT, "
        "\"quantity\" INTEGER);"));
    ex.execute(QStringLiteral("DELETE FROM temp.\"stock_upgrade_lines\";"));
    ex.execute(QStringLiteral(
        "INSERT INTO temp.\"stock_upgrade_lines\" SELECT c.id, c.business_id, c.branch_id, c.is_return, "
        "c.created_at, oi.product_id, product_fold_key(NULL, oi.product_name), oi.quantity FROM "
        "temp.\"stock_upgrade_orders\" c CROSS JOIN order_items oi ON oi.order_id = c.id WHERE c.status = "
        "'completed' AND (c.is_return = 1 OR c.branch_id IS NOT NULL);"));
    if (ex.query(QStringLiteral("SELECT 1 FROM temp.\"stock_upgrade_lines\" LIMIT 1;")).empty()) return;
    // The rows that carry those names now (until: none), or carried them
    // until a time (their former names): the products and the former names
    // read once each, their keys looked up among the lines'.
    ex.execute(QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS \"stock_upgrade_names\" (\"name_key\" TEXT, \"business_id\" TEXT, "
        "\"product_id\" TEXT, \"until\" INTEGER);"));
    ex.execute(QStringLiteral("DELETE FROM temp.\"stock_upgrade_names\";"));
    ex.execute(QStringLiteral(
        "INSERT INTO temp.\"stock_upgrade_names\" SELECT k, business_id, id, NULL FROM (SELECT product_fold_key(NULL, "
        "name) AS k, business_id, id FROM products WHERE is_deleted = 0) WHERE k IN (SELECT name_key FROM "
        "temp.\"stock_upgrade_lines\");"));
    // (A file older than the former names has none.)
    if (!ex.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'product_former_names'")).empty()) {
        ex.execute(QStringLiteral(
            "INSERT INTO temp.\"stock_upgrade_names\" SELECT name_key, business_id, product_id, until FROM "
            "product_former_names WHERE name_key IN (SELECT name_key FROM temp.\"stock_upgrade_lines\");"));
    }
    // A branch's goods of an approved request on the branch's row, a
    // return's on a main row; never the row the line names.
    const QString side = QStringLiteral(
        "p.is_deleted = 0 AND p.id IS NOT l.product_id AND CASE WHEN l.is_return = 1 THEN p.branch_id IS NULL ELSE "
        "p.branch_id IS l.branch_id END");
    const QString select = kInsertNew + QStringLiteral(
        "SELECT 'upgrade', p.id, %1, CASE WHEN l.is_return = 1 THEN 'returned' ELSE 'in' END, SUM(l.quantity), "
        "p.business_id, p.branch_id, l.branch_id FROM %2 WHERE %3 GROUP BY p.id, l.order_id")
                               .arg(bookingDayOf(QStringLiteral("l.created_at")));
    // Of the name a row carries now.
    ex.execute(select.arg(QStringLiteral("temp.\"stock_upgrade_lines\" l JOIN temp.\"stock_upgrade_names\" n ON "
                                         "n.name_key = l.name_key AND n.until IS NULL CROSS JOIN products p ON p.id "
                                         "= n.product_id"),
                          QStringLiteral("p.business_id = l.business_id AND ") + side));
    // Of a name it carried when the order was made and left later (each
    // line once on a row, however many times the row carried the name).
    ex.execute(select.arg(QStringLiteral("(SELECT DISTINCT l.rowid AS line, n.product_id AS product_id FROM "
                                         "temp.\"stock_upgrade_lines\" l JOIN temp.\"stock_upgrade_names\" n ON "
                                         "n.name_key = l.name_key AND n.business_id = l.business_id AND n.until >= "
                                         "l.created_at) m CROSS JOIN temp.\"stock_upgrade_lines\" l ON l.rowid = "
                                         "m.line CROSS JOIN products p ON p.id = m.product_id"),
                          QStringLiteral("product_fold_key(NULL, p.name) IS NOT l.name_key AND ") + side));
}

}  // namespace

void bookEveryDocument(Executor& ex) {
    ex.execute(QStringLiteral("INSERT OR IGNORE INTO \"stock_pending_documents\" SELECT 'o:' || id FROM orders UNION "
                              "ALL SELECT 'i:' || id FROM invoices UNION ALL SELECT 's:' || id FROM supplier_invoices;"));
    bookDocuments(ex, true);
    noteUpgradedBranchOrders(ex);
    // What the earlier program counted on rows by the names its branch
    // orders' lines carry, on the order's day, beside what the records it
    // left hold: a branch's goods of an approved request on the branch's
    // row of the line's name, a return's goods on the main row of its name;
    // of the name a row carries now, or carried when the order was made and
    // left later (its former names). (Its records held each write's change
    // less those counts: booked so, the rows' past days keep the stock they
    // showed.)
    ex.execute(kNewMovesTableSql);
    ex.execute(QStringLiteral("DELETE FROM temp.\"stock_new_moves\";"));
    bookUpgradedNamedRows(ex);
    ex.execute(addToRecordsSql(QStringLiteral("temp.\"stock_new_moves\"")));
    ex.execute(QStringLiteral("DELETE FROM temp.\"stock_new_moves\";"));
    // A request still pending: the earlier program kept its reservation
    // among the changes of the row (of the day it was written: the day it
    // asked, or a download's), which its booking now explains: no change
    // any more, so that the goods leave once.
    const std::vector<ResultRow> reserved = ex.query(QStringLiteral(
        "SELECT p.business_id || ':' || COALESCE(p.branch_id, 'main') || ':' || p.id || ':', %1, SUM(oi.quantity) "
        "FROM temp.\"stock_upgrade_orders\" c CROSS JOIN order_items oi ON oi.order_id = c.id CROSS JOIN products p "
        "ON p.id = oi.product_id WHERE p.business_id = c.business_id AND c.status = 'pending' AND c.reserved = 1 AND "
        "c.is_return = 0 GROUP BY c.id, p.id")
                                                         .arg(bookingDayOf(QStringLiteral("c.created_at"))));
    for (const ResultRow& r : reserved) {
        const QString key = readText(r.at(0));
        const qint64 quantity = readInteger(r.at(2));
        if (quantity <= 0) continue;
        ex.execute(QStringLiteral("UPDATE product_stock_days SET adjusted_stock = adjusted_stock + ?3 WHERE id = "
                                  "(SELECT d.id FROM product_stock_days d WHERE d.id >= ?1 || ?2 AND d.id < ?1 || "
                                  "'~' AND d.adjusted_stock <= -?3 ORDER BY d.id LIMIT 1)"),
                   {key, readText(r.at(1)), quantity});
    }
    // Another device's request, downloaded pending and again approved: the
    // earlier program kept its reservation among the row's changes of the
    // first download's day (between the day it asked and the review's) and
    // the same units back on the later download's (its count of the
    // approved goods took their place). The request's booking explains both:
    // no change any more, so that the goods leave once, on the day it asked,
    // and the days between keep the stock the shelf held. A request this
    // device approved was never downloaded so: its records are the shop's
    // own changes (counts, adjustments), and stay.
    const std::vector<ResultRow> approved = ex.query(
        QStringLiteral("SELECT p.business_id || ':main:' || p.id || ':', %1, %2, SUM(oi.quantity) FROM "
                       "temp.\"stock_upgrade_orders\" c CROSS JOIN order_items oi ON oi.order_id = c.id CROSS JOIN "
                       "products p ON p.id = oi.product_id WHERE p.business_id = c.business_id AND p.branch_id IS "
                       "NULL AND c.status = 'completed' AND c.is_return = 0 AND c.approved_here = 0 GROUP BY c.id, "
                       "p.id")
            .arg(bookingDayOf(QStringLiteral("c.created_at")), bookingDayOf(QStringLiteral("c.updated_at"))));
    for (const ResultRow& r : approved) {
        const QString key = readText(r.at(0));
        const qint64 quantity = readInteger(r.at(3));
        if (quantity <= 0) continue;
        const std::vector<ResultRow> reserved = ex.query(
            QStringLiteral("SELECT id FROM product_stock_days WHERE id >= ?1 || ?2 AND id <= ?1 || ?3 AND "
                           "adjusted_stock <= -?4 ORDER BY id LIMIT 1"),
            {key, readText(r.at(1)), readText(r.at(2)), quantity});
        if (reserved.empty()) continue;
        const std::vector<ResultRow> back = ex.query(
            QStringLiteral("SELECT id FROM product_stock_days WHERE id > ?1 AND id >= ?2 || ?3 AND id < ?2 || '~' AND "
                           "adjusted_stock >= ?4 ORDER BY id LIMIT 1"),
            {readText(reserved.front().at(0)), key, readText(r.at(2)), quantity});
        if (back.empty()) continue;
        ex.execute(QStringLiteral("UPDATE product_stock_days SET adjusted_stock = adjusted_stock + ?2 WHERE id = ?1"),
                   {readText(reserved.front().at(0)), quantity});
        ex.execute(QStringLiteral("UPDATE product_stock_days SET adjusted_stock = adjusted_stock - ?2 WHERE id = ?1"),
                   {readText(back.front().at(0)), quantity});
    }
    forgetUpgradedBranchOrders(ex);
    ex.execute(QStringLiteral("DELETE FROM \"stock_pending_rows\";"));
    ex.execute(kWrittenTableSql);
    ex.execute(QStringLiteral("DELETE FROM temp.\"stock_written_records\";"));
}

void upgradeBranchOrderBookings(Executor& ex) {
    // (A file without the table gets it whole with the schema's own.)
    bool present = false, hasAt = false;
    ex.forEachRow(QStringLiteral("SELECT name FROM pragma_table_info('stock_pending_rows')"), {}, [&](ResultRow&& r) {
        present = true;
        hasAt = hasAt || readText(r.at(0)) == QLatin1String("at");
    });
    if (present && !hasAt) ex.execute(QStringLiteral("ALTER TABLE \"stock_pending_rows\" ADD COLUMN \"at\" INTEGER;"));
    // (Booked by this program's rules already: a file upgraded from before
    // the bookings in the same start.)
    if (ex.query(QStringLiteral("SELECT 1 FROM pragma_table_info('stock_document_moves') WHERE name = "
                                "'business_id'"))
            .empty()) {
        return;
    }
    ex.execute(QStringLiteral(
        "UPDATE product_stock_days SET adjusted_stock = adjusted_stock + x.q, branch_deliveries = branch_deliveries + "
        "x.q FROM (SELECT p.business_id || ':' || COALESCE(p.branch_id, 'main') || ':' || m.product_id || ':' || "
        "m.stock_date AS id, SUM(CASE m.kind WHEN 'released' THEN -m.quantity ELSE m.quantity END) AS q FROM "
        "\"stock_document_moves\" m JOIN products p ON p.id = m.product_id WHERE m.kind IN ('reserved', 'released') "
        "GROUP BY 1) x WHERE product_stock_days.id = x.id;"));
    // The moves kept without the business and branch of their rows (their
    // product rows' own), the reservations among the deliveries.
    ex.execute(QStringLiteral(
        "CREATE TABLE \"stock_document_moves_kept\" (\"document\" TEXT NOT NULL, \"product_id\" TEXT NOT NULL, "
        "\"stock_date\" TEXT NOT NULL, \"kind\" TEXT NOT NULL, \"quantity\" INTEGER NOT NULL, PRIMARY KEY "
        "(\"document\", \"product_id\", \"stock_date\", \"kind\")) WITHOUT ROWID;"));
    ex.execute(QStringLiteral(
        "INSERT INTO \"stock_document_moves_kept\" SELECT \"document\", product_id, stock_date, CASE WHEN kind IN "
        "('reserved', 'released') THEN 'deliveries' ELSE kind END, SUM(CASE kind WHEN 'released' THEN -quantity ELSE "
        "quantity END) FROM \"stock_document_moves\" GROUP BY 1, 2, 3, 4 HAVING SUM(CASE kind WHEN 'released' THEN "
        "-quantity ELSE quantity END) <> 0;"));
    ex.execute(QStringLiteral("DROP TABLE \"stock_document_moves\";"));
    ex.execute(QStringLiteral("ALTER TABLE \"stock_document_moves_kept\" RENAME TO \"stock_document_moves\";"));
    ex.execute(QStringLiteral(
        "INSERT OR IGNORE INTO \"stock_document_moves\" (\"document\", product_id, stock_date, kind, quantity) "
        "SELECT 'o:' || o.id, '', CASE o.status WHEN 'completed' THEN %1 ELSE %2 END, "
        "CASE o.status WHEN 'completed' THEN 'approved' ELSE 'asked' END, 1 FROM orders o "
        "WHERE o.is_deleted = 0 AND o.status IN ('completed', 'pending') AND o.is_return = 0 AND "
        "substr(o.order_number, 1, 5) IS 'BORD-';")
                   .arg(bookingDayOf(QStringLiteral("o.updated_at")), bookingDayOf(QStringLiteral("o.created_at"))));
}

void bookStockOfDocuments(Executor& ex) {
    createStockBookings(ex);
    bookEveryDocument(ex);
}

}  // namespace vx::db
