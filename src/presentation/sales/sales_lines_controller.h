#pragma once

// The lines of a sales document being written (an invoice or a quotation),
// without widgets: the products on offer, each line's product, quantity and
// price, the price tiers and the running subtotal.
//
// A line's price has two modes. In automatic mode its unit price follows the
// price-tier resolver for its product and quantity; the first typed price
// makes it manual, and only the mode badge turns it back to automatic (it
// then takes the last resolved price). A resolution runs after every change
// of a line and for every line on "Recalculate All"; when several run for
// one line, only the latest one started applies, so the line always ends
// with the price of its latest quantity.
//
// A quantity and a price are read as typed through the shared field readers:
// a text that is no number in range marks its field with the reader's message
// and leaves the line's value as it was; the form is not saved while a field
// is marked. A line's total never passes the largest entered amount.

#include "core/providers/provider_container.h"
#include "core/utils/money.h"
#include "data/local/tables/products_table.h"
#include "services/kit/price_tier_resolver.h"
#include "services/sales/invoice_service.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// Where the invoice form and the quotation form differ in their lines.
struct SalesLinePolicy {
    // Invoice: raw materials (either marker) are not offered, and only the
    // seller's rows (the branch's copies for a non-admin with a branch, the
    // main rows otherwise). Quotation: every live product of the business.
    bool sellableRowsOnly = false;
    // Products are offered once per name (invoice) or per name and SKU (quotation).
    bool distinctBySku = false;
    // A quantity above the picked product's stock is set back to the stock,
    // and said so.
    bool limitedByStock = false;
    // Lines take the batch and expiry of the product's latest delivery.
    bool takesSupplierBatch = false;
    // A pick suggests the product's base price at once (before the resolution).
    bool pickSuggestsBasePrice = false;
    // A price of 0 shows as "0" rather than an empty field.
    bool showsZeroPrice = false;

    static SalesLinePolicy invoice();
    static SalesLinePolicy quotation();
};

// One line of the document.
struct SalesLine {
    std::optional<QString> productId;  // none until a product is picked
    QString description;               // the picked product's name
    qint64 quantity = 1;
    Money unitPrice;                   // what the totals use and the save stores
    Money tierPrice;                   // the last suggested or resolved price
    bool manualPrice = false;          // a typed price holds until the badge
    std::optional<QString> tierName;   // the tier that gave tierPrice; none for the base price
    std::optional<QString> expiryDate;
    std::optional<QString> batchNumber;

    // What the row's fields show, and the message beside a field whose text
    // was refused (empty when it was read).
    QString productText;
    QString quantityText = QStringLiteral("1");
    QString priceText;
    QString quantityError;
    QString priceError;

    bool hasFieldError() const { return !quantityError.isEmpty() || !priceError.isEmpty(); }
    // Never past the largest entered amount: a quantity or price that would
    // take it there is refused.
    Money total() const { return unitPrice * quantity; }
};

class SalesLinesController : public QObject {
    Q_OBJECT
public:
    SalesLinesController(ProviderContainer& container, SalesLinePolicy policy, QObject* parent = nullptr);

    const SalesLinePolicy& policy() const { return policy_; }

    // --- Products ------------------------------------------------------------
    // Reads the products the policy offers, ordered by name; none without a
    // session. A failed read leaves the list empty and reaches the caller.
    QCoro::Task<void> loadProducts();
    const std::vector<db::Product>& products() const { return products_; }
    // The products whose name contains the text (case-insensitively), at most
    // `limit`, by index into products(); all of them for an empty text.
    std::vector<int> matchingProducts(const QString& text, int limit) const;

    // --- Lines ---------------------------------------------------------------
    int count() const { return static_cast<int>(lines_.size()); }
    const SalesLine& line(int index) const { return lines_.at(static_cast<std::size_t>(index)).line; }
    // A single line can never be removed.
    bool canRemove() const { return lines_.size() >= 2; }
    void addLine();
    void removeLine(int index);

    // The edits of a row. Each returns when the line's price resolution has
    // finished; the widget drops the task, tests await it.
    QCoro::Task<void> pickProduct(int index, int productIndex);
    // A whole number from 1 to the stock ceiling (readQuantityField); any
    // other text marks the field and the line keeps its quantity.
    QCoro::Task<void> setQuantityText(int index, QString text);
    // Makes the line manual. An amount of 0 or more (readAmountField; blank
    // is 0); any other text marks the field and the line keeps its price.
    QCoro::Task<void> setPriceText(int index, QString text);
    // Turns the mode badge: back to automatic, the line takes its last
    // resolved price; to manual, nothing else changes.
    QCoro::Task<void> toggleMode(int index);
    QCoro::Task<void> recalculateAll();

    // The sum of every line's total, lines without a product included.
    Money subtotal() const;
    // The first line with a marked field, or -1.
    int firstLineWithFieldError() const;
    // The lines as the invoice save takes them.
    std::vector<sales::InvoiceLineInput> invoiceLines() const;

    // "<name> has insufficient stock. Available stock is <stock>."
    static QString insufficientStockMessage(const QString& name, qint64 stock);
    // The mark of a quantity or price whose line total would pass the largest
    // entered amount.
    static QString lineTotalTooLargeMessage();
    // A price as its field shows it: no decimals (rounded half away from zero).
    static QString priceFieldText(Money price);

signals:
    void productsChanged();
    // Lines were added or removed: the rows are built again.
    void linesChanged();
    // One line's values or field texts changed.
    void lineChanged(int index);
    // A change the line made by itself (a quantity set back to the stock),
    // to show in red.
    void problem(const QString& text);

private:
    struct Entry {
        quint64 key = 0;
        quint64 resolution = 0;  // the latest resolution started for the line
        SalesLine line;
    };

    int indexOfKey(quint64 key) const;
    SalesLine& at(int index) { return lines_.at(static_cast<std::size_t>(index)).line; }
    const db::Product* productOf(const SalesLine& line) const;
    void limitToStock(int index, const db::Product& product);
    // The line follows `price` (its tier's, a product's base price).
    void setAutomaticPrice(SalesLine& line, Money price) const;
    QString shownPrice(Money price) const;
    QCoro::Task<void> resolve(int index);

    ProviderContainer& container_;
    SalesLinePolicy policy_;
    PriceTierResolver resolver_;
    std::vector<db::Product> products_;
    std::vector<Entry> lines_;
    quint64 nextKey_ = 1;
};

}  // namespace vx
