/*
 * Edits the lines of a sales document and keeps each automatic price in step with its product and
 * quantity. An edit changes the line at once, emits lineChanged and then awaits resolve(), which
 * looks up the tier price and emits lineChanged again if the answer still applies. Lines can move
 * or vanish during that wait, so resolve() finds its line again by key. Typed quantities and new
 * unit prices must pass lineTotalFits() before the line takes them.
 */
#include "presentation/sales/sales_lines_controller.h"

#include "core/providers/session_provider.h"
#include "core/utils/number_parsers.h"
#include "core/utils/search_folding.h"
#include "data/local/app_database.h"
#include "services/sales/sales_form_offers.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

#include <utility>

namespace vx {
namespace {

// Gives the messages below the translation context "SalesLines", independent of the controller's
// class name.
struct SalesLinesText {
    Q_DECLARE_TR_FUNCTIONS(SalesLines)
};

// Whether `quantity` of `price` stays within the largest entered amount
// (checked without forming the product, which could pass what Money holds).
bool lineTotalFits(Money price, qint64 quantity) {
    // Settles zero and negative values first, which also keeps the division below from dividing by
    // zero.
    if (quantity <= 0 || price.units() <= 0) return true;
    // The division rounds down: with a ceiling of 1000 units and quantity 3 the limit is 333, so
    // 333 fits (999) and 334 does not (1002).
    return price.units() <= kMaxEnteredAmount.units() / quantity;
}

}  // namespace

// Flags not set here stay false: a pick in automatic mode puts the price at 0, shown as an empty
// field, until resolve() answers.
SalesLinePolicy SalesLinePolicy::invoice() {
    SalesLinePolicy policy;
    policy.sellableRowsOnly = true;
    policy.limitedByStock = true;
    policy.takesSupplierBatch = true;
    return policy;
}

SalesLinePolicy SalesLinePolicy::quotation() {
    SalesLinePolicy policy;
    policy.distinctBySku = true;
    policy.pickSuggestsBasePrice = true;
    policy.showsZeroPrice = true;
    return policy;
}

SalesLinesController::SalesLinesController(ProviderContainer& container, SalesLinePolicy policy, QObject* parent)
    : QObject(parent), container_(container), policy_(policy), resolver_(container.read(db::dbProvider)) {
    // Together with canRemove() this keeps the document from ever having no lines.
    addLine();
}

QCoro::Task<void> SalesLinesController::loadProducts() {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) co_return;
    QPointer<SalesLinesController> self(this);
    const sales::OfferedProducts offered{.sellableRowsOnly = policy_.sellableRowsOnly,
                                         .distinctBySku = policy_.distinctBySku};
    std::vector<db::Product> rows =
        co_await sales::loadOfferedProducts(container_.read(db::dbProvider), *session, offered);
    // The controller may have been destroyed during the read, so this check comes before any
    // member is touched.
    if (!self) co_return;
    // Replaced only after a successful read, so a read that throws leaves the earlier list in
    // place.
    products_ = std::move(rows);
    emit productsChanged();
}

std::vector<int> SalesLinesController::matchingProducts(const QString& text, int limit) const {
    const QString needle = searchFolded(text);
    std::vector<int> found;
    // Stops at the limit, so the first matches in list order win. pickProduct() takes these
    // positions, and a reload makes them stale.
    for (int i = 0; i < static_cast<int>(products_.size()) && static_cast<int>(found.size()) < limit; ++i) {
        if (searchFoldedContains(products_[static_cast<std::size_t>(i)].name, needle)) found.push_back(i);
    }
    return found;
}

void SalesLinesController::addLine() {
    Entry entry;
    // Keys are not reused after a removal, so a late resolution cannot land on a newer line.
    entry.key = nextKey_++;
    entry.line.priceText = shownPrice(Money());
    lines_.push_back(std::move(entry));
    emit linesChanged();
}

void SalesLinesController::removeLine(int index) {
    if (!canRemove() || index < 0 || index >= count()) return;
    // Later lines move down by one; a resolution still running for the erased line finds no key
    // and ends without effect.
    lines_.erase(lines_.begin() + index);
    emit linesChanged();
}

QCoro::Task<void> SalesLinesController::pickProduct(int index, int productIndex) {
    const db::Product product = products_.at(static_cast<std::size_t>(productIndex));
    SalesLine& line = at(index);
    line.productId = product.id;
    line.description = product.name;
    line.productText = product.name;
    // Cleared at once so the previous product's batch does not stay with the new one while the
    // resolution runs, or if it fails.
    line.expiryDate.reset();
    line.batchNumber.reset();
    // Comes before the price, so that the total is checked against the reduced quantity.
    if (policy_.limitedByStock) limitToStock(index, product);
    line.tierPrice = policy_.pickSuggestsBasePrice ? product.basePrice : Money();
    if (!line.manualPrice) setAutomaticPrice(line, line.tierPrice);
    emit lineChanged(index);
    co_await resolve(index);
}

