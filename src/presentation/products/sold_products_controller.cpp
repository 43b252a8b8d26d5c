/*
 * Keeps the sold products ledger in step with its filter and the session. Setters change a copy of
 * the shared filter and store it; the filter's change signal then decides between a new database
 * watch, when the dates differ from those being watched, and a mere new search over the rows
 * already held. Rows arrive through callbacks, pass through applySearch() into the ledger, and
 * listeners hear of it through changed().
 */
#include "presentation/products/sold_products_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "core/utils/exceptions.h"
#include "core/utils/formatters.h"
#include "presentation/kit/widgets/money_figures.h"

#include <QPointer>

#include <algorithm>
#include <QTime>

#include <utility>

namespace vx {

const Provider<ValueNotifier<SoldProductsFilter>> soldProductsFilterProvider{
    "soldProductsFilterProvider", [](ProviderContainer& container) {
        const QDateTime now = container.read(clockProvider).now().toLocalTime();
        SoldProductsFilter filter;
        // A first read on 14 May at 10:30 gives a range from 1 May 00:00 to 14 May 10:30.
        filter.from = QDateTime(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0), Qt::LocalTime);
        filter.to = now;
        return std::make_shared<ValueNotifier<SoldProductsFilter>>(std::move(filter));
    }};

SoldProductsController::SoldProductsController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container), filter_(container.read(soldProductsFilterProvider)) {
    connect(&container_.read(sessionProvider), &ValueNotifier<std::optional<AppSession>>::changed, this,
            &SoldProductsController::watch);
    connect(&filter_, &ValueNotifierBase::changed, this, [this] {
        // A new range reads again; a new search or page size only filters.
        if (filter_.value().from != watchedFrom_ || filter_.value().to != watchedTo_) {
            watch();
        } else {
            applySearch();
        }
    });
    // The connections above react to later changes only, so the first read is started here.
    watch();
}

SoldProductsController::~SoldProductsController() = default;

const SoldProductsFilter& SoldProductsController::filter() const { return filter_.value(); }

void SoldProductsController::setSearch(const QString& text) {
    SoldProductsFilter f = filter_.value();
    f.search = text;
    filter_.set(std::move(f));
}

void SoldProductsController::setFrom(QDate date) {
    SoldProductsFilter f = filter_.value();
    f.from = QDateTime(date, QTime(0, 0), Qt::LocalTime);
    filter_.set(std::move(f));
}

void SoldProductsController::setTo(QDate date) {
    SoldProductsFilter f = filter_.value();
    f.to = QDateTime(date, QTime(0, 0), Qt::LocalTime);
    filter_.set(std::move(f));
}

void SoldProductsController::setPerPage(int rows) {
    SoldProductsFilter f = filter_.value();
    // At least one row, so zero or a negative number becomes 1.
    f.perPage = std::max(1, rows);
    filter_.set(std::move(f));
}

int SoldProductsController::shownRows() const {
    // With 37 matches and 25 rows per page this gives 25, with 8 matches 8.
    return int(std::min<qint64>(ledger_.productCount(), filter_.value().perPage));
}

QString SoldProductsController::amountText(const kit::MoneyFigure& amount) const {
    const QString code = AppCurrency::forSession(container_.read(sessionProvider).value()).code;
    return figureText(amount, [&code](Money value) { return ledgerAmount(value) + QLatin1Char(' ') + code; });
}

void SoldProductsController::watch() {
    watch_.reset();
    // The dates are remembered so that the filter's handler can tell a new range from a new
    // search.
    watchedFrom_ = filter_.value().from;
    watchedTo_ = filter_.value().to;
    loading_ = true;
    error_.clear();
    emit changed();
    QPointer<SoldProductsController> self(this);
    const SoldProductsRange range{.from = watchedFrom_, .to = watchedTo_};
    watch_ = watchSoldProducts(
        container_.read(db::dbProvider), container_.read(sessionProvider).value(), range,
        [self](std::vector<SoldProduct> rows) {
            // The callback can arrive after the controller is gone; the guarded pointer is null
            // then.
            if (!self) return;
            self->all_ = std::move(rows);
            self->loading_ = false;
            self->error_.clear();
            // Sends changed() itself, so none is emitted here.
            self->applySearch();
        },
        [self](std::exception_ptr error) {
            if (!self) return;
            self->loading_ = false;
            self->error_ = userMessageOf(error);
            // A failed read leaves no rows or totals of the earlier range behind.
            self->all_.clear();
            self->ledger_ = {};
            emit self->changed();
        });
}

void SoldProductsController::applySearch() {
    // After a failed read the ledger stays empty, yet changed() is still sent so that a new page
    // size reaches the widgets.
    if (error_.isEmpty()) ledger_ = soldProductsLedger(all_, filter_.value().search);
    emit changed();
}

}  // namespace vx
