#include "services/pos/cart.h"

#include "core/providers/session_provider.h"
#include "data/local/tables/supplier_invoice_items_table.h"
#include "data/local/tables/supplier_invoices_table.h"

#include <QMetaObject>
#include <QSet>

#include <algorithm>
#include <utility>

namespace vx {

// Waits for the cart's turn: at once when no operation runs, otherwise until
// those that asked before have ended.
class CartNotifier::TurnAwaiter {
public:
    explicit TurnAwaiter(CartNotifier& cart) : cart_(cart) {}

    bool await_ready() {
        if (cart_.busy_) return false;
        cart_.busy_ = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiter) { cart_.waiting_.push_back(waiter); }
    void await_resume() {}

private:
    CartNotifier& cart_;
};

// Hands the turn on when the operation ends, however it ends.
class CartNotifier::Turn {
public:
    explicit Turn(CartNotifier& cart) : cart_(cart) {}
    ~Turn() { cart_.endTurn(); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    CartNotifier& cart_;
};

namespace {

const CartLine* cartLineOf(const CartLines& lines, const QString& productId) {
    for (const CartLine& line : lines) {
        if (line.product.id == productId) return &line;
    }
    return nullptr;
}

// The quantity clamped to 1 ... stock (1 when the stock is below 1).
qint64 clampToStock(qint64 quantity, qint64 stock) { return std::max<qint64>(1, std::min(quantity, stock)); }

// Replaces the product's line in the list, keeping its position; false when
// the list has no line of it (removed meanwhile).
bool replaceCartLine(CartLines& lines, CartLine line) {
    for (CartLine& current : lines) {
        if (current.product.id == line.product.id) {
            current = std::move(line);
            return true;
        }
    }
    return false;
}

// The product's item of the highest supplier invoice id, leaving out the items
// of an invoice marked deleted (an item whose invoice row is not on the device
// yet still counts).
std::optional<db::SupplierInvoiceItem> latestLiveSupplierItem(db::Executor& ex, const QString& productId) {
    const db::SupplierInvoiceItemsTable items;
    db::Query ofProduct;
    ofProduct.where = items.productId().equals(productId);
    ofProduct.orderBy = {items.supplierInvoiceId().desc()};
    const std::vector<db::SupplierInvoiceItem> delivered = ex.select(items, ofProduct);
    if (delivered.empty()) return std::nullopt;

    std::vector<QString> invoiceIds;
    for (const db::SupplierInvoiceItem& item : delivered) invoiceIds.push_back(item.supplierInvoiceId);
    const db::SupplierInvoicesTable invoices;
    db::Query deleted;
    deleted.where = invoices.id().isIn(invoiceIds) && invoices.isDeleted().equals(true);
    QSet<QString> deletedIds;
    for (const db::SupplierInvoice& invoice : ex.select(invoices, deleted)) deletedIds.insert(invoice.id);
    for (const db::SupplierInvoiceItem& item : delivered) {
        if (!deletedIds.contains(item.supplierInvoiceId)) return item;
    }
    return std::nullopt;
}

}  // namespace

CartNotifier::CartNotifier() : lines_(std::make_shared<const CartLines>()) {}

CartNotifier::~CartNotifier() = default;

CartNotifier::TurnAwaiter CartNotifier::nextTurn() { return TurnAwaiter(*this); }

void CartNotifier::endTurn() {
    if (waiting_.empty()) {
        busy_ = false;
        return;
    }
    // The turn passes straight to the next waiter (busy_ stays set), which
    // resumes from the event loop rather than inside the ending operation.
    std::coroutine_handle<> next = waiting_.front();
    waiting_.pop_front();
    QMetaObject::invokeMethod(this, [next] { next.resume(); }, Qt::QueuedConnection);
}

void CartNotifier::publish(CartLines lines) {
    lines_ = std::make_shared<const CartLines>(std::move(lines));
    emit changed();
}

Money CartNotifier::subtotal() const {
    Money sum;
    for (const CartLine& line : *lines_) sum += line.lineTotal();
    return sum;
}

Money CartNotifier::saleTotal(Money subtotal, Money discount) { return std::max(Money(), subtotal - discount); }

QCoro::Task<void> CartNotifier::add(db::Product product, PriceTierResolver resolver, QString businessId,
                                    std::optional<QString> branchId, db::AppDatabase* database) {
    co_await nextTurn();
    Turn turn(*this);
    if (product.quantity <= 0) co_return;
    const quint64 generation = generation_;

    std::optional<QString> expiry;
    std::optional<QString> batch;
    if (database) {
        // The latest delivered item of the product, skipping the items of a
        // supplier invoice that was deleted.
        const QString productId = product.id;
        auto job = [productId](db::Executor& ex) { return latestLiveSupplierItem(ex, productId); };
        const std::optional<db::SupplierInvoiceItem> found = co_await database->run(std::move(job));
        if (found) {
            expiry = found->expiryDate;
            batch = found->batchNumber;
        }
    }

    if (generation != generation_) co_return;
    const CartLine* existing = cartLineOf(*lines_, product.id);
    if (!existing) {
        ResolvedPrice price = co_await resolver.resolve(branchId, businessId, product.id, 1, false);
        if (!price.priceTierId || generation != generation_) co_return;
        CartLines next = *lines_;
        CartLine line{std::move(product), 1, std::move(price), std::move(expiry), std::move(batch)};
        if (!replaceCartLine(next, line)) next.push_back(std::move(line));
        publish(std::move(next));
        co_return;
    }

    const qint64 quantity = clampToStock(existing->quantity + 1, product.quantity);
    if (quantity == existing->quantity) co_return;
    ResolvedPrice price = co_await resolver.resolve(branchId, businessId, product.id, quantity, false);
    if (!price.priceTierId || generation != generation_) co_return;
    CartLines next = *lines_;
    const CartLine* current = cartLineOf(next, product.id);
    if (!current) co_return;
    CartLine grown{std::move(product), quantity, std::move(price), expiry ? expiry : current->expiryDate,
                   batch ? batch : current->batchNumber};
    replaceCartLine(next, std::move(grown));
    publish(std::move(next));
}

QCoro::Task<void> CartNotifier::setQty(QString productId, qint64 quantity, PriceTierResolver resolver,
                                       QString businessId, std::optional<QString> branchId) {
    co_await nextTurn();
    Turn turn(*this);
    if (quantity <= 0) {
        remove(productId);
        co_return;
    }
    const CartLine* existing = cartLineOf(*lines_, productId);
    if (!existing) co_return;

    const qint64 newQuantity = clampToStock(quantity, existing->product.quantity);
    const quint64 generation = generation_;
    ResolvedPrice price = co_await resolver.resolve(branchId, businessId, productId, newQuantity, false);
    if (!price.priceTierId || generation != generation_) co_return;
    CartLines next = *lines_;
    const CartLine* current = cartLineOf(next, productId);
    if (!current) co_return;
    CartLine repriced{current->product, newQuantity, std::move(price), current->expiryDate, current->batchNumber};
    replaceCartLine(next, std::move(repriced));
    publish(std::move(next));
}

void CartNotifier::remove(const QString& productId) {
    CartLines next;
    for (const CartLine& line : *lines_) {
        if (line.product.id != productId) next.push_back(line);
    }
    publish(std::move(next));
}

void CartNotifier::clear() {
    ++generation_;
    publish({});
}

namespace {

// Who a cart's lines belong to: the user, the business and the branch.
std::optional<QStringList> cartOwnerOf(const std::optional<AppSession>& session) {
    if (!session) return std::nullopt;
    return QStringList{session->userId, session->businessId, session->branchId.value_or(QString())};
}

}  // namespace

void CartNotifier::followSessions(ValueNotifier<std::optional<AppSession>>& sessions) {
    owner_ = cartOwnerOf(sessions.value());
    connect(&sessions, &ValueNotifierBase::changed, this, [this, &sessions] {
        const std::optional<QStringList> owner = cartOwnerOf(sessions.value());
        // Lines made without a session (none at the till) are nobody's to protect.
        const bool another = owner_ && owner != owner_;
        owner_ = owner;
        if (another) clear();
    });
}

const Provider<CartNotifier> cartProvider{"cartProvider", [](ProviderContainer& container) {
                                              auto cart = std::make_shared<CartNotifier>();
                                              cart->followSessions(container.read(sessionProvider));
                                              return cart;
                                          }};

}  // namespace vx
