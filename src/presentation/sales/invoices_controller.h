#pragma once

#include "core/providers/provider_container.h"
#include "data/local/app_database.h"
#include "presentation/kit/app/loaded_record.h"
#include "presentation/kit/app/watched_pages.h"
#include "services/sales/invoice_records.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace vx {

// The state and the actions of the invoice list, without widgets: the
// business's invoices, newest first, read a page at a time as the list is
// scrolled and read again after every write to the invoices.
class InvoicesController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 100;

    explicit InvoicesController(ProviderContainer& container, QObject* parent = nullptr);
    ~InvoicesController() override;

    const std::vector<db::Invoice>& invoices() const { return pages_.page().invoices; }
    // The invoice's grand total; beyond range ("—") for a stored total that
    // Money cannot hold (as the server may send).
    kit::MoneyFigure totalOf(const db::Invoice& invoice) const { return pages_.page().totals.of(invoice); }
    // "Main Branch", the branch's name or "Unknown branch".
    QString branchTextOf(const db::Invoice& invoice) const;
    bool loading() const { return pages_.loading(); }
    // The failed read's text; empty when it did not fail.
    const QString& error() const { return pages_.error(); }
    bool hasMore() const { return pages_.hasMore(); }
    // Reads the next page.
    void fetchMore();

    // "New Invoice" is offered with "sales.create" (an administrator always).
    bool canCreate() const;
    // Deleting is offered to an administrator only.
    bool canDelete() const;
    bool deleting(const QString& invoiceId) const { return deleting_.contains(invoiceId); }
    // Deletes the invoice at the clock's time; a further call for the same
    // invoice while one runs does nothing. A failure reaches the caller.
    QCoro::Task<void> deleteInvoice(QString invoiceId);

signals:
    void invoicesChanged();
    void permissionsChanged();

private:
    void followSession();
    void watch();

    ProviderContainer& container_;
    WatchedPages<sales::InvoiceListPage> pages_{kPageSize};
    QSet<QString> deleting_;
};

// The state and the actions of one invoice's detail: its load, its status
// change and what the buttons offer.
class InvoiceDetailController : public QObject {
    Q_OBJECT
public:
    InvoiceDetailController(ProviderContainer& container, QString invoiceId, QObject* parent = nullptr);
    ~InvoiceDetailController() override;

    const QString& invoiceId() const { return invoiceId_; }
    bool loading() const { return detail_.loading(); }
    // The invoice, once loaded; none while loading or when it was not found.
    const std::optional<sales::InvoiceDetail>& detail() const { return detail_.value(); }
    // The load's failure text ("Invoice not found"); empty otherwise.
    const QString& error() const { return detail_.error(); }

    // Reads the invoice again; what is shown stays until the new one is read.
    QCoro::Task<void> load();

    // The status is changed with "sales.edit" (an administrator always).
    bool canChangeStatus() const;
    // "Record Payment" is offered while the status is neither "paid" nor "cancelled".
    bool canRecordPayment() const;
    // "/receipts?invoiceId=<id>"
    QString paymentPath() const;

    bool saving() const { return saving_; }
    // Writes the status at the clock's time, then reads the invoice again. A
    // failure reaches the caller with the saving flag cleared.
    QCoro::Task<void> changeStatus(QString status);
    // "Status updated to <status>"
    static QString statusChangedMessage(const QString& status);

signals:
    void changed();

private:
    ProviderContainer& container_;
    QString invoiceId_;
    bool saving_ = false;
    LoadedRecord<sales::InvoiceDetail> detail_;
};

}  // namespace vx
