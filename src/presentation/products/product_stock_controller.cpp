#include "presentation/products/product_stock_controller.h"

#include "core/platform/clock.h"
#include "core/providers/session_provider.h"
#include "presentation/kit/app/screen_task.h"
#include "services/products/stock_report_heading.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

#include <utility>

namespace vx {

namespace {

QString stockTr(const char* text) { return QCoreApplication::translate("ProductStockScreen", text); }

std::optional<AppSession> stockSession(ProviderContainer& container) {
    return container.read(sessionProvider).value();
}

}  // namespace

// --- The report ------------------------------------------------------------------

ProductStockController::ProductStockController(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container), date_(stock::businessDate(container.read(clockProvider).now())) {
    auto branchName = [this] {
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

QString ProductStockController::dateText() const {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    switch (mode_) {
    case stock::StockPeriodMode::Day: return en.toString(date_, QStringLiteral("dd MMM yyyy"));
    case stock::StockPeriodMode::Month: return en.toString(date_, QStringLiteral("MMM yyyy"));
    case stock::StockPeriodMode::Year: return en.toString(date_, QStringLiteral("yyyy"));
    }
    return {};
}

QDate ProductStockController::lastPickableDate() const {
    return container_.read(clockProvider).now().date().addDays(366);
}

void ProductStockController::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    filter();
    emit rowsChanged();
}

int ProductStockController::lowStockCount() const {
    int n = 0;
    for (const auto& r : rows_) n += (r.closing >= 1 && r.closing <= r.product.minStock) ? 1 : 0;
    return n;
}

int ProductStockController::outOfStockCount() const {
    int n = 0;
    for (const auto& r : rows_) n += r.closing == 0 ? 1 : 0;
    return n;
}

bool ProductStockController::isAdmin() const {
    const auto session = stockSession(container_);
    return session && session->isAdmin();
}

bool ProductStockController::lacksBranch() const {
    const auto session = stockSession(container_);
    return session && !session->isAdmin() && !session->branchId;
}

void ProductStockController::restart() {
    watch_.reset();
    const auto session = stockSession(container_);
    if (!session) {
        rows_.clear();
        computed_ = true;
        filter();
        emit rowsChanged();
        return;
    }
    // The rows shown stay until the new period's rows arrive.
    QPointer<ProductStockController> self(this);
    watch_ = stock::StockReport::watch(
        container_.read(db::dbProvider), *session, period(), container_.read(clockProvider).now(),
        [self](std::vector<stock::StockRow> rows) {
            if (!self) return;
            self->rows_ = std::move(rows);
            self->computed_ = true;
            self->filter();
            emit self->rowsChanged();
        },
        [self](std::exception_ptr) {
            if (!self) return;
            // The report keeps waiting for a computation that succeeds.
            self->rows_.clear();
            self->computed_ = false;
            self->filter();
            emit self->rowsChanged();
        });
}

void ProductStockController::filter() {
    visible_.clear();
    const QString needle = search_.toLower();
    for (const auto& r : rows_) {
        if (needle.isEmpty() || r.product.name.toLower().contains(needle) ||
            (r.product.sku && r.product.sku->toLower().contains(needle)))
            visible_.push_back(&r);
    }
}

QCoro::Task<void> ProductStockController::readBranchName() {
    QPointer<ProductStockController> self(this);
    const auto session = stockSession(container_);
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
    : QObject(parent), container_(container), product_(std::move(product)),
      text_(QString::number(product_.quantity)) {}

void StockAdjustController::setMode(stock::AdjustMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    emit changed();
}

QString StockAdjustController::fieldCaption() const {
    switch (mode_) {
    case stock::AdjustMode::Set: return stockTr("New quantity");
    case stock::AdjustMode::Add: return stockTr("Amount to add");
    case stock::AdjustMode::Subtract: return stockTr("Amount to remove");
    }
    return {};
}

FieldReading<qint64> StockAdjustController::readAmount() const {
    const qint64 minimum = mode_ == stock::AdjustMode::Set ? 0 : 1;
    return readQuantityField(text_, QuantityRules{.minimum = minimum});
}

QCoro::Task<bool> StockAdjustController::save() {
    if (saving_) co_return false;
    const FieldReading<qint64> read = readAmount();
    amountError_ = read.message;
    if (!read.ok()) {
        emit changed();
        co_return false;
    }
    const qint64 amount = *read.value;
    saving_ = true;
    emit changed();
    QPointer<StockAdjustController> self(this);
    const QDateTime now = container_.read(clockProvider).now();
    stock::StockAdjustment adjustment(container_);
    try {
        co_await adjustment.apply(product_, mode_, amount, now);
    } catch (...) {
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
