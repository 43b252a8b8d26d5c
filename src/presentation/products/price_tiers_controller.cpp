/*
 * Holds the state behind the price tier forms and lists, and leaves reading and saving to
 * PriceTierService and PriceList. Two styles of loading occur: TierFormController and
 * ProductTiersController await a service call, while TierManagementController and
 * PriceListController keep a watch whose callbacks deliver rows or an error. The watching ones
 * start again when the session, search or branch changes. State is written first and the signal
 * sent afterwards, so listeners read finished values. Work that may outlast its controller checks
 * a QPointer before touching it.
 */
#include "presentation/products/price_tiers_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"

#include <QPointer>

#include <utility>

namespace vx {

namespace {

// An empty result means nobody is signed in; the watching controllers then clear their rows.
std::optional<AppSession> pricingSession(ProviderContainer& container) {
    return container.read(sessionProvider).value();
}

}  // namespace

// --- A tier's form ---------------------------------------------------------------

TierFormController::TierFormController(ProviderContainer& container, TierFormKind kind, QString productId,
                                       std::optional<db::PriceTier> editing, QObject* parent)
    : QObject(parent), container_(container) {
    const bool dialog = kind == TierFormKind::ManagementDialog;
    draft_.kind = kind;
    draft_.productId = std::move(productId);
    if (editing) {
        // The edited tier's own product replaces the productId argument.
        draft_.productId = editing->productId;
        draft_.name = editing->name;
        // Just the management dialog swaps a blank name for "Retail"; the other form kind keeps it
        // blank.
        if (dialog && draft_.name.trimmed().isEmpty()) draft_.name = QStringLiteral("Retail");
        draft_.minQty = QString::number(editing->minQty);
        // A tier without an upper limit shows an empty field, not 0.
        draft_.maxQty = editing->maxQty ? QString::number(*editing->maxQty) : QString();
        draft_.price = PriceTierService::priceText(editing->price);
        draft_.branchId = editing->branchId;
        draft_.specificBranch = dialog && editing->branchId.has_value();
        // Moved last, because the lines above still read from editing.
        draft_.editing = std::move(editing);
    } else if (dialog) {
        draft_.name = QStringLiteral("Retail");
        draft_.price = QStringLiteral("0");
    }
}

void TierFormController::setSpecificBranch(bool on) {
    draft_.specificBranch = on;
    // Switching off also drops the chosen branch, so no hidden id stays in the draft. Switching on
    // leaves the id as it is.
    if (!on) draft_.branchId.reset();
    emit changed();
}

QCoro::Task<void> TierFormController::loadChoices() {
    QPointer<TierFormController> self(this);
    PriceTierService service(container_);
    const bool dialog = draft_.kind == TierFormKind::ManagementDialog;
    std::vector<db::Branche> branches = co_await service.activeBranches();
    std::vector<TierProductChoice> products;
    if (dialog) products = co_await service.productChoices();
    // Results wait in locals until this check, as the form may have been closed during either
    // await.
    if (!self) co_return;
    self->branches_ = std::move(branches);
    self->products_ = std::move(products);
    emit self->choicesLoaded();
}

// Returns false when a save is already running or the draft has errors, and true once saved. A
// failed save is thrown to the caller and not stored in errors_. After a success saving_ stays
// set, so a second submit is refused.
QCoro::Task<bool> TierFormController::submit() {
    if (saving_) co_return false;
    errors_ = PriceTierService::check(draft_);
    // Sent before the early return, so that the form shows new errors and drops old ones.
    emit changed();
    if (errors_.any()) co_return false;
    saving_ = true;
    emit changed();
    QPointer<TierFormController> self(this);
    const QDateTime now = container_.read(clockProvider).now();
    PriceTierService service(container_);
    // The service gets a copy: draft_ may be edited, or destroyed with the form, while the save is
    // suspended.
    TierDraft draft = draft_;
    try {
        co_await service.save(std::move(draft), now);
    } catch (...) {
        if (self) {
            // Freed again so that the user can retry with the same draft.
            self->saving_ = false;
            emit self->changed();
        }
        throw;
    }
    co_return true;
}

// --- One product's tiers -----------------------------------------------------------

ProductTiersController::ProductTiersController(ProviderContainer& container, QString productId, QObject* parent)
    : QObject(parent), container_(container), productId_(std::move(productId)) {}

// A failure ends up in error_ with the tiers emptied and is not thrown, unless the controller has
// gone and nobody is left to show it.
QCoro::Task<void> ProductTiersController::reload() {
    QPointer<ProductTiersController> self(this);
    loading_ = true;
    emit changed();
    PriceTierService service(container_);
    try {
        std::vector<db::PriceTier> tiers = co_await service.tiersOf(productId_);
        if (!self) co_return;
        self->tiers_ = std::move(tiers);
        self->error_.clear();
    } catch (...) {
        if (!self) throw;
        self->tiers_.clear();
        self->error_ = userMessageOf(std::current_exception());
    }
    self->loading_ = false;
    emit self->changed();
}

QCoro::Task<void> ProductTiersController::remove(QString tierId) {
    QPointer<ProductTiersController> self(this);
    PriceTierService service(container_);
    co_await service.remove(std::move(tierId));
    // Skipped when removal throws, so that error reaches the caller and the list stays as it was.
    if (self) co_await self->reload();
}

// --- The business's tiers ------------------------------------------------------------

TierManagementController::TierManagementController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    connect(&container_.read(sessionProvider), &ValueNotifier<std::optional<AppSession>>::changed, this,
            &TierManagementController::watch);
    // The connection reports later session changes; this call covers the session that exists now.
    watch();
}

