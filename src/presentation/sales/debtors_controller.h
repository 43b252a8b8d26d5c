#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/value_notifier.h"
#include "core/utils/money.h"
#include "data/local/tables/transactions_table.h"
#include "services/sales/debtors.h"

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

// The debtors screen without widgets: the debtors as computed when it was
// made (and again when the session changes), the search applied to them, and
// the sums of what the search keeps.
class DebtorsController : public QObject {
    Q_OBJECT
public:
    explicit DebtorsController(ProviderContainer& container, QObject* parent = nullptr);

    bool loading() const { return loading_; }
    const QString& error() const { return error_; }  // empty unless the computation failed
    bool loaded() const { return loaded_; }            // a list has been computed at least once
    // Every debtor, before the search: what the exports take.
    const std::vector<DebtorEntry>& all() const { return all_; }
    // The debtors that match the search, in the computed order.
    const std::vector<const DebtorEntry*>& shown() const { return shown_; }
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

    // The exports of every debtor. The CSV text goes to the clipboard; both
    // throw nothing for an empty list but return the warning to show. A
    // failure of the printing (PrintError) reaches the caller.
    // Returns the message to show and whether it is a warning.
    struct ExportOutcome {
        QString message;  // empty: nothing to say
        bool warning = false;
    };
    ExportOutcome exportCsv() const;
    ExportOutcome exportPdf(PrintTarget& target) const;

signals:
    void changed();

private:
    void applySearch();

    ProviderContainer& container_;
    ValueNotifier<QString>& search_;
    bool loading_ = true;
    bool loaded_ = false;
    QString error_;
    std::vector<DebtorEntry> all_;
    std::vector<const DebtorEntry*> shown_;
    kit::MoneyFigure total_;
    int run_ = 0;
};

}  // namespace vx
