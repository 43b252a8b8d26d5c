/*
 * Connects the product list's window of lines with the session, the search and the permissions. A
 * change of session or search gives the window a new source through readLines(); the window's
 * signals are passed on as rowsChanged() or countChanged(). Renaming and removing go to the
 * catalogue and do not touch the lines here.
 */
#include "presentation/products/product_list_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "services/auth/permission_keys.h"
#include "services/auth/permissions.h"

namespace vx {

ProductListController::ProductListController(ProviderContainer& container, QObject* parent)
    : QObject(parent),
      container_(container),
      lines_(new RowWindow<ProductListRow>(container.read(db::dbProvider), RowWindow<ProductListRow>::kDefaultBlockSize,
                                           RowWindow<ProductListRow>::kDefaultKeptBlocks, this)) {
    // A reset or a failed read can change all that is shown, while growth and progress leave the
    // lines already there in place; the view treats the two kinds differently.
    connect(lines_, &RowWindowSignals::reset, this, &ProductListController::rowsChanged);
    connect(lines_, &RowWindowSignals::failed, this, &ProductListController::rowsChanged);
    connect(lines_, &RowWindowSignals::grown, this, &ProductListController::countChanged);
    connect(lines_, &RowWindowSignals::progressed, this, &ProductListController::countChanged);
    connect(&container_.read(sessionProvider), &ValueNotifier<std::optional<AppSession>>::changed, this,
            &ProductListController::readLines);
    connect(&container_.read(currentPermissionKeysProvider), &PermissionKeysNotifier::changed, this,
            &ProductListController::permissionsChanged);
    // The connections above react to later changes, so the first read is started by hand.
    readLines();
}

ProductListController::~ProductListController() = default;

// The session's lines that pass the search, a window at a time; only the
// newest search's reads apply.
void ProductListController::readLines() {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) {
        lines_->clear();
        return;
    }
    // The source reads later, after this method has returned, so it keeps its own copy of the
    // session.
    const AppSession viewer = *session;
    lines_->setSource(keysetSource<ProductListRow>(
        productLines(viewer, search_),
        [viewer](db::Executor& ex, const std::vector<kit::RowKey>& keys) { return productLinesOf(ex, viewer, keys); }));
    // Announced right away, without waiting for a signal of the window, so the view can show the
    // loading state.
    emit rowsChanged();
}

void ProductListController::setSearch(const QString& text) {
    // An unchanged text would otherwise throw away the lines and read them again.
    if (text == search_) return;
    search_ = text;
    readLines();
}

// The three permission questions are asked afresh at each call; nothing is kept that
// permissionsChanged() would have to renew.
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