void TierManagementController::setSearch(const QString& search) {
    if (search == search_) return;
    search_ = search;
    watch();
}

void TierManagementController::watch() {
    // The previous watch is released first, on the signed-out path too.
    watch_.reset();
    const std::optional<AppSession> session = pricingSession(container_);
    if (!session) {
        rows_.clear();
        loading_ = false;
        emit changed();
        return;
    }
    // The callbacks can come after this object is destroyed, so they capture a guarded pointer and
    // not this.
    QPointer<TierManagementController> self(this);
    watch_ = PriceTierService::watchBusinessTiers(
        container_.read(db::dbProvider), *session, search_,
        [self](std::vector<BusinessTierRow> rows) {
            if (!self) return;
            self->rows_ = std::move(rows);
            self->loading_ = false;
            self->error_.clear();
            emit self->changed();
        },
        [self](std::exception_ptr error) {
            if (!self) return;
            self->rows_.clear();
            self->loading_ = false;
            self->error_ = userMessageOf(error);
            emit self->changed();
        });
}

// No reload here, unlike ProductTiersController::remove: rows_ changes through the watch.
QCoro::Task<void> TierManagementController::remove(QString tierId) {
    PriceTierService service(container_);
    co_await service.remove(std::move(tierId));
}

// --- The price list ------------------------------------------------------------------

PriceListController::PriceListController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    connect(&container_.read(sessionProvider), &ValueNotifier<std::optional<AppSession>>::changed, this,
            &PriceListController::watch);
    watch();
}

void PriceListController::setBranch(std::optional<QString> branchId) {
    // An unchanged branch, including nullopt twice, keeps the running watch.
    if (branchId == branchId_) return;
    branchId_ = std::move(branchId);
    watch();
}

void PriceListController::setSearch(const QString& search) {
    if (search == search_) return;
    search_ = search;
    watch();
}

QCoro::Task<void> PriceListController::loadBranches() {
    QPointer<PriceListController> self(this);
    PriceTierService service(container_);
    std::vector<db::Branche> branches = co_await service.activeBranches();
    if (!self) co_return;
    self->branches_ = std::move(branches);
    // A signal of its own, so that new branches refill the choice without resetting the price
    // table.
    emit self->branchesLoaded();
}

// With a session, data_ and loading_ stay untouched until a callback arrives, so the earlier
// prices remain on show while a new search starts. Without one, the data is emptied at once.
void PriceListController::watch() {
    watch_.reset();
    const std::optional<AppSession> session = pricingSession(container_);
    if (!session) {
        data_ = {};
        loading_ = false;
        emit changed();
        return;
    }
    QPointer<PriceListController> self(this);
    watch_ = PriceList::watch(
        container_.read(db::dbProvider), *session, branchId_, search_,
        [self](PriceListData data) {
            if (!self) return;
            self->data_ = std::move(data);
            self->loading_ = false;
            self->error_.clear();
            emit self->changed();
        },
        [self](std::exception_ptr error) {
            if (!self) return;
            // Old prices are dropped on failure, so the screen shows the message in place of the
            // table.
            self->data_ = {};
            self->loading_ = false;
            self->error_ = userMessageOf(error);
            emit self->changed();
        });
}

}  // namespace vx
