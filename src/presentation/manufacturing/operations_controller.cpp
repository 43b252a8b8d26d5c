/*
 * Keeps one page of orders in step with the session, the filters and the page number. The setters
 * store their value and call watch(), which replaces the running order watch; a delivery fills
 * window_ and emits changed() for the view to read again. A session change goes through
 * followSession(), which restarts both watches or clears the data. The write coroutines pass the
 * work to the order and stock services and leave window_ alone.
 */
#include "presentation/manufacturing/operations_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "services/manufacturing/manufacturing_catalogue.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace vx {

namespace {

// Puts these texts in the translation context "OperationsPage"; the class's own tr() would look
// them up under the controller's name.
struct OperationsText {
    Q_DECLARE_TR_FUNCTIONS(OperationsPage)
};

std::optional<AppSession> operationsSession(ProviderContainer& container) {
    return container.read(sessionProvider).value();
}

}  // namespace

OperationsController::OperationsController(ProviderContainer& container, QString operationType, QObject* parent)
    : QObject(parent), container_(container), type_(std::move(operationType)) {
    // Must be set before followSession() below, which starts the first read with this filter.
    filter_.operationType = type_;
    connect(&container_.read(sessionProvider), &ValueNotifier<std::optional<AppSession>>::changed, this,
            &OperationsController::followSession);
    // A run of any order, from this page's lines or from elsewhere (an
    // order's bag dialog), starting or ending.
    connect(&container_.read(manufacturing::runningStockOrdersProvider), &ValueNotifierBase::changed, this,
            &OperationsController::busyChanged);
    // The connections report later changes, so the session that exists now is picked up by hand.
    followSession();
}

OperationsController::~OperationsController() = default;

// A type other than unbuild or scrap gets the manufacture texts, here and in the two methods
// below.
QString OperationsController::title() const {
    if (type_ == QLatin1String(manufacturing::kUnbuild)) return OperationsText::tr("Unbuild Orders");
    if (type_ == QLatin1String(manufacturing::kScrap)) return OperationsText::tr("Scrap");
    return OperationsText::tr("Products to Manufacture");
}

QString OperationsController::subtitle() const {
    if (type_ == QLatin1String(manufacturing::kUnbuild))
        return OperationsText::tr("Reverse finished products back into components.");
    if (type_ == QLatin1String(manufacturing::kScrap))
        return OperationsText::tr("Record damaged or unusable manufacturing stock.");
    return OperationsText::tr("Plan, track and complete production runs.");
}

QString OperationsController::headerButtonText() const {
    if (type_ == QLatin1String(manufacturing::kUnbuild)) return OperationsText::tr("New Order");
    if (type_ == QLatin1String(manufacturing::kScrap)) return OperationsText::tr("Record Scrap");
    return OperationsText::tr("Add Product to Manufacture");
}

QString OperationsController::emptyTitle() const { return OperationsText::tr("No %1 yet").arg(title()); }

QString OperationsController::emptyText() {
    return OperationsText::tr("Create the first record to start tracking this operation.");
}

void OperationsController::setStateFilter(const QString& state) {
    // An unchanged value must not start a new read or throw the user back to the first page.
    if (filter_.state == state) return;
    filter_.state = state;
    page_ = 0;
    watch();
}

void OperationsController::setComponentFilter(const QString& components) {
    if (filter_.components == components) return;
    filter_.components = components;
    page_ = 0;
    watch();
}

void OperationsController::setSearch(const QString& text) {
    if (filter_.search == text) return;
    // The old page number means nothing in the new result, which may have fewer pages, so reading
    // starts again at page 0.
    filter_.search = text;
    page_ = 0;
    watch();
}

void OperationsController::setPageSize(int size) {
    // At least 1, because pageCount() divides by it. There is no check for an equal size, so
    // choosing the same one again also returns to the first page.
    pageSize_ = std::max(1, size);
    page_ = 0;
    watch();
}

void OperationsController::setPage(int page) {
    // No upper limit here: watch() limits the page it reads by the last known total and leaves the
    // stored number as it is.
    page_ = std::max(0, page);
    watch();
}

int OperationsController::pageCount() const {
    if (window_.total <= 0) return 0;
    // Rounds up: 21 orders at 10 a page give (21 + 9) / 10 = 3 pages, 20 orders give 29 / 10 = 2.
    return int((window_.total + pageSize_ - 1) / pageSize_);
}

bool OperationsController::canApprove(const db::ManufacturingOrder& order) {
    return order.operationType == QLatin1String(manufacturing::kManufacture) &&
           order.status != QLatin1String("done") && order.componentStatus == QLatin1String("pending");
}

QString OperationsController::completionLabel(const db::ManufacturingOrder& order) {
    // Applied stock rules out completion even if the status does not say done. The empty label
    // makes the page leave the action out of the menu.
    if (order.status == QLatin1String("done") || order.stockApplied) return {};
    if (order.operationType == QLatin1String(manufacturing::kManufacture)) return OperationsText::tr("Complete");
    if (order.operationType == QLatin1String(manufacturing::kUnbuild)) return OperationsText::tr("Unbuild");
    if (order.operationType == QLatin1String(manufacturing::kScrap)) return OperationsText::tr("Apply scrap");
    return {};
}

bool OperationsController::hasNextActivity(const db::ManufacturingOrder& order) {
    // A text of blanks counts as no activity, so the tip and the icon treat it like a missing one.
    return order.nextActivity && !order.nextActivity->trimmed().isEmpty();
}

