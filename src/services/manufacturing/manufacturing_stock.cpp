#include "services/manufacturing/manufacturing_stock.h"

#include "core/providers/app_session.h"
#include "core/utils/exceptions.h"
#include "core/utils/formatters.h"
#include "data/local/app_database.h"
#include "data/local/tables/manufacturing_components_table.h"
#include "data/local/tables/manufacturing_order_components_table.h"
#include "data/local/tables/manufacturing_orders_table.h"
#include "data/local/tables/manufacturing_records_table.h"
#include "data/local/tables/manufacturing_stock_moves_table.h"
#include "data/local/tables/products_table.h"
#include "services/auth/permission_keys.h"
#include "services/kit/product_kinds.h"
#include "services/kit/service_kit.h"
#include "data/local/stock_days.h"
#include "services/manufacturing/manufacturing_orders.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace vx::manufacturing {

namespace {

struct StockText {
    Q_DECLARE_TR_FUNCTIONS(ManufacturingStock)
};

// A refusal inside the transaction: thrown to roll every write back, and
// caught after it as the outcome to tell.
struct StockRefused {
    StockOutcome outcome;
};

[[noreturn]] void refuseStockStep(QString message, Tone tone) {
    throw StockRefused{StockOutcome{false, std::move(message), tone}};
}

// A quantity of the product that no stock could hold and no sum may reach
// (a bill's quantity from elsewhere, multiplied by the bags).
[[noreturn]] void refuseBeyondRange(const QString& productName) {
    refuseStockStep(ManufacturingStock::beyondRangeMessage(productName), Tone::Refusal);
}

// The largest whole quantity the engine works with: every whole number up
// to it is a double exactly, and sums of many of them stay in range.
constexpr double kLargestWholeQuantity = 9007199254740992.0;  // 2^53

// The quantity rounded up (ManufacturingStock::whole), refused beyond range.
qint64 checkedWhole(double quantity, const QString& productName) {
    if (std::isnan(quantity) || quantity > kLargestWholeQuantity) refuseBeyondRange(productName);
    return ManufacturingStock::whole(quantity);
}

// a + b, refused beyond range (either way).
qint64 checkedSum(qint64 a, qint64 b, const QString& productName) {
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum) || sum > qint64(kLargestWholeQuantity) ||
        sum < -qint64(kLargestWholeQuantity))
        refuseBeyondRange(productName);
    return sum;
}

// Marks the order as running while it lives (on the window's thread, where
// every run starts); `claimed` is false when another run of the order holds it.
class StockOrderRun {
public:
    StockOrderRun(ProviderContainer& container, QString orderId)
        : running_(&container.read(runningStockOrdersProvider)), orderId_(std::move(orderId)) {
        QSet<QString> orders = running_->value();
        claimed_ = !orders.contains(orderId_);
        if (!claimed_) return;
        orders.insert(orderId_);
        running_->set(std::move(orders));
    }
    ~StockOrderRun() {
        if (!claimed_ || !running_) return;
        QSet<QString> orders = running_->value();
        orders.remove(orderId_);
        running_->set(std::move(orders));
    }
    StockOrderRun(const StockOrderRun&) = delete;
    StockOrderRun& operator=(const StockOrderRun&) = delete;
    bool claimed() const { return claimed_; }

private:
    QPointer<ValueNotifier<QSet<QString>>> running_;
    QString orderId_;
    bool claimed_ = false;
};

// A whole number as messages show it (no grouping: 1500, not 1,500).
QString stockWholeText(qint64 n) { return QString::number(n); }

// A decimal with at least one digit after the point: 5 gives 5.0, 5.25 gives 5.25.
QString stockDecimalText(double v) {
    QString text = QString::number(v, 'f', 6);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text += QLatin1Char('0');
    return text;
}

std::optional<QString> locationOrFallback(const std::optional<QString>& value, const char* fallback) {
    if (value) return value;
    return QString::fromLatin1(fallback);
}

// The rows one run reads and writes, and the products it has touched: each
// product is read once, changed in memory by every line that names it, and
// written with one queue row at the end, so that lines of one product add up.
class StockRun {
public:
    StockRun(db::Executor& ex, AppSession session, QDateTime now)
        : ex(ex), session(std::move(session)), now(std::move(now)) {}

