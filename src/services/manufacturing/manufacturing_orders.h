#pragma once

// Manufacturing orders: the operations page's list (a window of one operation
// type's orders with its filters, read in SQL), the finished products an
// order is made for, what the order dialog offers, the creation of an order
// with its component lines, and the two edits of the order row (priority and
// next activity). Every write commits with its queue rows in one transaction
// and starts no synchronisation: the rows wait for the next one.
//
// No query here filters by branch: manufacturing shows the orders of every
// branch of the business. The session's branch is only written into the rows
// a user creates.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "data/local/tables/manufacturing_orders_table.h"
#include "data/local/tables/manufacturing_records_table.h"
#include "data/local/tables/products_table.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace vx::manufacturing {

// The operation types of an order.
inline constexpr const char* kManufacture = "manufacture";
inline constexpr const char* kUnbuild = "unbuild";
inline constexpr const char* kScrap = "scrap";

// Which orders of one operation type the page lists: "all" or one state
// ("draft", "in_progress", "done"), "all" or one component status ("ready",
// "pending", "missing"), and a text that the reference holds, letter case
// aside (not trimmed; empty: every reference).
struct OrderFilter {
    QString operationType = QString::fromLatin1(kManufacture);
    QString state = QStringLiteral("all");
    QString components = QStringLiteral("all");
    QString search;
};

// One line of the page: the order and the name of its product when the
// product is one of the business's finished products (none: "Unknown product").
struct OrderLine {
    db::ManufacturingOrder order;
    std::optional<QString> productName;
};

// The number of orders the filter keeps and the lines of one window of them,
// newest first.
struct OrdersWindow {
    qint64 total = 0;
    std::vector<OrderLine> lines;
};

// A done manufacture order that an unbuild or a scrap may draw on.
struct SourceOrderChoice {
    QString id;
    QString reference;
    QString productId;
    std::optional<QString> productName;  // none when not among the finished products
    double quantity = 0;
    std::optional<QString> lotRecordId;
};

// A user an order may be assigned to.
struct AssigneeChoice {
    QString id;
    QString name;
    QString role;
};

// What the order dialog offers, read when it opens.
struct OrderChoices {
    std::vector<AssigneeChoice> users;            // active users of the business by name
    std::vector<SourceOrderChoice> sourceOrders;  // unbuild and scrap only, newest completion first
    std::vector<db::ManufacturingRecord> lots;    // unbuild and scrap only, newest first
    QString proposedReference;
};

// An order as the dialog gives it, its numbers already read from their fields.
struct NewOrder {
    QString operationType = QString::fromLatin1(kManufacture);
    QString reference;
    QString productId;
    std::optional<QString> sourceOrderId;
    std::optional<QString> lotRecordId;
    QString scrapTargetType = QStringLiteral("inventory_item");  // scrap only
    QString sourceLocation;
    QString destinationLocation;
    double quantity = 1;
    qint64 durationValue = 0;
    QString durationUnit = QStringLiteral("hours");
    QString nextActivity;
    QString source = QStringLiteral("Manual");
    QString componentStatus = QStringLiteral("pending");
    QString status = QStringLiteral("draft");
    std::optional<QString> assignedUserId;
    QString notes;
};

// A created order, and whether it is to be completed at once (it was saved
// as "done": it is stored "in progress" until its completion applies it).
struct CreatedOrder {
    QString id;
    bool completeNow = false;
};

class ManufacturingOrders {
public:
    explicit ManufacturingOrders(ProviderContainer& container) : container_(container) {}

    // --- Reads -----------------------------------------------------------

    // The orders the filter keeps, of the business: their number and the
    // window [offset, offset + limit) of them, newest created first.
    static OrdersWindow readWindow(db::Executor& ex, const QString& businessId, const OrderFilter& filter,
                                   qint64 offset, qint64 limit);
    // The same, delivered at once and again after every committed write to
    // the tables it reads.
    static db::QueryWatch watchWindow(db::AppDatabase& database, const AppSession& session, OrderFilter filter,
                                      qint64 offset, qint64 limit, std::function<void(OrdersWindow)> onData,
                                      std::function<void(std::exception_ptr)> onError);

    // "MO", "UB" or "SC" by the operation type, a slash and the number padded
    // to five digits (never cut): MO/00042, SC/123456.
    static QString referenceOf(const QString& operationType, qint64 number);
    // The smallest number from 1 that no order of the business carries in
    // its reference ("MO/…", "UB/…" or "SC/…"), so that the three types
    // share one sequence and two orders never share a reference.
    static qint64 firstFreeNumber(db::Executor& ex, const QString& businessId);

    // What the dialog for a new order of the type offers. Throws without a session.
    QCoro::Task<OrderChoices> choices(QString operationType);
    // The order of the session's business; throws without a session, and the
    // not-found message for an order of no business of the session.
    QCoro::Task<db::ManufacturingOrder> order(QString orderId);

    // --- Writes ----------------------------------------------------------

    // Stores the order and queues its creation; a manufacture order also
    // gets a component line per bill-of-materials line of its product
    // (planned: the line's quantity times the order's), each queued as
    // created. An order saved as "done" is stored "in_progress" without a
    // completion time and is to be completed at once (completeNow): only its
    // completion marks it done. "duration_minutes" is the duration in hours
    // times 60 (0 for weeks, months and years), stored as sent.
    //
    // Throws, storing nothing: without a session or the right to manage
    // manufacturing; "Required" for a blank reference or source; the
    // refusals of requireQuantity();
    // "Add a finished product before creating an order." for a product that
    // is not a finished product of the business; the dialog's messages for a
    // missing source order or batch; the reference message when another
    // order of the business carries the reference; unbuildLimitMessage() for
    // an unbuild of more bags than its source order made less what earlier
    // unbuilds took back. An unbuild takes the product of its source order.
    QCoro::Task<CreatedOrder> create(NewOrder order, QDateTime now);

    // Sets the order's priority flag and queues "id", "business_id",
    // "is_priority", "updated_at".
    QCoro::Task<void> setPriority(QString orderId, bool priority, QDateTime now);
    // Sets the order's next activity (trimmed; blank: none) and queues "id",
    // "business_id", "next_activity", "updated_at".
    QCoro::Task<void> setNextActivity(QString orderId, QString text, QDateTime now);

    // What the applied unbuild orders of the business drawing on the source
    // order have taken back of it, in bags.
    static double unbuiltOf(db::Executor& ex, const QString& businessId, const QString& sourceOrderId);
    // Quantities of bags closer than this count as equal (sums of decimals).
    static constexpr double kUnbuildSlack = 1e-9;

    // Refuses a quantity of bags that is negative (the quantity reader's
    // "The quantity cannot be negative"), 0 or not a number ("Enter a number
    // above zero"), or past the stock ceiling, infinity included (the
    // reader's too large message).
    static void requireQuantity(double quantity);

    // --- Messages --------------------------------------------------------

    static QString requiredMessage();          // "Required"
    static QString positiveNumberMessage();    // "Enter a number above zero"
    static QString noFinishedProductMessage();  // "Add a finished product before creating an order."
    static QString referenceTakenMessage(const QString& reference);
    static QString rightMessage();  // "You do not have permission to manage manufacturing."
    static QString orderNotFoundMessage();
    // "Only 2 of MO/00001 can still be unbuilt."
    static QString unbuildLimitMessage(const QString& sourceReference, double left);

private:
    ProviderContainer& container_;
};

}  // namespace vx::manufacturing