void SalesLinesController::limitToStock(int index, const db::Product& product) {
    SalesLine& line = at(index);
    // A marked field is left alone, because the correction would overwrite the refused text.
    // Otherwise stock 3 turns a quantity of 5 into 3, in both value and text.
    if (!line.quantityError.isEmpty() || product.quantity >= line.quantity) return;
    line.quantity = product.quantity;
    line.quantityText = QString::number(product.quantity);
    emit problem(insufficientStockMessage(product.name, product.quantity));
}

void SalesLinesController::setAutomaticPrice(SalesLine& line, Money price) const {
    // A price too large for the line's quantity stays out: the line keeps the
    // price it had, and its field says why.
    if (!lineTotalFits(price, line.quantity)) {
        line.priceError = lineTotalTooLargeMessage();
        return;
    }
    line.unitPrice = price;
    line.priceText = shownPrice(price);
    line.priceError.clear();
}

QCoro::Task<void> SalesLinesController::setQuantityText(int index, QString text) {
    SalesLine& line = at(index);
    // Stored before it is read, so a refused text stays visible: with quantity 4, typing "abc"
    // shows "abc" while the total still uses 4.
    line.quantityText = text;
    const FieldReading<qint64> typed = readQuantityField(text, QuantityRules{.required = true, .minimum = 1});
    if (!typed) {
        line.quantityError = typed.message;
        emit lineChanged(index);
        co_return;
    }
    // Uses the price the line has now, since the tier price for the new quantity is not looked up
    // until the end.
    if (!lineTotalFits(line.unitPrice, *typed.value)) {
        line.quantityError = lineTotalTooLargeMessage();
        emit lineChanged(index);
        co_return;
    }
    line.quantityError.clear();
    line.quantity = *typed.value;
    if (policy_.limitedByStock) {
        // A product that is not in the loaded list has no known stock here, so the quantity is not
        // limited.
        if (const db::Product* product = productOf(line)) limitToStock(index, *product);
    }
    emit lineChanged(index);
    co_await resolve(index);
}

QCoro::Task<void> SalesLinesController::setPriceText(int index, QString text) {
    SalesLine& line = at(index);
    // Set before the text is read, so even a refused price ends automatic mode.
    line.manualPrice = true;
    line.priceText = text;
    const FieldReading<Money> typed = readAmountField(text, AmountRules{.required = false});
    if (!typed) {
        line.priceError = typed.message;
    } else if (!lineTotalFits(*typed.value, line.quantity)) {
        line.priceError = lineTotalTooLargeMessage();
    } else {
        line.priceError.clear();
        line.unitPrice = *typed.value;
    }
    emit lineChanged(index);
    // In manual mode this refreshes only the tier's price and name and the batch, which gives
    // toggleMode() a current price to return to.
    co_await resolve(index);
}

QCoro::Task<void> SalesLinesController::toggleMode(int index) {
    SalesLine& line = at(index);
    line.manualPrice = !line.manualPrice;
    if (line.manualPrice) {
        emit lineChanged(index);
        co_return;
    }
    // The typed text gives way to the tier's price, shown whole.
    line.priceError.clear();
    if (lineTotalFits(line.tierPrice, line.quantity)) {
        line.unitPrice = line.tierPrice;
        // Uses priceFieldText() and not shownPrice(), so a tier price of 0 appears as "0" even
        // under a policy that hides it.
        line.priceText = priceFieldText(line.tierPrice);
    } else {
        line.priceError = lineTotalTooLargeMessage();
    }
    emit lineChanged(index);
    co_await resolve(index);
}

QCoro::Task<void> SalesLinesController::recalculateAll() {
    // resolve() may emit before it returns, and a handler could remove a line; keys, unlike
    // positions, survive that.
    std::vector<quint64> keys;
    for (const Entry& entry : lines_) keys.push_back(entry.key);
    std::vector<QCoro::Task<void>> running;
    for (quint64 key : keys) {
        const int index = indexOfKey(key);
        // A QCoro task starts when it is called, so the resolutions overlap and the loop below
        // only waits for them.
        if (index >= 0) running.push_back(resolve(index));
    }
    for (QCoro::Task<void>& task : running) co_await std::move(task);
}