    db::Executor& ex;
    db::ManufacturingOrdersTable orders;
    db::ManufacturingOrderComponentsTable lines;
    db::ManufacturingComponentsTable bom;
    db::ManufacturingStockMovesTable moves;
    db::ManufacturingRecordsTable records;
    db::ProductsTable products;
    AppSession session;
    QDateTime now;

    db::ManufacturingOrder order(const QString& id) {
        db::Query q;
        q.where = orders.id().equals(id) && orders.businessId().equals(session.businessId);
        std::optional<db::ManufacturingOrder> row = ex.getSingleOrNull(orders, q);
        if (!row) throw Exception(ManufacturingOrders::orderNotFoundMessage());
        return std::move(*row);
    }

    std::optional<db::ManufacturingOrder> orderOrNone(const QString& id) {
        db::Query q;
        q.where = orders.id().equals(id) && orders.businessId().equals(session.businessId);
        return ex.getSingleOrNull(orders, q);
    }

    // The order's component lines in the order they were stored.
    std::vector<db::ManufacturingOrderComponent> linesOf(const QString& orderId) {
        std::vector<db::ManufacturingOrderComponent> rows;
        ex.forEachRow(QStringLiteral("SELECT * FROM manufacturing_order_components WHERE order_id = ? ORDER BY rowid"),
                      {orderId}, [&](db::ResultRow&& r) { rows.push_back(lines.map(r)); });
        return rows;
    }

    // Reads the products the lines name that this run does not hold yet, in
    // one statement, and holds them in the order the lines first name them
    // (the order their stock is written in). A product that is not found is
    // left to product(), which refuses it when a line asks for it.
    void holdProductsOf(const std::vector<db::ManufacturingOrderComponent>& named) {
        QSet<QString> seen;
        for (const Touched& t : touched_) seen.insert(t.row.id);
        QStringList ids;
        for (const db::ManufacturingOrderComponent& line : named) {
            const QString& id = line.componentProductId;
            if (seen.contains(id)) continue;
            seen.insert(id);
            ids << id;
        }
        QHash<QString, db::Product> found;
        // At most 100 ids a statement, so that a long bill neither reaches
        // SQLite's limit of parameters nor fills the statement cache.
        constexpr qsizetype kIdsPerRead = 100;
        for (qsizetype from = 0; from < ids.size(); from += kIdsPerRead) {
            std::vector<db::SqlValue> args;
            QStringList marks;
            for (const QString& id : ids.mid(from, kIdsPerRead)) {
                args.emplace_back(id);
                marks << QStringLiteral("?");
            }
            args.emplace_back(session.businessId);
            // Found by their ids: the "+" keeps SQLite from walking the
            // business's products by its index of businesses instead, which
            // its estimate prefers once the list holds more than a few ids.
            ex.forEachRow(QStringLiteral("SELECT * FROM products WHERE id IN (") + marks.join(QLatin1Char(',')) +
                              QStringLiteral(") AND +business_id = ?"),
                          args, [&](db::ResultRow&& r) {
                              db::Product p = products.map(r);
                              const QString id = p.id;
                              found.insert(id, std::move(p));
                          });
        }
        for (const QString& id : ids) {
            const auto it = found.find(id);
            if (it != found.end()) touched_.push_back({it.value(), it.value(), false});
        }
    }

    // The product as this run holds it (read once, from the business's rows).
    db::Product& product(const QString& id) {
        for (Touched& t : touched_)
            if (t.row.id == id) return t.row;
        db::Query q;
        q.where = products.id().equals(id) && products.businessId().equals(session.businessId);
        std::optional<db::Product> row = ex.getSingleOrNull(products, q);
        if (!row) throw Exception(StockText::tr("A product of this manufacturing order no longer exists."));
        touched_.push_back({*row, *row, false});
        return touched_.back().row;
    }

