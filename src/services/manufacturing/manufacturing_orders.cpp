/*
 * Reads, creates and edits manufacturing orders of the types manufacture, unbuild and scrap, for
 * the business of the current session. Reads go through the database either once or as a watch,
 * and the page's filter is turned into one condition that serves both the count and the rows.
 * Creating an order first checks the input that needs no database. It then checks the right, the
 * source order, the product and the reference inside the write, before it inserts the order and,
 * for a manufacture, one line per component of the bill. An order is never stored here as done:
 * the caller learns from the result that completion was asked for. References are proposed ahead
 * of time and checked again when the order is created.
 */
#include "services/manufacturing/manufacturing_orders.h"

#include "core/utils/exceptions.h"
#include "core/utils/formatters.h"
#include "core/utils/number_parsers.h"
#include "data/local/tables/manufacturing_components_table.h"
#include "data/local/tables/manufacturing_order_components_table.h"
#include "data/local/tables/users_table.h"
#include "services/auth/permission_keys.h"
#include "services/kit/product_kinds.h"
#include "services/kit/service_kit.h"
#include "services/sync/sync_notifier.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vx::manufacturing {

namespace {

// Gives the free functions and static methods here a translation context of their own, so that the
// texts are looked up under "ManufacturingOrders".
struct OrdersText {
    Q_DECLARE_TR_FUNCTIONS(ManufacturingOrders)
};

// The conditions of the page's list, its arguments in the order of the
// placeholders; the business and the type always, the rest when filtered.
struct ManufacturingOrderConditions {
    // A fragment without the word WHERE. Its columns carry the prefix "o.", so a query using it
    // must name the orders table "o".
    QString sql;
    // Placeholders are positional: a clause and its argument must be added together, and a query
    // that has more placeholders after this fragment appends their values behind these.
    std::vector<db::SqlValue> args;
};

// A filter with state "all", components "ready" and search "MO/0" gives three clauses after the
// fixed ones are counted as one, and the arguments business, type, "ready", "mo/0". The same
// result feeds the count and the page, so the total and the rows follow the same filter.
ManufacturingOrderConditions manufacturingOrderConditionsOf(const QString& businessId, const OrderFilter& filter) {
    ManufacturingOrderConditions c;
    c.sql = QStringLiteral("o.business_id = ? AND o.operation_type = ?");
    c.args = {businessId, filter.operationType};
    // "all" is a marker for no filter, not a stored status; passing it on as a value would look
    // for orders whose status is literally "all".
    if (filter.state != QLatin1String("all")) {
        c.sql += QStringLiteral(" AND o.status = ?");
        c.args.emplace_back(filter.state);
    }
    if (filter.components != QLatin1String("all")) {
        c.sql += QStringLiteral(" AND o.component_status = ?");
        c.args.emplace_back(filter.components);
    }
    if (!filter.search.isEmpty()) {
        // The reference in lower case holds the search in lower case.
        c.sql += QStringLiteral(" AND instr(lower(o.reference), ?) > 0");
        // The search text is matched by instr, not LIKE, so "%" and "_" in it are ordinary
        // characters. It is not trimmed here.
        c.args.emplace_back(filter.search.toLower());
    }
    return c;
}

// A finished product of the business, not deleted, joined to an order by its id.
QString finishedProductJoinSql() {
    // The product's conditions stand in the ON part of a LEFT JOIN on purpose: an order whose
    // product was deleted or is of another kind still appears, with a null name. Moved to WHERE,
    // they would drop such orders from the list while the count, which does not join, still
    // included them.
    return QStringLiteral("LEFT JOIN products p ON p.id = o.product_id AND p.business_id = o.business_id "
                          "AND p.is_deleted = 0 AND ") +
           kit::kindConditionSql(kit::ProductKind::Finished, QStringLiteral("p"));
}

// Guards creation, because the reference prefix falls back to "MO" for a type it does not know.
bool isManufacturingOperationType(const QString& type) {
    return type == QLatin1String(kManufacture) || type == QLatin1String(kUnbuild) || type == QLatin1String(kScrap);
}

// The reference numbers of the business's orders: "MO/", "UB/" or "SC/" and digits.
const QString kReferenceNumbersSql = QStringLiteral(
    "SELECT DISTINCT CAST(substr(reference, 4) AS INTEGER) AS n FROM manufacturing_orders "
    "WHERE business_id = ?1 AND (reference GLOB 'MO/[0-9]*' OR reference GLOB 'UB/[0-9]*' "
    "OR reference GLOB 'SC/[0-9]*') AND substr(reference, 4) NOT GLOB '*[^0-9]*' ORDER BY n");

}  // namespace