QCoro::Task<void> SalesLinesController::resolve(int index) {
    Entry& entry = lines_.at(static_cast<std::size_t>(index));
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!entry.line.productId || !session) co_return;

    const quint64 key = entry.key;
    // If quantity 2 starts resolution 1 and quantity 5 starts resolution 2, a late answer to the
    // first finds 2 here and is dropped.
    const quint64 resolution = ++entry.resolution;
    // Product and quantity are copied because the entry reference may no longer be valid after an
    // await.
    const QString productId = *entry.line.productId;
    const qint64 quantity = entry.line.quantity;
    const bool takesBatch = policy_.takesSupplierBatch;
    db::AppDatabase& database = container_.read(db::dbProvider);
    QPointer<SalesLinesController> self(this);

    ResolvedPrice resolved;
    sales::LineBatch batch;
    try {
        resolved = co_await resolver_.resolve(session->branchId, session->businessId, productId, quantity);
        // Shares the try block with the price, so a failed batch read discards the resolved price
        // as well.
        if (takesBatch && self) batch = co_await sales::loadLatestSupplierBatch(database, session->businessId, productId);
    } catch (...) {
        // A failed resolution leaves the line as it was.
        co_return;
    }
    if (!self) co_return;

    // Only the latest resolution of a line still there applies.
    const int now = indexOfKey(key);
    if (now < 0 || lines_.at(static_cast<std::size_t>(now)).resolution != resolution) co_return;
    SalesLine& line = at(now);
    // Taken in manual mode too, where the unit price stays as typed.
    line.tierPrice = resolved.price;
    line.tierName = resolved.priceTierName;
    if (policy_.takesSupplierBatch) {
        line.expiryDate = batch.expiryDate;
        line.batchNumber = batch.batchNumber;
    }
    if (!line.manualPrice) {
        if (!lineTotalFits(resolved.price, line.quantity)) {
            // The unit price stays at the last one that fitted, although tierPrice already holds
            // the new one.
            line.priceError = lineTotalTooLargeMessage();
        } else {
            line.unitPrice = resolved.price;
            line.priceError.clear();
            if (policy_.showsZeroPrice || resolved.price > Money()) line.priceText = priceFieldText(resolved.price);
        }
    }
    emit lineChanged(now);
}

Money SalesLinesController::subtotal() const {
    Money sum;
    // A line with a refused text counts with its last accepted quantity and price.
    for (const Entry& entry : lines_) sum += entry.line.total();
    return sum;
}

int SalesLinesController::firstLineWithFieldError() const {
    for (int i = 0; i < count(); ++i) {
        if (line(i).hasFieldError()) return i;
    }
    return -1;
}

// Copies the lines in order without checking for marked fields; firstLineWithFieldError() tells a
// caller about those.
std::vector<sales::InvoiceLineInput> SalesLinesController::invoiceLines() const {
    std::vector<sales::InvoiceLineInput> inputs;
    for (const Entry& entry : lines_) {
        const SalesLine& line = entry.line;
        sales::InvoiceLineInput input;
        input.productId = line.productId;
        input.description = line.description;
        input.quantity = line.quantity;
        input.unitPrice = line.unitPrice;
        input.expiryDate = line.expiryDate;
        input.batchNumber = line.batchNumber;
        inputs.push_back(std::move(input));
    }
    return inputs;
}

QString SalesLinesController::insufficientStockMessage(const QString& name, qint64 stock) {
    return SalesLinesText::tr("%1 has insufficient stock. Available stock is %2.").arg(name).arg(stock);
}

QString SalesLinesController::lineTotalTooLargeMessage() {
    // The English locale groups the digits with commas whatever the system's locale, and the
    // division turns units into whole amounts.
    return SalesLinesText::tr("The line's total cannot be more than %1")
        .arg(QLocale(QLocale::English).toString(kMaxEnteredAmount.units() / Money::kUnitsPerWhole));
}

// Only the text is rounded: 12.50 shows as 13 while unitPrice keeps 12.50 for the totals and the
// save.
QString SalesLinesController::priceFieldText(Money price) { return price.roundedToWhole().toText(); }

QString SalesLinesController::shownPrice(Money price) const {
    // An empty field agrees with setPriceText(), which reads a blank as 0.
    if (!policy_.showsZeroPrice && !(price > Money())) return QString();
    return priceFieldText(price);
}

int SalesLinesController::indexOfKey(quint64 key) const {
    for (int i = 0; i < count(); ++i) {
        if (lines_[static_cast<std::size_t>(i)].key == key) return i;
    }
    return -1;
}

// The pointer leads into products_ and holds only until loadProducts() replaces that list.
const db::Product* SalesLinesController::productOf(const SalesLine& line) const {
    if (!line.productId) return nullptr;
    for (const db::Product& product : products_) {
        if (product.id == *line.productId) return &product;
    }
    return nullptr;
}

}  // namespace vx
