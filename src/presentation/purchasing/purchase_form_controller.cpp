/*
 * Holds a purchase while it is entered, reads the typed quantities and prices into figures, offers
 * matching products and turns the form into a request for PurchaseService. Line setters take an
 * index, change that line and emit its key, which stays the same when other lines are removed.
 * Name searches run asynchronously and are numbered by searchRun, so a late answer cannot replace
 * a newer one. Saving is refused while a figure is refused, and the saving flag is up for as long
 * as the service works.
 */
#include "presentation/purchasing/purchase_form_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/formatters.h"
#include "core/utils/number_parsers.h"
#include "data/local/app_database.h"
#include "presentation/kit/widgets/reading_order.h"
#include "services/purchasing/purchase_products.h"

#include <QLocale>
#include <QPointer>

#include <utility>

namespace vx {

namespace {

// All three count days ahead of the clock's current time.
constexpr int kInvoiceDayRange = 365;
constexpr int kExpiryDayDefault = 365;
constexpr int kExpiryDayRange = 3650;

// A cost as its field shows it after a pick: whole, halves away from zero.
QString wholeCostText(Money cost) { return cost.roundedToWhole().toText(); }

// Reads the line's two fields; a line amount beyond what a person may enter
// refuses the unit cost, so no amount of the form overflows.
void readPurchaseLine(PurchaseFormLine& line) {
    line.quantity = readQuantityField(line.quantityText);
    line.unitCost = readAmountField(line.unitCostText);
    // The exact cost replaces the rounded one that was read: a picked cost of 12.40 shows as 12,
    // but the line is reckoned at 12.40.
    if (line.unitCost.ok() && line.pickedCost) line.unitCost.value = line.pickedCost;
    if (!line.quantity.ok() || !line.unitCost.ok()) return;
    bool tooLarge = false;
    try {
        // The limit itself is accepted. A product too large for Money throws, and is treated like
        // one above the limit.
        tooLarge = *line.unitCost.value * *line.quantity.value > kMaxEnteredAmount;
    } catch (const MoneyError&) {
        tooLarge = true;
    }
    // Only the price is marked, but both texts are kept. A lower quantity reads both again and so
    // brings the price back.
    if (tooLarge) line.unitCost = {std::nullopt, amountTooLargeMessage()};
}

}  // namespace

PurchaseFormController::PurchaseFormController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    invoiceDate_ = container.read(clockProvider).now();
    // The form opens with one empty line. No one can be connected to linesChanged yet, so a
    // listener must read the lines itself at first.
    addLine();
}

void PurchaseFormController::pickInvoiceDay(const QDate& day) {
    if (!day.isValid()) return;
    // The time of day is dropped; the request takes only the date.
    invoiceDate_ = QDateTime(day, QTime(0, 0));
    emit invoiceDateChanged();
}

QDate PurchaseFormController::lastInvoiceDay() const {
    return container_.read(clockProvider).now().addDays(kInvoiceDayRange).date();
}

int PurchaseFormController::indexOfKey(int key) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].key == key) return static_cast<int>(i);
    return -1;
}

// The pointer leads into the vector, so it is good only until a line is added or removed. Look the
// line up again after any wait.
PurchaseFormLine* PurchaseFormController::lineAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    return &lines_[static_cast<std::size_t>(index)];
}

void PurchaseFormController::addLine() {
    PurchaseFormLine line;
    // Keys are not reused, so the key of a removed line cannot match a later one.
    line.key = nextKey_++;
    lines_.push_back(std::move(line));
    emit linesChanged();
}

void PurchaseFormController::removeLine(int index) {
    if (!canRemove() || !lineAt(index)) return;
    // Later lines move down by one index here but keep their keys.
    lines_.erase(lines_.begin() + index);
    emit linesChanged();
}

void PurchaseFormController::setDescription(int index, const QString& text) {
    if (PurchaseFormLine* line = lineAt(index)) {
        line->description = text;
        emit lineChanged(line->key);
    }
}