    // Moves the product's stock by the amount: never below 0 (the callers
    // refuseStockStep first with their own words), never past the ceiling.
    void changeStock(const QString& id, qint64 delta) {
        if (delta == 0) return;
        db::Product& p = product(id);
        qint64 wouldBe = 0;
        if (__builtin_add_overflow(p.quantity, delta, &wouldBe)) refuseBeyondRange(p.name);
        if (wouldBe < 0)
            refuseStockStep(StockText::tr("%1 has only %2 in stock.").arg(p.name, stockWholeText(p.quantity)),
                            Tone::Refusal);
        p.quantity = kit::checkedStock(p.name, wouldBe);
        for (Touched& t : touched_)
            if (t.row.id == id) t.changed = true;
    }

    // Writes every changed product's stock with its queue row (the change
    // is booked on the day's record as the write commits).
    void writeStock() {
        for (Touched& t : touched_) {
            if (!t.changed) continue;
            db::ProductsCompanion c;
            c.quantity = t.row.quantity;
            c.isSynced = false;
            kit::updateQueued(ex, session, products, t.row.id, c, now);
        }
    }

    // Inserts a line with its queue row.
    void insertLine(const db::ManufacturingOrderComponent& line) {
        db::ManufacturingOrderComponentsCompanion c;
        c.bomComponentId = line.bomComponentId;
        c.consumedQuantity = line.consumedQuantity;
        c.restoredQuantity = line.restoredQuantity;
        c.unit = line.unit;
        c.status = line.status;
        c.approvedAt = line.approvedAt;
        c.createdAt = line.createdAt;
        c.updatedAt = line.updatedAt;
        kit::insertQueued(ex, session, lines,
                          db::ManufacturingOrderComponentsCompanion::insert(line.id, line.businessId, line.orderId,
                                                                            line.componentProductId,
                                                                            line.plannedQuantity, c),
                          {lines.id(), lines.businessId(), lines.orderId(), lines.bomComponentId(),
                           lines.componentProductId(), lines.plannedQuantity(), lines.consumedQuantity(),
                           lines.restoredQuantity(), lines.unit(), lines.status(), lines.approvedAt(),
                           lines.createdAt(), lines.updatedAt()},
                          line.id);
    }

    // Copies the bill of materials of the order's product into new lines:
    // planned (and, for lines of an applied order, consumed) the bill's
    // quantity times `bags`.
    void copyBill(const db::ManufacturingOrder& order, double bags, bool consumed) {
        db::Query q;
        q.where = bom.finishedProductId().equals(order.productId) && bom.businessId().equals(session.businessId);
        q.orderBy = {bom.createdAt().asc()};
        for (const db::ManufacturingComponent& b : ex.select(bom, q)) {
            db::ManufacturingOrderComponent line;
            line.id = kit::newId();
            line.businessId = session.businessId;
            line.orderId = order.id;
            line.bomComponentId = b.id;
            line.componentProductId = b.componentProductId;
            line.plannedQuantity = b.quantity * bags;
            line.consumedQuantity = consumed ? line.plannedQuantity : 0.0;
            line.unit = b.unit;
            line.status = consumed ? QStringLiteral("consumed") : QStringLiteral("requested");
            if (consumed) line.approvedAt = order.completedAt.value_or(now);
            line.createdAt = now;
            line.updatedAt = now;
            insertLine(line);
        }
    }

    // Inserts one stock move with its queue row.
    void addMove(const db::ManufacturingOrder& order, const QString& productId, const char* type, double quantity,
                 const QString& unit, std::optional<QString> from, std::optional<QString> to,
                 std::optional<QString> sourceOrderId, std::optional<QString> lotRecordId) {
        db::ManufacturingStockMove m;
        m.id = kit::newId();
        m.businessId = session.businessId;
        m.orderId = order.id;
        m.sourceOrderId = std::move(sourceOrderId);
        m.productId = productId;
        m.lotRecordId = std::move(lotRecordId);
        m.movementType = QString::fromLatin1(type);
        m.quantity = quantity;
        m.unit = unit;
        m.sourceLocation = std::move(from);
        m.destinationLocation = std::move(to);
        m.status = QStringLiteral("done");
        m.movedAt = now;
        db::ManufacturingStockMovesCompanion c;
        c.sourceOrderId = m.sourceOrderId;
        c.lotRecordId = m.lotRecordId;
        c.unit = m.unit;
        c.sourceLocation = m.sourceLocation;
        c.destinationLocation = m.destinationLocation;
        c.status = m.status;
        c.movedAt = m.movedAt;
        kit::insertQueued(ex, session, moves,
                          db::ManufacturingStockMovesCompanion::insert(m.id, m.businessId, m.orderId, m.productId,
                                                                       m.movementType, m.quantity, c),
                          {moves.id(), moves.businessId(), moves.orderId(), moves.sourceOrderId(), moves.productId(),
                           moves.lotRecordId(), moves.movementType(), moves.quantity(), moves.unit(),
                           moves.sourceLocation(), moves.destinationLocation(), moves.status(), moves.movedAt()},
                          m.id);
    }

