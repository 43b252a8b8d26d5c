#pragma once

// The state of the dialog that creates a manufacturing order, without
// widgets: what it offers (read when it opens), the choices made, the check
// of the typed texts and the save, which completes an order saved as "done"
// at once.

#include "core/providers/provider_container.h"
#include "data/local/tables/products_table.h"
#include "services/manufacturing/manufacturing_orders.h"
#include "services/manufacturing/manufacturing_stock.h"

#include <QCoroTask>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace vx {

// The texts the person typed into the dialog.
struct OrderFormTexts {
    QString reference;
    QString sourceLocation;
    QString destinationLocation;
    QString quantity;
    QString duration;
    QString nextActivity;
    QString source;
    QString notes;
};

// What the save did: the order, and the outcome of its completion when it
// was saved as "done" (none otherwise).
struct OrderFormSaved {
    QString orderId;
    std::optional<manufacturing::StockOutcome> completion;
};

class OrderFormController {
public:
    // The fields a message may belong to.
    enum class Field { Reference, SourceOrder, Batch, Quantity, Duration, Source };

    OrderFormController(ProviderContainer& container, QString operationType, std::vector<db::Product> finished);

    const QString& operationType() const { return type_; }
    bool isUnbuild() const { return type_ == QLatin1String(manufacturing::kUnbuild); }
    bool isScrap() const { return type_ == QLatin1String(manufacturing::kScrap); }
    // "New Manufacturing Order", "New Unbuild Order" or "Record Scrap".
    QString title() const;

    // Whether an order can be made at all: without a finished product the
    // dialog does not open and says noFinishedProductMessage().
    bool hasFinishedProducts() const { return !finished_.empty(); }

    // Reads what the dialog offers and the proposed reference.
    QCoro::Task<void> load();
    const manufacturing::OrderChoices& choices() const { return choices_; }
    const std::vector<db::Product>& finishedProducts() const { return finished_; }

    // The initial texts of the fields, by the operation type.
    OrderFormTexts initialTexts() const;

    // The choices.
    const QString& productId() const { return productId_; }
    void chooseProduct(const QString& productId);
    // An unbuild's product is the source order's: fixed once it is chosen.
    bool productFixed() const { return isUnbuild() && sourceOrderId_.has_value(); }
    const std::optional<QString>& sourceOrderId() const { return sourceOrderId_; }
    // Chooses the source order; gives the quantity text an unbuild takes from it.
    std::optional<QString> chooseSourceOrder(const QString& orderId);
    const std::optional<QString>& lotRecordId() const { return lotRecordId_; }
    void chooseLot(const std::optional<QString>& recordId);
    const QString& scrapTarget() const { return scrapTarget_; }
    void chooseScrapTarget(const QString& target);  // clears the source order and the batch
    QString durationUnit = QStringLiteral("hours");
    QString componentStatus = QStringLiteral("pending");
    QString status = QStringLiteral("draft");
    std::optional<QString> assignedUserId;

    // "Reference · Product name" ("Product" for an unknown product).
    static QString sourceOrderLabel(const manufacturing::SourceOrderChoice& order);

    // The messages of the texts and choices, by field; empty when none.
    std::map<Field, QString> check(const OrderFormTexts& texts) const;
    // The order the texts and choices make; none when check() finds a message.
    std::optional<manufacturing::NewOrder> orderOf(const OrderFormTexts& texts) const;

    // Creates the order and, when it was saved as "done", completes it; a
    // completion that fails is told in its outcome (the order stays in
    // progress). Throws what the creation refuses with.
    QCoro::Task<OrderFormSaved> save(OrderFormTexts texts);

    // A number as a field is filled with it: in full, without grouping
    // (0.126, 1500, 5).
    static QString numberText(double value);

private:
    ProviderContainer& container_;
    QString type_;
    std::vector<db::Product> finished_;
    manufacturing::OrderChoices choices_;
    QString productId_;
    std::optional<QString> sourceOrderId_;
    std::optional<QString> lotRecordId_;
    QString scrapTarget_ = QStringLiteral("inventory_item");
};

}  // namespace vx
