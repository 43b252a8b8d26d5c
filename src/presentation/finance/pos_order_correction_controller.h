#pragma once

// The correction of a point-of-sale sale without widgets: the sale's items
// with their name, quantity and unit price as typed, its discount and payment
// method, the totals as they stand, and the save through the finance service.

#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "services/finance/pos_order_correction.h"
#include "services/kit/money_figure.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vx {

// One item as the form holds it: the stored row and the three texts.
struct PosOrderLineForm {
    db::OrderItem stored;
    QString nameText;
    QString quantityText;
    QString priceText;
    std::optional<qint64> quantity;  // none while its text is refused
    std::optional<Money> unitPrice;  // none while its text is refused
    QString quantityError;
    QString priceError;

    bool cancelled() const { return quantity == 0; }
    // The quantity times the unit price; none (shown "—") while either is refused.
    std::optional<kit::MoneyFigure> total() const;
};

class PosOrderCorrectionController : public QObject {
    Q_OBJECT
public:
    PosOrderCorrectionController(ProviderContainer& container, QString orderId, QObject* parent = nullptr);

    // Reads the sale and its items; throws worded (correctionFailureText)
    // when it cannot be corrected.
    QCoro::Task<void> load();
    bool ready() const { return ready_; }

    // "Edit " and the order number.
    QString title() const;
    const QString& currencyCode() const { return currency_; }
    const std::vector<PosOrderLineForm>& lines() const { return lines_; }
    const QString& discountText() const { return discountText_; }
    const QString& discountError() const { return discountError_; }
    const QStringList& methods() const;
    // -1 for a stored method that is none of the four.
    int methodIndex() const;
    const QString& paymentMethod() const { return method_; }
    // The lines' totals; none while a line's quantity or price is refused:
    // a sum without that line would be no total of the sale.
    std::optional<kit::MoneyFigure> subtotal() const;
    // The subtotal less the discount, never below 0; none while any field
    // is refused (the discount above the subtotal included).
    std::optional<kit::MoneyFigure> total() const;
    bool saving() const { return saving_; }
    // The amount as the form writes it ("UGX 1,500.00"); "—" beyond range or
    // for none.
    QString money(const std::optional<kit::MoneyFigure>& figure) const;

    // Every text prefills with the stored value in full (a price of 10.127
    // stays 10.127). A quantity is a whole number of 0 to 999,999 (0 cancels
    // the item); a price and the discount an amount of 0 or more
    // (readAmountField). A refused text gives its field's message and is
    // never read as another number nor as a cancelled item.
    void setName(int line, const QString& text);
    void setQuantityText(int line, const QString& text);
    void setPriceText(int line, const QString& text);
    // Sets the quantity to "0".
    void cancelItem(int line);
    void setDiscountText(const QString& text);
    void chooseMethod(int index);

    // Saves the correction: false, writing nothing, while a field is refused
    // (the discount above the subtotal included) or a save runs; true once
    // written. A failure is thrown worded and leaves every value as typed.
    QCoro::Task<bool> save();

signals:
    void changed();

private:
    void readDiscount();

    ProviderContainer& container_;
    QString orderId_;
    QString currency_;
    db::Order order_;
    std::vector<PosOrderLineForm> lines_;
    QString discountText_;
    std::optional<Money> discount_;
    QString discountError_;
    QString method_;
    bool ready_ = false;
    bool saving_ = false;
};

}  // namespace vx
