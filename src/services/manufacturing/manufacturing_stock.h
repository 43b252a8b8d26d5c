#pragma once

// The stock engine of manufacturing orders: the approval of an order's
// components (their stock taken), the completion of a manufacture, scrap or
// unbuild order (its stock effect applied once), and the change of an
// order's number of bags (an applied order rebalanced at once).
//
// Each runs as one transaction: the order is read again inside it, every
// product's stock is changed relative to the stock held there, every changed
// row (the order, its component lines, each product's stock, every stock move,
// a batch record) is written with its queue row, and a refusal rolls all of
// it back. One approval or completion of an order runs at a time; pressing
// twice applies once. Stock changes by whole numbers (a quantity is rounded
// up); it is never taken below 0 nor raised past the kit's ceiling, and each
// change of a product row that a stock report lists is kept in its daily
// stock record as a movement of the day.
// Manufacturing starts no synchronisation: the queued rows wait for the next.

#include "core/providers/provider_container.h"
#include "core/providers/value_notifier.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QString>

namespace vx::manufacturing {

// How a person is told the outcome: in the default colour, in green, or in red.
enum class Tone { Plain, Success, Refusal };

struct StockOutcome {
    bool applied = false;  // the stock changed and the order moved on
    QString message;       // empty: nothing to tell (already applied, already running)
    Tone tone = Tone::Plain;
};

// The orders whose approval, completion or bag change is running, whoever
// started it (a page's line, an order's dialog): a new set at each start and
// end of a run, so that whatever shows an order's actions follows them.
extern const Provider<ValueNotifier<QSet<QString>>> runningStockOrdersProvider;

class ManufacturingStock {
public:
    explicit ManufacturingStock(ProviderContainer& container) : container_(container) {}

    // A quantity rounded up to a whole number (2.1 gives 3, 3 gives 3, 0 gives
    // 0), held at the largest qint64.
    static qint64 whole(double quantity);

    // Takes the components of a manufacture order out of stock: each raw
    // material line's need (its planned quantity rounded up) less what the
    // line already consumed, the needs of lines naming one product added up
    // before that product's stock is checked; miscellaneous cost lines are
    // skipped. An order without lines first gets its product's bill of
    // materials. Writes a "component_consumption" move per taken line (an
    // "component_adjustment_restore" one for a line that consumed more than it
    // now needs), marks the lines consumed and the order "approved".
    // An order already approved, consumed or applied is left alone.
    QCoro::Task<StockOutcome> approve(QString orderId, QDateTime now);

    // Applies the order's stock effect by its operation type (manufacture,
    // scrap, unbuild), once: an order whose stock is applied is left alone.
    // A manufacture order is approved first in the same transaction when its
    // components are not yet approved or consumed. An unbuild takes back no
    // more than its source order made, less what earlier unbuilds took back
    // (ManufacturingOrders::unbuildLimitMessage()).
    QCoro::Task<StockOutcome> complete(QString orderId, QDateTime now);

    // Changes the number of bags of a manufacture order (a scrap or unbuild
    // order is refused with bagsOfManufactureOnlyMessage(); the bags are
    // checked by ManufacturingOrders::requireQuantity()). An order whose
    // stock is applied is rebalanced at once (the finished product by the
    // change of whole bags, each raw material line by the change of its whole
    // quantity, with an adjustment move each), never below the bags unbuilt
    // from it; any other order takes the new quantity with its lines'
    // planned quantities recalculated and goes back to component status
    // "pending", so that its next approval takes only what is still missing.
    QCoro::Task<StockOutcome> adjustBags(QString orderId, double bags, QDateTime now);

    // Whether an approval, completion or bag change of the order is running.
    bool isRunning(const QString& orderId) const;

    // "The quantity of <name> this order needs is beyond range.": a
    // quantity no stock could hold nor any sum reach (a bill's quantity, an
    // order's bags), refused before it is worked with.
    static QString beyondRangeMessage(const QString& productName);
    // "Only a manufacturing order's bags can be changed."
    static QString bagsOfManufactureOnlyMessage();
    // "<n> bags of this order have been unbuilt: it cannot have fewer."
    static QString bagsBelowUnbuiltMessage(double unbuilt);

    // The messages of the approval.
    static QString approvedMessage();  // "Component request approved and stock deducted."
    static QString noBillMessage();    // "Add a bill of materials before approval."
    // "Flour: required 3 Kg, available 2."
    static QString shortMessage(const QString& name, qint64 need, const QString& unit, qint64 available);

private:
    ProviderContainer& container_;
};

}  // namespace vx::manufacturing
