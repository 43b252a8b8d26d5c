#include "presentation/products/product_list_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "services/auth/permission_keys.h"
#include "services/auth/permissions.h"

#include <QPointer>

namespace vx {

ProductListController::ProductListController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    connect(&container_.read(sessionProvider), &ValueNotifier<std::optional<AppSession>>::changed, this,
            &ProductListController::watch);
    connect(&container_.read(currentPermissionKeysProvider), &PermissionKeysNotifier::changed, this,
            &ProductListController::permissionsChanged);
    watch();
}

ProductListController::~ProductListController() = default;

void ProductListController::watch() {
    watch_.reset();
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) {
        rows_.clear();
        loading_ = false;
        error_.clear();
        filter();
        return;
    }
    loading_ = true;
    QPointer<ProductListController> self(this);
    watch_ = ProductCatalogue::watchList(
        container_.read(db::dbProvider), *session,
        [self](std::vector<ProductListRow> rows) {
            if (!self) return;
            self->rows_ = std::move(rows);
            self->loading_ = false;
            self->error_.clear();
            self->filter();
        },
        [self](std::exception_ptr error) {
            if (!self) return;
            self->loading_ = false;
            self->error_ = userMessageOf(error);
            self->rows_.clear();
            self->filter();
        });
}

void ProductListController::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    filter();
}

void ProductListController::filter() {
    shown_ = matchingProductRows(rows_, search_);
    emit rowsChanged();
}

bool ProductListController::canCreate() const {
    return currentSessionCan(container_, permission_keys::kProductsCreate);
}

bool ProductListController::canEdit() const { return currentSessionCan(container_, permission_keys::kProductsEdit); }

bool ProductListController::canDelete() const {
    return currentSessionCan(container_, permission_keys::kProductsDelete);
}

QCoro::Task<void> ProductListController::rename(QString id, QString name, QString description) {
    ProductCatalogue catalogue(container_);
    const QDateTime now = container_.read(clockProvider).now();
    co_await catalogue.rename(std::move(id), std::move(name), std::move(description), now);
}

QCoro::Task<void> ProductListController::remove(QString id) {
    ProductCatalogue catalogue(container_);
    co_await catalogue.remove(std::move(id));
}

}  // namespace vx
