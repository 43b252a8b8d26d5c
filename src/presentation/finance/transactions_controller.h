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
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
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

// Reads the count and the totals of the ledger's lines that a filter keeps,
// on the database's worker, a few days at a time (finance::LedgerTotalsParts:
// each part a job of its own, so that the pages, the searches and the other
// screens' reads run between the parts). Tests put a reader of their own in
// its place.
class LedgerTotalsReader {
public:
    struct Request {
        finance::LedgerScope scope;
        finance::LedgerFilter filter;
        // Set once the answer is no longer wanted: the part being read stops
        // and no other part is read.
        finance::LedgerStop stop;
        // One of the two is called once, on the window's thread, unless the
        // owner given to read() is gone by then: the totals with the tables
        // their reads read, or the failure.
        std::function<void(finance::LedgerTotals, QSet<QString>)> done;
        std::function<void(std::exception_ptr)> failed;
    };

    explicit LedgerTotalsReader(db::AppDatabase& database) : database_(database) {}
    virtual ~LedgerTotalsReader() = default;

    virtual void read(QObject* owner, Request request);

private:
    db::AppDatabase& database_;
};

extern const Provider<LedgerTotalsReader> ledgerTotalsReaderProvider;

// The state of the transactions screen, without widgets: the ledger's lines
// that pass the run's search and the screen's dates, read a window at a time
// in SQL as the view asks for them (see RowWindow), and their count and
// totals, read after the first page (the page never waits for them) and
// shown with their own state: loading, their figures or their failure. Both
// are read again after every committed write to a table they read. A new
// filter stops the reads of the one before it and drops their late answers.
// Also the rights of the session, the exports and the printouts.
class TransactionsController : public QObject {
    Q_OBJECT
public:
    enum class TotalsState { Loading, Ready, Failed };

    explicit TransactionsController(ProviderContainer& container, QObject* parent = nullptr);
    ~TransactionsController() override;

    // The first page of the lines is being read (the count and the totals
    // have their own state).
    bool loading() const { return rows_->loading() && rows_->error().isEmpty(); }
    QString error() const { return rows_->error(); }

    RowWindow<finance::LedgerEntry>& rows() const { return *rows_; }
    // The lines shown: every line the filter keeps once the count is known;
    // until then, the lines of the first page.
    int shownCount() const { return rows_->count(); }
    const finance::LedgerEntry* shownAt(int position) const { return rows_->at(position); }
    // Whether shownCount() is the count of every line the filter keeps: once
    // the totals are read, or when the first page holds them all.
    bool countKnown() const;
    TotalsState totalsState() const { return totalsState_; }
    // The figures of the last totals read (zero until the first arrive).
    const finance::LedgerTotals& totals() const { return totals_; }
    // Why the totals could not be read, in plain words.
    const QString& totalsError() const { return totalsError_; }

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
    // The count of the lines as the totals last gave it, read by the window's
    // reads on the database's worker: the first page's read takes it as the
    // count when the page is full (a page that is not full is every line).
    struct CountSlot {
        std::mutex lock;
        std::optional<qint64> count;
    };
    void readRows();
    void readTotals();
    void stopReads();
    void takeTotals(quint64 run, const finance::LedgerTotals& totals, QSet<QString> read);
    void totalsFailed(quint64 run, std::exception_ptr error);
    void rowsReset();

    ProviderContainer& container_;
    ValueNotifier<LedgerListFilter>& listFilter_;
    LedgerTotalsReader& totalsReader_;
    finance::LedgerFilter filter_;
    Fmt fmt_;
    RowWindow<finance::LedgerEntry>* rows_ = nullptr;
    std::shared_ptr<CountSlot> slot_;
    finance::LedgerStop rowsStop_;
    finance::LedgerStop totalsStop_;
    std::optional<finance::LedgerScope> scope_;
    // Each read of the totals has its number; an answer of another is dropped.
    quint64 totalsRun_ = 0;
    TotalsState totalsState_ = TotalsState::Loading;
    finance::LedgerTotals totals_;
    QString totalsError_;
    QSet<QString> totalsRead_;  // the tables the last totals read
    // Totals arrived while the first page was being read: the page's count
    // is taken from them once it arrives.
    bool recountAfterPage_ = false;
};

// The key of the right to delete sales documents and payments.
inline constexpr const char* kSalesDeleteKey = "sales.delete";

}  // namespace vx
