/*
 * Feeds a stock report screen and carries out one stock adjustment. For the report, a change of
 * session, period mode or date goes through restart(), which reloads the row window and starts a
 * new sliced summary, while a new search text reloads the rows alone. Both reads work from copies
 * of the session, period and clock time taken when they start, and their signals are passed on as
 * the controller's own. The adjustment half holds a product, a mode and the typed text, and save()
 * turns that text into one awaited write. Coroutines here can outlive their controller, so they
 * hold a QPointer and test it before touching members after a wait.
 */
#include "presentation/products/product_stock_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "presentation/kit/app/screen_task.h"
#include "data/local/stock_days.h"
#include "services/products/stock_report_heading.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

#include <utility>

namespace vx {

namespace {

std::optional<AppSession> stockSession(ProviderContainer& container) {
    return container.read(sessionProvider).value();
}

}  // namespace

// --- The report ------------------------------------------------------------------

ProductStockController::ProductStockController(ProviderContainer& container, QObject* parent)
    : QObject(parent),
      container_(container),
      date_(stock::businessDate(container.read(clockProvider).now())),
      rows_(new RowWindow<stock::StockRow>(container.read(db::dbProvider), RowWindow<stock::StockRow>::kDefaultBlockSize,
                                           RowWindow<stock::StockRow>::kDefaultKeptBlocks, this)),
      summary_(new SlicedSum<stock::StockSummary>(container.read(db::dbProvider), this)) {
    // A reset that arrives while rows are still loading is passed on but does not set shown_, so
    // the first load is not taken for a finished one.
    connect(rows_, &RowWindowSignals::reset, this, [this] {
        if (!rows_->loading()) shown_ = true;
        emit rowsChanged();
    });
    connect(rows_, &RowWindowSignals::failed, this, &ProductStockController::rowsChanged);
    auto counted = [this] {
        if (!rows_->loading()) shown_ = true;
        emit countChanged();
    };
    connect(rows_, &RowWindowSignals::grown, this, counted);
    connect(rows_, &RowWindowSignals::progressed, this, counted);
    connect(summary_, &SlicedSumSignals::summed, this, &ProductStockController::summaryChanged);
    auto branchName = [this] {
        // The task holds a guarded pointer, not a bare this, so it does nothing if the controller
        // is gone by the time its body runs.
        QPointer<ProductStockController> self(this);
        runScreenTask(this, [self](ScreenScope&) -> QCoro::Task<void> {
            if (self) co_await self->readBranchName();
        });
    };
    connect(&container_.read(sessionProvider), &ValueNotifier<std::optional<AppSession>>::changed, this,
            [this, branchName] {
                restart();
                branchName();
            });
    // These first calls run inside the constructor, before a caller can connect, so a screen must
    // read the current state once itself instead of waiting for the signals sent here.
    restart();
    branchName();
}

ProductStockController::~ProductStockController() = default;

void ProductStockController::setMode(stock::StockPeriodMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    emit periodChanged();
    restart();
}

void ProductStockController::setDate(const QDate& date) {
    if (!date.isValid() || date == date_) return;
    date_ = date;
    emit periodChanged();
    restart();
}

// The locale is fixed so month names stay English whatever the system language. For 5 March 2024
// the modes give "05 Mar 2024", "Mar 2024" and "2024".
QString ProductStockController::dateText() const {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    switch (mode_) {
    case stock::StockPeriodMode::Day: return en.toString(date_, QStringLiteral("dd MMM yyyy"));
    case stock::StockPeriodMode::Month: return en.toString(date_, QStringLiteral("MMM yyyy"));
    case stock::StockPeriodMode::Year: return en.toString(date_, QStringLiteral("yyyy"));
    }
    return {};
}

// Counts 366 days from the clock's calendar date: on 1 January 2023 the last date is 2 January
// 2024, and on 1 January 2024 it is 1 January 2025.
QDate ProductStockController::lastPickableDate() const {
    return container_.read(clockProvider).now().date().addDays(366);
}

// The summary is not restarted, because its query takes no search text.
void ProductStockController::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    readRows();
}

bool ProductStockController::isAdmin() const {
    const auto session = stockSession(container_);
    return session && session->isAdmin();
}

// True only for a signed-in viewer who is neither an admin nor tied to a branch; with no session
// it is false, so signed out is not reported as lacking a branch.
bool ProductStockController::lacksBranch() const {
    const auto session = stockSession(container_);
    if (!session) return false;
    const stock::StockViewer viewer = stock::viewerOf(*session);
    return !viewer.admin && !viewer.branchId;
}