    // Writes the order's completion and queues it.
    void writeCompletion(db::ManufacturingOrder& order, const char* componentStatus) {
        order.status = QStringLiteral("done");
        order.componentStatus = QString::fromLatin1(componentStatus);
        order.stockApplied = true;
        order.completedAt = now;
        order.updatedAt = now;
        db::ManufacturingOrdersCompanion c;
        c.status = order.status;
        c.componentStatus = order.componentStatus;
        c.stockApplied = true;
        c.completedAt = order.completedAt;
        kit::updateQueued(ex, session, orders, order.id, c, now);
    }

private:
    struct Touched {
        db::Product row;       // as this run changes it
        db::Product original;  // as it was read
        bool changed = false;
    };
    std::deque<Touched> touched_;  // in the order first read (references stay valid); few per order
};

bool isCostItem(const db::Product& p) { return kit::isOfKind(p, kit::ProductKind::Miscellaneous); }

bool stockComponentsTaken(const QString& componentStatus) {
    return componentStatus == QLatin1String("approved") || componentStatus == QLatin1String("consumed");
}

// What the lines of one product add up to, in the order the products first appear.
struct StockProductTotal {
    QString productId;
    QString unit;  // of the first line naming it
    qint64 amount = 0;
};

void addStockTotal(std::vector<StockProductTotal>& totals, const db::Product& product, const QString& unit,
                   qint64 amount) {
    for (StockProductTotal& t : totals)
        if (t.productId == product.id) {
            t.amount = checkedSum(t.amount, amount, product.name);
            return;
        }
    totals.push_back({product.id, unit, checkedSum(0, amount, product.name)});
}

// Takes the components of the order out of stock (see approve()). Writes the
// lines and the moves, and sets the order's component status "approved" in
// memory; the caller writes the stock and the order with its queue row.
void approveIn(StockRun& run, db::ManufacturingOrder& order) {
    std::vector<db::ManufacturingOrderComponent> lines = run.linesOf(order.id);
    if (lines.empty()) {
        run.copyBill(order, order.quantity, false);
        lines = run.linesOf(order.id);
    }
    if (lines.empty()) refuseStockStep(ManufacturingStock::noBillMessage(), Tone::Plain);
    run.holdProductsOf(lines);

    struct Take {
        std::size_t line;
        qint64 need;
        qint64 delta;  // the need less what the line already consumed
    };
    std::vector<Take> takes;
    std::vector<StockProductTotal> totals;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const db::Product& p = run.product(lines[i].componentProductId);
        if (isCostItem(p)) continue;
        const qint64 need = checkedWhole(lines[i].plannedQuantity, p.name);
        const qint64 consumed = checkedWhole(lines[i].consumedQuantity, p.name);
        takes.push_back({i, need, need - consumed});
        addStockTotal(totals, p, lines[i].unit, need - consumed);
    }
    for (const StockProductTotal& t : totals) {
        const db::Product& p = run.product(t.productId);
        if (t.amount > p.quantity)
            refuseStockStep(ManufacturingStock::shortMessage(p.name, t.amount, t.unit, p.quantity), Tone::Refusal);
    }
    for (const StockProductTotal& t : totals) run.changeStock(t.productId, -t.amount);

    for (const Take& take : takes) {
        db::ManufacturingOrderComponent& line = lines[take.line];
        const bool firstTime = line.status != QLatin1String("consumed");
        line.consumedQuantity = double(take.need);
        line.status = QStringLiteral("consumed");
        line.approvedAt = run.now;
        line.updatedAt = run.now;
        db::ManufacturingOrderComponentsCompanion c;
        c.consumedQuantity = line.consumedQuantity;
        c.status = line.status;
        c.approvedAt = line.approvedAt;
        kit::updateQueued(run.ex, run.session, run.lines, line.id, c, run.now);
        if (take.delta != 0 || firstTime) {
            run.addMove(order, line.componentProductId,
                        take.delta >= 0 ? "component_consumption" : "component_adjustment_restore",
                        double(take.delta >= 0 ? take.delta : -take.delta), line.unit,
                        locationOrFallback(order.sourceLocation, "Raw Materials"),
                        locationOrFallback(order.destinationLocation, "Production"), std::nullopt, std::nullopt);
        }
    }

    order.componentStatus = QStringLiteral("approved");
    order.updatedAt = run.now;
}

