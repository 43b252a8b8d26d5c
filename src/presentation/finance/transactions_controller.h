#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/value_notifier.h"
#include "core/utils/formatters.h"
#include "presentation/kit/app/row_window.h"
#include "services/finance/ledger_entry.h"
#include "services/finance/ledger_query.h"
#include "services/print/print_document.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vx {

// The ledger's search and page size: one for the whole run, kept when the
// screen closes.
struct LedgerListFilter {
    QString search;
    int pageSize = 10;
};

extern const Provider<ValueNotifier<LedgerListFilter>> ledgerListFilterProvider;

// What a line's menu offers, in order.
enum class LedgerMenuEntry { Print, DeleteInvoice, Edit, Delete, EditPos, DeletePos };
struct LedgerMenuItem {
    LedgerMenuEntry entry;
    bool dividerBefore = false;

    bool operator==(const LedgerMenuItem&) const = default;
};
// "Print" always; an invoice line "Delete" with the delete right; a line
// with a transaction (no "POS" line) "Edit" with the edit right and "Delete"
// after a divider with the delete right; a "POS" line, after a divider,
// "Edit" with the edit right and "Delete" with the delete right.
std::vector<LedgerMenuItem> ledgerMenuFor(const finance::LedgerEntry& entry, bool canEdit, bool canDelete);

// The state of the transactions screen, without widgets: the ledger's lines
// that pass the run's search and the screen's dates, read a window at a time
// in SQL as the view asks for them (see RowWindow), the totals over every
// line that passes, both read again after every committed write to a table
// they read; the rights of the session; the exports and the printouts.
class TransactionsController : public QObject {
    Q_OBJECT
public:
    explicit TransactionsController(ProviderContainer& container, QObject* parent = nullptr);
    ~TransactionsController() override;

    bool loading() const { return rows_->loading() && rows_->error().isEmpty(); }
    QString error() const { return rows_->error(); }

    RowWindow<finance::LedgerEntry>& rows() const { return *rows_; }
    int shownCount() const { return rows_->count(); }
    const finance::LedgerEntry* shownAt(int position) const { return rows_->at(position); }
    const finance::LedgerTotals& totals() const { return totals_; }

    const QString& search() const;
    void setSearch(const QString& text);
    int pageSize() const;
    void setPageSize(int size);
    const std::optional<QDate>& from() const { return filter_.from; }
    const std::optional<QDate>& to() const { return filter_.to; }
    void setFrom(QDate date);
    void setTo(QDate date);
    // Today by the application's clock: the last day the range may start on.
    QDate today() const;
    void clearDates();

    bool canEdit() const;
    bool canDelete() const;
    const Fmt& fmt() const { return fmt_; }

    // Every line the filter keeps, whatever page is shown: what the exports take.
    QCoro::Task<std::vector<finance::LedgerEntry>> everyEntry();
    static QString csv(const std::vector<finance::LedgerEntry>& entries);
    print::Document document(const std::vector<finance::LedgerEntry>& entries) const;
    // The line's one-page printout; none without a session.
    QCoro::Task<std::optional<print::Document>> printout(finance::LedgerEntry entry);
    // The order of a "POS" line and its items, within the session's business.
    QCoro::Task<finance::PosOrderDetail> posDetail(QString orderId);

signals:
    // The lines, the totals, the filter or the rights changed.
    void changed();
    // The filter or the page size changed: the list returns to its first page.
    void filterChanged();

private:
    // The totals read with the count on the database's worker, taken by the
    // window's thread when the count arrives.
    struct TotalsSlot {
        std::mutex lock;
        finance::LedgerTotals totals;
        quint64 version = 0;
    };
    void readRows();
    void takeTotals();
    bool takeTotalsIfNew();

    ProviderContainer& container_;
    ValueNotifier<LedgerListFilter>& listFilter_;
    finance::LedgerFilter filter_;
    Fmt fmt_;
    RowWindow<finance::LedgerEntry>* rows_ = nullptr;
    std::shared_ptr<TotalsSlot> slot_;
    finance::LedgerTotals totals_;
    quint64 totalsVersion_ = 0;
};

// The key of the right to delete sales documents and payments.
inline constexpr const char* kSalesDeleteKey = "sales.delete";

}  // namespace vx
