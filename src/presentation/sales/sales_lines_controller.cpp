#include "presentation/sales/sales_lines_controller.h"

#include "core/providers/session_provider.h"
#include "data/local/app_database.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

#include <cmath>
#include <utility>

namespace vx {
namespace {

QString salesLinesTr(const char* text) { return QCoreApplication::translate("SalesLines", text); }

const QString kRawMaterialCategory = QStringLiteral("__raw_material__");
const QString kRawMaterialDescription = QStringLiteral("RAW_MATERIAL");

QString productKey(const db::Product& product, bool withSku) {
    QString key = product.name.trimmed().toLower();
    if (withSku) key += QLatin1Char('|') + product.sku.value_or(QString()).trimmed().toLower();
    return key;
}

// Text as a whole number; none when it is not one.
std::optional<qint64> wholeNumberOf(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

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
    addLine();
}

QCoro::Task<void> SalesLinesController::loadProducts() {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) co_return;

    const db::ProductsTable products;
    db::Query query;
    query.where = products.businessId().equals(session->businessId) && products.isDeleted().equals(false);
    if (policy_.sellableRowsOnly) {
        *query.where = *query.where &&
                       (products.categoryId().isNull() || products.categoryId().notEquals(kRawMaterialCategory)) &&
                       (products.description().isNull() || products.description().notEquals(kRawMaterialDescription));
        if (!session->isAdmin() && session->branchId) {
            *query.where = *query.where && products.branchId().equals(*session->branchId);
        } else {
            *query.where = *query.where && products.branchId().isNull();
        }
    }
    query.orderBy = {products.name().asc()};
    QPointer<SalesLinesController> self(this);
    std::vector<db::Product> rows = co_await container_.read(db::dbProvider).select(products, query);
    if (!self) co_return;

    std::vector<db::Product> kept;
    QSet<QString> seen;
    for (db::Product& row : rows) {
        const QString key = productKey(row, policy_.distinctBySku);
        if (seen.contains(key)) continue;
        seen.insert(key);
        kept.push_back(std::move(row));
    }
    products_ = std::move(kept);
    emit productsChanged();
}

std::vector<int> SalesLinesController::matchingProducts(const QString& text, int limit) const {
    const QString needle = text.toLower();
    std::vector<int> found;
    for (int i = 0; i < static_cast<int>(products_.size()) && static_cast<int>(found.size()) < limit; ++i) {
        if (products_[static_cast<std::size_t>(i)].name.toLower().contains(needle)) found.push_back(i);
    }
    return found;
}

void SalesLinesController::addLine() {
    Entry entry;
    entry.key = nextKey_++;
    entry.line.priceText = shownPrice(Money());
    lines_.push_back(std::move(entry));
    emit linesChanged();
}

void SalesLinesController::removeLine(int index) {
    if (!canRemove() || index < 0 || index >= count()) return;
    lines_.erase(lines_.begin() + index);
    emit linesChanged();
}

QCoro::Task<void> SalesLinesController::pickProduct(int index, int productIndex) {
    const db::Product product = products_.at(static_cast<std::size_t>(productIndex));
    SalesLine& line = at(index);
    line.productId = product.id;
    line.description = product.name;
    line.productText = product.name;
    line.expiryDate.reset();
    line.batchNumber.reset();
    if (policy_.limitedByStock) limitToStock(index, product);
    line.tierPrice = policy_.pickSuggestsBasePrice ? product.basePrice : Money();
    if (!line.manualPrice) {
        line.unitPrice = line.tierPrice;
        line.priceText = shownPrice(line.unitPrice);
    }
    emit lineChanged(index);
    co_await resolve(index);
}

void SalesLinesController::limitToStock(int index, const db::Product& product) {
    SalesLine& line = at(index);
    const qint64 asked = wholeNumberOf(line.quantityText).value_or(1);
    if (product.quantity >= asked) return;
    line.quantity = product.quantity;
    line.quantityText = QString::number(product.quantity);
    emit problem(insufficientStockMessage(product.name, product.quantity));
}

QCoro::Task<void> SalesLinesController::setQuantityText(int index, QString text) {
    SalesLine& line = at(index);
    line.quantityText = text;
    const std::optional<qint64> typed = wholeNumberOf(text);
    qint64 quantity = typed.value_or(1);
    if (typed && quantity < 1) {
        quantity = 1;
        line.quantityText = QStringLiteral("1");
        emit problem(salesLinesTr("Quantity must be at least 1"));
    }
    line.quantity = quantity;
    if (policy_.limitedByStock) {
        if (const db::Product* product = productOf(line)) limitToStock(index, *product);
    }
    emit lineChanged(index);
    co_await resolve(index);
}

QCoro::Task<void> SalesLinesController::setPriceText(int index, QString text) {
    SalesLine& line = at(index);
    bool ok = false;
    double typed = text.trimmed().toDouble(&ok);
    if (!ok) typed = 0.0;
    line.manualPrice = true;
    if (!std::isfinite(typed) || typed < 0.0) {
        const QString name = line.description.isEmpty() ? salesLinesTr("this line") : line.description;
        emit problem(sales::InvoiceService::priceProblem(name, typed).value_or(QString()));
        line.priceText = shownPrice(line.unitPrice);
    } else {
        line.priceText = text;
        line.unitPrice = Money::fromReal(typed);
    }
    emit lineChanged(index);
    co_await resolve(index);
}

QCoro::Task<void> SalesLinesController::toggleMode(int index) {
    SalesLine& line = at(index);
    line.manualPrice = !line.manualPrice;
    if (line.manualPrice) {
        emit lineChanged(index);
        co_return;
    }
    line.unitPrice = line.tierPrice;
    line.priceText = priceFieldText(line.tierPrice);
    emit lineChanged(index);
    co_await resolve(index);
}

QCoro::Task<void> SalesLinesController::recalculateAll() {
    std::vector<quint64> keys;
    for (const Entry& entry : lines_) keys.push_back(entry.key);
    std::vector<QCoro::Task<void>> running;
    for (quint64 key : keys) {
        const int index = indexOfKey(key);
        if (index >= 0) running.push_back(resolve(index));
    }
    for (QCoro::Task<void>& task : running) co_await std::move(task);
}

QCoro::Task<void> SalesLinesController::resolve(int index) {
    Entry& entry = lines_.at(static_cast<std::size_t>(index));
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!entry.line.productId || !session) co_return;

