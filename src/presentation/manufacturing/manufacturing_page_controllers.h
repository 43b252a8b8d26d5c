#pragma once

// The states of the manufacturing pages without widgets: each watches its
// read of the area's service (again after every committed write to the
// tables it reads, and with the new business after a change of session),
// keeps its own paging, search and filters, and runs the page's writes.

#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "presentation/manufacturing/manufacturing_paging.h"
#include "services/manufacturing/manufacturing_catalogue.h"
#include "services/manufacturing/manufacturing_overview.h"
#include "services/manufacturing/manufacturing_records.h"
#include "services/manufacturing/manufacturing_reports.h"
#include "services/manufacturing/manufacturing_settings.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace vx::mfg {

// What the watching pages share: the session's business, the loading and
// failed states, and a new read after a change of session.
class WatchingController : public QObject {
    Q_OBJECT
public:
    explicit WatchingController(ProviderContainer& container, QObject* parent = nullptr);

    bool loading() const { return loading_; }
    // The failed read's words; empty when it did not fail.
    const QString& error() const { return error_; }

signals:
    void changed();

protected:
    // Starts the page's read again; called at once by the subclass, and
    // after every change of session.
    void rewatch();
    // Starts the read for the business; without a session the page is empty.
    virtual db::QueryWatch startWatch(db::AppDatabase& database, const QString& businessId) = 0;
    virtual void clear() = 0;
    // The callbacks of a read: `apply` takes the rows while this controller lives.
    template <class R, class Self>
    std::function<void(R)> delivered(Self* self, void (Self::*apply)(R));
    std::function<void(std::exception_ptr)> failed();
    void settle();

    ProviderContainer& container_;
    db::QueryWatch watch_;
    bool loading_ = true;
    QString error_;
};

template <class R, class Self>
std::function<void(R)> WatchingController::delivered(Self* self, void (Self::*apply)(R)) {
    QPointer<Self> alive(self);
    return [alive, apply](R rows) {
        if (!alive) return;
        (alive.data()->*apply)(std::move(rows));
        alive->settle();
    };
}

// The bills-of-materials page: the finished products that pass the search.
class ProductsPageController : public WatchingController {
    Q_OBJECT
public:
    explicit ProductsPageController(ProviderContainer& container, QObject* parent = nullptr);

    void setSearch(const QString& text);
    const QString& search() const { return search_; }
    void setPage(qint64 page);
    void setPageSize(qint64 size);
    const Paging& paging() const { return paging_; }
    qint64 total() const { return qint64(lines_.size()); }
    qint64 shownPage() const { return clampedPage(paging_.page, total(), paging_.size); }
    // The lines of the page shown.
    std::vector<FinishedProductLine> shownLines() const;

    QCoro::Task<QString> addProduct(NewFinishedProduct product);

protected:
    db::QueryWatch startWatch(db::AppDatabase& database, const QString& businessId) override;
    void clear() override { lines_.clear(); }

private:
    void take(std::vector<FinishedProductLine> lines) { lines_ = std::move(lines); }

    QString search_;
    Paging paging_;
    std::vector<FinishedProductLine> lines_;
};

// The home page's table of the products manufacture orders were made for.
class OverviewController : public WatchingController {
    Q_OBJECT
public:
    explicit OverviewController(ProviderContainer& container, QObject* parent = nullptr);

    void setSearch(const QString& text);
    void setStatusFilter(const QString& status);
    void setPage(qint64 page);
    void setPageSize(qint64 size);
    const QString& statusFilter() const { return filter_; }
    const Paging& paging() const { return paging_; }
    const OverviewPage& data() const { return data_; }

protected:
    db::QueryWatch startWatch(db::AppDatabase& database, const QString& businessId) override;
    void clear() override { data_ = {}; }

private:
    void take(OverviewPage page) { data_ = std::move(page); }

    QString search_;
    QString filter_ = QStringLiteral("all");
    Paging paging_;
    OverviewPage data_;
};

// A records page of one record type.
class RecordsController : public WatchingController {
    Q_OBJECT
public:
    RecordsController(ProviderContainer& container, QString recordType, QObject* parent = nullptr);