StockOutcome completeManufactureIn(StockRun& run, db::ManufacturingOrder& order) {
    if (!stockComponentsTaken(order.componentStatus)) approveIn(run, order);
    const db::Product& finished = run.product(order.productId);
    const QString name = finished.name;
    const qint64 made = checkedWhole(order.quantity, name);
    run.changeStock(order.productId, made);
    run.addMove(order, order.productId, "production_output", order.quantity, order.unit,
                locationOrFallback(order.sourceLocation, "Production"), locationOrFallback(order.destinationLocation, "Stock"),
                std::nullopt, order.lotRecordId);
    run.writeCompletion(order, "consumed");
    run.writeStock();
    return {true,
            StockText::tr("%1 %2 added to products. Approved components were already deducted.")
                .arg(stockWholeText(made), name),
            Tone::Plain};
}

StockOutcome completeScrapIn(StockRun& run, db::ManufacturingOrder& order) {
    const db::Product& finished = run.product(order.productId);
    const QString name = finished.name;
    const qint64 scrapped = checkedWhole(order.quantity, name);
    if (scrapped < 1 || finished.quantity < scrapped)
        refuseStockStep(
            StockText::tr("Only %1 %2 are available to scrap.").arg(stockWholeText(finished.quantity), name),
            Tone::Refusal);

    std::optional<db::ManufacturingRecord> batch;
    if (order.lotRecordId) {
        db::Query q;
        q.where = run.records.id().equals(*order.lotRecordId) && run.records.businessId().equals(run.session.businessId);
        batch = run.ex.getSingleOrNull(run.records, q);
        if (batch && batch->quantity < order.quantity)
            refuseStockStep(StockText::tr("Batch %1 only has %2 %3 available.")
                       .arg(batch->reference, stockDecimalText(batch->quantity), batch->unit),
                   Tone::Refusal);
    }

    run.changeStock(order.productId, -scrapped);
    if (batch) {
        db::ManufacturingRecordsCompanion c;
        c.quantity = std::max(0.0, batch->quantity - order.quantity);
        kit::updateQueued(run.ex, run.session, run.records, batch->id, c, run.now);
    }
    run.addMove(order, order.productId, "finished_product_scrap", order.quantity, order.unit,
                locationOrFallback(order.sourceLocation, "Stock"), locationOrFallback(order.destinationLocation, "Scrap"),
                order.sourceOrderId, order.lotRecordId);
    run.writeCompletion(order, "scrapped");
    run.writeStock();
    return {true, StockText::tr("%1 %2 removed from inventory as scrap.").arg(stockWholeText(scrapped), name),
            Tone::Success};
}