void PurchaseFormController::setBatch(int index, const QString& text) {
    if (PurchaseFormLine* line = lineAt(index)) {
        line->batch = text;
        emit lineChanged(line->key);
    }
}

// Gives nothing, rather than zero, when a field is refused or the product overflows, so callers
// can tell a missing amount from a free line.
std::optional<Money> PurchaseFormLine::amount() const {
    if (!quantity.ok() || !unitCost.ok()) return std::nullopt;
    try {
        return *unitCost.value * *quantity.value;
    } catch (const MoneyError&) {
        return std::nullopt;
    }
}

void PurchaseFormController::setQuantityText(int index, const QString& text) {
    if (PurchaseFormLine* line = lineAt(index)) {
        line->quantityText = text;
        // Both fields are read again, because the upper limit applies to their product.
        readPurchaseLine(*line);
        emit lineChanged(line->key);
    }
}

void PurchaseFormController::setUnitCostText(int index, const QString& text) {
    if (PurchaseFormLine* line = lineAt(index)) {
        line->unitCostText = text;
        // A typed price ends the pick. Without this, the reading below would put the picked cost
        // in place of what was typed.
        line->pickedCost.reset();
        readPurchaseLine(*line);
        emit lineChanged(line->key);
    }
}

void PurchaseFormController::setExpiryDay(int index, const QDate& day) {
    PurchaseFormLine* line = lineAt(index);
    if (!line || !day.isValid()) return;
    line->expiryDate = day;
    emit lineChanged(line->key);
}

QDate PurchaseFormController::initialExpiryDay(int index) const {
    if (index >= 0 && index < count() && line(index).expiryDate) return *line(index).expiryDate;
    return container_.read(clockProvider).now().addDays(kExpiryDayDefault).date();
}

QDate PurchaseFormController::lastExpiryDay() const {
    return container_.read(clockProvider).now().addDays(kExpiryDayRange).date();
}

// The text is taken by value because it is still needed after the wait, when the caller's string
// may be gone.
QCoro::Task<void> PurchaseFormController::setName(int index, QString text) {
    PurchaseFormLine* line = lineAt(index);
    if (!line) co_return;
    line->name = text;
    const int key = line->key;
    const int run = ++line->searchRun;
    emit lineChanged(key);

    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) co_return;
    std::vector<db::Product> found;
    // A blank name skips the read and goes on with an empty list, which clears the earlier
    // suggestions.
    if (!text.trimmed().isEmpty()) {
        QPointer<PurchaseFormController> self(this);
        db::AppDatabase& database = container_.read(db::dbProvider);
        try {
            found = co_await purchasing::purchaseProductsMatching(database, session->businessId, text);
        } catch (...) {
            co_return;  // a failed read keeps what was offered
        }
        // The form may have been closed during the read, so no member is touched before this
        // check.
        if (!self) co_return;
    }
    // During the wait the line may have moved or gone, so it is found again by key. If "ri" starts
    // run 1 and "rice" run 2, a late answer to "ri" meets 2 and is dropped.
    PurchaseFormLine* current = lineAt(indexOfKey(key));
    if (!current || current->searchRun != run) co_return;
    current->suggestions = std::move(found);
    emit suggestionsChanged(key);
}

void PurchaseFormController::pickSuggestion(int index, int suggestion) {
    PurchaseFormLine* line = lineAt(index);
    if (!line || suggestion < 0 || suggestion >= static_cast<int>(line->suggestions.size())) return;
    const db::Product product = line->suggestions[static_cast<std::size_t>(suggestion)];
    line->name = product.name;
    // The field shows the cost without decimals; the line keeps it exact.
    line->unitCostText = wholeCostText(product.costPrice);
    line->pickedCost = product.costPrice;
    // This must follow the setting of pickedCost, or the line would be reckoned with the rounded
    // text.
    readPurchaseLine(*line);
    line->suggestions.clear();
    ++line->searchRun;  // a read still running offers nothing after the pick
    emit suggestionsChanged(line->key);
    emit lineChanged(line->key);
}

