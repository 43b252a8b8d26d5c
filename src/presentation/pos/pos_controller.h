#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/value_notifier.h"
#include "core/utils/money.h"
#include "core/utils/number_parsers.h"
#include "data/local/app_database.h"
#include "data/local/tables/customers_table.h"
#include "data/local/tables/products_table.h"
#include "presentation/kit/app/row_window.h"
#include "services/pos/cart.h"
#include "services/pos/checkout_service.h"
#include "services/pos/pos_catalogue.h"
#include "services/pos/pos_customers.h"
#include "services/print/print_service.h"
#include "services/kit/price_tier_resolver.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace vx {

// The product search text of the point of sale, kept for the whole run.
extern const Provider<ValueNotifier<QString>> posSearchProvider;

// The state and the actions of the point-of-sale screen, without widgets.
// The cart and the search text live in the container; everything else
// starts over with each controller.
class PosController : public QObject {
    Q_OBJECT
public:
    static const QStringList& paymentMethods();

    // `target` and `settings` must outlive the controller's receipts.
    PosController(ProviderContainer& container, PrintTarget& target, PrinterSettingsService& settings,
                  QObject* parent = nullptr);
    ~PosController() override;

    ProviderContainer& container() const { return container_; }
    CartNotifier& cart() const { return cart_; }

    // --- Products ------------------------------------------------------------
    // The offered products that match the search text, read a window at a
    // time by the key of the list's order as the view asks for them (see
    // RowWindow), each with its default price, counted meanwhile; again after
    // every write to the products or their tiers.
    RowWindow<PosOffer>& offers() const { return *offers_; }
    // How many offered products match the search text, counted so far.
    int productCount() const { return offers_->count(); }
    // The product at the row, once its window has been read (asking for it
    // reads the window); none before.
    const db::Product* productAt(int row) const;
    bool productsLoading() const { return offers_->loading(); }
    // The failed product read's text; empty when it did not fail.
    const QString& productsError() const { return offers_->error(); }
    // The first rows of the session's list and their prices have arrived.
    bool pricesReady() const { return pricesReady_; }
    // The default price of a product of the rows read, when it names a tier.
    std::optional<ResolvedPrice> tierPrice(const QString& productId) const;
    QString searchText() const;
    void setSearchText(const QString& text);

    // --- Cart ----------------------------------------------------------------
    qint64 unitsInCart(const QString& productId) const;
    qint64 cartUnits() const;
    // The requests of the screen, with their checks first.
    QCoro::Task<void> tapProduct(db::Product product);
    QCoro::Task<void> increment(QString productId);
    QCoro::Task<void> decrement(QString productId);
    // The quantity dialog's text for the line: a whole number from 1 to the
    // stock of the line's row; otherwise the field's message (the reader's,
    // or the stock message when the row holds fewer units).
    FieldReading<qint64> readLineQuantity(const QString& productId, const QString& text) const;
    // Sets the line's quantity (no check of the text: readLineQuantity first).
    QCoro::Task<void> setQuantity(QString productId, qint64 quantity);
    // The quantity dialog's "Set" without its dialog: a refused text shows its
    // message in red and changes nothing.
    QCoro::Task<void> setQuantityText(QString productId, QString text);
    void removeLine(const QString& productId);
    void clearCart();

    // --- Sale ----------------------------------------------------------------
    const QString& discountText() const { return discountText_; }
    // The amount the field holds: 0 when it is blank, or while its text is
    // refused (discountMessage).
    Money discount() const { return discount_; }
    // Why the field's text is not an amount; empty when it is one. While it
    // is not, the sale cannot be completed.
    const QString& discountMessage() const { return discountMessage_; }
    void setDiscountText(const QString& text);
    Money subtotal() const { return cart_.subtotal(); }
    Money total() const;

    const QString& paymentMethod() const { return paymentMethod_; }
    void setPaymentMethod(const QString& method);

    // The time the sale would be stamped with if it were completed now: the
    // clock's time, on the picked day when one was picked. The checkout takes
    // its own reading of the clock.
    QDateTime saleDate() const;
    // The picked day; none for a sale of today.
    const std::optional<QDate>& pickedDay() const { return pickedDay_; }
    bool saleDateIsToday() const;
    void setSaleDateToNow();
    // Records the sale on that day (today's date picks nothing), at the time
    // of day of its checkout.
    void pickSaleDay(const QDate& day);
    QDate firstPickableDay() const { return QDate(2020, 1, 1); }
    QDateTime lastPickableTime() const;

    // --- Customer ------------------------------------------------------------
    const std::optional<QString>& customerId() const { return customerId_; }
    const QString& customerName() const { return customerName_; }
    const QString& customerText() const { return customerText_; }
    // The customers suggested for the customer text: read in SQL, at most
    // kMaxCustomerSuggestions of them, by name.
    const std::vector<db::Customer>& matchingCustomers() const { return matching_; }
    // A read of the suggestions is under way.
    bool customersLoading() const { return customersLoading_; }
    bool suggestionsShown() const { return suggestionsShown_ && !customerText_.isEmpty(); }
    // The field was tapped: reads the suggestions again and shows them.
    QCoro::Task<void> openCustomerField();
    // Reads the suggestions for the customer text; only the newest read applies.
    QCoro::Task<void> loadCustomers();
    // Keeps the suggestions read that still match and reads them again for the text.
    void setCustomerText(const QString& text);
    void selectCustomer(const db::Customer& customer);
    void clearCustomer();
    void addCustomer(const db::Customer& customer);

    // --- Checkout ------------------------------------------------------------
    bool processing() const { return processing_; }
    bool canCompleteSale() const { return !cart_.isEmpty() && !processing_ && discountMessage_.isEmpty(); }
    // Completes the sale and prints its receipt. The checkout's refusals (a
    // discount field that holds no amount among them) show in red and leave
    // everything as it was; other failures reach the caller with the
    // processing flag cleared.
    QCoro::Task<void> checkout();

    static ReceiptContent receiptOf(const AppSession& session, const CompletedSale& sale);

signals:
    void productsChanged();
    // More offered products were counted at the end, or productsLoading() changed.
    void productCountChanged();
    void pricesChanged();
    void cartChanged();
    void saleChanged();
    void customersChanged();

private:
    void followSession();
    // A session of another user, business or branch: the sale being built
    // (its customer, discount and day) starts over, as the cart does.
    void resetSaleForSession();
    void readOffers();
    // Keeps the suggestions that match the customer text.
    void filterCustomers();
    void showMessage(int kind, const QString& text);
    std::optional<AppSession> session() const;
    std::optional<CartLine> lineOf(const QString& productId) const;

    ProviderContainer& container_;
    CartNotifier& cart_;
    PrintTarget& target_;
    PrinterSettingsService& settings_;
    PriceTierResolver resolver_;

    RowWindow<PosOffer>* offers_ = nullptr;
    bool pricesReady_ = false;

    QString discountText_ = QStringLiteral("0");
    Money discount_;
    QString discountMessage_;
    QString paymentMethod_ = QStringLiteral("Cash");
    std::optional<QDate> pickedDay_;
    // The user, business and branch the sale is being built for.
    QStringList saleOwner_;

    std::optional<QString> customerId_;
    QString customerName_;
    QString customerText_;
    std::vector<db::Customer> matching_;
    bool suggestionsShown_ = false;
    bool customersLoading_ = false;
    int customerRead_ = 0;  // the newest customer read

    bool processing_ = false;
};

}  // namespace vx