    const quint64 key = entry.key;
    const quint64 resolution = ++entry.resolution;
    const QString productId = *entry.line.productId;
    const qint64 quantity = entry.line.quantity;
    const bool takesBatch = policy_.takesSupplierBatch;
    db::AppDatabase& database = container_.read(db::dbProvider);
    QPointer<SalesLinesController> self(this);

    ResolvedPrice resolved;
    sales::LineBatch batch;
    try {
        resolved = co_await resolver_.resolve(session->branchId, session->businessId, productId, quantity);
        if (takesBatch && self) {
            const QString businessId = session->businessId;
            auto read = [businessId, productId](db::Executor& ex) {
                return sales::latestSupplierBatch(ex, businessId, productId);
            };
            batch = co_await database.run(std::move(read));
        }
    } catch (...) {
        // A failed resolution leaves the line as it was.
        co_return;
    }
    if (!self) co_return;

    // Only the latest resolution of a line still there applies.
    const int now = indexOfKey(key);
    if (now < 0 || lines_.at(static_cast<std::size_t>(now)).resolution != resolution) co_return;
    SalesLine& line = at(now);
    line.tierPrice = resolved.price;
    line.tierName = resolved.priceTierName;
    if (policy_.takesSupplierBatch) {
        line.expiryDate = batch.expiryDate;
        line.batchNumber = batch.batchNumber;
    }
    if (!line.manualPrice) {
        line.unitPrice = resolved.price;
        if (policy_.showsZeroPrice || resolved.price > Money()) line.priceText = priceFieldText(resolved.price);
    }
    emit lineChanged(now);
}

Money SalesLinesController::subtotal() const {
    Money sum;
    for (const Entry& entry : lines_) sum += entry.line.total();
    return sum;
}

std::vector<sales::InvoiceLineInput> SalesLinesController::invoiceLines() const {
    std::vector<sales::InvoiceLineInput> inputs;
    for (const Entry& entry : lines_) {
        const SalesLine& line = entry.line;
        sales::InvoiceLineInput input;
        input.productId = line.productId;
        input.description = line.description;
        input.quantity = line.quantity;
        input.unitPrice = line.unitPrice.toReal();
        input.expiryDate = line.expiryDate;
        input.batchNumber = line.batchNumber;
        inputs.push_back(std::move(input));
    }
    return inputs;
}

QString SalesLinesController::insufficientStockMessage(const QString& name, qint64 stock) {
    return salesLinesTr("%1 has insufficient stock. Available stock is %2.").arg(name).arg(stock);
}

QString SalesLinesController::priceFieldText(Money price) { return QString::number(price.toReal(), 'f', 0); }

QString SalesLinesController::shownPrice(Money price) const {
    if (!policy_.showsZeroPrice && !(price > Money())) return QString();
    return priceFieldText(price);
}

int SalesLinesController::indexOfKey(quint64 key) const {
    for (int i = 0; i < count(); ++i) {
        if (lines_[static_cast<std::size_t>(i)].key == key) return i;
    }
    return -1;
}

const db::Product* SalesLinesController::productOf(const SalesLine& line) const {
    if (!line.productId) return nullptr;
    for (const db::Product& product : products_) {
        if (product.id == *line.productId) return &product;
    }
    return nullptr;
}

}  // namespace vx