StockOutcome completeUnbuildIn(StockRun& run, db::ManufacturingOrder& order) {
    if (!order.sourceOrderId) refuseStockStep(StockText::tr("Select the manufacturing order to unbuild."), Tone::Plain);
    const std::optional<db::ManufacturingOrder> source = run.orderOrNone(*order.sourceOrderId);
    if (!source || source->status != QLatin1String("done"))
        refuseStockStep(StockText::tr("The linked manufacturing order is not completed."), Tone::Plain);
    // No more than the source order made, less what earlier unbuilds took back.
    const double left = source->quantity - ManufacturingOrders::unbuiltOf(run.ex, run.session.businessId, source->id);
    if (order.quantity > left + ManufacturingOrders::kUnbuildSlack)
        refuseStockStep(ManufacturingOrders::unbuildLimitMessage(source->reference, left), Tone::Plain);

    // The finished product is the one the source order made.
    const QString finishedId = source->productId;
    const db::Product& finished = run.product(finishedId);
    const QString name = finished.name;
    const qint64 unbuilt = checkedWhole(order.quantity, name);
    if (finished.quantity < unbuilt)
        refuseStockStep(
            StockText::tr("Only %1 %2 are available to unbuild.").arg(stockWholeText(finished.quantity), name),
            Tone::Plain);

    std::vector<db::ManufacturingOrderComponent> lines = run.linesOf(source->id);
    if (lines.empty())
        refuseStockStep(StockText::tr("The source order has no consumed component record."), Tone::Plain);

    run.changeStock(finishedId, -unbuilt);
    for (db::ManufacturingOrderComponent& line : lines) {
        const db::Product& p = run.product(line.componentProductId);
        if (isCostItem(p)) continue;
        const double remaining = line.consumedQuantity - line.restoredQuantity;
        if (remaining <= 0) continue;
        const double share = source->quantity > 0 ? order.quantity / source->quantity * line.consumedQuantity
                                                  : remaining;
        const qint64 restore = checkedWhole(std::clamp(share, 0.0, remaining), p.name);
        if (restore <= 0) continue;
        run.changeStock(line.componentProductId, restore);
        line.restoredQuantity += double(restore);
        line.status = line.restoredQuantity >= line.consumedQuantity ? QStringLiteral("restored")
                                                                     : QStringLiteral("partially_restored");
        line.updatedAt = run.now;
        db::ManufacturingOrderComponentsCompanion c;
        c.restoredQuantity = line.restoredQuantity;
        c.status = line.status;
        kit::updateQueued(run.ex, run.session, run.lines, line.id, c, run.now);
        run.addMove(order, line.componentProductId, "unbuild_component_restore", double(restore), line.unit,
                    locationOrFallback(order.sourceLocation, "Production"),
                    locationOrFallback(order.destinationLocation, "Raw Materials"), source->id, std::nullopt);
    }
    run.addMove(order, finishedId, "unbuild_finished_output", order.quantity, order.unit,
                locationOrFallback(order.sourceLocation, "Stock"), locationOrFallback(order.destinationLocation, "Production"),
                source->id, order.lotRecordId);
    run.writeCompletion(order, "restored");
    run.writeStock();
    return {true, StockText::tr("%1 %2 unbuilt; raw materials restored.").arg(stockWholeText(unbuilt), name),
            Tone::Plain};
}


