/*
 * Holds the texts of the product form and carries them between the widgets and the product
 * catalogue. load() fills them from the stored product of an edit; save() checks them, writes them
 * and turns a conflict into an outcome the screen can show. Both suspend while the catalogue
 * works, so they look at a guarded pointer to the controller before touching it again.
 */
#include "presentation/products/product_form_controller.h"

#include "core/platform/clock.h"
#include "core/utils/exceptions.h"
#include "presentation/kit/router/app_pages.h"

#include <QPointer>

namespace vx {

ProductFormController::ProductFormController(ProviderContainer& container, std::optional<QString> productId,
                                             QObject* parent)
    : QObject(parent), container_(container), productId_(std::move(productId)) {}

ProductFormController::~ProductFormController() = default;

void ProductFormController::setTexts(ProductFormTexts texts) { texts_ = std::move(texts); }

void ProductFormController::choosePurpose(const QString& purpose) {
    texts_.itemPurpose = purpose;
    // A purpose such as "resale" leaves the flag as it was; going back to it does not switch the
    // sale on again.
    if (purpose != QLatin1String("resale")) texts_.isSellable = false;
    emit changed();
}

void ProductFormController::setSellable(bool sellable) {
    texts_.isSellable = sellable;
    emit changed();
}

QCoro::Task<void> ProductFormController::load() {
    if (!productId_) co_return;
    QPointer<ProductFormController> self(this);
    ProductCatalogue catalogue(container_);
    const QString id = *productId_;
    std::optional<db::Product> row = co_await catalogue.load(id);
    // An id that names no product leaves the texts as they were and sends no signal.
    if (!self || !row) co_return;
    loaded_ = std::move(row);
    texts_ = productFormTextsOf(*loaded_);
    emit loadedChanged();
    emit changed();
}

QCoro::Task<ProductFormController::SaveOutcome> ProductFormController::save() {
    // A second save during a running one is refused before the checks, so the errors shown stay
    // untouched.
    if (saving_) co_return SaveOutcome::Refused;
    errors_ = checkProductForm(texts_);
    if (errors_.any()) {
        emit changed();
        co_return SaveOutcome::Refused;
    }
    saving_ = true;
    emit changed();

    QPointer<ProductFormController> self(this);
    ProviderContainer& container = container_;
    ProductCatalogue catalogue(container);
    const QDateTime now = container.read(clockProvider).now();
    bool taken = false;
    std::optional<QString> skuTaken;
    // The handlers note the two conflicts, which become outcomes below; other failures are
    // rethrown once the busy state is lifted.
    try {
        co_await catalogue.save(loaded_, texts_, now);
    } catch (const ProductSkuTaken& e) {
        skuTaken = e.message();
    } catch (const Exception& e) {
        // The barcode conflict is known by its message alone, so the catalogue has to throw
        // exactly this text.
        if (e.message() != ProductCatalogue::barcodeTakenMessage()) {
            if (self) {
                self->saving_ = false;
                emit self->changed();
            }
            throw;
        }
        taken = true;
    } catch (...) {
        if (self) {
            self->saving_ = false;
            emit self->changed();
        }
        throw;
    }
    if (skuTaken) {
        // Said under the SKU field, as the checks' messages are.
        if (self) {
            self->errors_.sku = *skuTaken;
            self->saving_ = false;
            emit self->changed();
        }
        co_return SaveOutcome::Refused;
    }
    if (taken) {
        if (self) {
            self->saving_ = false;
            emit self->changed();
        }
        co_return SaveOutcome::BarcodeTaken;
    }
    // Saved: back to the product list the form was opened from (unless the
    // form was left meanwhile: the person is elsewhere already).
    if (self) {
        saving_ = false;
        emit changed();
        container.read(appRouterProvider).popOrGo(QStringLiteral("/products/list"));
    }
    co_return SaveOutcome::Saved;
}

}  // namespace vx
