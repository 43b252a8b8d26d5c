#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/value_notifier.h"
#include "core/utils/money.h"
#include "data/local/tables/transactions_table.h"
#include "presentation/kit/app/row_window.h"
#include "services/sales/debtors.h"
#include "services/sales/debtors_export.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <vector>

namespace vx {

class PrintTarget;

// The debtors' search text: one for the whole run, kept when the screen closes.
extern const Provider<ValueNotifier<QString>> debtorSearchProvider;

// A due date in words, seen at `now`: "today" within a day either way,
// "in 3 days", "5 days ago", "2 month(s) ago" (days / 30, rounded), "1 year(s)
// ago" (days / 365, rounded); a text that is not a date comes back unchanged.
QString relativeDueDate(const QString& date, const QDateTime& now);

// Whether the debtor matches the search: the name, the latest branch or the
// latest cashier containing it in any letter case, or the phone containing it
// as typed. An empty search matches every debtor.
bool debtorMatches(const DebtorEntry& entry, const QString& search);

// The debtors screen without widgets: the debtors that match the run's
// search, read a window at a time as the view asks for them (see RowWindow)
// with what they owe together, again after every committed write to a table
// they read or a change of the session; and the exports of every debtor.
class DebtorsController : public QObject {
    Q_OBJECT
public:
    explicit DebtorsController(ProviderContainer& container, QObject* parent = nullptr);

    // The first debtors of the session or of a new search are being read.
    bool loading() const { return lines_->loading(); }
    const QString& error() const { return lines_->error(); }  // empty unless the last read failed
    bool loaded() const { return loaded_; }                    // debtors have been read at least once
    RowWindow<DebtorLine>& lines() const { return *lines_; }
    // The number of debtors that match the search, in the computed order.
    int shownCount() const { return lines_->count(); }
    // The debtor at the position, once its window has been read (asking for
    // it reads the window); none before.
    const DebtorEntry* shownAt(int position) const;
    // The sum of what the shown debtors owe; beyond range past Money's range,
    // and whenever a shown debtor's figure is.
    kit::MoneyFigure totalOutstanding() const { return total_; }

    const QString& search() const;
    void setSearch(const QString& text);

    void reload();

    // The amount in the session's currency; "—" beyond range.
    QString money(const kit::MoneyFigure& amount) const;
    QString dueText(const db::Invoice& invoice) const;

    // The customer's transactions of the session's business, newest first.
    QCoro::Task<std::vector<db::Transaction>> transactionsOf(QString customerId) const;

    // The rows of the exports: every debtor, whatever the search, read in
    // one job on the database's worker.
    QCoro::Task<std::vector<sales::DebtorExportRow>> exportRows() const;
    // The exports of those rows. The CSV text goes to the clipboard; both
    // throw nothing for an empty list but return the warning to show. A
    // failure of the printing (PrintError) reaches the caller.
    // Returns the message to show and whether it is a warning.
    struct ExportOutcome {
        QString message;  // empty: nothing to say
        bool warning = false;
    };
    static ExportOutcome exportCsv(const std::vector<sales::DebtorExportRow>& rows);
    static ExportOutcome exportPdf(const std::vector<sales::DebtorExportRow>& rows, PrintTarget& target);

signals:
    void changed();

private:
    void takeTotal();

    ProviderContainer& container_;
    ValueNotifier<QString>& search_;
    RowWindow<DebtorLine>* lines_ = nullptr;
    bool loaded_ = false;
    kit::MoneyFigure total_;
};

}  // namespace vx