QString OperationsController::nextActivityTip(const db::ManufacturingOrder& order) {
    if (hasNextActivity(order)) return OperationsText::tr("Next activity: %1").arg(order.nextActivity->trimmed());
    return OperationsText::tr("No next activity — click to schedule");
}

bool OperationsController::busy(const QString& orderId) const {
    return manufacturing::ManufacturingStock(container_).isRunning(orderId);
}

void OperationsController::followSession() {
    const std::optional<AppSession> session = operationsSession(container_);
    // Cleared before the new watch delivers, so the order dialog is not offered products of the
    // previous session meanwhile.
    finished_.clear();
    if (!session) {
        // Without a session both watches are dropped along with the rows they delivered.
        productsWatch_.reset();
        ordersWatch_.reset();
        window_ = {};
        loading_ = false;
        emit finishedProductsChanged();
        emit changed();
        return;
    }
    // The orders first: they are what the page paints first.
    watch();
    QPointer<OperationsController> self(this);
    productsWatch_ = mfg::watchProductsOfKind(
        container_.read(db::dbProvider), session->businessId, kit::ProductKind::Finished,
        [self](std::vector<db::Product> rows) {
            if (!self) return;
            self->finished_ = std::move(rows);
            emit self->finishedProductsChanged();
        },
        [](std::exception_ptr) {});
}

void OperationsController::watch() {
    const std::optional<AppSession> session = operationsSession(container_);
    // The changed filter or page is kept even without a session; followSession() calls again once
    // there is one.
    if (!session) return;
    // Loading means there is nothing to show yet. With rows on hand they stay visible during the
    // new read, and reading_ alone tells that it is under way.
    loading_ = window_.lines.empty() && window_.total == 0;
    reading_ = true;
    error_.clear();
    QPointer<OperationsController> self(this);
    const int size = pageSize_;
    // The page read is the stored page, or the last page when fewer are left.
    const auto read = [self, session = *session, size](int page) {
        // The offset counts rows, so page 2 at 10 a page starts at row 20. The product is taken in
        // 64 bits, as a large page number could overflow an int.
        return manufacturing::ManufacturingOrders::watchWindow(
            self->container_.read(db::dbProvider), session, self->filter_, qint64(page) * size, size,
            [self, page](manufacturing::OrdersWindow window) {
                if (!self) return;
                self->loading_ = false;
                self->reading_ = false;
                self->error_.clear();
                self->window_ = std::move(window);
                self->shownPage_ = page;
                const int count = self->pageCount();
                // With 25 orders left at 10 a page, count is 3. A read of page 3 is then past the
                // end, and page 2 is to be shown. window_ is stored before this because
                // pageCount() uses its total.
                if (count > 0 && page >= count) {
                    // Fewer pages than the stored one: show the last (the stored page stays).
                    self->shownPage_ = count - 1;
                    // Queued, since watch() assigns ordersWatch_, the very watch whose callback is
                    // running here.
                    QMetaObject::invokeMethod(self, [self] { if (self) self->watch(); }, Qt::QueuedConnection);
                }
                emit self->changed();
            },
            [self](std::exception_ptr error) {
                if (!self) return;
                self->loading_ = false;
                self->reading_ = false;
                // The rows read earlier stay in window_; the page checks the error first and shows
                // its text instead of them.
                self->error_ = userMessageOf(error);
                emit self->changed();
            });
    };
    int page = page_;
    // With page_ at 4, 25 orders and 10 a page, page min(4, 2) = 2 is read. page_ keeps its 4, so
    // a later read can return there if the orders grow again. Before the first delivery the total
    // is 0 and page_ is taken as it stands.
    if (window_.total > 0) page = std::min(page_, std::max(0, pageCount() - 1));
    ordersWatch_ = read(page);
    emit changed();
}

QCoro::Task<void> OperationsController::togglePriority(db::ManufacturingOrder order) {
    const QDateTime now = container_.read(clockProvider).now();
    manufacturing::ManufacturingOrders orders(container_);
    // The service object lives in the coroutine until the write has finished. The arguments are
    // taken by value for the same reason: a reference could outlive its target while the coroutine
    // waits. The value written is the opposite of the passed copy.
    QCoro::Task<void> writing = orders.setPriority(order.id, !order.isPriority, now);
    co_await std::move(writing);
}

QCoro::Task<void> OperationsController::saveNextActivity(QString orderId, QString text) {
    const QDateTime now = container_.read(clockProvider).now();
    manufacturing::ManufacturingOrders orders(container_);
    QCoro::Task<void> writing = orders.setNextActivity(orderId, text, now);
    co_await std::move(writing);
}

QCoro::Task<manufacturing::StockOutcome> OperationsController::approve(QString orderId) {
    const QDateTime now = container_.read(clockProvider).now();
    manufacturing::ManufacturingStock stock(container_);
    // The outcome is returned untouched; its tone and message are for the page to show.
    QCoro::Task<manufacturing::StockOutcome> approving = stock.approve(orderId, now);
    co_return co_await std::move(approving);
}

QCoro::Task<manufacturing::StockOutcome> OperationsController::complete(QString orderId) {
    const QDateTime now = container_.read(clockProvider).now();
    manufacturing::ManufacturingStock stock(container_);
    QCoro::Task<manufacturing::StockOutcome> completing = stock.complete(orderId, now);
    co_return co_await std::move(completing);
}

}  // namespace vx