QString ManufacturingOrders::requiredMessage() { return OrdersText::tr("Required"); }
QString ManufacturingOrders::positiveNumberMessage() { return OrdersText::tr("Enter a number above zero"); }
QString ManufacturingOrders::noFinishedProductMessage() {
    return OrdersText::tr("Add a finished product before creating an order.");
}
QString ManufacturingOrders::referenceTakenMessage(const QString& reference) {
    return OrdersText::tr("Another order already has the reference %1.").arg(reference);
}
// Sums the unbuilds of one source order whose stock has been applied. An unbuild that was just
// created has stock_applied 0 and does not count yet. TOTAL gives 0.0 where SUM would give null,
// so a source order without unbuilds needs no special case.
double ManufacturingOrders::unbuiltOf(db::Executor& ex, const QString& businessId, const QString& sourceOrderId) {
    const auto summed = ex.query(
        QStringLiteral("SELECT TOTAL(quantity) FROM manufacturing_orders WHERE business_id = ?1 AND "
                       "operation_type = ?2 AND source_order_id = ?3 AND stock_applied = 1"),
        {businessId, QString::fromLatin1(kUnbuild), sourceOrderId});
    return summed.empty() ? 0.0 : db::readReal(summed.front().at(0));
}

QString ManufacturingOrders::unbuildLimitMessage(const QString& sourceReference, double left) {
    // What is left can fall below zero when more was unbuilt than made; the message then shows 0
    // instead of a negative number.
    return OrdersText::tr("Only %1 of %2 can still be unbuilt.").arg(Fmt::num(std::max(left, 0.0)), sourceReference);
}

// Accepts quantities above zero up to and including kMaxQuantity. Fractions pass.
void ManufacturingOrders::requireQuantity(double quantity) {
    if (quantity < 0) throw Exception(quantityNegativeMessage());
    // NaN compares false with everything, so neither the test before nor the one after would stop
    // it; it has to be asked for by name. Positive infinity is caught by the upper limit, negative
    // infinity by the first test.
    if (std::isnan(quantity) || quantity == 0) throw Exception(positiveNumberMessage());
    if (quantity > double(kMaxQuantity)) throw Exception(quantityTooLargeMessage());
}

QString ManufacturingOrders::rightMessage() {
    return OrdersText::tr("You do not have permission to manage manufacturing.");
}
QString ManufacturingOrders::orderNotFoundMessage() { return OrdersText::tr("Manufacturing order not found"); }

