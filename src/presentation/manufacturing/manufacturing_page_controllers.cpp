/*
 * Holds the state behind the manufacturing pages and keeps it current through database watches
 * tied to the signed-in business. Each controller supplies startWatch, and the shared rewatch
 * replaces the running watch when the session or a query input changes; results go to take and
 * failures to failed, and listeners hear of both through changed. Overview and records put the
 * page and its size into the query, so paging reads again, while the other paged controllers hold
 * the full result and cut the page from it in memory. Writes are coroutines that hand their work
 * to a service and leave the shown data to the watch.
 */
#include "presentation/manufacturing/manufacturing_page_controllers.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "services/kit/service_kit.h"

#include <algorithm>
#include <utility>

namespace vx::mfg {

namespace {

// The clock comes from its provider, so report periods, proposed references and the times given to
// writes share one source.
QDateTime mfgNowOf(ProviderContainer& container) { return container.read(clockProvider).now(); }

// A new size returns to the first page, because the old page number would point at other rows:
// page 3 at size 10 becomes page 0 at size 50. The size is applied first, so a page given along
// with it wins. There is no upper limit for the page here.
void mfgSetPaging(Paging& paging, std::optional<qint64> page, std::optional<qint64> size) {
    if (size) {
        paging.size = std::max<qint64>(1, *size);
        paging.page = 0;
    }
    if (page) paging.page = std::max<qint64>(0, *page);
}

}  // namespace

// --- What every page shares ----------------------------------------------------------

WatchingController::WatchingController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
    // Signing in, signing out or switching business restarts the read, so the watch belongs to the
    // current session's business.
    connect(&container_.read(sessionProvider), &ValueNotifierBase::changed, this, [this] { rewatch(); });
}

// Derived constructors call this as their last step, because the base constructor cannot reach
// their startWatch and the fields it reads must be set first. With a session, it emits no changed
// of its own for the loading state.
void WatchingController::rewatch() {
    // The old watch goes first, also when no session is left and nothing replaces it.
    watch_.reset();
    error_.clear();
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    if (!session) {
        // Without a session, the data of the last business must not stay on display, so it is
        // cleared before listeners are told.
        clear();
        loading_ = false;
        emit changed();
        return;
    }
    loading_ = true;
    watch_ = startWatch(container_.read(db::dbProvider), session->businessId);
}

std::function<void(std::exception_ptr)> WatchingController::failed() {
    // The callback can outlive the controller, so it holds a guarded pointer and does nothing once
    // the controller is gone.
    QPointer<WatchingController> alive(this);
    return [alive](std::exception_ptr error) {
        if (!alive) return;
        // The old data is dropped and the error set before changed goes out, so listeners see the
        // failure and no leftover rows.
        alive->clear();
        alive->error_ = userMessageOf(error);
        alive->loading_ = false;
        emit alive->changed();
    };
}

// Both flags are reset before changed, because listeners test them first to choose between the
// status line and the rows.
void WatchingController::settle() {
    loading_ = false;
    error_.clear();
    emit changed();
}

// --- Bills of materials ---------------------------------------------------------------

ProductsPageController::ProductsPageController(ProviderContainer& container, QObject* parent)
    : WatchingController(container, parent) {
    rewatch();
}

db::QueryWatch ProductsPageController::startWatch(db::AppDatabase& database, const QString& businessId) {
    // The query takes the search but no page, so the result holds every matching line and paging
    // stays in memory.
    return watchFinishedProductLines(database, businessId, search_, delivered(this, &ProductsPageController::take),
                                     failed());
}

void ProductsPageController::setSearch(const QString& text) {
    // The same text again would restart the watch for nothing.
    if (text == search_) return;
    search_ = text;
    paging_.page = 0;
    rewatch();
}

void ProductsPageController::setPage(qint64 page) {
    mfgSetPaging(paging_, page, std::nullopt);
    // The lines are already here, so listeners only need to draw another slice.
    emit changed();
}

void ProductsPageController::setPageSize(qint64 size) {
    mfgSetPaging(paging_, std::nullopt, size);
    emit changed();
}

// Copies the lines of the shown page. With 23 lines at size 10, page 2 runs from 20 to min(23, 30)
// = 23 and gives three lines. shownPage() must stay within the lines, since a start past the end
// would make the iterator range invalid.
std::vector<FinishedProductLine> ProductsPageController::shownLines() const {
    const qint64 first = shownPage() * paging_.size;
    const qint64 last = std::min(total(), first + paging_.size);
    return {lines_.begin() + first, lines_.begin() + last};
}