StockOutcome adjustBagsIn(StockRun& run, db::ManufacturingOrder& order, double bags) {
    // Bags are what a manufacture order makes; a scrap or an unbuild order
    // changes its quantity through an order of its own.
    if (order.operationType != QLatin1String(kManufacture))
        refuseStockStep(ManufacturingStock::bagsOfManufactureOnlyMessage(), Tone::Refusal);
    const double old = order.quantity;
    if (!(order.status == QLatin1String("done") && order.stockApplied)) {
        // Not applied: the new quantity, the lines' requirements recalculated
        // for it, and the components to be approved again.
        if (old > 0) {
            for (db::ManufacturingOrderComponent& line : run.linesOf(order.id)) {
                const double planned = line.plannedQuantity / old * bags;
                if (planned == line.plannedQuantity) continue;
                db::ManufacturingOrderComponentsCompanion c;
                c.plannedQuantity = planned;
                kit::updateQueued(run.ex, run.session, run.lines, line.id, c, run.now);
            }
        }
        db::ManufacturingOrdersCompanion c;
        c.quantity = bags;
        c.componentStatus = QStringLiteral("pending");
        kit::updateQueued(run.ex, run.session, run.orders, order.id, c, run.now);
        return {true, {}, Tone::Plain};
    }

    // Applied: the stock follows the change at once.
    const db::Product& finished = run.product(order.productId);
    const qint64 finishedChange = checkedWhole(bags, finished.name) - checkedWhole(old, finished.name);
    // What unbuilds took back of the order stays taken back.
    const double unbuilt = ManufacturingOrders::unbuiltOf(run.ex, run.session.businessId, order.id);
    if (bags + ManufacturingOrders::kUnbuildSlack < unbuilt)
        refuseStockStep(ManufacturingStock::bagsBelowUnbuiltMessage(unbuilt), Tone::Refusal);
    if (finishedChange < 0 && finished.quantity < -finishedChange)
        refuseStockStep(
            StockText::tr("The produced stock has already been used. Reduce it through an unbuild or scrap order."),
            Tone::Plain);

    std::vector<db::ManufacturingOrderComponent> lines = run.linesOf(order.id);
    if (lines.empty()) {
        run.copyBill(order, old, true);
        lines = run.linesOf(order.id);
    }
    struct Change {
        std::size_t line;
        qint64 delta;
    };
    std::vector<Change> changes;
    std::vector<StockProductTotal> totals;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const db::Product& p = run.product(lines[i].componentProductId);
        if (isCostItem(p)) continue;
        const double perBag = old > 0 ? lines[i].plannedQuantity / old : 0.0;
        const qint64 delta = checkedWhole(perBag * bags, p.name) - checkedWhole(lines[i].plannedQuantity, p.name);
        if (delta == 0) continue;
        changes.push_back({i, delta});
        addStockTotal(totals, p, lines[i].unit, delta);
    }
    for (const StockProductTotal& t : totals) {
        const db::Product& p = run.product(t.productId);
        if (t.amount > 0 && p.quantity < t.amount)
            refuseStockStep(StockText::tr("%1: %2 more %3 required, but only %4 available.")
                       .arg(p.name, stockWholeText(t.amount), t.unit, stockWholeText(p.quantity)),
                   Tone::Refusal);
    }

    run.changeStock(order.productId, finishedChange);
    for (const StockProductTotal& t : totals) run.changeStock(t.productId, -t.amount);
    for (const Change& change : changes) {
        db::ManufacturingOrderComponent& line = lines[change.line];
        line.plannedQuantity += double(change.delta);
        line.consumedQuantity += double(change.delta);
        db::ManufacturingOrderComponentsCompanion c;
        c.plannedQuantity = line.plannedQuantity;
        c.consumedQuantity = line.consumedQuantity;
        kit::updateQueued(run.ex, run.session, run.lines, line.id, c, run.now);
        run.addMove(order, line.componentProductId,
                    change.delta > 0 ? "component_adjustment_consumption" : "component_adjustment_restore",
                    double(change.delta > 0 ? change.delta : -change.delta), line.unit, order.sourceLocation,
                    order.destinationLocation, std::nullopt, std::nullopt);
    }
    db::ManufacturingOrdersCompanion c;
    c.quantity = bags;
    // The server is sent the order's component status with its bags.
    db::ManufacturingOrdersCompanion sentWith;
    sentWith.componentStatus = order.componentStatus;
    kit::updateQueued(run.ex, run.session, run.orders, order.id, c, sentWith, run.now);
    run.writeStock();
    return {true, {}, Tone::Plain};
}

enum class StockStep { Approve, Complete, AdjustBags };