// Counts the orders that pass the filter, then reads one page of them. The total covers the whole
// filtered list, not just the page, so a pager can be built from it.
OrdersWindow ManufacturingOrders::readWindow(db::Executor& ex, const QString& businessId, const OrderFilter& filter,
                                             qint64 offset, qint64 limit) {
    const ManufacturingOrderConditions c = manufacturingOrderConditionsOf(businessId, filter);
    OrdersWindow window;
    const auto counted =
        ex.query(QStringLiteral("SELECT COUNT(*) FROM manufacturing_orders o WHERE ") + c.sql, c.args);
    window.total = db::readInteger(counted.front().at(0));
    // A page past the end, or a limit of zero or less, gives the total with no lines. Leaving here
    // also keeps the size reserved below positive.
    if (window.total <= offset || limit <= 0) return window;

    std::vector<db::SqlValue> args = c.args;
    // Limit before offset, the order of the two placeholders at the end of the query; they follow
    // the filter's arguments because their placeholders come last.
    args.emplace_back(limit);
    args.emplace_back(offset);
    const db::ManufacturingOrdersTable orders;
    // With 45 orders, offset 40 and limit 20 this reserves 5 places, not 20.
    window.lines.reserve(std::size_t(std::min(limit, window.total - offset)));
    // Newest first. The rowid settles the order of rows created at the same moment; without it two
    // pages could repeat or skip such a row.
    ex.forEachRow(QStringLiteral("SELECT o.*, p.name AS finished_name FROM manufacturing_orders o ") +
                      finishedProductJoinSql() + QStringLiteral(" WHERE ") + c.sql +
                      QStringLiteral(" ORDER BY o.created_at DESC, o.rowid DESC LIMIT ? OFFSET ?"),
                  args, [&](db::ResultRow&& r) {
                      OrderLine line;
                      line.order = orders.map(r);
                      const db::SqlValue& name = r.at(QStringLiteral("finished_name"));
                      // A null name means the join found no live finished product; the line then
                      // keeps an unset product name and the order is still shown.
                      if (!db::isNull(name)) line.productName = db::readText(name);
                      window.lines.push_back(std::move(line));
                  });
    return window;
}

// The business id is copied out of the session when the watch starts, so a running watch stays
// with that business; after a change of business or filter a new one has to be opened. Data and
// errors reach the two callbacks given.
db::QueryWatch ManufacturingOrders::watchWindow(db::AppDatabase& database, const AppSession& session,
                                                OrderFilter filter, qint64 offset, qint64 limit,
                                                std::function<void(OrdersWindow)> onData,
                                                std::function<void(std::exception_ptr)> onError) {
    return database.watch<OrdersWindow>(
        [businessId = session.businessId, filter = std::move(filter), offset, limit](db::Executor& ex) {
            return ex.reading([&] { return readWindow(ex, businessId, filter, offset, limit); });
        },
        std::move(onData), std::move(onError));
}

// Number 42 of an unbuild gives "UB/00042". The padding only lengthens: 123456 stays "MO/123456".
// Types other than unbuild and scrap take "MO".
QString ManufacturingOrders::referenceOf(const QString& operationType, qint64 number) {
    const QString prefix = operationType == QLatin1String(kUnbuild) ? QStringLiteral("UB")
                           : operationType == QLatin1String(kScrap) ? QStringLiteral("SC")
                                                                    : QStringLiteral("MO");
    return prefix + QLatin1Char('/') + QString::number(number).rightJustified(5, QLatin1Char('0'));
}

// Finds the lowest positive number that no reference of the business uses. The three prefixes
// share one series: with MO/00001, UB/00002 and MO/00004 the answer is 3, whatever the type of the
// next order. References that are not a known prefix followed by digits alone are ignored.
qint64 ManufacturingOrders::firstFreeNumber(db::Executor& ex, const QString& businessId) {
    qint64 next = 1;
    for (const db::ResultRow& row : ex.query(kReferenceNumbersSql, {businessId})) {
        const qint64 n = db::readInteger(row.at(0));
        // Skips numbers below the candidate, such as the 0 of "MO/00000".
        if (n < next) continue;
        // Relies on the query giving distinct numbers in ascending order: the first one above the
        // candidate proves that the candidate is free.
        if (n > next) break;
        ++next;
    }
    return next;
}