void ProductStockController::restart() {
    const auto session = stockSession(container_);
    if (!session) {
        rows_->clear();
        // No load will follow to set this, so the empty list counts as shown at once.
        shown_ = true;
        summary_->stop();
        emit summaryChanged();
        return;
    }
    readRows();
    // The summary of every row, a slice of rows at a time after the first
    // window; the figures shown stay until the new ones are whole.
    summary_->start([products = container_.read(db::dbProvider).products(), session = *session, period = period(),
                     now = container_.read(clockProvider).now(),
                     pass = std::make_shared<stock::StockReport::SummaryPass>()](db::Executor& ex,
                                                                                 const kit::RowKey& after) {
        const stock::StockReport::SummarySlice slice = stock::StockReport::summarizeSlice(
            ex, products, session, period, now, after, stock::StockReport::kSummarySlice, pass.get());
        return SumSlice<stock::StockSummary>{slice.summary, slice.resume, slice.end};
    });
    emit summaryChanged();
}

// The rows shown stay until the new period's or search's rows arrive.
void ProductStockController::readRows() {
    const auto session = stockSession(container_);
    if (!session) return;
    const db::ProductsTable products = container_.read(db::dbProvider).products();
    const AppSession viewer = *session;
    const stock::StockPeriod shown = period();
    const QDateTime now = container_.read(clockProvider).now();
    // The source has two parts: a key list that applies the viewer and search, and a function that
    // builds full rows for just the keys asked for. The function captures values and not this, so
    // it does not depend on the controller's later state.
    rows_->setSource(keysetSource<stock::StockRow>(
        stock::StockReport::rowList(viewer, search_),
        [products, viewer, shown, now](db::Executor& ex, const std::vector<kit::RowKey>& keys) {
            return stock::StockReport::rowsOf(ex, products, viewer, shown, now, keys);
        }));
}

QCoro::Task<void> ProductStockController::readBranchName() {
    QPointer<ProductStockController> self(this);
    const auto session = stockSession(container_);
    // Cleared before the wait so that the previous session's branch is not displayed while the new
    // name is read, or after a failed read.
    branchName_.clear();
    emit branchNameChanged();
    if (!session) co_return;
    QString name;
    try {
        name = co_await stock::stockReportBranchName(container_.read(db::dbProvider), *session);
    } catch (...) {
        co_return;  // the branch line stays empty
    }
    if (!self || name.isEmpty()) co_return;
    self->branchName_ = name;
    emit self->branchNameChanged();
}

// --- One adjustment --------------------------------------------------------------

StockAdjustController::StockAdjustController(ProviderContainer& container, db::Product product, QObject* parent)
    : QObject(parent), container_(container), product_(std::move(product)), text_(startingText(mode_)) {}

QString StockAdjustController::startingText(stock::AdjustMode mode) const {
    // Only a new quantity starts at the stock: an amount to add or remove
    // is typed, so that one Save never empties or doubles the stock.
    return mode == stock::AdjustMode::Set ? QString::number(product_.quantity) : QString();
}

// Switching mode discards what was typed: with 12 in stock, Set starts at "12", while Add and
// Subtract start blank.
void StockAdjustController::setMode(stock::AdjustMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    text_ = startingText(mode);
    amountError_.clear();
    emit changed();
}

QString StockAdjustController::fieldCaption() const {
    switch (mode_) {
    case stock::AdjustMode::Set: return ProductStockText::tr("New quantity");
    case stock::AdjustMode::Add: return ProductStockText::tr("Amount to add");
    case stock::AdjustMode::Subtract: return ProductStockText::tr("Amount to remove");
    }
    return {};
}

FieldReading<qint64> StockAdjustController::readAmount() const {
    // Zero is a valid new quantity, but adding or removing nothing is not an adjustment, so those
    // modes start at 1.
    const qint64 minimum = mode_ == stock::AdjustMode::Set ? 0 : 1;
    return readQuantityField(text_, QuantityRules{.minimum = minimum});
}

// Gives false when a save is already running or the text does not read as a valid amount, and true
// once the write is done. A failed write is thrown to the caller, who must handle it.
QCoro::Task<bool> StockAdjustController::save() {
    if (saving_) co_return false;
    const FieldReading<qint64> read = readAmount();
    amountError_ = read.message;
    if (!read.ok()) {
        emit changed();
        co_return false;
    }
    const qint64 amount = *read.value;
    // Set before the signal and the wait, so a second call made meanwhile returns at the guard
    // above and the stock is not adjusted twice.
    saving_ = true;
    emit changed();
    QPointer<StockAdjustController> self(this);
    const QDateTime now = container_.read(clockProvider).now();
    stock::StockAdjustment adjustment(container_);
    try {
        co_await adjustment.apply(product_, mode_, amount, now);
    } catch (...) {
        // The flag is released before rethrowing, since otherwise every later save would be
        // refused.
        if (self) {
            self->saving_ = false;
            emit self->changed();
        }
        throw;
    }
    if (self) {
        self->saving_ = false;
        emit self->changed();
    }
    co_return true;
}

}  // namespace vx
