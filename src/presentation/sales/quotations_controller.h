#pragma once

// The state and the actions of the quotation list and of one quotation's
// detail, without widgets.

#include "core/providers/app_session.h"
#include "core/providers/provider_container.h"
#include "core/utils/formatters.h"
#include "data/local/app_database.h"
#include "presentation/kit/app/watched_pages.h"
#include "services/sales/quotation_service.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace vx {

// The quotations of the business, newest first, read a page at a time as the
// list is scrolled; the list follows the table, so a quotation saved or
// deleted anywhere shows at once.
class QuotationsController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 200;

    explicit QuotationsController(ProviderContainer& container, QObject* parent = nullptr);
    ~QuotationsController() override;

    const std::vector<db::Quotation>& quotations() const { return pages_.page().quotations; }
    bool loading() const { return pages_.loading(); }
    // The failed read's text; empty when it did not fail.
    const QString& error() const { return pages_.error(); }
    bool hasMore() const { return pages_.hasMore(); }
    void fetchMore();

    // Only the role "admin" deletes quotations.
    bool canDelete() const;
    // "sales.create" (or the role "admin") starts a new quotation.
    bool canCreate() const;
    bool deleting(const QString& quotationId) const { return deleting_.contains(quotationId); }
    // Amounts in the session's currency.
    Fmt moneyFormat() const;

    // Deletes the quotation; a further call for the same one while it runs does nothing.
    QCoro::Task<void> deleteQuotation(QString quotationId);

signals:
    void quotationsChanged();
    // The session or the user's permissions changed what may be done.
    void permissionsChanged();

private:
    void followSession();
    void watch();

    ProviderContainer& container_;
    WatchedPages<sales::QuotationListPage> pages_{kPageSize};
    QSet<QString> deleting_;
};

// One quotation with its lines and customer, and its status change.
class QuotationDetailController : public QObject {
    Q_OBJECT
public:
    QuotationDetailController(ProviderContainer& container, QString quotationId, QObject* parent = nullptr);
    ~QuotationDetailController() override;

    const QString& quotationId() const { return quotationId_; }
    bool loading() const { return loading_; }
    // The quotation, once loaded; none while loading or when it was not found.
    const std::optional<sales::QuotationDetail>& detail() const { return detail_; }
    // The load's failure text ("Quotation not found"); empty otherwise.
    const QString& error() const { return error_; }

    // Reads the quotation; the shown one stays until the new one arrives.
    QCoro::Task<void> load();

    // "sales.edit" (or the role "admin") changes the status.
    bool canChangeStatus() const;
    // Amounts in the session's currency.
    Fmt moneyFormat() const;
    bool saving() const { return saving_; }
    // Writes the status, then reads the quotation again. A refusal reaches
    // the caller with the saving flag cleared.
    QCoro::Task<void> updateStatus(QString status);

signals:
    void changed();

private:
    ProviderContainer& container_;
    QString quotationId_;
    bool loading_ = true;
    bool saving_ = false;
    std::optional<sales::QuotationDetail> detail_;
    QString error_;
};

}  // namespace vx