// Gathers what the form for a new order offers. For a manufacture the source orders and lots stay
// empty, since such an order draws on neither.
QCoro::Task<OrderChoices> ManufacturingOrders::choices(QString operationType) {
    const AppSession session = kit::requireSession(container_);
    db::AppDatabase& database = container_.read(db::dbProvider);
    // Unbuild and scrap refer to something that exists already: a finished order or, for scrap,
    // also a batch.
    const bool drawsOnOrders = operationType == QLatin1String(kUnbuild) || operationType == QLatin1String(kScrap);
    auto read = [businessId = session.businessId, operationType, drawsOnOrders](db::Executor& ex) {
        return ex.reading([&] {
            OrderChoices c;
            for (const db::ResultRow& r :
                 ex.query(QStringLiteral("SELECT id, name, role FROM users WHERE business_id = ? AND is_active = 1 "
                                         "ORDER BY name ASC"),
                          {businessId}))
                c.users.push_back({db::readText(r.at(0)), db::readText(r.at(1)), db::readText(r.at(2))});
            if (drawsOnOrders) {
                ex.forEachRow(QStringLiteral("SELECT o.id, o.reference, o.product_id, p.name, o.quantity, "
                                             "o.lot_record_id FROM manufacturing_orders o ") +
                                  finishedProductJoinSql() +
                                  QStringLiteral(" WHERE o.business_id = ? AND o.operation_type = 'manufacture' "
                                                 "AND o.status = 'done' ORDER BY o.completed_at DESC"),
                              {businessId}, [&](db::ResultRow&& r) {
                                  SourceOrderChoice s;
                                  s.id = db::readText(r.at(0));
                                  s.reference = db::readText(r.at(1));
                                  s.productId = db::readText(r.at(2));
                                  // A source order whose product is gone is still offered, without
                                  // a name; creation checks the product again.
                                  if (!db::isNull(r.at(3))) s.productName = db::readText(r.at(3));
                                  s.quantity = db::readReal(r.at(4));
                                  if (!db::isNull(r.at(5))) s.lotRecordId = db::readText(r.at(5));
                                  c.sourceOrders.push_back(std::move(s));
                              });
                const db::ManufacturingRecordsTable records;
                db::Query lots;
                lots.where = records.businessId().equals(businessId) &&
                             records.recordType().equals(QStringLiteral("lots"));
                lots.orderBy = {records.recordDate().desc()};
                c.lots = ex.select(records, lots);
            }
            // A proposal, not a reservation: two forms opened at the same time can show the same
            // reference, and the second one saved is refused by the check on creation.
            c.proposedReference = referenceOf(operationType, firstFreeNumber(ex, businessId));
            return c;
        });
    };
    QCoro::Task<OrderChoices> reading = database.run(std::move(read));
    OrderChoices result = co_await std::move(reading);
    co_return result;
}