// Runs one step of the order in one transaction, as the session's; gives
// its outcome, a refusal included (everything rolled back).
QCoro::Task<StockOutcome> runStockStep(ProviderContainer& container, QString orderId, StockStep step, double bags,
                                      QDateTime now) {
    StockOrderRun guard(container, orderId);
    if (!guard.claimed()) co_return StockOutcome{};
    const AppSession session = kit::requireSession(container);
    db::AppDatabase& database = container.read(db::dbProvider);
    auto job = [session, orderId, step, bags, now](db::Executor& ex) {
        kit::requirePermission(ex, session, permission_keys::kProductsCreate, ManufacturingOrders::rightMessage());
        StockRun run(ex, session, now);
        db::ManufacturingOrder order = run.order(orderId);
        switch (step) {
        case StockStep::Approve: {
            // Read again here: an order approved or applied meanwhile is left alone.
            if (order.operationType != QLatin1String(kManufacture) || order.stockApplied ||
                !(order.componentStatus == QLatin1String("pending") || order.componentStatus == QLatin1String("ready") ||
                  order.componentStatus == QLatin1String("missing")))
                return StockOutcome{};
            approveIn(run, order);
            run.writeStock();
            db::ManufacturingOrdersCompanion c;
            c.componentStatus = order.componentStatus;
            kit::updateQueued(ex, run.session, run.orders, order.id, c, run.now);
            return StockOutcome{true, ManufacturingStock::approvedMessage(), Tone::Plain};
        }
        case StockStep::Complete:
            if (order.stockApplied) return StockOutcome{};
            if (order.operationType == QLatin1String(kScrap)) return completeScrapIn(run, order);
            if (order.operationType == QLatin1String(kUnbuild)) return completeUnbuildIn(run, order);
            return completeManufactureIn(run, order);
        case StockStep::AdjustBags:
            return adjustBagsIn(run, order, bags);
        }
        return StockOutcome{};
    };
    QCoro::Task<StockOutcome> writing = database.transaction(std::move(job));
    StockOutcome outcome;
    try {
        outcome = co_await std::move(writing);
    } catch (const StockRefused& refused) {
        co_return refused.outcome;
    }
    if (outcome.applied) {
        QCoro::Task<void> publishing = kit::announce(container, kit::Announcement::pendingCount());
        co_await std::move(publishing);
    }
    co_return outcome;
}

}  // namespace

qint64 ManufacturingStock::whole(double quantity) {
    if (!std::isfinite(quantity) || quantity <= 0) return 0;
    // Held at the largest whole number (the engine refuses such a quantity first).
    if (quantity >= 9.2e18) return std::numeric_limits<qint64>::max();
    // A product of decimals (0.1 x 10 = 1.0000000000000002) is not a unit more.
    return qint64(std::ceil(quantity - 1e-9 * std::max(1.0, quantity)));
}

const Provider<ValueNotifier<QSet<QString>>> runningStockOrdersProvider{
    "runningStockOrdersProvider",
    [](ProviderContainer&) { return std::make_shared<ValueNotifier<QSet<QString>>>(); }};

bool ManufacturingStock::isRunning(const QString& orderId) const {
    return container_.read(runningStockOrdersProvider).value().contains(orderId);
}

QString ManufacturingStock::beyondRangeMessage(const QString& productName) {
    return StockText::tr("The quantity of %1 this order needs is beyond range.").arg(productName);
}
QString ManufacturingStock::bagsOfManufactureOnlyMessage() {
    return StockText::tr("Only a manufacturing order's bags can be changed.");
}
QString ManufacturingStock::bagsBelowUnbuiltMessage(double unbuilt) {
    return StockText::tr("%1 bags of this order have been unbuilt: it cannot have fewer.").arg(Fmt::num(unbuilt));
}
QString ManufacturingStock::approvedMessage() {
    return StockText::tr("Component request approved and stock deducted.");
}
QString ManufacturingStock::noBillMessage() { return StockText::tr("Add a bill of materials before approval."); }
QString ManufacturingStock::shortMessage(const QString& name, qint64 need, const QString& unit, qint64 available) {
    return StockText::tr("%1: required %2 %3, available %4.")
        .arg(name, stockWholeText(need), unit, stockWholeText(available));
}

QCoro::Task<StockOutcome> ManufacturingStock::approve(QString orderId, QDateTime now) {
    return runStockStep(container_, std::move(orderId), StockStep::Approve, 0, std::move(now));
}

QCoro::Task<StockOutcome> ManufacturingStock::complete(QString orderId, QDateTime now) {
    return runStockStep(container_, std::move(orderId), StockStep::Complete, 0, std::move(now));
}

QCoro::Task<StockOutcome> ManufacturingStock::adjustBags(QString orderId, double bags, QDateTime now) {
    ManufacturingOrders::requireQuantity(bags);
    return runStockStep(container_, std::move(orderId), StockStep::AdjustBags, bags, std::move(now));
}

}  // namespace vx::manufacturing