// The product is taken by value so that the coroutine owns it across the suspension, and the
// catalogue lives in the same frame until the write ends. A failure reaches the caller through the
// await and does not set error_.
QCoro::Task<QString> ProductsPageController::addProduct(NewFinishedProduct product) {
    ManufacturingCatalogue catalogue(container_);
    const QDateTime now = mfgNowOf(container_);
    QCoro::Task<QString> adding = catalogue.addFinishedProduct(std::move(product), now);
    QString id = co_await std::move(adding);
    co_return id;
}

// --- Overview ----------------------------------------------------------------------------

OverviewController::OverviewController(ProviderContainer& container, QObject* parent)
    : WatchingController(container, parent) {
    rewatch();
}

db::QueryWatch OverviewController::startWatch(db::AppDatabase& database, const QString& businessId) {
    // Page and size are part of the query, so the setters below change them before they call
    // rewatch.
    return watchOverviewPage(database, businessId, search_, filter_, paging_.page, paging_.size,
                             delivered(this, &OverviewController::take), failed());
}

void OverviewController::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    // A narrower search can have fewer pages, so it starts again at the first.
    paging_.page = 0;
    rewatch();
}

void OverviewController::setStatusFilter(const QString& status) {
    if (status == filter_) return;
    filter_ = status;
    paging_.page = 0;
    rewatch();
}

void OverviewController::setPage(qint64 page) {
    mfgSetPaging(paging_, page, std::nullopt);
    rewatch();
}

void OverviewController::setPageSize(qint64 size) {
    mfgSetPaging(paging_, std::nullopt, size);
    rewatch();
}

// --- Records ---------------------------------------------------------------------------

RecordsController::RecordsController(ProviderContainer& container, QString recordType, QObject* parent)
    : WatchingController(container, parent), kind_(recordKindOf(recordType)) {
    rewatch();
}

db::QueryWatch RecordsController::startWatch(db::AppDatabase& database, const QString& businessId) {
    return watchRecordsPage(database, businessId, kind_.type, search_, paging_.page, paging_.size,
                            delivered(this, &RecordsController::take), failed());
}

void RecordsController::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    paging_.page = 0;
    rewatch();
}

void RecordsController::setPage(qint64 page) {
    mfgSetPaging(paging_, page, std::nullopt);
    rewatch();
}

void RecordsController::setPageSize(qint64 size) {
    mfgSetPaging(paging_, std::nullopt, size);
    rewatch();
}

QCoro::Task<RecordDialogData> RecordsController::loadDialog() {
    const std::optional<AppSession> session = container_.read(sessionProvider).value();
    // In a coroutine this exception reaches the caller when the task is awaited.
    if (!session) throw Exception(kit::notLoggedInMessage());
    const QString businessId = session->businessId;
    const QString type = kind_.type;
    // The job captures copies of the business id and type, so the read does not depend on the
    // controller's fields.
    auto job = [businessId, type](db::Executor& ex) { return recordDialogData(ex, businessId, type); };
    QCoro::Task<RecordDialogData> reading = container_.read(db::dbProvider).run(std::move(job));
    RecordDialogData data = co_await std::move(reading);
    co_return data;
}

QDate RecordsController::today() const { return mfgNowOf(container_).date(); }

QString RecordsController::proposedReference() const {
    // The qualifier is needed: the member of the same name hides the free function.
    return mfg::proposedReference(kind_.type, mfgNowOf(container_));
}

QCoro::Task<void> RecordsController::add(NewRecord record) {
    ManufacturingRecords records(container_);
    // The controller's own type replaces whatever the caller put in the record, so a page adds
    // records of its own kind only.
    record.type = kind_.type;
    QCoro::Task<QString> adding = records.add(std::move(record), mfgNowOf(container_));
    co_await std::move(adding);
}

QCoro::Task<void> RecordsController::remove(QString recordId) {
    ManufacturingRecords records(container_);
    QCoro::Task<void> removing = records.remove(std::move(recordId));
    co_await std::move(removing);
}

// --- Reports -----------------------------------------------------------------------------

ReportsController::ReportsController(ProviderContainer& container, QString feature, QObject* parent)
    : WatchingController(container, parent), feature_(std::move(feature)) {
    rewatch();
}

db::QueryWatch ReportsController::startWatch(db::AppDatabase& database, const QString& businessId) {
    // The start of the period is worked out once, when the watch starts; it moves on only with the
    // next rewatch.
    return watchProductionReport(database, businessId, periodStartOf(mfgNowOf(container_), days_),
                                 delivered(this, &ReportsController::take), failed());
}