// Stores a new order and returns its id. The order of steps matters: text is trimmed and plain
// input is checked before the database is touched, and whatever depends on stored rows is checked
// inside the write, next to the inserts it protects.
QCoro::Task<CreatedOrder> ManufacturingOrders::create(NewOrder order, QDateTime now) {
    const AppSession session = kit::requireSession(container_);
    if (!isManufacturingOperationType(order.operationType)) throw Exception(OrdersText::tr("Unknown operation type"));
    // Trimmed before the test for emptiness and the later test for duplicates, so that blanks
    // alone count as missing and "MO/00001 " collides with "MO/00001".
    order.reference = order.reference.trimmed();
    order.source = order.source.trimmed();
    if (order.reference.isEmpty() || order.source.isEmpty()) throw Exception(requiredMessage());
    requireQuantity(order.quantity);
    // A duration of zero is accepted; only a negative one is refused.
    if (order.durationValue < 0) throw Exception(positiveNumberMessage());
    db::AppDatabase& database = container_.read(db::dbProvider);

    auto write = [orders = database.manufacturingOrders(), lines = database.manufacturingOrderComponents(),
                  bom = database.manufacturingComponents(), session, order, now](db::Executor& ex) {
        // The right is checked first inside the write, so a user without it learns nothing from
        // the refusals that follow.
        kit::requirePermission(ex, session, permission_keys::kProductsCreate, rightMessage());

        // The captured order is const inside the lambda; the steps below change this copy.
        NewOrder o = order;
        // A source order: a done manufacture order of the business.
        std::optional<db::ManufacturingOrder> source;
        // An unbuild needs a source order in every case, a scrap only when its target is a built
        // order.
        const bool needsSource = o.operationType == QLatin1String(kUnbuild) ||
                                 (o.operationType == QLatin1String(kScrap) &&
                                  o.scrapTargetType == QLatin1String("built_order"));
        // A target left over from the form is dropped for the other types, where it has no
        // meaning.
        if (o.operationType != QLatin1String(kScrap)) o.scrapTargetType.clear();
        if (needsSource) {
            const QString missing = o.operationType == QLatin1String(kUnbuild)
                                        ? OrdersText::tr("Select the manufacturing order to reverse")
                                        : OrdersText::tr("Select a built order");
            // The same message covers no choice at all and a choice that no longer matches, for
            // instance an order of another business or one that is not done.
            if (!o.sourceOrderId) throw Exception(missing);
            db::Query q;
            q.where = orders.id().equals(*o.sourceOrderId) && orders.businessId().equals(session.businessId) &&
                      orders.operationType().equals(QString::fromLatin1(kManufacture)) &&
                      orders.status().equals(QStringLiteral("done"));
            source = ex.getSingleOrNull(orders, q);
            if (!source) throw Exception(missing);
            if (o.operationType == QLatin1String(kUnbuild)) {
                // An unbuild takes its source order's product apart, no more
                // of it than the order made and earlier unbuilds left.
                o.productId = source->productId;
                // An order that made 10, with 4 already unbuilt, leaves 6. The request may exceed
                // that by at most kUnbuildSlack.
                const double left = source->quantity - unbuiltOf(ex, session.businessId, source->id);
                if (o.quantity > left + kUnbuildSlack) throw Exception(unbuildLimitMessage(source->reference, left));
            }
        }
        if (o.operationType == QLatin1String(kScrap) && o.scrapTargetType == QLatin1String("batch") &&
            !o.lotRecordId)
            throw Exception(OrdersText::tr("Select a batch"));

        // Comes after the source order has replaced the product id of an unbuild, so the product
        // that is really stored gets checked: it must belong to the business, be of the finished
        // kind and not be deleted.
        if (ex.query(QStringLiteral("SELECT 1 FROM products WHERE id = ? AND business_id = ? AND is_deleted = 0 AND ") +
                         kit::kindConditionSql(kit::ProductKind::Finished),
                     {o.productId, session.businessId})
                .empty())
            throw Exception(noFinishedProductMessage());
        // References are unique within a business, across all its branches and types. The proposal
        // shown in the form may be outdated by now.
        if (ex.count(orders, orders.businessId().equals(session.businessId) && orders.reference().equals(o.reference)) >
            0)
            throw Exception(referenceTakenMessage(o.reference));

        const QString id = kit::newId();
        const bool completeNow = o.status == QLatin1String("done");
        // 3 hours become 180 minutes. For another unit the minutes are stored as 0, and the value
        // and unit as entered are kept beside them.
        const qint64 minutes = o.durationUnit == QLatin1String("hours") ? o.durationValue * 60 : 0;
        db::ManufacturingOrder row;
        row.id = id;
        row.businessId = session.businessId;
        row.branchId = session.branchId;
        row.reference = o.reference;
        row.isPriority = false;
        row.operationType = o.operationType;
        row.productId = o.productId;
        // Null for manufacture and unbuild, so that the column says something only about a scrap.
        row.scrapTargetType = o.operationType == QLatin1String(kScrap) ? std::optional<QString>(o.scrapTargetType)
                                                                        : std::nullopt;
        row.sourceOrderId = o.sourceOrderId;
        row.lotRecordId = o.lotRecordId;
        row.sourceLocation = o.sourceLocation.trimmed();
        row.destinationLocation = o.destinationLocation.trimmed();
        row.quantity = o.quantity;
        row.unit = QStringLiteral("Pieces");
        // Only its completion marks an order done: one saved as done waits
        // "in progress" until then.
        row.status = completeNow ? QStringLiteral("in_progress") : o.status;
        row.durationMinutes = minutes;
        row.durationValue = o.durationValue;
        row.durationUnit = o.durationUnit;
        row.nextActivity = kit::trimmedOrNone(o.nextActivity);
        row.source = o.source;
        row.componentStatus = o.componentStatus;
        row.assignedUserId = o.assignedUserId;
        // Creating an order moves no stock. As long as this stays false, an unbuild does not
        // reduce what is left of its source order.
        row.stockApplied = false;
        row.scheduledAt = now;
        row.notes = kit::trimmedOrNone(o.notes);
        row.createdAt = now;
        row.updatedAt = now;

        // Carries the values of the row to the insert. Id, business, reference and product are
        // missing here because they are passed to insert() directly; a field added to the row must
        // be set here too or it is not written.
        db::ManufacturingOrdersCompanion c;
        c.branchId = row.branchId;
        c.isPriority = false;
        c.operationType = row.operationType;
        c.scrapTargetType = row.scrapTargetType;
        c.sourceOrderId = row.sourceOrderId;
        c.lotRecordId = row.lotRecordId;
        c.sourceLocation = row.sourceLocation;
        c.destinationLocation = row.destinationLocation;
        c.quantity = row.quantity;
        c.unit = row.unit;
        c.status = row.status;
        c.durationMinutes = row.durationMinutes;
        c.durationValue = row.durationValue;
        c.durationUnit = row.durationUnit;
        c.nextActivity = row.nextActivity;
        c.source = row.source;
        c.componentStatus = row.componentStatus;
        c.assignedUserId = row.assignedUserId;
        c.stockApplied = false;
        c.scheduledAt = now;
        // An explicit empty value: the order has no completion time yet, even when it was saved as
        // done.
        c.completedAt = std::optional<QDateTime>();
        c.notes = row.notes;
        c.createdAt = now;
        c.updatedAt = now;
        kit::insertQueued(ex, session, orders,
                          db::ManufacturingOrdersCompanion::insert(id, row.businessId, row.reference, row.productId, c),
                          {orders.id(), orders.businessId(), orders.branchId(), orders.reference(), orders.isPriority(),
                           orders.operationType(), orders.productId(), orders.scrapTargetType(),
                           orders.sourceOrderId(), orders.lotRecordId(), orders.sourceLocation(),
                           orders.destinationLocation(), orders.quantity(), orders.unit(), orders.status(),
                           orders.durationMinutes(), orders.durationValue(), orders.durationUnit(),
                           orders.nextActivity(), orders.source(), orders.componentStatus(), orders.assignedUserId(),
                           orders.stockApplied(), orders.scheduledAt(), orders.completedAt(), orders.notes(),
                           orders.createdAt(), orders.updatedAt()},
                          id);

        // Copies the bill of materials into the order. Unbuild and scrap orders get no component
        // lines; a product with an empty bill gives a manufacture order without lines.
        if (o.operationType == QLatin1String(kManufacture)) {
            db::Query q;
            q.where = bom.finishedProductId().equals(o.productId) && bom.businessId().equals(session.businessId);
            q.orderBy = {bom.createdAt().asc()};
            for (const db::ManufacturingComponent& b : ex.select(bom, q)) {
                db::ManufacturingOrderComponent line;
                line.id = kit::newId();
                line.businessId = session.businessId;
                line.orderId = id;
                line.bomComponentId = b.id;
                line.componentProductId = b.componentProductId;
                // The bill holds quantities per finished unit: 0.126 per unit in an order of 50
                // plans 6.3. The result is stored in the line, not worked out from the bill when
                // read.
                line.plannedQuantity = b.quantity * o.quantity;
                line.unit = b.unit;
                line.status = QStringLiteral("requested");
                line.createdAt = now;
                line.updatedAt = now;
                db::ManufacturingOrderComponentsCompanion lc;
                lc.bomComponentId = line.bomComponentId;
                // Consumed and restored quantities, and the approval time below, keep the initial
                // values of the line's struct, as nothing has been drawn or approved yet.
                lc.consumedQuantity = line.consumedQuantity;
                lc.restoredQuantity = line.restoredQuantity;
                lc.unit = line.unit;
                lc.status = line.status;
                lc.approvedAt = line.approvedAt;
                lc.createdAt = now;
                lc.updatedAt = now;
                kit::insertQueued(ex, session, lines,
                                  db::ManufacturingOrderComponentsCompanion::insert(
                                      line.id, line.businessId, line.orderId, line.componentProductId,
                                      line.plannedQuantity, lc),
                                  {lines.id(), lines.businessId(), lines.orderId(), lines.bomComponentId(),
                                   lines.componentProductId(), lines.plannedQuantity(), lines.consumedQuantity(),
                                   lines.restoredQuantity(), lines.unit(), lines.status(), lines.approvedAt(),
                                   lines.createdAt(), lines.updatedAt()},
                                  line.id);
            }
        }
        // The flag is the only trace of a requested "done", because the row says "in_progress";
        // the caller needs it to go on to the completion.
        return CreatedOrder{id, completeNow};
    };
    QCoro::Task<CreatedOrder> writing =
        kit::writeAndAnnounce(container_, std::move(write), kit::Announcement::pendingCount());
    CreatedOrder created = co_await std::move(writing);
    co_return created;
}