    const RecordKind& kind() const { return kind_; }
    void setSearch(const QString& text);
    void setPage(qint64 page);
    void setPageSize(qint64 size);
    const Paging& paging() const { return paging_; }
    const RecordsPage& data() const { return data_; }

    // What the record dialog offers, read when it opens, and its reference.
    QCoro::Task<RecordDialogData> loadDialog();
    QString proposedReference() const;
    // Today by the application's clock: where the expiry date's choice starts.
    QDate today() const;
    QCoro::Task<void> add(NewRecord record);
    QCoro::Task<void> remove(QString recordId);

protected:
    db::QueryWatch startWatch(db::AppDatabase& database, const QString& businessId) override;
    void clear() override { data_ = {}; }

private:
    void take(RecordsPage page) { data_ = std::move(page); }

    RecordKind kind_;
    QString search_;
    Paging paging_;
    RecordsPage data_;
};

// The production report of the last 7, 30 or 90 days.
class ReportsController : public WatchingController {
    Q_OBJECT
public:
    ReportsController(ProviderContainer& container, QString feature, QObject* parent = nullptr);

    bool isAnalysis() const { return feature_ != QLatin1String("daily_report"); }
    int periodDays() const { return days_; }
    void setPeriodDays(int days);
    void setPage(qint64 page);
    void setPageSize(qint64 size);
    const Paging& paging() const { return paging_; }
    qint64 shownPage() const { return clampedPage(paging_.page, qint64(report_.orders.size()), paging_.size); }
    const ProductionReport& report() const { return report_; }
    QString csv() const { return productionCsv(report_); }

protected:
    db::QueryWatch startWatch(db::AppDatabase& database, const QString& businessId) override;
    void clear() override { report_ = {}; }

private:
    void take(ProductionReport report) { report_ = std::move(report); }

    QString feature_;
    int days_ = 30;
    Paging paging_;
    ProductionReport report_;
};

// The three settings.
class SettingsController : public WatchingController {
    Q_OBJECT
public:
    explicit SettingsController(ProviderContainer& container, QObject* parent = nullptr);

    const ManufacturingSettings& settings() const { return settings_; }
    QCoro::Task<void> save(QString key, QString value);

protected:
    db::QueryWatch startWatch(db::AppDatabase& database, const QString& businessId) override;
    void clear() override { settings_ = {}; }

private:
    void take(ManufacturingSettings settings) { settings_ = std::move(settings); }

    ManufacturingSettings settings_;
};

// One finished product with its bill of materials, and the bags of the order
// it was opened for.
class ProductDetailController : public WatchingController {
    Q_OBJECT
public:
    ProductDetailController(ProviderContainer& container, QString productId, std::optional<QString> orderId,
                            QObject* parent = nullptr);

    const ProductDetailData& data() const { return data_; }
    const BomView& view() const { return view_; }
    bool miscellaneousTab() const { return miscellaneousTab_; }
    void setMiscellaneousTab(bool on);
    void setPage(qint64 page);
    void setPageSize(qint64 size);
    const Paging& paging() const { return paging_; }
    // The lines of the tab shown, and those of its page.
    const std::vector<BomLineView>& tabLines() const;
    qint64 shownPage() const { return clampedPage(paging_.page, qint64(tabLines().size()), paging_.size); }
    std::vector<BomLineView> shownLines() const;

    QCoro::Task<void> addComponent(NewComponentLine line);
    QCoro::Task<void> addMiscellaneous(NewMiscellaneousLine line);
    QCoro::Task<void> changeQuantity(QString lineId, Money quantity);
    QCoro::Task<void> removeLine(QString lineId);

protected:
    db::QueryWatch startWatch(db::AppDatabase& database, const QString& businessId) override;
    void clear() override;

private:
    void take(ProductDetailData data);

    QString productId_;
    std::optional<QString> orderId_;
    ProductDetailData data_;
    BomView view_;
    bool miscellaneousTab_ = false;
    Paging paging_;
};

}  // namespace vx::mfg