void PurchaseFormController::closeSuggestions(int index) {
    PurchaseFormLine* line = lineAt(index);
    if (!line || line->suggestions.empty()) return;
    line->suggestions.clear();
    // A read still in progress would otherwise fill the list again.
    ++line->searchRun;
    emit suggestionsChanged(line->key);
}

std::optional<Money> PurchaseFormController::total() const {
    Money sum;
    try {
        // Lines without an amount count as zero: 30, a refused line and 20 give 50. Only an
        // overflow of the sum leaves no total.
        for (const PurchaseFormLine& line : lines_) sum += line.amount().value_or(Money());
    } catch (const MoneyError&) {
        return std::nullopt;
    }
    return sum;
}

QString PurchaseFormController::totalText() const {
    const std::optional<Money> sum = total();
    // The grouping is fixed whatever the system's locale: 1234567 shows as 1,234,567.
    const QLocale grouping(QLocale::English, QLocale::UnitedStates);
    const QString shown = sum ? grouping.toString(sum->units() / Money::kUnitsPerWhole) : QStringLiteral("-");
    return tr("%1 %2 total").arg(Fmt::of(container_).currency().code, shownFigure(shown));
}

QString PurchaseFormController::amountText(const PurchaseFormLine& line) {
    const std::optional<Money> amount = line.amount();
    return amount ? Fmt::num(amount->toReal()) : QStringLiteral("-");
}

bool PurchaseFormController::fieldsRead() const { return !firstRefusedField().has_value(); }

// Searches line by line, the quantity before the price. The pair holds the line's index and 0 for
// the quantity or 1 for the price.
std::optional<std::pair<int, int>> PurchaseFormController::firstRefusedField() const {
    for (int i = 0; i < count(); ++i) {
        if (!line(i).quantity.ok()) return std::make_pair(i, 0);
        if (!line(i).unitCost.ok()) return std::make_pair(i, 1);
    }
    return std::nullopt;
}

QString PurchaseFormController::refusedMessage() { return tr("Correct the marked quantities and prices"); }

purchasing::PurchaseRequest PurchaseFormController::request() const {
    purchasing::PurchaseRequest request;
    request.supplierName = supplierName_;
    request.invoiceNumber = invoiceNumber_;
    request.address = address_;
    request.email = email_;
    request.phone = phone_;
    request.invoiceDate = invoiceDate_.date();
    request.now = container_.read(clockProvider).now();
    request.lines.reserve(lines_.size());
    for (const PurchaseFormLine& line : lines_) {
        purchasing::PurchaseLineInput input;
        input.name = line.name;
        input.description = line.description;
        input.batch = line.batch;
        input.expiryDate = line.expiryDate;
        // The zero stands in for a refused field. save checks the fields first, so its requests
        // carry read figures; another caller of request has to check them too.
        input.quantity = line.quantity.value.value_or(0);
        input.unitCost = line.unitCost.value.value_or(Money());
        request.lines.push_back(std::move(input));
    }
    return request;
}

QCoro::Task<purchasing::SavedPurchase> PurchaseFormController::save() {
    // Refusing before the flag is raised means savingChanged is not emitted for a save that never
    // starts.
    if (!fieldsRead()) throw Exception(refusedMessage());
    // The request is a copy taken before the wait, so later edits don't reach it.
    purchasing::PurchaseRequest wanted = request();
    purchasing::PurchaseService service(container_);
    QPointer<PurchaseFormController> self(this);
    setSaving(true);
    purchasing::SavedPurchase saved;
    try {
        saved = co_await service.save(std::move(wanted));
    } catch (...) {
        // The flag must come down on failure too, or the form would stay locked. The error then
        // goes on to the caller.
        if (self) setSaving(false);
        throw;
    }
    if (self) setSaving(false);
    co_return saved;
}

void PurchaseFormController::setSaving(bool saving) {
    // Listeners hear only real changes.
    if (saving_ == saving) return;
    saving_ = saving;
    emit savingChanged(saving);
}

}  // namespace vx