// Choosing the same period again still restarts the watch, which counts the days from the current
// time.
void ReportsController::setPeriodDays(int days) {
    days_ = days;
    paging_.page = 0;
    rewatch();
}

void ReportsController::setPage(qint64 page) {
    mfgSetPaging(paging_, page, std::nullopt);
    emit changed();
}

void ReportsController::setPageSize(qint64 size) {
    mfgSetPaging(paging_, std::nullopt, size);
    emit changed();
}

// --- Settings ---------------------------------------------------------------------------

SettingsController::SettingsController(ProviderContainer& container, QObject* parent)
    : WatchingController(container, parent) {
    rewatch();
}

db::QueryWatch SettingsController::startWatch(db::AppDatabase& database, const QString& businessId) {
    return watchSettings(database, businessId, delivered(this, &SettingsController::take), failed());
}

QCoro::Task<void> SettingsController::save(QString key, QString value) {
    ManufacturingSettingsService service(container_);
    QCoro::Task<void> saving = service.save(std::move(key), std::move(value), mfgNowOf(container_));
    co_await std::move(saving);
}

// --- Product detail ------------------------------------------------------------------------

ProductDetailController::ProductDetailController(ProviderContainer& container, QString productId,
                                                 std::optional<QString> orderId, QObject* parent)
    : WatchingController(container, parent), productId_(std::move(productId)), orderId_(std::move(orderId)) {
    rewatch();
}

db::QueryWatch ProductDetailController::startWatch(db::AppDatabase& database, const QString& businessId) {
    return watchProductDetail(database, businessId, productId_, orderId_,
                              delivered(this, &ProductDetailController::take), failed());
}

void ProductDetailController::clear() {
    // The view is derived from the data, so both are emptied together, just as take replaces both.
    data_ = {};
    view_ = {};
}

void ProductDetailController::take(ProductDetailData data) {
    data_ = std::move(data);
    view_ = bomViewOf(data_);
}

void ProductDetailController::setMiscellaneousTab(bool on) {
    miscellaneousTab_ = on;
    // Both tabs share one paging state, and a page of one list may not exist in the other.
    paging_.page = 0;
    emit changed();
}

void ProductDetailController::setPage(qint64 page) {
    mfgSetPaging(paging_, page, std::nullopt);
    emit changed();
}

void ProductDetailController::setPageSize(qint64 size) {
    mfgSetPaging(paging_, std::nullopt, size);
    emit changed();
}

// The reference points into view_, which take and clear replace, so use it at once and do not keep
// it.
const std::vector<BomLineView>& ProductDetailController::tabLines() const {
    return miscellaneousTab_ ? view_.miscellaneous : view_.materials;
}

std::vector<BomLineView> ProductDetailController::shownLines() const {
    const auto& lines = tabLines();
    const qint64 first = shownPage() * paging_.size;
    const qint64 last = std::min<qint64>(qint64(lines.size()), first + paging_.size);
    return {lines.begin() + first, lines.begin() + last};
}

QCoro::Task<void> ProductDetailController::addComponent(NewComponentLine line) {
    ManufacturingCatalogue catalogue(container_);
    // The line is bound to this page's product, whatever the caller set.
    line.finishedProductId = productId_;
    QCoro::Task<void> adding = catalogue.addComponent(std::move(line), mfgNowOf(container_));
    co_await std::move(adding);
}

QCoro::Task<void> ProductDetailController::addMiscellaneous(NewMiscellaneousLine line) {
    ManufacturingCatalogue catalogue(container_);
    line.finishedProductId = productId_;
    QCoro::Task<void> adding = catalogue.addMiscellaneous(std::move(line), mfgNowOf(container_));
    co_await std::move(adding);
}

// The line is found by its id alone; the product id is not passed on.
QCoro::Task<void> ProductDetailController::changeQuantity(QString lineId, Money quantity) {
    ManufacturingCatalogue catalogue(container_);
    QCoro::Task<void> changing = catalogue.changeLineQuantity(std::move(lineId), quantity, mfgNowOf(container_));
    co_await std::move(changing);
}

QCoro::Task<void> ProductDetailController::removeLine(QString lineId) {
    ManufacturingCatalogue catalogue(container_);
    QCoro::Task<void> removing = catalogue.removeLine(std::move(lineId));
    co_await std::move(removing);
}

}  // namespace vx::mfg
