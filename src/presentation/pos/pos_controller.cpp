/*
 * Holds a sale while it is built at the till: priced products, cart lines, customer, discount and
 * day, then checkout and receipt. Products come through a row window whose source depends on the
 * session and the search text, while cart changes go through the container's cart notifier
 * together with the price resolver. Two slots follow the session: one reads the offers again, the
 * other clears the sale when its owner differs. Coroutines that use members after an await first
 * check that the controller still exists, and customer reads also carry a number so that only the
 * newest applies.
 */
#include "presentation/pos/pos_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/detached_task.h"
#include "core/utils/exceptions.h"
#include "core/utils/search_folding.h"
#include "presentation/kit/app/window_messages.h"

#include <QCoreApplication>
#include <QPointer>

#include <typeinfo>
#include <utility>

namespace vx {

namespace {

// Messages are translated in the PosScreen context, not in one named after the controller.
struct PosText {
    Q_DECLARE_TR_FUNCTIONS(PosScreen)
};

// Whom a sale is being built for: the user, the business and the branch.
QStringList posSaleOwnerOf(const std::optional<AppSession>& session) {
    // No session gives an empty list, while a session without a branch gives three entries with a
    // blank last one, so the two never compare equal.
    if (!session) return {};
    return {session->userId, session->businessId, session->branchId.value_or(QString())};
}

}  // namespace

// The controller keeps no copy of the search text and reads it from here whenever it builds the
// source.
const Provider<ValueNotifier<QString>> posSearchProvider{
    "posSearchProvider", [](ProviderContainer&) { return std::make_shared<ValueNotifier<QString>>(QString()); }};

const QStringList& PosController::paymentMethods() {
    // Built at the first call and kept for the rest of the run, so the returned reference stays
    // valid.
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
      offers_(new RowWindow<PosOffer>(container.read(db::dbProvider), RowWindow<PosOffer>::kDefaultBlockSize,
                                      RowWindow<PosOffer>::kDefaultKeptBlocks, this)) {
    // Recorded before the session slots are connected, so the first change is compared with the
    // owner at construction.
    saleOwner_ = posSaleOwnerOf(session());
    connect(offers_, &RowWindowSignals::reset, this, [this] {
        // A reset that comes while a read is still under way does not yet make prices ready.
        if (!offers_->loading()) pricesReady_ = true;
        emit productsChanged();
        emit pricesChanged();
    });
    connect(offers_, &RowWindowSignals::failed, this, &PosController::productsChanged);
    connect(offers_, &RowWindowSignals::grown, this, &PosController::productCountChanged);
    connect(offers_, &RowWindowSignals::progressed, this, &PosController::productCountChanged);
    // The cart belongs to the container, so a change made to it elsewhere raises cartChanged here
    // as well.
    connect(&cart_, &CartNotifier::changed, this, &PosController::cartChanged);
    connect(&container_.read(sessionProvider), &ValueNotifier<std::optional<AppSession>>::changed, this,
            &PosController::followSession);
    // Connected second, so the offers are read again before the sale is cleared. Only
    // followSession needs the first call by hand, as the sale's fields are still at their starting
    // values.
    connect(&container_.read(sessionProvider), &ValueNotifier<std::optional<AppSession>>::changed, this,
            &PosController::resetSaleForSession);
    followSession();
}

PosController::~PosController() = default;

std::optional<AppSession> PosController::session() const { return container_.read(sessionProvider).value(); }

void PosController::followSession() {
    // Lowered first, so listeners to the signals below find it false until a reset with no read
    // under way raises it again.
    pricesReady_ = false;
    if (!session()) {
        offers_->clear();
        emit pricesChanged();
        return;
    }
    readOffers();
    emit productsChanged();
    emit pricesChanged();
}

// The offered rows of the session that match the search, a window at a time;
// until the first window arrives no product has a price.
void PosController::readOffers() {
    const std::optional<AppSession> current = session();
    if (!current) return;
    // The fetch lambda keeps its own copies of the table and the session, because the window calls
    // it for later reads, after this method has returned.
    const db::ProductsTable products = container_.read(db::dbProvider).products();
    const AppSession seller = *current;
    offers_->setSource(keysetSource<PosOffer>(
        offeredRows(seller, searchText()),
        [products, seller](db::Executor& ex, const std::vector<kit::RowKey>& keys) {
            return offersOf(ex, products, seller, keys);
        }));
}

void PosController::resetSaleForSession() {
    const QStringList owner = posSaleOwnerOf(session());
    // A session change that keeps user, business and branch, such as a new role for the same user,
    // leaves the sale as it stands.
    if (owner == saleOwner_) return;
    saleOwner_ = owner;
    customerId_.reset();
    customerName_.clear();
    customerText_.clear();
    matching_.clear();
    suggestionsShown_ = false;
    // A read for the earlier session applies no more.
    ++customerRead_;
    // The dropped read returns without touching this flag, so it has to be lowered here.
    customersLoading_ = false;
    // Text, amount and message are set directly and not through setDiscountText, so saleChanged
    // goes out once, after everything is cleared.
    discountText_ = QStringLiteral("0");
    discount_ = Money();
    discountMessage_.clear();
    pickedDay_.reset();
    emit saleChanged();
    emit customersChanged();
}

QString PosController::searchText() const { return container_.read(posSearchProvider).value(); }

void PosController::setSearchText(const QString& text) {
    // The same text again would only replace the source with an equal one.
    if (text == searchText()) return;
    // Stored before readOffers, which takes the text from the provider.
    container_.read(posSearchProvider).set(text);
    readOffers();
}

// Null when the window has no offer to give for the row. The pointer leads into the window's
// offer, so use it at once and do not keep it.
const db::Product* PosController::productAt(int row) const {
    const PosOffer* offer = offers_->at(row);
    return offer ? &offer->product : nullptr;
}

// Searches only the offers the window keeps at present, so a product outside them has no price
// here. A price without a tier id does not count, and the first match wins.
std::optional<ResolvedPrice> PosController::tierPrice(const QString& productId) const {
    std::optional<ResolvedPrice> found;
    offers_->forEachKept([&](int, const PosOffer& offer) {
        if (!found && offer.product.id == productId && offer.price.priceTierId) found = offer.price;
    });
    return found;
}

// Hands out a copy, so a later change to the cart does not alter what the caller holds.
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

// Callers pass a MessageKind as an int, and it is turned back here.
void PosController::showMessage(int kind, const QString& text) {
    container_.read(windowMessagesProvider).show(static_cast<MessageKind>(kind), text);
}

QCoro::Task<void> PosController::tapProduct(db::Product product) {
    // The price is checked before the stock, so a product lacking both is told about the missing
    // price.
    if (!tierPrice(product.id)) {
        showMessage(int(MessageKind::info), product.name + PosText::tr(" has no applicable active price tier."));
        co_return;
    }
    const qint64 inCart = unitsInCart(product.id);
    // With 3 in stock and 3 in the cart the tap is refused, and the message is given 4 as the
    // wanted quantity.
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
    // The limit is the stock noted on the cart line, not a fresh read. With 5 in stock and 5 on
    // the line, 5 < 6 refuses the step.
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
    // Going down needs no stock check. From 1 this passes 0, and what becomes of the line is left
    // to the cart.
    co_await cart_.setQty(productId, line->quantity - 1, resolver_, current ? current->businessId : QString(),
                          current ? current->branchId : std::nullopt);
}

FieldReading<qint64> PosController::readLineQuantity(const QString& productId, const QString& text) const {
    // Blank text or a number below 1 fails here, before stock is looked at.
    FieldReading<qint64> reading = readQuantityField(text, QuantityRules{.required = true, .minimum = 1});
    if (!reading) return reading;
    const auto line = lineOf(productId);
    // With 4 in stock, a typed 6 comes back without a value and with the stock message. A product
    // that has no line is held to the text rules alone.
    if (line && line->product.quantity < *reading.value) {
        return {std::nullopt, CheckoutService::stockMessage(line->product.name, line->product.quantity, *reading.value)};
    }
    return reading;
}

QCoro::Task<void> PosController::setQuantity(QString productId, qint64 quantity) {
    // Only the lower bound is checked here. The stock limit belongs to readLineQuantity, which
    // setQuantityText runs first.
    if (!lineOf(productId) || quantity < 1) co_return;
    const std::optional<AppSession> current = session();
    co_await cart_.setQty(productId, quantity, resolver_, current ? current->businessId : QString(),
                          current ? current->branchId : std::nullopt);
}

QCoro::Task<void> PosController::setQuantityText(QString productId, QString text) {
    if (!lineOf(productId)) co_return;
    const FieldReading<qint64> reading = readLineQuantity(productId, text);
    if (!reading) {
        showMessage(int(MessageKind::error), reading.message);
        co_return;
    }
    co_await setQuantity(std::move(productId), *reading.value);
}

void PosController::removeLine(const QString& productId) { cart_.remove(productId); }

void PosController::clearCart() { cart_.clear(); }

void PosController::setDiscountText(const QString& text) {
    discountText_ = text;
    // Blank is no discount; any other text must be an amount, never guessed.
    const FieldReading<Money> reading = readAmountField(text, AmountRules{.required = false});
    // Text that cannot be read sets the discount to zero but keeps its message. checkout refuses
    // while a message is present, so a mistyped discount is not sold as none.
    discount_ = reading.value.value_or(Money());
    discountMessage_ = reading.message;
    emit saleChanged();
}

Money PosController::total() const { return CartNotifier::saleTotal(subtotal(), discount_); }

void PosController::setPaymentMethod(const QString& method) {
    paymentMethod_ = method;
    emit saleChanged();
}

QDateTime PosController::saleDate() const {
    // Worked out at each call, so the result moves with the clock.
    return CheckoutService::saleTimeAt(pickedDay_, container_.read(clockProvider).now());
}

bool PosController::saleDateIsToday() const {
    return !pickedDay_ || *pickedDay_ == container_.read(clockProvider).now().date();
}

void PosController::setSaleDateToNow() {
    pickedDay_.reset();
    emit saleChanged();
}

void PosController::pickSaleDay(const QDate& day) {
    // Today is stored as no pick at all. Were it stored as a date, a sale left open past midnight
    // would stay on the day before. An invalid date ends up the same way.
    if (day.isValid() && day != container_.read(clockProvider).now().date()) {
        pickedDay_ = day;
    } else {
        pickedDay_.reset();
    }
    emit saleChanged();
}

QDateTime PosController::lastPickableTime() const { return container_.read(clockProvider).now().addDays(1); }

QCoro::Task<void> PosController::openCustomerField() {
    // Shown before the read starts, so the field opens at once with whatever matching_ already
    // holds.
    suggestionsShown_ = true;
    emit customersChanged();
    co_await loadCustomers();
}

QCoro::Task<void> PosController::loadCustomers() {
    const std::optional<AppSession> current = session();
    if (!current) co_return;
    QPointer<PosController> self(this);
    // Each call takes the next number. If reads 4 and 5 overlap, read 4 finds the counter at 5
    // when it returns and leaves both the rows and the loading flag to read 5.
    const int read = ++customerRead_;
    customersLoading_ = true;
    std::vector<db::Customer> rows;
    try {
        rows = co_await readCustomerSuggestions(container_.read(db::dbProvider), current->businessId, customerText_,
                                                kMaxCustomerSuggestions);
    } catch (...) {
        // When an older read fails, the flag still belongs to the newer one and stays up.
        if (self && read == customerRead_) customersLoading_ = false;
        throw;
    }
    // Only the newest read applies: one for an earlier text is dropped.
    if (!self || read != customerRead_) co_return;
    customersLoading_ = false;
    matching_ = std::move(rows);
    emit customersChanged();
}

void PosController::filterCustomers() {
    const QString& text = customerText_;
    // Blank text rules nobody out, so all rows stay until the read replaces them.
    if (text.isEmpty()) return;
    // Names are compared in folded form, the phone with the text exactly as typed. A missing phone
    // counts as blank and cannot match, since the text is not empty here.
    const QString needle = searchFolded(text);
    std::erase_if(matching_, [&](const db::Customer& c) {
        return !searchFoldedContains(c.name, needle) && !c.phone.value_or(QString()).contains(text);
    });
}

void PosController::setCustomerText(const QString& text) {
    customerText_ = text;
    // Typing away from the chosen name drops the customer, so a sale cannot go to someone the
    // field no longer shows. Typing the name in again does not restore the choice; it has to be
    // selected anew.
    if (text != customerName_) {
        customerId_.reset();
        customerName_.clear();
    }
    // What was read and still matches shows at once; the read brings the rest.
    filterCustomers();
    suggestionsShown_ = true;
    emit customersChanged();
    runDetached(loadCustomers(), QStringLiteral("The customer suggestions"));
}

// Name and field text are set equal, so setCustomerText with that same text keeps the choice. The
// argument may be an element of matching_, so that vector must not change before the fields are
// copied.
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

void PosController::addCustomer(const db::Customer& customer) { selectCustomer(customer); }

// Works from the completed sale and not from the controller's fields, which checkout has already
// cleared by then. A missing batch or expiry date becomes blank text.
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
    // processing_ stops a second press while the first checkout is still awaited. These cases
    // return without a message.
    if (cart_.isEmpty() || !current || processing_) co_return;
    if (!discountMessage_.isEmpty()) {
        showMessage(int(MessageKind::error), PosText::tr("Discount: ") + discountMessage_);
        co_return;
    }
    if (!customerId_) {
        showMessage(int(MessageKind::error), PosText::tr("Select a customer"));
        co_return;
    }
    // The request is a snapshot: changes to customer, discount or day during the await do not
    // reach the sale under way.
    CheckoutRequest request;
    request.customerId = customerId_;
    request.customerName = customerName_;
    request.paymentMethod = paymentMethod_;
    request.discount = discount_;
    request.saleDay = pickedDay_;

    processing_ = true;
    emit saleChanged();
    QPointer<PosController> self(this);
    // Taken while the controller surely exists. The handler below needs the container after the
    // await, when reading container_ could touch a destroyed object.
    ProviderContainer& container = container_;
    std::optional<CompletedSale> sale;
    try {
        CheckoutService service(container);
        sale = co_await service.checkout(std::move(request));
    } catch (const Exception& e) {
        // The flag is lowered for both outcomes, before the type test decides whether the
        // exception is shown here or thrown on.
        if (self) {
            processing_ = false;
            emit saleChanged();
        }
        // The checkout's own refusals (stock, customer, discount) are told as they are.
        if (typeid(e) != typeid(Exception)) throw;
        // Only an object of exactly the class Exception arrives here. The message goes through the
        // local reference, because showMessage is a member and the controller may be gone.
        container.read(windowMessagesProvider).show(MessageKind::error, e.message());
        co_return;
    } catch (...) {
        if (self) {
            processing_ = false;
            emit saleChanged();
        }
        throw;
    }
    // The message and the receipt below need members, so the task ends here if the controller has
    // gone.
    if (!self) co_return;
    processing_ = false;
    // Without a sale the customer, discount and day stay as entered, so the checkout can be
    // started again.
    if (!sale) {
        emit saleChanged();
        co_return;
    }
    // Only a completed sale clears these. The payment method is left as chosen for the next one.
    customerId_.reset();
    customerName_.clear();
    customerText_.clear();
    suggestionsShown_ = false;
    pickedDay_.reset();
    discount_ = Money();
    discountMessage_.clear();
    discountText_ = QStringLiteral("0");
    emit saleChanged();
    emit customersChanged();
    showMessage(int(MessageKind::success), PosText::tr("Sale ") + sale->orderNumber + PosText::tr(" complete"));

    // Printing starts after the flag is lowered and the fields are cleared, so the next sale can
    // begin while the receipt prints. The content uses the session read before the checkout, even
    // if another has since taken its place.
    ReceiptPrinter printer(settings_, container.read(db::dbProvider), target_);
    const Fmt fmt = Fmt::of(container);
    const ReceiptContent content = receiptOf(*current, *sale);
    co_await printer.print(content, fmt);
}

}  // namespace vx