namespace {

// Reads the order of the business inside the transaction, or refuses.
db::ManufacturingOrder manufacturingOrderOfBusiness(db::Executor& ex, const db::ManufacturingOrdersTable& orders,
                                       const AppSession& session, const QString& orderId) {
    db::Query q;
    // The business is part of the condition, so an id from another business gives the same refusal
    // as one that does not exist.
    q.where = orders.id().equals(orderId) && orders.businessId().equals(session.businessId);
    std::optional<db::ManufacturingOrder> row = ex.getSingleOrNull(orders, q);
    if (!row) throw Exception(ManufacturingOrders::orderNotFoundMessage());
    return std::move(*row);
}

}  // namespace

// Reads one order as stored now. It needs a session but not the right to manage manufacturing, and
// throws when the business has no such order.
QCoro::Task<db::ManufacturingOrder> ManufacturingOrders::order(QString orderId) {
    const AppSession session = kit::requireSession(container_);
    db::AppDatabase& database = container_.read(db::dbProvider);
    auto read = [orders = database.manufacturingOrders(), session, orderId](db::Executor& ex) {
        return manufacturingOrderOfBusiness(ex, orders, session, orderId);
    };
    QCoro::Task<db::ManufacturingOrder> reading = database.run(std::move(read));
    db::ManufacturingOrder row = co_await std::move(reading);
    co_return row;
}

