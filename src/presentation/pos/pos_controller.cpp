#include "presentation/pos/pos_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "presentation/kit/app/window_messages.h"

#include <QCoreApplication>
#include <QPointer>

#include <cmath>
#include <typeinfo>
#include <utility>

namespace vx {

namespace {

QString posTr(const char* text) { return QCoreApplication::translate("PosScreen", text); }

}  // namespace

const Provider<ValueNotifier<QString>> posSearchProvider{
    "posSearchProvider", [](ProviderContainer&) { return std::make_shared<ValueNotifier<QString>>(QString()); }};

const QStringList& PosController::paymentMethods() {
    static const QStringList methods{QStringLiteral("Cash"), QStringLiteral("Mobile Money"), QStringLiteral("Bank")};
    return methods;
}

PosController::PosController(ProviderContainer& container, PrintTarget& target, PrinterSettingsService& settings,
                             QObject* parent)
    : QObject(parent),
      container_(container),
      cart_(container.read(cartProvider)),
      target_(target),
      settings_(settings),
      resolver_(container.read(db::dbProvider)),
      all_(std::make_shared<const std::vector<db::Product>>()) {
    saleDate_ = container_.read(clockProvider).now();
    connect(&cart_, &CartNotifier::changed, this, &PosController::cartChanged);
    connect(&container_.read(sessionProvider), &ValueNotifier<std::optional<AppSession>>::changed, this,
            &PosController::followSession);
    followSession();
}

PosController::~PosController() = default;

std::optional<AppSession> PosController::session() const { return container_.read(sessionProvider).value(); }

void PosController::followSession() {
    watch_.reset();
    prices_.clear();
    pricesReady_ = false;
    const std::optional<AppSession> current = session();
    if (!current) {
        all_ = std::make_shared<const std::vector<db::Product>>();
        loading_ = false;
        applySearch();
        emit pricesChanged();
        return;
    }
    loading_ = true;
    productsError_.clear();
    emit productsChanged();
    emit pricesChanged();

    // The offered rows and their default prices are read together, and again
    // after every write to the products or their tiers; until the first read,
    // and after a failed one, no product has a price.
    db::AppDatabase& database = container_.read(db::dbProvider);
    QPointer<PosController> self(this);
    const db::ProductsTable products = database.products();
    const AppSession forWatch = *current;
    watch_ = database.watch<PosCatalogue>(
        [products, forWatch](db::Executor& ex) { return loadPosCatalogue(ex, products, forWatch); },
        [self](PosCatalogue catalogue) {
            if (!self) return;
            self->all_ = std::make_shared<const std::vector<db::Product>>(std::move(catalogue.products));
            self->prices_ = std::move(catalogue.prices);
            self->pricesReady_ = true;
            self->loading_ = false;
            self->productsError_.clear();
            self->applySearch();
            emit self->pricesChanged();
        },
        [self](std::exception_ptr error) {
            if (!self) return;
            self->loading_ = false;
            self->productsError_ = userMessageOf(error);
            self->visible_.clear();
            emit self->productsChanged();
        });
}

QString PosController::searchText() const { return container_.read(posSearchProvider).value(); }

void PosController::setSearchText(const QString& text) {
    if (text == searchText()) return;
    container_.read(posSearchProvider).set(text);
    applySearch();
}

void PosController::applySearch() {
    const QString needle = searchText().toLower();
    visible_.clear();
    if (needle.isEmpty()) {
        visible_ = *all_;
    } else {
        for (const db::Product& p : *all_) {
            if (p.name.toLower().contains(needle)) visible_.push_back(p);
        }
    }
    emit productsChanged();
}

std::optional<ResolvedPrice> PosController::tierPrice(const QString& productId) const {
    auto it = prices_.constFind(productId);
    if (it == prices_.constEnd() || !it->priceTierId) return std::nullopt;
    return *it;
}

std::optional<CartLine> PosController::lineOf(const QString& productId) const {
    for (const CartLine& line : *cart_.lines()) {
        if (line.product.id == productId) return line;
    }
    return std::nullopt;
}

qint64 PosController::unitsInCart(const QString& productId) const {
    const auto line = lineOf(productId);
    return line ? line->quantity : 0;
}

qint64 PosController::cartUnits() const {
    qint64 units = 0;
    for (const CartLine& line : *cart_.lines()) units += line.quantity;
    return units;
}

void PosController::showMessage(int kind, const QString& text) {
    container_.read(windowMessagesProvider).show(static_cast<MessageKind>(kind), text);
}

QCoro::Task<void> PosController::tapProduct(db::Product product) {
    if (!tierPrice(product.id)) {
        showMessage(int(MessageKind::info), product.name + posTr(" has no applicable active price tier."));
        co_return;
    }
    const qint64 inCart = unitsInCart(product.id);
    if (inCart >= product.quantity) {
        showMessage(int(MessageKind::error), CheckoutService::stockMessage(product.name, product.quantity, inCart + 1));
        co_return;
    }
    const std::optional<AppSession> current = session();
    const QString businessId = current ? current->businessId : QString();
    const std::optional<QString> branchId = current ? current->branchId : std::nullopt;
    co_await cart_.add(std::move(product), resolver_, businessId, branchId, &container_.read(db::dbProvider));
}

QCoro::Task<void> PosController::increment(QString productId) {
    const auto line = lineOf(productId);
    if (!line) co_return;
    if (line->product.quantity < line->quantity + 1) {
        showMessage(int(MessageKind::error),
                    CheckoutService::stockMessage(line->product.name, line->product.quantity, line->quantity + 1));
        co_return;
    }
    const std::optional<AppSession> current = session();
    co_await cart_.setQty(productId, line->quantity + 1, resolver_, current ? current->businessId : QString(),
                          current ? current->branchId : std::nullopt);
}

QCoro::Task<void> PosController::decrement(QString productId) {
    const auto line = lineOf(productId);
    if (!line) co_return;
    const std::optional<AppSession> current = session();
    co_await cart_.setQty(productId, line->quantity - 1, resolver_, current ? current->businessId : QString(),
                          current ? current->branchId : std::nullopt);
}

QCoro::Task<void> PosController::setQuantityText(QString productId, QString text) {
    const auto line = lineOf(productId);
    if (!line) co_return;
    bool ok = false;
    qint64 quantity = text.trimmed().toLongLong(&ok);
    if (!ok) quantity = line->quantity;
    if (line->product.quantity < quantity) {
        showMessage(int(MessageKind::error),
                    CheckoutService::stockMessage(line->product.name, line->product.quantity, quantity));
        co_return;
    }
    if (quantity <= 0) co_return;
    const std::optional<AppSession> current = session();
    co_await cart_.setQty(productId, quantity, resolver_, current ? current->businessId : QString(),
                          current ? current->branchId : std::nullopt);
}

void PosController::removeLine(const QString& productId) { cart_.remove(productId); }

void PosController::clearCart() { cart_.clear(); }

void PosController::setDiscountText(const QString& text) {
    discountText_ = text;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    discount_ = ok && std::isfinite(value) ? value : 0.0;
    emit saleChanged();
}

Money PosController::total() const {
    const Money discount = std::abs(discount_) < 1e14 ? Money::fromReal(discount_) : Money();
    return CartNotifier::saleTotal(subtotal(), discount);
}

void PosController::setPaymentMethod(const QString& method) {
    paymentMethod_ = method;
    emit saleChanged();
}

bool PosController::saleDateIsToday() const {
    return saleDate_.date() == container_.read(clockProvider).now().date();
}

void PosController::setSaleDateToNow() {
    saleDate_ = container_.read(clockProvider).now();
    emit saleChanged();
}

void PosController::pickSaleDay(const QDate& day) {
    const QTime now = container_.read(clockProvider).now().time();
    saleDate_ = QDateTime(day, QTime(now.hour(), now.minute(), 0));
    emit saleChanged();
}

QDateTime PosController::lastPickableTime() const { return container_.read(clockProvider).now().addDays(1); }

QCoro::Task<void> PosController::openCustomerField() {
    suggestionsShown_ = true;
    emit customersChanged();
    co_await loadCustomers();
}

QCoro::Task<void> PosController::loadCustomers() {
    const std::optional<AppSession> current = session();
    if (!current) co_return;
    db::AppDatabase& database = container_.read(db::dbProvider);
    const db::CustomersTable table = database.customers();
    db::Query q;
    q.where = table.businessId().equals(current->businessId) && table.isDeleted().equals(false);
    q.orderBy = {db::OrderingTerm{QStringLiteral("\"name\" ASC")}};
    QPointer<PosController> self(this);
    std::vector<db::Customer> rows = co_await database.select(table, q);
    if (!self) co_return;
    customers_ = rows;
    matching_ = std::move(rows);
    emit customersChanged();
}

void PosController::setCustomerText(const QString& text) {
    customerText_ = text;
    if (text != customerName_) {
        customerId_.reset();
        customerName_.clear();
    }
    if (text.isEmpty()) {
        matching_ = customers_;
    } else {
        matching_.clear();
        const QString needle = text.toLower();
        for (const db::Customer& c : customers_) {
            if (c.name.toLower().contains(needle) || c.phone.value_or(QString()).contains(text)) matching_.push_back(c);
        }
    }
    suggestionsShown_ = true;
    emit customersChanged();
}

void PosController::selectCustomer(const db::Customer& customer) {
    customerId_ = customer.id;
    customerName_ = customer.name;
    customerText_ = customer.name;
    suggestionsShown_ = false;
    emit customersChanged();
}

void PosController::clearCustomer() {
    customerId_.reset();
    customerName_.clear();
    customerText_.clear();
    suggestionsShown_ = false;
    emit customersChanged();
}

void PosController::addCustomer(const db::Customer& customer) {
    customers_.push_back(customer);
    selectCustomer(customer);
}

ReceiptContent PosController::receiptOf(const AppSession& session, const CompletedSale& sale) {
    ReceiptContent content;
    content.session = session;
    content.orderNumber = sale.orderNumber;
    for (const CartLine& line : sale.lines) {
        content.lines.push_back(ReceiptLine{line.product.name, line.quantity, line.price.price, line.lineTotal(),
                                            line.batchNumber.value_or(QString()), line.expiryDate.value_or(QString())});
    }
    content.paymentMethod = sale.paymentMethod;
    content.saleDate = sale.saleDate;
    content.subtotal = sale.subtotal;
    content.discount = sale.discount;
    content.total = sale.total;
    content.customerName = sale.customerName;
    return content;
}

QCoro::Task<void> PosController::checkout() {
    const std::optional<AppSession> current = session();
    if (cart_.isEmpty() || !current || processing_) co_return;
    if (!customerId_) {
        showMessage(int(MessageKind::error), posTr("Select a customer"));
        co_return;
    }
    CheckoutRequest request;
    request.customerId = customerId_;
    request.customerName = customerName_;
    request.paymentMethod = paymentMethod_;
    request.discount = discount_;
    request.saleDate = saleDate_;

    processing_ = true;
    emit saleChanged();
    QPointer<PosController> self(this);
    ProviderContainer& container = container_;
    std::optional<CompletedSale> sale;
    try {
        CheckoutService service(container);
        sale = co_await service.checkout(std::move(request));
    } catch (const Exception& e) {
        if (self) {
            processing_ = false;
            emit saleChanged();
        }
        // The checkout's own refusals (stock, customer, discount) are told as they are.
        if (typeid(e) != typeid(Exception)) throw;
        container.read(windowMessagesProvider).show(MessageKind::error, e.message());
        co_return;
    } catch (...) {
        if (self) {
            processing_ = false;
            emit saleChanged();
        }
        throw;
    }
    if (!self) co_return;
    processing_ = false;
    if (!sale) {
        emit saleChanged();
        co_return;
    }
    customerId_.reset();
    customerName_.clear();
    customerText_.clear();
    suggestionsShown_ = false;
    saleDate_ = container.read(clockProvider).now();
    discount_ = 0.0;
    discountText_ = QStringLiteral("0");
    emit saleChanged();
    emit customersChanged();
    showMessage(int(MessageKind::success), posTr("Sale ") + sale->orderNumber + posTr(" complete"));

    ReceiptPrinter printer(settings_, container.read(db::dbProvider), target_);
    const Fmt fmt = Fmt::of(container);
    const ReceiptContent content = receiptOf(*current, *sale);
    co_await printer.print(content, fmt);
}

}  // namespace vx