// Sets or clears the priority mark of one order. Nothing else of the order is put in the update,
// and its status does not matter.
QCoro::Task<void> ManufacturingOrders::setPriority(QString orderId, bool priority, QDateTime now) {
    const AppSession session = kit::requireSession(container_);
    db::AppDatabase& database = container_.read(db::dbProvider);
    auto write = [orders = database.manufacturingOrders(), session, orderId, priority, now](db::Executor& ex) {
        kit::requirePermission(ex, session, permission_keys::kProductsCreate, rightMessage());
        // Called for its refusal alone; the row it returns is not used. Without it an unknown id
        // would go on to the update and the queue.
        manufacturingOrderOfBusiness(ex, orders, session, orderId);
        db::ManufacturingOrdersCompanion c;
        c.isPriority = priority;
        kit::updateQueued(ex, session, orders, orderId, c, now);
    };
    QCoro::Task<void> writing = kit::writeAndAnnounce(container_, std::move(write), kit::Announcement::pendingCount());
    co_await std::move(writing);
}

// Replaces the note on what comes next for an order, with the same checks in the same order as the
// priority change.
QCoro::Task<void> ManufacturingOrders::setNextActivity(QString orderId, QString text, QDateTime now) {
    const AppSession session = kit::requireSession(container_);
    db::AppDatabase& database = container_.read(db::dbProvider);
    auto write = [orders = database.manufacturingOrders(), session, orderId, text, now](db::Executor& ex) {
        kit::requirePermission(ex, session, permission_keys::kProductsCreate, rightMessage());
        manufacturingOrderOfBusiness(ex, orders, session, orderId);
        db::ManufacturingOrdersCompanion c;
        // A text of blanks alone becomes no value, which is how the note is cleared; other text is
        // stored without its outer blanks.
        c.nextActivity = kit::trimmedOrNone(text);
        kit::updateQueued(ex, session, orders, orderId, c, now);
    };
    QCoro::Task<void> writing = kit::writeAndAnnounce(container_, std::move(write), kit::Announcement::pendingCount());
    co_await std::move(writing);
}

}  // namespace vx::manufacturing
